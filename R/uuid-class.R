#' A vector of UUIDs
#'
#' `as_uuid()` makes a vector of class `morvi_uuid` from UUID text, from raw
#' bytes, from the `uuid` package's `UUID` objects or from such a vector
#' itself. The vector holds each UUID as its canonical text (see Storage),
#' prints as that text, sorts and compares as the UUIDs' bytes (so version 7
#' UUIDs sort by creation time), and works as a column of a data frame, a
#' tibble or a data.table, in JSON and in databases. `is_uuid()` tells
#' whether an object is such a vector.
#'
#' @section Storage:
#' A `morvi_uuid` vector is a character vector of canonical text, lower case
#' and hyphenated (`"5d3f81c2-a7e4-4b19-8e63-0c2f9b7a41d8"`), `NA` for a
#' missing UUID, classed `c("morvi_uuid", "vctrs_vctr", "character")` (a
#' [vctrs::new_vctr()]). Each UUID has exactly one such text, and its bytes
#' in order are the text's bytes in order, so equal UUIDs are equal strings
#' and base R, data.table, jsonlite and DBI drivers, which take character
#' vectors, take the vector as the UUIDs' text. A column costs what a
#' character column of the same text costs: 8 bytes per element for the
#' pointer and 96 bytes per distinct UUID for R's cached string of 36
#' characters, so 104 bytes per UUID (`lobstr::obj_size()`); see the README.
#'
#' @section Working with the vector:
#' `as.character()`, `format()` and `print()` give the canonical text, with
#' `NA` for a missing UUID. `c()`, `[`, `[[`, `rep()`, `length()`, `unique()`,
#' `duplicated()`, `sort()`, `order()`, `rank()`, `rev()`, `==`, `<`,
#' `is.na()`, `match()`, `%in%`, [vctrs::vec_match()] and `summary()` work as
#' on other vectors, and so do the functions of base R that take text:
#' `paste()`, `sprintf()`, `nchar()`, `startsWith()`, `cat()`,
#' `writeLines()`, `table()`, `split()`, `tapply()`, `merge()`,
#' `aggregate()`, `setdiff()` and the like. Every edit makes a new vector, as
#' for base vectors: editing a copy (`y <- x; y[1] <- ...`, an argument inside
#' a function, a column of a copied data frame, dplyr's `mutate()` and
#' `coalesce()`) leaves `x` as it was. `sort()`, `order()`, `xtfrm()` and
#' `rank()` order the bytes, whatever the session's collation; the first three
#' natively.
#'
#' Text meets the vector as the UUID it spells: `x == "..."`, `c(x, "...")`,
#' [vctrs::vec_c()], [vctrs::vec_in()], [vctrs::vec_match()], assignment
#' (`x[2] <- "..."`), and dplyr's `filter(id == "...")` and joins between a
#' `morvi_uuid` key and a text key all read the text strictly, in any
#' accepted form and case (see [morvi-package]); text that is not a UUID is an
#' error naming the argument and the element.
#'
#' The inspectors and [uuid_format()] take the vector as they take text or
#' bytes, decoding its canonical text directly: [uuid_validate()],
#' [uuid_version()], [uuid_parse()]. Its bytes are `uuid_parse(x, as = "raw")`
#' (`NULL` for a missing UUID).
#'
#' @section What still needs care:
#' * Where the vector meets plain text that is not canonical, functions that
#'   compare text as text do just that: `match(x, text)`, `x %in% text`,
#'   `setdiff(x, text)`, `merge()` on a text key, data.table joins and
#'   `base::c(text, x)` (a character first) read `text` as it is, so
#'   `"5D3F81C2-..."` finds nothing. Read such text with `as_uuid()` first;
#'   `==`, `c(x, text)` and dplyr's joins do that themselves.
#' * Base functions that rewrite text keep the class on their result:
#'   `toupper()`, `substr()`, `sub()`, `gsub()`, `trimws()`, `attr<-` or
#'   `structure()` setting the class on other text. Such a vector is no
#'   longer canonical text: printing it, `format()`, `as.character()`,
#'   `sort()`, `order()`, the inspectors and every routine of the package
#'   refuse it with an error naming the element; `as_uuid(x)` reads its text
#'   again strictly (so `as_uuid(toupper(x))` is `x`), and `unclass(x)` is the
#'   text itself. `levels<-` is refused. Rewrite `as.character(x)` instead.
#' * Functions that drop the class give plain text: `ifelse()`, `unlist()`,
#'   `cbind()`, `setdiff()`, `union()`, `intersect()`, `as.vector()`,
#'   `as.matrix()` of a data frame. `as_uuid()` makes the vector again.
#' * `rank(x)` (with the ties methods `"average"`, `"min"` and `"max"`)
#'   compares the elements pair by pair through R, which takes seconds for a
#'   few thousand UUIDs; `rank(xtfrm(x))` gives the same ranks natively.
#' * A file or a database gives text back: `as_uuid(read.csv(f)$id)`,
#'   `as_uuid(data.table::fread(f)$id)`, `as_uuid(jsonlite::fromJSON(j)$id)`,
#'   `as_uuid(DBI::dbReadTable(con, "t")$id)`. `readRDS()` gives the vector
#'   back as it was; in a session without morvi it is the text.
#'
#' @section Data frames, data.table and databases:
#' The vector is a column of a `data.frame`, of a tibble (shown as `<uuid>`,
#' with canonical text in the cells) and of a data.table, which keys, joins,
#' groups and orders it as the bytes order (it compares strings byte by byte).
#' `data.table::fwrite()`, `write.csv()` and `jsonlite::toJSON()` write the
#' text. A database gets the UUIDs as text from any driver (RSQLite and
#' RPostgreSQL write the column, and bind it as a parameter, as they do a
#' character column; PostgreSQL casts the text to its uuid type) or as bytes
#' (a BLOB column through RSQLite):
#'
#' ```
#' df <- data.frame(id = uuid_v7(3, as = "uuid"), n = 1:3)
#' DBI::dbWriteTable(con, "t", df)
#' DBI::dbGetQuery(con, "SELECT n FROM t WHERE id = ?", params = list(df$id[2]))
#' DBI::dbWriteTable(pg, "t", df, field.types = c(id = "uuid", n = "integer"),
#'                   row.names = FALSE)
#' # as bytes, into an SQLite BLOB column:
#' DBI::dbWriteTable(con, "b", transform(df, id = blob::as_blob(uuid_parse(id, as = "raw"))))
#' # and back, from either:
#' back <- DBI::dbReadTable(con, "t")
#' back$id <- as_uuid(back$id)
#' ```
#'
#' @param x For `as_uuid()`: UUID text in any accepted form (a character
#'   vector, or a factor; see [morvi-package]), bytes (a list of raw vectors
#'   of 16 bytes and `NULL`s, such as [uuid_parse()] with `as = "raw"` or a
#'   `blob` gives; a raw matrix of 16 rows holding one UUID per column; or one
#'   raw vector of 16 bytes), the `uuid` package's `UUID` objects, or a
#'   `morvi_uuid` vector (whose text is read again, strictly). `NA` text and `NULL`
#'   elements give missing UUIDs; anything else that is no UUID is an error
#'   naming the element. For `is_uuid()`: any object.
#' @inheritParams uuid_validate
#' @return `as_uuid()`: a `morvi_uuid` vector as long as `x` (as the number of
#'   columns of a matrix). It has no names: those of `x` are dropped. `is_uuid()`: `TRUE` or `FALSE`.
#' @export
#' @examples
#' x <- as_uuid(c("018bcfe5-687b-7555-9555-555509080706",
#'                "{5D3F81C2-A7E4-4B19-8E63-0C2F9B7A41D8}", NA))
#' x
#' sort(x)
#' x == x[2]
#' x == "5D3F81C2-A7E4-4B19-8E63-0C2F9B7A41D8"
#' as.character(x)
#' sprintf("id %s", x)
#' match(as_uuid("{5d3f81c2-a7e4-4b19-8e63-0c2f9b7a41d8}"), x)
#'
#' ids <- uuid_v7(3, as = "uuid")
#' identical(as_uuid(uuid_parse(ids, as = "raw")), ids)
#' data.frame(id = ids, n = 1:3)
#'
#' # Strict: text that is not a UUID is an error.
#' try(as_uuid(c("not a uuid", "5d3f81c2a7e44b198e630c2f9b7a41d8")))
#'
#' # ULIDs, TypeIDs and GUID bytes:
#' as_uuid("01H455VB4PEX5VSKNK084SN02Q", from = "ulid")
#' as_uuid("user_01h455vb4pex5vsknk084sn02q", from = "typeid")
as_uuid <- function(x, from = "text", prefix = NULL, byte_order = c("rfc", "guid")) {
  .Call(wrap__morvi_as_uuid, x, from, prefix, byte_order)
}

#' @rdname as_uuid
#' @export
is_uuid <- function(x) inherits(x, "morvi_uuid")

# Internal helpers ------------------------------------------------------------

uuid_class <- c("morvi_uuid", "vctrs_vctr", "character")

# `text` must be canonical text (lower case, hyphenated) or NA: what the
# native writer makes, or a subset of a vector of the class.
new_uuid_vector <- function(text) `class<-`(text, uuid_class)

# `x` as the class for combining, comparing or assigning: text and bytes are
# read strictly, and a refusal names `arg` (the value at hand, such as
# `value` of `x[i] <- value` or `e2` of `x == e2`) in place of as_uuid()'s
# `x`, and gives `call`.
uuid_from <- function(x, arg, call) {
  if (inherits(x, "morvi_uuid")) return(x)
  tryCatch(as_uuid(x), morvi_error = function(e) {
    message <- conditionMessage(e)
    if (startsWith(message, "`x`")) {
      message <- paste0(sub("^argument", "Argument", operand_name(arg)), substring(message, 4L))
      e$arg <- arg
    }
    e$message <- message
    e$call <- call
    stop(e)
  })
}

# How a message names an argument: `name`, or "argument 2" for the second of
# unnamed dots, which vctrs passes as "..2".
operand_name <- function(arg) {
  if (grepl("^[.][.][1-9][0-9]*$", arg)) return(paste("argument", substring(arg, 3L)))
  paste0("`", arg, "`")
}

# The call of the frame `env` (as vctrs passes it), `env` itself when it is
# a call, or NULL.
call_of <- function(env) {
  if (is.call(env)) return(env)
  if (!is.environment(env)) return(NULL)
  frames <- sys.frames()
  for (i in rev(seq_along(frames))) if (identical(frames[[i]], env)) return(sys.call(i))
  NULL
}

uuid_ptype <- function() new_uuid_vector(character())

# Methods ---------------------------------------------------------------------

#' @importFrom vctrs obj_print_data obj_print_header vec_ptype_abbr vec_ptype_full vec_ptype2 vec_cast
NULL

# The text, checked: a vector whose text a base function rewrote is refused
# here, naming the element, rather than shown or handed on as UUIDs.
#' @export
format.morvi_uuid <- function(x, ...) {
  .Call(wrap__morvi_format, x, "hyphenated", FALSE)
}

#' @export
as.character.morvi_uuid <- function(x, ...) {
  text <- .Call(wrap__morvi_format, x, "hyphenated", FALSE)
  names(text) <- NULL
  text
}

# The header waits for the text to be checked: a refused vector prints nothing.
#' @export
obj_print_header.morvi_uuid <- function(x, ...) {
  format.morvi_uuid(x)
  cat("<uuid[", length(x), "]>\n", sep = "")
  invisible(x)
}

#' @export
obj_print_data.morvi_uuid <- function(x, ...) {
  if (length(x) == 0L) return(invisible(x))
  text <- format(x)
  text[is.na(text)] <- "NA"
  print(text, quote = FALSE)
  invisible(x)
}

#' @export
vec_ptype_abbr.morvi_uuid <- function(x, ...) "uuid"

#' @export
vec_ptype_full.morvi_uuid <- function(x, ...) "uuid"

# Assignment reads the value as the class and, as for base vectors, grows
# the vector with missing UUIDs up to the largest position assigned. It
# writes into the text that unclass() gave, which base R copies when `x`
# shares it with any other object, so every copy of the vector keeps its
# values. Positions and sizes follow vctrs::vec_assign(): a missing position
# assigns nothing.
#' @export
`[<-.morvi_uuid` <- function(x, i, value) with_memory_error(assign_call(sys.call()), {
  call <- as.call(list(as.name("[<-"), quote(x), if (!missing(i)) substitute(i), value = quote(value)))
  value <- uuid_from(value, "value", call)
  text <- unclass(x)
  size <- length(text)
  if (missing(i)) {
    at <- seq_len(size)
  } else {
    end <- if (is.logical(i)) length(i) else if (is.numeric(i)) suppressWarnings(max(0, i, na.rm = TRUE)) else 0
    if (end >= size + 1) {
      size <- trunc(end)
      length(text) <- size
    }
    at <- assigned_locations(i, size, call)
  }
  if (length(value) != 1L) value <- vctrs::vec_recycle(value, length(at), x_arg = "value", call = call)
  value <- unclass(value)
  if (anyNA(at)) {
    if (length(value) != 1L) value <- value[!is.na(at)]
    at <- at[!is.na(at)]
  }
  text[at] <- value
  new_uuid_vector(text)
})

# The positions `i` of a vector of `size` elements, as vctrs::vec_assign()
# reads them, with its errors.
assigned_locations <- function(i, size, call) {
  tryCatch(vctrs::vec_as_location(i, size, arg = "i", call = call),
           vctrs_error_subscript = function(e) {
             if (identical(e$subscript_action, "subset")) e$subscript_action <- "assign"
             stop(e)
           })
}

# The call of `[<-` as the user wrote it, with `value` by name: R puts the
# value itself into the call, which printing the error would deparse whole.
assign_call <- function(call) {
  call <- generic_call(call, "[<-")
  call$value <- quote(value)
  call
}

# Levels would make the text read as factor codes: refused.
#' @export
`levels<-.morvi_uuid` <- function(x, value) {
  abort_kind("uuid_no_levels", sys.call())
}

# Order by the bytes, natively; xtfrm() gives order(), rank() and friends
# dense integer ranks.
#' @export
sort.morvi_uuid <- function(x, decreasing = FALSE, na.last = NA, ...) {
  if (is.object(na.last) || typeof(na.last) != "logical" || length(na.last) != 1L) {
    # The call of sort() as the user wrote it: dispatch names this method in sys.call().
    abort_kind("not_a_flag_or_na", exported_call(sys.nframe() + 1L), "na.last", na.last)
  }
  # The routines' third argument: 0 drops missing UUIDs, 1 puts them first, 2 last.
  missing <- if (is.na(na.last)) 0L else if (na.last) 2L else 1L
  # A vector with no attribute but its class is sorted natively, its strings
  # carried with the keys; names and other attributes go through `[`, which
  # keeps them as it keeps them for any subset.
  if (length(attributes(x)) == 1L) return(.Call(wrap__morvi_uuid_sort, x, decreasing, missing))
  x[.Call(wrap__morvi_uuid_order, x, decreasing, missing)]
}

#' @export
xtfrm.morvi_uuid <- function(x) .Call(wrap__morvi_uuid_rank, x)

# Equal UUIDs are equal strings: base R's own unique() and duplicated() of
# the text, the class set again on what unique() keeps.
#' @export
unique.morvi_uuid <- function(x, incomparables = FALSE, ...) {
  with_memory_error(generic_call(sys.call(), "unique"),
                    new_uuid_vector(unique.default(x, incomparables = incomparables, ...)))
}

#' @export
duplicated.morvi_uuid <- function(x, incomparables = FALSE, ...) {
  duplicated.default(x, incomparables = incomparables, ...)
}

#' @export
anyDuplicated.morvi_uuid <- function(x, incomparables = FALSE, ...) {
  anyDuplicated.default(x, incomparables = incomparables, ...)
}

# Casts: between vectors of this class, and between the class and text, whose
# common type is the class: c(), vec_c(), ==, <, dplyr filters and joins read
# the text strictly as UUIDs (any accepted form, any case).

#' @method vec_ptype2 morvi_uuid.morvi_uuid
#' @export
vec_ptype2.morvi_uuid.morvi_uuid <- function(x, y, ...) uuid_ptype()

#' @method vec_ptype2 morvi_uuid.character
#' @export
vec_ptype2.morvi_uuid.character <- function(x, y, ...) uuid_ptype()

#' @method vec_ptype2 character.morvi_uuid
#' @export
vec_ptype2.character.morvi_uuid <- function(x, y, ...) uuid_ptype()

#' @method vec_cast morvi_uuid.morvi_uuid
#' @export
vec_cast.morvi_uuid.morvi_uuid <- function(x, to, ...) x

#' @method vec_cast morvi_uuid.character
#' @export
vec_cast.morvi_uuid.character <- function(x, to, ..., x_arg = "", call = NULL) {
  uuid_from(x, if (nzchar(x_arg)) x_arg else "x", call_of(call))
}

#' @method vec_cast character.morvi_uuid
#' @export
vec_cast.character.morvi_uuid <- function(x, to, ...) as.character(x)

# Comparisons read a text operand strictly as UUIDs. A refusal names the
# operand as R's operators name them (`e1`, `e2`) and gives the user's call
# (`call` is the method's, which names the method in place of the operator).
uuid_operands <- function(e1, e2, call, operator) {
  # Two vectors that vctrs recycles without a word go to it as they are.
  if (plainly_paired(e1, e2)) return(list(e1, e2))
  call[[1L]] <- as.name(operator)
  # A type that cannot combine with UUIDs is refused as c() refuses it, and
  # so is NULL, which c() drops but a comparison has nothing to compare with.
  if (is.null(e1) || is.null(e2)) {
    abort_kind("uuid_not_combinable", call, detail = paste(uncombined("e1", e1), "and", uncombined("e2", e2)))
  }
  operands <- tryCatch(vctrs::vec_cast_common(e1 = e1, e2 = e2, .call = call),
                       vctrs_error_incompatible_type = function(e) {
    abort_kind("uuid_not_combinable", call, detail = paste(uncombined(e$x_arg, e$x), "and", uncombined(e$y_arg, e$y)))
  })
  vctrs::vec_recycle_common(!!!operands, .call = call)
}

# Equal UUIDs are equal canonical strings, which vctrs compares as base R
# does.
#' @export
`==.morvi_uuid` <- function(e1, e2) with_memory_error(generic_call(sys.call(), "=="), {
  o <- uuid_operands(e1, e2, sys.call(), "==")
  vctrs::vec_equal(o[[1L]], o[[2L]])
})

#' @export
`!=.morvi_uuid` <- function(e1, e2) with_memory_error(generic_call(sys.call(), "!="), {
  o <- uuid_operands(e1, e2, sys.call(), "!=")
  !vctrs::vec_equal(o[[1L]], o[[2L]])
})

plainly_paired <- function(e1, e2) {
  inherits(e1, "morvi_uuid") && inherits(e2, "morvi_uuid") &&
    (length(e1) == length(e2) || length(e1) == 1L || length(e2) == 1L)
}

#' @export
`<.morvi_uuid` <- function(e1, e2) with_memory_error(generic_call(sys.call(), "<"), {
  o <- uuid_operands(e1, e2, sys.call(), "<")
  vctrs::vec_compare(o[[1L]], o[[2L]]) < 0L
})

#' @export
`<=.morvi_uuid` <- function(e1, e2) with_memory_error(generic_call(sys.call(), "<="), {
  o <- uuid_operands(e1, e2, sys.call(), "<=")
  vctrs::vec_compare(o[[1L]], o[[2L]]) <= 0L
})

#' @export
`>.morvi_uuid` <- function(e1, e2) with_memory_error(generic_call(sys.call(), ">"), {
  o <- uuid_operands(e1, e2, sys.call(), ">")
  vctrs::vec_compare(o[[1L]], o[[2L]]) > 0L
})

#' @export
`>=.morvi_uuid` <- function(e1, e2) with_memory_error(generic_call(sys.call(), ">="), {
  o <- uuid_operands(e1, e2, sys.call(), ">=")
  vctrs::vec_compare(o[[1L]], o[[2L]]) >= 0L
})

# c() reads text strictly as UUIDs, as vctrs::vec_c() does; a refusal names
# the argument by its name or position ("Argument 2") and gives the user's
# call, never vctrs' own frame.
#' @export
c.morvi_uuid <- function(..., recursive = FALSE, use.names = TRUE) {
  if (!identical(recursive, FALSE) || !identical(use.names, TRUE)) return(NextMethod())
  call <- sys.call()
  call[[1L]] <- quote(c)
  with_memory_error(call, tryCatch(vctrs::vec_c(..., .error_call = call), vctrs_error_incompatible_type = function(e) {
    abort_kind("uuid_not_combinable", call, detail = paste(uncombined(e$x_arg, e$x), "and", uncombined(e$y_arg, e$y)))
  }))
}

uncombined <- function(arg, x) {
  type <- paste0("<", vctrs::vec_ptype_full(x), ">")
  if (is.character(arg) && length(arg) == 1L && nzchar(arg)) paste(operand_name(arg), type) else type
}

# base::match() and %in% compare objects through mtfrm(): the text itself,
# whose equal strings are equal UUIDs, so match() runs at the speed of text.
mtfrm_morvi_uuid <- function(x) x

# A tibble shows the canonical text, left aligned, and NA as pillar shows it.
pillar_shaft_morvi_uuid <- function(x, ...) {
  pillar::new_pillar_shaft_simple(format(x), align = "left", na = pillar::style_na("NA"))
}

.onLoad <- function(libname, pkgname) {
  read_native_tables()
  if (exists("mtfrm", baseenv(), inherits = FALSE)) {
    registerS3method("mtfrm", "morvi_uuid", mtfrm_morvi_uuid, envir = baseenv())
  }
  vctrs::s3_register("pillar::pillar_shaft", "morvi_uuid", pillar_shaft_morvi_uuid)
  invisible()
}

# summary() of a data frame summarises every column: the count, the distinct
# values and the missing ones.
#' @export
summary.morvi_uuid <- function(object, ...) {
  structure(c(Length = length(object), Distinct = vctrs::vec_unique_count(object),
              "NA's" = sum(is.na(object))),
            class = c("summaryDefault", "table"))
}
