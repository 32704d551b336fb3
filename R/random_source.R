#' The path to the operating system's random generator
#'
#' Reports how this R process asks the operating system for the random bytes
#' of [uuid_v4()], [uuid_v7()], [uuid_v6()] and [uuid_v1()]. Every UUID is one
#' fresh request to the system's cryptographically secure generator, whatever
#' the path; nothing is drawn ahead or kept between calls. The path changes
#' only how fast the request is served:
#'
#' * `"vdso"` (Linux 6.11 and later on x86_64, 6.12 and later on aarch64):
#'   the kernel's generator called in user space through the vDSO, without a
#'   system call per UUID. Each thread keeps its own generator state, which
#'   the kernel wipes in a forked child and rekeys whenever it reseeds. Should
#'   the vDSO refuse a request, that request goes to the system call.
#' * `"getrandom"` (other Linux systems): the `getrandom()` system call.
#' * `"getentropy"` (macOS): `getentropy()`.
#' * `"BCryptGenRandom"` (Windows): `BCryptGenRandom()` with the
#'   system-preferred generator.
#'
#' On Linux the path is chosen once per process, at its first random UUID or
#' its first call of this function. Setting the environment variable
#' `MORVI_RANDOM` to `"syscall"` before then forces the system call. Tools
#' that hide the vDSO from the process, such as valgrind, also lead to the
#' system call.
#'
#' Inside [with_uuid_seed()] or after [local_uuid_seed()], the generators
#' draw from a seeded, predictable stream instead, and this function says
#' `"seeded"`.
#'
#' @return One string: `"vdso"`, `"getrandom"`, `"getentropy"`,
#'   `"BCryptGenRandom"` or `"seeded"`.
#' @seealso [uuid_v4()], [with_uuid_seed()]
#' @export
#' @examples
#' uuid_random_source()
uuid_random_source <- function() .Call(wrap__morvi_random_source)
