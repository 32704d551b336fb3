# The exported functions pass their arguments straight to one native
# routine, which chooses, checks and forms the result: read from the
# installed namespace, an exported function's body holds at most one .Call,
# no choice around it and no call of an argument check. What must be R stays
# R and is named here with its reason.

must_be_r <- c(
  with_uuid_seed = "the seeded scope is R's on.exit()",
  local_uuid_seed = "the seeded scope is the caller's frame",
  uuid_collision_risk = "arithmetic on doubles, in R",
  is_uuid = "a test of the class, no routine"
)

# Every call in `expr` by the name of its function ("" for an anonymous one).
called_names <- function(expr) {
  if (!is.call(expr)) return(character())
  head <- expr[[1L]]
  name <- if (is.name(head)) as.character(head) else ""
  c(name, unlist(lapply(as.list(expr)[-1L], function(e) if (is.call(e)) called_names(e))))
}

check_calls <- function(names) {
  names[startsWith(names, "check_") | names %in% c("abort_arg", "is_flag", "stop", "stopifnot",
                                                   "match.arg", "missing_argument")]
}

test_that("every exported function is one .Call of its arguments, with no choice and no check", {
  ns <- asNamespace("morvi")
  exports <- sort(getNamespaceExports("morvi"))
  functions <- exports[vapply(exports, function(f) is.function(ns[[f]]), TRUE)]
  expect_true(all(names(must_be_r) %in% functions))
  for (f in setdiff(functions, names(must_be_r))) {
    calls <- called_names(body(ns[[f]]))
    expect_identical(sum(calls == ".Call"), 1L, label = paste(f, "makes one .Call"))
    expect_identical(intersect(calls, c("if", "switch", "&&", "||")), character(),
                     label = paste(f, "chooses nothing"))
    expect_identical(check_calls(calls), character(), label = paste(f, "checks nothing"))
    # The arguments go on as the caller gave them: each formal by its name.
    call <- body(ns[[f]])
    if (identical(call[[1L]], as.name("{"))) call <- call[[2L]]
    passed <- vapply(as.list(call)[-(1:2)], function(a) if (is.name(a)) as.character(a) else "", "")
    expect_true(all(names(formals(ns[[f]])) %in% passed), label = paste(f, "passes every argument"))
  }
})

test_that("the reader of R code finds a choice, a second .Call and a check", {
  bodies <- list(
    quote(if (is.null(as)) .Call(a, n) else .Call(b, n, as)),
    quote({ as <- check_choice(as, c("x", "y"), "as"); .Call(a, as) }),
    quote(.Call(a, switch(as, x = 1, y = 2)))
  )
  seen <- lapply(bodies, called_names)
  expect_identical(vapply(seen, function(calls) sum(calls == ".Call"), 0L), c(2L, 1L, 1L))
  expect_identical(check_calls(seen[[2]]), "check_choice")
  expect_identical(intersect(seen[[3]], c("if", "switch")), "switch")
})
