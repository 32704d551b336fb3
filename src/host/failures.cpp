/*
 * Raises the package's failures: each function fixes one FailureKind, turns whatever else the
 * wording needs into text, and hands both to the local fail(), which throws the Failure. Numbers
 * travel as decimal text, two of them separated by a space, so one detail field serves every kind.
 * Two macros generate the functions that merely forward an element; the rest are written out.
 * Control leaves by exception, so a caller's cleanup has to sit in destructors.
 */
#include "host/failures.h"

namespace morvi {

namespace {

// Being noreturn itself, it lets the functions below, declared noreturn in the header, end without
// a return statement.
[[noreturn]] void fail(FailureKind kind, int arg = -1, std::int64_t element = 0,
                       std::string detail = {}) {
  throw Failure(kind, arg, element, std::move(detail));
}

}  // namespace

// The raising functions that only pass on the element at fault, and its text.
#define MORVI_FAIL_AT(kind) \
  void fail_##kind(int arg, std::int64_t element) { fail(FailureKind::kind, arg, element); }
// The kind is pasted into the function's name and also used as the enumerator, so a kind absent
// from MORVI_FAILURE_KINDS does not compile: time_missing gives fail_time_missing and
// FailureKind::time_missing.
#define MORVI_FAIL_AT_WITH_TEXT(kind)                                     \
  void fail_##kind(int arg, std::int64_t element, std::string text) {     \
    fail(FailureKind::kind, arg, element, std::move(text));               \
  }

void fail_not_a_count() { fail(FailureKind::not_a_count); }
void fail_count_too_large() { fail(FailureKind::count_too_large); }
void fail_not_a_flag(int arg) { fail(FailureKind::not_a_flag, arg); }
void fail_not_a_seed() { fail(FailureKind::not_a_seed); }
void fail_not_a_choice(std::string choices) {
  fail(FailureKind::not_a_choice, -1, 0, std::move(choices));
}
void fail_not_a_form() { fail(FailureKind::not_a_form); }
// The characters of `form` are copied into the Failure's own string, so the pointer need not
// outlive the throw, but it must not be null.
void fail_as_raw_with_form(int arg, const char* form) {
  fail(FailureKind::as_raw_with_form, arg, 0, form);
}
void fail_not_a_typeid_prefix(int arg) { fail(FailureKind::not_a_typeid_prefix, arg); }

// A named rvalue reference is an lvalue, so without this std::move the message would be copied.
void fail_random_source_failed(std::string&& message) {
  fail(FailureKind::random_source_failed, -1, 0, std::move(message));
}
void fail_clock_failed(std::string&& message) {
  fail(FailureKind::clock_failed, -1, 0, std::move(message));
}
void fail_host_state_unavailable(std::string&& message) {
  fail(FailureKind::host_state_unavailable, -1, 0, std::move(message));
}
// The detail stays empty, so no text needs storage at a moment when memory has run out.
void fail_out_of_memory() { fail(FailureKind::out_of_memory); }
void fail_too_long_vector(int arg, std::size_t length) {
  fail(FailureKind::too_long_vector, arg, 0, std::to_string(length));
}

void fail_not_a_time() { fail(FailureKind::not_a_time); }
MORVI_FAIL_AT_WITH_TEXT(time_missing)
MORVI_FAIL_AT_WITH_TEXT(time_outside_v7)
MORVI_FAIL_AT_WITH_TEXT(time_outside_gregorian)
void fail_time_length_mismatch(int arg, std::size_t n) {
  fail(FailureKind::time_length_mismatch, arg, 0, std::to_string(n));
}

void fail_not_names() { fail(FailureKind::not_names); }
// The order is part of the detail's format: 3 namespaces and 2 names give "3 2".
void fail_name_lengths_mismatch(int arg, std::size_t namespaces, std::size_t names) {
  fail(FailureKind::name_lengths_mismatch, arg, 0,
       std::to_string(namespaces) + " " + std::to_string(names));
}
MORVI_FAIL_AT(name_not_utf8)

void fail_not_uuid_input(int arg) { fail(FailureKind::not_uuid_input, arg); }
void fail_uuid_matrix_rows_not_16(int arg) { fail(FailureKind::uuid_matrix_rows_not_16, arg); }
MORVI_FAIL_AT(uuid_list_element_not_raw)
void fail_uuid_bytes_not_16(int arg, std::int64_t element, std::size_t length) {
  // Written out because the length must become text: 15 bytes at element 4 give element 4 and
  // detail "15".
  fail(FailureKind::uuid_bytes_not_16, arg, element, std::to_string(length));
}
MORVI_FAIL_AT_WITH_TEXT(not_uuid_text)
MORVI_FAIL_AT(uuid_missing)
MORVI_FAIL_AT(uuid_vector_invalid)
MORVI_FAIL_AT_WITH_TEXT(not_spelled_uuid)
MORVI_FAIL_AT_WITH_TEXT(not_v1_uuid)
MORVI_FAIL_AT_WITH_TEXT(not_v6_uuid)

MORVI_FAIL_AT_WITH_TEXT(int64_na_half)
void fail_int64_lengths_mismatch(int arg, std::size_t msb, std::size_t lsb) {
  // The msb length comes first, so lengths 4 and 3 give "4 3".
  fail(FailureKind::int64_lengths_mismatch, arg, 0, std::to_string(msb) + " " + std::to_string(lsb));
}

void fail_not_a_node() { fail(FailureKind::not_a_node); }
MORVI_FAIL_AT_WITH_TEXT(node_invalid)
void fail_not_a_clock_seq() { fail(FailureKind::not_a_clock_seq); }
MORVI_FAIL_AT(clock_seq_invalid)
void fail_argument_length_mismatch(int arg, std::size_t n) {
  fail(FailureKind::argument_length_mismatch, arg, 0, std::to_string(n));
}

void fail_not_amounts(int arg, std::string what) {
  fail(FailureKind::not_amounts, arg, 0, std::move(what));
}
void fail_host_scope_with_time(int arg) { fail(FailureKind::host_scope_with_time, arg); }
void fail_fraction_of_ulid(int arg) { fail(FailureKind::fraction_of_ulid, arg); }
void fail_time_unreadable(int arg, std::string reason) {
  fail(FailureKind::time_unreadable, arg, 0, std::move(reason));
}
void fail_prefix_without_typeid(int arg, std::string from) {
  fail(FailureKind::prefix_without_typeid, arg, 0, std::move(from));
}
void fail_bit64_missing(std::string what) { fail(FailureKind::bit64_missing, -1, 0, std::move(what)); }
void fail_not_int64(int arg, std::string what) { fail(FailureKind::not_int64, arg, 0, std::move(what)); }
void fail_upper_with_style(int arg, std::string style) {
  fail(FailureKind::upper_with_style, arg, 0, std::move(style));
}
void fail_code_missing(int arg) { fail(FailureKind::code_missing, arg); }
void fail_envir_not_running(int arg) { fail(FailureKind::envir_not_running, arg); }
void fail_uuid_no_levels() { fail(FailureKind::uuid_no_levels); }
void fail_not_a_flag_or_na(int arg) { fail(FailureKind::not_a_flag_or_na, arg); }
// The text describes both operands, so no single argument is named and arg stays -1.
void fail_uuid_not_combinable(std::string operands) {
  fail(FailureKind::uuid_not_combinable, -1, 0, std::move(operands));
}

#undef MORVI_FAIL_AT
#undef MORVI_FAIL_AT_WITH_TEXT

}  // namespace morvi
