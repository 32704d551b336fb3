#' A compact vector of UUIDs
#'
#' `as_uuid()` makes a vector of class `morvi_uuid` from UUID text, from raw
#' bytes, from the `uuid` package's `UUID` objects or from such a vector
#' itself. The vector holds each UUID exactly, in 24 bytes, prints as
#' canonical text, sorts and compares as the UUIDs' bytes (so version 7 UUIDs
#' sort by creation time), and works as a column of a data frame or a tibble.
#' `is_uuid()` tells whether an object is such a vector.
#'
#' **Where base R takes the vector for a list.** The vector is a record of
#' three fields (see Storage), and some functions of base R and other
#' packages look only at that: `split()`, `table()`, `tapply()`,
#' `aggregate()`, `by()`, `rowsum()`, `interaction()` and `nchar()` see the
#' fields, not the UUIDs, and so do data.table, `data.table::fwrite()`,
#' `jsonlite::toJSON()` (which has no supported way for a package to add a
#' class) and RSQLite's `dbWriteTable()` (which fails with "Parameter 2 does
#' not have length 3"). Nothing inside this package can change that. Give them the canonical text, or a factor of it:
#' `split(df, as.character(df$id))`, `table(as.character(x))`,
#' `tapply(v, factor(x), sum)`, `jsonlite::toJSON(transform(df, id =
#' as.character(id)))`, `DBI::dbWriteTable(con, "t", transform(df, id =
#' as.character(id)))`; `as_uuid()` turns the text back into the vector.
#'
#' @section Storage:
#' A `morvi_uuid` vector is a [vctrs::new_rcrd()] record of three double
#' fields of one length:
#'
#' | field | bytes   | value                                  |
#' |-------|---------|----------------------------------------|
#' | `hi`  | 1 to 6  | the big-endian integer, 0 to 2^48 - 1  |
#' | `mid` | 7 to 12 | the big-endian integer, 0 to 2^48 - 1  |
#' | `lo`  | 13 to 16| the big-endian integer, 0 to 2^32 - 1  |
#'
#' Every field is a whole number below 2^53, so it is exact in a double and
#' never a NaN or negative zero: no UUID can read as `NA` or compare equal to
#' another, whatever its bits. Comparing the fields in order is comparing the
#' bytes in order. A missing UUID has all three fields `NA`; a record with
#' only some of them `NA`, or any field outside its range, is refused. The
#' layout is fixed; code that reads the fields (`vctrs::field(x, "hi")`) may
#' rely on it.
#'
#' @section Working with the vector:
#' `as.character()`, `format()` and `print()` give the canonical text, with
#' `NA` for a missing UUID. `c()`, `[`, `[[`, `rep()`, `length()`, `unique()`,
#' `duplicated()`, `sort()`, `order()`, `rank()`, `rev()`, `==`, `<`,
#' `is.na()`, `match()`, `%in%`, [vctrs::vec_match()] and `summary()` work as
#' on other vectors; `rbind()` of data frames, new rows
#' (`df[nrow(df) + 1, ] <- list(...)`) and assigning past the end
#' (`x[5] <- ...`, which fills the gap with `NA`) too. Every edit makes a new
#' vector, as for base vectors: editing a copy (`y <- x; y[1] <- ...`, an
#' argument inside a function, a column of a copied data frame, dplyr's
#' `mutate()` and `coalesce()`) leaves `x` as it was.
#'
#' Text meets the vector as the UUID it spells: `x == "..."`, `c(x, "...")`,
#' [vctrs::vec_c()], [vctrs::vec_in()], [vctrs::vec_match()], assignment
#' (`x[2] <- "..."`), and dplyr's `filter(id == "...")` and joins between a
#' `morvi_uuid` key and a text key all read the text strictly, in any
#' accepted form and case (see [morvi-package]); text that is not a UUID is an
#' error naming the argument and the element.
#'
#' Base `match()` and `%in%` are the exception: they leave a plain character
#' side as it is and compare it with the vector's canonical text, so there
#' the text must be canonical (lower case, hyphenated) or go through
#' `as_uuid()` first: `match(as_uuid(text), x)`. Between two `morvi_uuid`
#' vectors they compare the UUIDs, as fast as `match()` on text.
#'
#' The inspectors and [uuid_format()] take the vector as they take text or
#' bytes, reading its fields without parsing: [uuid_validate()],
#' [uuid_version()], [uuid_parse()]. Its bytes are `uuid_parse(x, as = "raw")`
#' (`NULL` for a missing UUID).
#'
#' @section Data frames, data.table and databases:
#' The vector is a column of a `data.frame` and of a tibble (shown as
#' `<uuid>`, with canonical text in the cells).
#'
#' data.table (1.14) does not know vctrs records: it takes the vector for a
#' list column, and subsetting its rows takes the record's fields instead, so
#' the UUIDs are lost; `data.table::fwrite()` writes the fields, not the
#' UUIDs. Keep UUIDs in a data.table, and in a data frame given to `fwrite()`,
#' as canonical text, which data.table keys, joins and orders exactly as the
#' bytes order (it compares strings byte by byte), and make the vector from
#' the column when needed:
#'
#' ```
#' dt <- data.table::data.table(id = as.character(uuid_v7(3, as = "uuid")))
#' data.table::setkey(dt, id)
#' ids <- as_uuid(dt$id)
#' data.table::fwrite(transform(df, id = as.character(id)), file)
#' ```
#'
#' A database gets the UUIDs as text (any driver; PostgreSQL casts it to its
#' uuid type) or as bytes (a BLOB column through RSQLite), and gives them back
#' either way:
#'
#' ```
#' df <- data.frame(id = uuid_v7(3, as = "uuid"), n = 1:3)
#' # as text, into a text or (PostgreSQL) uuid column:
#' DBI::dbWriteTable(con, "t", transform(df, id = as.character(id)))
#' DBI::dbWriteTable(pg, "t", transform(df, id = as.character(id)),
#'                   field.types = c(id = "uuid", n = "integer"), row.names = FALSE)
#' # as bytes, into an SQLite BLOB column:
#' DBI::dbWriteTable(con, "b", transform(df, id = blob::as_blob(uuid_parse(id, as = "raw"))))
#' # and back, from either:
#' back <- DBI::dbReadTable(con, "t")
#' back$id <- as_uuid(back$id)
#' ```
#'
#' RPostgreSQL writes a `morvi_uuid` column itself as text, but it does not
#' write blobs (it stores the text `<raw>`); with it, write text, into a uuid
#' column as above.
#'
#' @param x For `as_uuid()`: UUID text in any accepted form (a character
#'   vector, or a factor; see [morvi-package]), bytes (a list of raw vectors
#'   of 16 bytes and `NULL`s, such as [uuid_parse()] with `as = "raw"` or a
#'   `blob` gives; a raw matrix of 16 rows holding one UUID per column; or one
#'   raw vector of 16 bytes), the `uuid` package's `UUID` objects, or a
#'   `morvi_uuid` vector. `NA` text and `NULL`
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
  # The common call, text or bytes in the RFC byte order, takes no check in R.
  if (missing(from) && missing(prefix) && missing(byte_order)) {
    if (inherits(x, "morvi_uuid")) return(x)
    if (inherits(x, "UUID")) return(uuid_from_complex(x))
    return(`class<-`(.Call(wrap__morvi_uuid, x), uuid_class))
  }
  call <- sys.call()
  from <- check_from(from, prefix, call)
  byte_order <- check_choice(byte_order, uuid_byte_orders, "byte_order")
  if (inherits(x, "morvi_uuid")) return(x)
  if (inherits(x, "UUID")) return(uuid_from_complex(x))
  fields <- if (plain_reading(from, byte_order)) {
    .Call(wrap__morvi_uuid, x)
  } else {
    .Call(wrap__morvi_read, x, "uuid", from, prefix, byte_order)
  }
  `class<-`(fields, uuid_class)
}

#' @rdname as_uuid
#' @export
is_uuid <- function(x) inherits(x, "morvi_uuid")

# Internal helpers ------------------------------------------------------------

uuid_class <- c("morvi_uuid", "vctrs_rcrd", "vctrs_vctr")
new_uuid_vector <- function(fields) `class<-`(fields, uuid_class)

# The `uuid` package's class holds each UUID's 16 bytes, in order, in one
# complex number; its NA is R's NA_complex_, bit for bit.
uuid_from_complex <- function(x) {
  bytes <- matrix(writeBin(as.vector(unclass(x)), raw()), nrow = 16L)
  na <- colSums(bytes == writeBin(NA_complex_, raw())) == 16L
  out <- new_uuid_vector(.Call(wrap__morvi_uuid, bytes))
  if (any(na)) out[na] <- NA
  out
}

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

uuid_ptype <- function() {
  new_uuid_vector(list(hi = double(), mid = double(), lo = double()))
}

# The form a generator was asked for with `as`: "string", "raw" or "uuid", or
# NULL when `as` is NULL (`as_raw` decides). `as_raw` must be left FALSE when
# `as` is given, or agree with it.
generated_form <- function(as_raw, as, call) {
  if (is.null(as)) return(NULL)
  as <- check_choice(as, c("string", "raw", "uuid"), "as", call)
  if (!(is_flag(as_raw) && (!as_raw || as == "raw"))) {
    abort_arg(paste0("`as_raw` must be FALSE when `as` is \"", as, "\", not ",
                     describe(as_raw), "."), call)
  }
  as
}

# The `as_raw` to hand a native generator for `form`, and its result in
# `form`: a generator asked for the vector makes bytes, read without parsing.
form_as_raw <- function(as_raw, form) if (is.null(form)) as_raw else form != "string"
as_generated <- function(values, form) {
  if (!identical(form, "uuid")) return(values)
  fields <- .Call(wrap__morvi_uuid, values)
  new_uuid_vector(fields)
}

# The nil (all bits 0) or max (all bits 1) UUID as a vector of length 1.
uuid_fixed <- function(bit) {
  new_uuid_vector(list(hi = bit * (2^48 - 1), mid = bit * (2^48 - 1), lo = bit * (2^32 - 1)))
}

# Methods ---------------------------------------------------------------------

#' @importFrom vctrs obj_print_data vec_ptype_abbr vec_ptype_full vec_ptype2 vec_cast vec_proxy
NULL

#' @export
format.morvi_uuid <- function(x, ...) {
  .Call(wrap__morvi_format, x, "hyphenated", FALSE)
}

#' @export
as.character.morvi_uuid <- function(x, ...) {
  .Call(wrap__morvi_format, x, "hyphenated", FALSE)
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
# writes only into fields it has just allocated: a field that `x` shares with
# any other object is copied once by base R's `[<-`, never written in place,
# so every copy of the vector keeps its values. Positions and sizes follow
# vctrs::vec_assign(): a missing position assigns nothing.
#' @export
`[<-.morvi_uuid` <- function(x, i, value) with_memory_error(assign_call(sys.call()), {
  call <- as.call(list(as.name("[<-"), quote(x), if (!missing(i)) substitute(i), value = quote(value)))
  value <- uuid_from(value, "value", call)
  fields <- unclass(x)
  if (length(fields) != 3L) fields <- unclass(regrown_rows(fields))
  size <- length(fields[[1L]])
  if (missing(i)) {
    at <- seq_len(size)
  } else {
    end <- if (is.logical(i)) length(i) else if (is.numeric(i)) suppressWarnings(max(0, i, na.rm = TRUE)) else 0
    if (end >= size + 1) {
      size <- trunc(end)
      for (f in 1:3) fields[[f]] <- `length<-`(fields[[f]], size)
    }
    at <- assigned_locations(i, size, call)
  }
  if (length(value) != 1L) value <- vctrs::vec_recycle(value, length(at), x_arg = "value", call = call)
  value <- unclass(value)
  if (anyNA(at)) {
    if (length(value[[1L]]) != 1L) value <- lapply(value, `[`, !is.na(at))
    at <- at[!is.na(at)]
  }
  for (f in 1:3) {
    field <- fields[[f]]
    fields[f] <- list(NULL)  # so that only `field` and what `x` shares hold it
    field[at] <- value[[f]]
    fields[[f]] <- field
  }
  new_uuid_vector(fields)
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

uuid_grown <- function(x, size) {
  fields <- unclass(x)
  for (f in seq_along(fields)) length(fields[[f]]) <- size
  new_uuid_vector(fields)
}

# Base R makes room for new rows of a data frame (`df[nrow(df) + 1, ] <- ...`,
# in xpdrows.data.frame()) by unclassing each column and setting its length:
# the record comes back as its three fields followed by NULLs, as many
# elements as the new number of rows. That is the vector grown with missing
# UUIDs; anything else is no record.
regrown_rows <- function(fields) {
  size <- length(fields)
  if (size < 3L || !identical(names(fields)[1:3], c("hi", "mid", "lo")) ||
      !all(vapply(fields[-(1:3)], is.null, TRUE))) {
    abort_arg("`x` must be a valid <morvi_uuid> vector; make it with as_uuid().", sys.call(-1L))
  }
  uuid_grown(new_uuid_vector(fields[1:3]), size)
}

# Order by the bytes, natively; xtfrm() gives order(), rank() and friends
# dense integer ranks.
#' @export
sort.morvi_uuid <- function(x, decreasing = FALSE, na.last = NA, ...) {
  if (is.object(na.last) || typeof(na.last) != "logical" || length(na.last) != 1L) {
    # The call of sort() as the user wrote it: dispatch names this method in sys.call().
    abort_arg(paste0("`na.last` must be TRUE, FALSE or NA, not ", describe(na.last), "."),
              exported_call(sys.nframe() + 1L))
  }
  # The routine's third argument: 0 drops missing UUIDs, 1 puts them first, 2 last.
  x[.Call(wrap__morvi_uuid_order, x, decreasing, if (is.na(na.last)) 0L else if (na.last) 2L else 1L)]
}

#' @export
xtfrm.morvi_uuid <- function(x) .Call(wrap__morvi_uuid_rank, x)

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

# vctrs 0.5.2 writes in place into a proxy that nothing else references
# (vec_assign(), `vec_slice<-`, dplyr's coalesce(), `is.na<-`), and the proxy
# of a record is a new data frame of the record's own fields: the write
# changed every vector sharing them. A proxy held by a list counts as
# referenced, so vctrs copies each field it writes into, once, and leaves
# the record as it was. Reading through the proxy copies nothing.
#' @method vec_proxy morvi_uuid
#' @export
vec_proxy.morvi_uuid <- function(x, ...) list(vctrs::new_data_frame(unclass(x)))[[1L]]

# Comparisons read a text operand strictly as UUIDs. A refusal names the
# operand as R's operators name them (`e1`, `e2`) and gives the user's call
# (`call` is the method's, which names the method in place of the operator).
uuid_operands <- function(e1, e2, call, operator) {
  # Two vectors that vctrs recycles without a word go to it as they are.
  if (inherits(e1, "morvi_uuid") && inherits(e2, "morvi_uuid") &&
      (length(e1) == length(e2) || length(e1) == 1L || length(e2) == 1L)) {
    return(list(e1, e2))
  }
  call[[1L]] <- as.name(operator)
  operands <- vctrs::vec_cast_common(e1 = e1, e2 = e2, .call = call)
  vctrs::vec_recycle_common(!!!operands, .call = call)
}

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
    abort_arg(paste0("Can't combine ", uncombined(e$x_arg, e$x), " and ",
                     uncombined(e$y_arg, e$y), "."), call)
  }))
}

uncombined <- function(arg, x) {
  type <- paste0("<", vctrs::vec_ptype_full(x), ">")
  if (is.character(arg) && length(arg) == 1L && nzchar(arg)) paste(operand_name(arg), type) else type
}

# unique() as vctrs gives it, with exhausted memory reported as the
# package's error with the user's call.
#' @export
unique.morvi_uuid <- function(x, incomparables = FALSE, ...) {
  with_memory_error(generic_call(sys.call(), "unique"), NextMethod())
}

# base::match() and %in% compare objects through mtfrm(), which they call
# first for `x` and then for `table`, in their own frame. When both are UUID
# vectors, the first call makes integer codes for both (uuid_match_codes() in
# src/host/uuid_order.h), under which match() gives exactly the positions it
# gives for the UUIDs, and leaves the table's codes in that frame for the
# second call. Otherwise, and for any other caller, the canonical text.
mtfrm_morvi_uuid <- function(x) {
  frame <- parent.frame()
  table <- frame$table
  if (inherits(table, "morvi_uuid") && inherits(frame$x, "morvi_uuid") &&
      (is.null(frame$incomparables) || identical(frame$incomparables, FALSE)) &&
      length(table) <= .Machine$integer.max && called_by_match(sys.parent())) {
    codes <- frame$.morvi_table_codes
    if (!is.null(codes) && identical(x, table)) {
      rm(".morvi_table_codes", envir = frame)
      return(codes)
    }
    codes <- .Call(wrap__morvi_uuid_match, frame$x, table)
    if (identical(x, frame$x)) {
      assign(".morvi_table_codes", codes[[2L]], envir = frame)
      return(codes[[1L]])
    }
    if (identical(x, table)) return(codes[[2L]])
  }
  as.character(x)
}

called_by_match <- function(parent) {
  if (parent <= 0L) return(FALSE)
  fun <- sys.function(parent)
  identical(fun, base::match) || identical(fun, base::`%in%`)
}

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
