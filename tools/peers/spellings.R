# The R side of tools/suites/82-spellings-peers.sh.
#   Rscript spellings.R write DIR   the sample UUIDs and morvi's texts of them
#   Rscript spellings.R check DIR   morvi against the oracles' files in DIR
# Every file holds one value per line, in the order of DIR/uuids.txt.
suppressMessages(library(morvi))
args <- commandArgs(TRUE)
dir <- args[[2]]
path <- function(name) file.path(dir, paste0(name, ".txt"))
put <- function(lines, name) writeLines(lines, path(name))
get <- function(name) readLines(path(name))
prefix <- "user"

# Spellings and how morvi writes and reads each in the exchange files.
styles <- list(
  base32hex = list(write = function(u) uuid_format(u, "base32hex", upper = TRUE),
                   read = function(t) uuid_parse(t, from = "base32hex")),
  crockford = list(write = function(u) uuid_format(u, "crockford"),
                   read = function(t) uuid_parse(t, from = "crockford")),
  ulid = list(write = function(u) uuid_format(u, "ulid"), read = function(t) uuid_parse(t, from = "ulid")),
  base58 = list(write = function(u) uuid_format(u, "base58"), read = function(t) uuid_parse(t, from = "base58")),
  base64url = list(write = function(u) uuid_format(u, "base64url"),
                   read = function(t) uuid_parse(t, from = "base64url")),
  typeid = list(write = function(u) uuid_typeid(u, prefix),
                read = function(t) uuid_parse(t, from = "typeid", prefix = prefix)),
  # The bytes in the GUID order, as 32 hex digits.
  guid = list(write = function(u) uuid_format(uuid_parse(u, as = "raw", byte_order = "guid"), "simple"),
              read = function(t) uuid_format(uuid_parse(t, as = "raw"), byte_order = "guid")),
  # The signed halves, "msb lsb" in decimal.
  int64 = list(write = function(u) {
                 h <- uuid_parse(u, as = "int64")
                 paste(as.character(h$msb), as.character(h$lsb))
               },
               read = function(t) {
                 parts <- strsplit(t, " ", fixed = TRUE)
                 uuid_from_int64(bit64::as.integer64(vapply(parts, `[[`, "", 1L)),
                                 bit64::as.integer64(vapply(parts, `[[`, "", 2L)))
               })
)

if (args[[1]] == "write") {
  set.seed(25)
  bit_set <- function(b, on) {
    bytes <- if (on) raw(16) else as.raw(rep(255L, 16))
    bytes[b %/% 8 + 1] <- xor(bytes[b %/% 8 + 1], as.raw(bitwShiftL(1L, 7L - b %% 8L)))
    bytes
  }
  # Each edge byte value at each place, random elsewhere: one column each.
  edge <- matrix(as.raw(sample.int(256L, 16L * 96L, TRUE) - 1L), nrow = 16L)
  edge[cbind(rep(1:16, each = 6L), 1:96)] <- rep(as.raw(c(0x00, 0x01, 0x7f, 0x80, 0xfe, 0xff)), 16L)
  edge <- lapply(1:96, function(j) edge[, j])
  random <- lapply(1:4000, function(i) as.raw(sample.int(256L, 16L, TRUE) - 1L))
  bytes <- c(list(raw(16), as.raw(rep(255L, 16))), lapply(0:127, bit_set, TRUE),
             lapply(0:127, bit_set, FALSE), edge, uuid_v4(4000, as_raw = TRUE),
             uuid_v7(4000, as_raw = TRUE), random)
  uuids <- uuid_format(bytes)
  put(uuids, "uuids")
  # integer64 keeps -2^63 for NA: UUIDs with such a half have no int64 form.
  halves_na <- grepl("^80000000-0000-0000|-8000-000000000000$", uuids)
  put(uuids[!halves_na], "uuids_int64")
  put(as.character(uuid_validate(uuids, strict = TRUE)), "morvi_strict")
  for (style in names(styles)) {
    put(styles[[style]]$write(if (style == "int64") uuids[!halves_na] else uuids), paste0("morvi_", style))
  }
  cat("sample:", length(uuids), "UUIDs;", sum(halves_na), "left out of the int64 comparison\n")
  quit(save = "no")
}

# check: for each oracle file present, three comparisons per style.
passed <- 0L
failed <- 0L
report <- function(ok, what, detail = "") {
  if (ok) passed <<- passed + 1L else failed <<- failed + 1L
  cat(if (ok) "ok  " else "FAIL", what, detail, "\n")
}
compare <- function(got, want, what) {
  bad <- which(got != want | is.na(got) != is.na(want))
  n <- length(want)
  ok <- length(got) == n && n > 0 && length(bad) == 0
  report(ok, what, if (ok) sprintf("(%d values)", n) else
    sprintf("(%d of %d differ; first at %d: %s, expected %s)", length(bad), n, bad[1], got[bad[1]], want[bad[1]]))
}
oracles <- c(python = "python", node = "node", pg = "pglite")
for (oracle in names(oracles)) {
  for (style in names(styles)) {
    if (!file.exists(path(paste0(oracle, "_", style)))) next
    uuids <- get(if (style == "int64") "uuids_int64" else "uuids")
    theirs <- get(paste0(oracle, "_", style))
    label <- paste(oracles[[oracle]], style)
    compare(get(paste0("morvi_", style)), theirs, paste(label, "writes as morvi"))
    # typeid-js reads back only the UUIDs of the strict rule (its uuid
    # dependency refuses the others): those are compared, the others must
    # be refused.
    want <- uuids
    if (oracle == "node" && style == "typeid") want[!uuid_validate(uuids, strict = TRUE)] <- "error"
    compare(tolower(get(paste0(oracle, "_decoded_", style))), want, paste(label, "reads morvi's text"))
    read_back <- tryCatch(styles[[style]]$read(theirs), error = function(e) conditionMessage(e))
    compare(read_back, uuids, paste("morvi reads", label, "text"))
  }
}
compare(get("morvi_strict"), get("node_strict"), "npm uuid validate() agrees with strict = TRUE")
# bs58 writes no padding, so its text is not morvi's: morvi reads it, and
# bs58 reads morvi's padded text as the UUID's bytes behind one zero byte for
# each '1' of padding beyond the UUID's own zero bytes.
if (file.exists(path("node_bs58"))) {
  uuids <- get("uuids")
  bs58_text <- get("node_bs58")
  read_back <- tryCatch(uuid_parse(bs58_text, from = "base58"), error = function(e) conditionMessage(e))
  compare(read_back, uuids, sprintf("morvi reads npm bs58 text (%d of %d unpadded)",
                                    sum(nchar(bs58_text) < 22L), length(uuids)))
  hex <- gsub("-", "", uuids)
  zero_bytes <- nchar(sub("^((00)*).*$", "\\1", hex)) %/% 2L
  padding <- nchar(sub("^(1*).*$", "\\1", get("morvi_base58")))
  extra <- pmax(padding - zero_bytes, 0L)
  compare(get("node_decoded_bs58"), paste0(strrep("00", extra), hex),
          sprintf("npm bs58 reads morvi's text (%d with extra zero bytes)", sum(extra > 0L)))
}
cat(passed, failed, "\n", file = file.path(dir, "count"))
