# The errors of the extension routines. A native routine that finds a fault in
# its arguments, or whose operating-system source fails, calls
# native_failure() with a kind; the message is worded here, in the words of
# the checks in checks.R, with the argument's name and value at hand. Raised
# as a `morvi_error` whose call is that of the exported function that made the
# native call.
native_failure <- function(kind, arg, value, element, detail) {
  call <- sys.call(-1L)
  message <- switch(kind,
    count = paste0("`", arg, "` must be a single non-negative whole number, not ",
                   describe(value), "."),
    count_max = paste0("`", arg, "` must be at most ", .Machine$integer.max, ", not ",
                       describe(value), "."),
    flag = paste0("`", arg, "` must be TRUE or FALSE, not ", describe(value), "."),
    random = paste0("The operating system's random number generator failed, so no UUID ",
                    "was made (", detail, ")."),
    clock = paste0("The system clock could not be read as a time after 1970, so no UUID ",
                   "was made (", detail, ")."),
    memory = "Not enough memory for this call.",
    uuid_record = paste0("`", arg, "` must be a valid <morvi_uuid> vector, but ",
                         if (element > 0) paste0("element ", element, " has a field outside its range")
                         else "its fields are not three double vectors of one length",
                         "; make it with as_uuid()."),
    uuid_bytes = paste0("`", arg, "` must be a list of raw vectors or a raw matrix with 16 rows, not ",
                        describe(value), "."),
    paste0("Internal error in morvi: unknown failure \"", kind, "\" (", detail, ")."))
  abort_arg(message, call)
}
