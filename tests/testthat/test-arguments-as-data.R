# Every argument of every exported function is data: a symbol, a call, a
# formula or a promise given as any argument is described in a morvi_error
# whose call is the exported function's, and never evaluated. The table is
# taken from the namespace, so a new export or argument is covered as it
# comes.

# A valid value for each argument that has no default.
required_values <- list(x = "6ba7b810-9dad-11d1-80b4-00c04fd430c8",
                        namespace = "6ba7b810-9dad-11d1-80b4-00c04fd430c8",
                        name = "a", time = 1700000000, seed = 42, code = 1,
                        msb = structure(0, class = "integer64"),
                        lsb = structure(0, class = "integer64"),
                        hosts = 1, keys_per_ms = 1)

exported_functions <- function() {
  ns <- asNamespace("morvi")
  names <- sort(getNamespaceExports(ns))
  functions <- mget(names, envir = ns)
  functions[vapply(functions, is.function, TRUE)]
}

# Calls `fun` with its required arguments set and `arg` = `value`; `value`
# is spliced into the call as an object, so nothing evaluates it on the way.
call_with <- function(name, fun, arg, value) {
  args <- formals(fun)
  given <- required_values[names(args)[vapply(args, identical, TRUE, quote(expr = ))]]
  given[[arg]] <- value
  call <- as.call(c(list(as.name(name)), lapply(given, function(v) if (is.language(v)) call("quote", v) else v)))
  # A promise object cannot be quoted; it goes into the call as it is, and
  # the argument's own promise then has it as its value.
  if (typeof(value) == "promise") call[[arg]] <- quote(make_promise(mark("promise")))
  env <- new.env(parent = asNamespace("morvi"))
  env[[name]] <- fun
  env$make_promise <- make_promise
  env$mark <- mark
  tryCatch(eval(call, env), error = identity)
}

# with_uuid_seed() runs its `code`: that is what it is for.
evaluated_by_design <- paste0("with_uuid_seed(code = <", c("symbol", "call", "formula", "promise"), ">)")

evaluated <- new.env()
mark <- function(what) assign(what, TRUE, envir = evaluated)

test_that("symbols, calls, formulas and promises are data for every argument", {
  hostile <- list(
    symbol = list(value = quote(no_such_variable), shown = "the symbol `no_such_variable`"),
    call = list(value = quote(mark("call")), shown = "the call `mark(\"call\")`"),
    formula = list(value = ~ mark("formula"), shown = "<formula>"),
    promise = list(value = make_promise(mark("never")), shown = "a promise"))
  functions <- exported_functions()
  checked <- character()
  for (name in names(functions)) {
    fun <- functions[[name]]
    for (arg in names(formals(fun))) {
      for (kind in names(hostile)) {
        case <- paste0(name, "(", arg, " = <", kind, ">)")
        if (case %in% evaluated_by_design) next
        outcome <- call_with(name, fun, arg, hostile[[kind]]$value)
        if (name == "is_uuid") {
          expect_false(outcome, label = case)
          next
        }
        if (!inherits(outcome, "morvi_error")) {
          fail(paste(case, "gave", if (inherits(outcome, "condition")) conditionMessage(outcome)
                                   else paste("a value of type", typeof(outcome))))
          next
        }
        expect_identical(conditionCall(outcome)[[1L]], as.name(name), label = case)
        expect_true(grepl(paste0("`", arg, "`"), conditionMessage(outcome), fixed = TRUE), label = case)
        expect_true(grepl(hostile[[kind]]$shown, conditionMessage(outcome), fixed = TRUE),
                    label = paste(case, conditionMessage(outcome)))
        checked <- c(checked, case)
      }
    }
  }
  expect_identical(ls(evaluated), character(), label = "arguments evaluated")
  # Every exported function with an argument took part.
  expect_setequal(unique(sub("\\(.*", "", checked)),
                  setdiff(names(Filter(function(f) length(formals(f)) > 0L, functions)), "is_uuid"))
})

test_that("a factor is its labels everywhere, an NA level included", {
  text <- c("018bcfe5-687b-7555-9555-555509080706", NA, "1ee833b0-4c29-6687-9234-0123456789ab")
  factors <- list(codes = factor(text), levels = addNA(factor(text)),
                  reordered = factor(text, levels = c(NA, rev(unique(text[!is.na(text)]))), exclude = NULL))
  expect_true(all(!is.na(unclass(factors$levels))))  # the NA is a level, not a code
  outcome <- function(expr) tryCatch(expr, error = function(e) list(class(e)[[1]], conditionMessage(e)))
  calls <- list(
    validate = function(x) uuid_validate(x), version = function(x) uuid_version(x),
    string = function(x) uuid_parse(x), raw = function(x) uuid_parse(x, as = "raw"),
    fields = function(x) uuid_parse(x, as = "fields"), format = function(x) uuid_format(x, "urn"),
    timestamp = function(x) uuid_timestamp(x), vector = function(x) as.character(as_uuid(x)),
    v8 = function(x) uuid_v8(x), v6_to_v1 = function(x) uuid_v6_to_v1(x),
    v5_namespace = function(x) uuid_v5(x, "a"), v3_name = function(x) uuid_v3(uuid_nil(), x))
  for (call in names(calls)) {
    expected <- outcome(calls[[call]](text))
    for (form in names(factors)) {
      expect_identical(outcome(calls[[call]](factors[[form]])), expected, label = paste(call, form))
    }
  }
  # The strict view names the missing element, as for text.
  expect_identical(outcome(uuid_parse(text, as = "fields"))[[2]], "`x` must not contain NA, but element 2 is NA.")
})
