# UUID arguments are read a chunk of 512 elements at a time. Input that R
# serves element by element (ALTREP: a named copy made by setNames(), a class
# of its own) must give what the same values give in memory, past the first
# chunk. The values are distinct and of several versions and forms, so that
# an element read from the wrong place shows.

test_that("named and ALTREP text longer than a chunk reads every element in place", {
  n <- 1300L
  x <- character(n)
  x[c(TRUE, FALSE, FALSE)] <- uuid_v4(length(x[c(TRUE, FALSE, FALSE)]))
  x[c(FALSE, TRUE, FALSE)] <- toupper(uuid_v7(length(x[c(FALSE, TRUE, FALSE)])))
  x[c(FALSE, FALSE, TRUE)] <- paste0("{", uuid_v1(length(x[c(FALSE, FALSE, TRUE)])), "}")
  x[c(600L, 1100L)] <- NA
  named <- setNames(x, paste0("id", seq_len(n)))
  inputs <- list(named = named, served = served_strings(x))
  expect_true(all(vapply(inputs, served_strings_is_altrep, TRUE)))
  calls <- list(format = function(v) unname(uuid_format(v, "simple")),
                vector = function(v) as.character(as_uuid(v)),
                parse = function(v) unname(uuid_parse(v)),
                version = function(v) unname(uuid_version(v)),
                timestamp = function(v) unname(uuid_timestamp(v)),
                v8 = function(v) unname(uuid_v8(v)))
  for (call in names(calls)) {
    expected <- calls[[call]](x)
    for (input in names(inputs)) {
      expect_identical(calls[[call]](inputs[[input]]), expected, label = paste(call, input))
    }
  }
  # A refusal past the first chunk names its element and text.
  bad <- x
  bad[[1000L]] <- "not a uuid"
  for (input in list(setNames(bad, seq_len(n)), served_strings(bad))) {
    expect_error(uuid_format(input), "element 1000 is not: \"not a uuid\"", fixed = TRUE)
  }
})

test_that("a raw list holds each element's own bytes past the first chunk, in every input form", {
  # uuid_parse(as = "raw") makes each raw(16) in the pass that reads its
  # element; the bytes are checked against the hex digits read here in R.
  n <- 1300L
  canonical <- uuid_v4(n)
  x <- canonical
  x[c(FALSE, TRUE, FALSE)] <- toupper(x[c(FALSE, TRUE, FALSE)])
  x[c(FALSE, FALSE, TRUE)] <- paste0("urn:uuid:", x[c(FALSE, FALSE, TRUE)])
  x[c(1L, 512L, 513L, 1300L)] <- NA
  hex_bytes <- function(text) {
    digits <- gsub("-", "", text)
    as.raw(strtoi(substring(digits, seq(1, 31, 2), seq(2, 32, 2)), 16L))
  }
  expected <- lapply(seq_len(n), function(i) if (!is.na(x[[i]])) hex_bytes(canonical[[i]]))
  swapped <- lapply(expected, function(b) if (!is.null(b)) b[c(4:1, 6:5, 8:7, 9:16)])
  ids <- paste0("id", seq_len(n))
  inputs <- list(named = setNames(x, ids), served = served_strings(x), factor = factor(x),
                 uuid = as_uuid(x), list = setNames(expected, ids))
  for (input in names(inputs)) {
    keeps_names <- input %in% c("named", "list")
    want <- if (keeps_names) setNames(expected, ids) else expected
    expect_identical(uuid_parse(inputs[[input]], as = "raw"), want, label = input)
    # GUID order: text is swapped once, bytes read and written swapped.
    guid <- if (input == "list") want else if (keeps_names) setNames(swapped, ids) else swapped
    expect_identical(uuid_parse(inputs[[input]], as = "raw", byte_order = "guid"), guid, label = input)
  }
})

test_that("a refusal past the first chunk names the element's place in the whole input", {
  # Element 700 is element 188 of the second chunk.
  ids <- uuid_v4(1000)
  bytes <- uuid_parse(ids, as = "raw")
  v6 <- uuid_v6(1000)
  at_700 <- function(x, value) {
    x[700] <- value
    x
  }
  cases <- list(
    list(quote(uuid_format(at_700(bytes, list(1)))), "but element 700 is 1."),
    list(quote(uuid_format(at_700(bytes, list(raw(15))))), "but element 700 has 15 bytes."),
    list(quote(uuid_parse(at_700(ids, NA), as = "fields")), "but element 700 is NA."),
    list(quote(uuid_parse(at_700(ids, "zz"), as = "raw")), "but element 700 is not: \"zz\"."),
    list(quote(uuid_parse(at_700(bytes, list(raw(15))), as = "raw")), "but element 700 has 15 bytes."),
    list(quote(uuid_v5(at_700(rep(uuid_nil(), 1000), "zz"), "a")), "but element 700 is not: \"zz\"."),
    list(quote(uuid_v6_to_v1(at_700(v6, ids[1]))), "but element 700 is not: "),
    list(quote(uuid_version(at_700(bytes, list(raw(3))))), "but element 700 has 3 bytes."))
  for (case in cases) {
    err <- tryCatch(eval(case[[1]]), error = identity)
    expect_s3_class(err, "morvi_error")
    expect_match(conditionMessage(err), case[[2]], fixed = TRUE, label = deparse(case[[1]]))
    # The wording finds the element again; the condition's field is the walk's.
    expect_identical(err$element, 700, label = deparse(case[[1]]))
  }
})
