// Every failure the package reports, found by an extension routine or by its
// R code, and how each reaches R: one list from kind to its R condition.
//
// A body or conversion raises a fault through its kind's own function below
// (fail_not_a_count(), ...). The call's frame (host/frame.h) catches the
// Failure and, once every C++ frame is gone, hands its kind's name, argument,
// element and detail to native_failure() in R/errors.R. That function finds
// the kind's wording function through this same list (the routine
// morvi_tables gives it to R) and abort_kind() raises the condition of classes
// c("morvi_error_<kind>", "morvi_error", "error", "condition"), with the
// fields kind, arg and element, and the call of the exported function. R code
// raises a kind through abort_kind() too.
//
// To add a kind: a line in MORVI_FAILURE_KINDS, its fail_ function here, and
// its word_ function in R/errors.R and its line in `?morvi`
// (R/morvi-package.R); tests/testthat/test-failure-kinds.R then wants a call
// of the exported surface that raises it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

namespace morvi {

// X(kind, wording): the kind's name as R sees it, and the R function of
// R/errors.R that words its message from (arg, value, element, detail).
// `arg` is the argument's name, `value` the caller's value (quoted), `element`
// the 1-based element at fault (0 for none), `detail` a text.
#define MORVI_FAILURE_KINDS(X)                                                  \
  /* scalar arguments */                                                        \
  X(not_a_count, word_not_a_count)                                              \
  X(count_too_large, word_count_too_large)                                      \
  X(not_a_flag, word_not_a_flag)                                                \
  X(not_a_seed, word_not_a_seed)                                                \
  X(not_a_choice, word_not_a_choice)              /* detail: the quoted names */ \
  X(not_a_form, word_not_a_form)                                                \
  X(as_raw_with_form, word_as_raw_with_form)      /* detail: the form of `as` */ \
  X(not_a_typeid_prefix, word_not_a_typeid_prefix)                              \
  /* the operating system's sources and memory */                               \
  X(random_source_failed, word_random_source_failed) /* detail: the OS error */ \
  X(clock_failed, word_clock_failed)              /* detail: the reading */     \
  X(out_of_memory, word_out_of_memory)                                          \
  X(too_long_vector, word_too_long_vector)        /* detail: the length */      \
  /* times */                                                                   \
  X(not_a_time, word_not_a_time)                                                \
  X(time_missing, word_time_missing)                                            \
  X(time_outside_v7, word_time_outside_v7)                                      \
  X(time_outside_gregorian, word_time_outside_gregorian)                        \
  X(time_length_mismatch, word_time_length_mismatch) /* detail: n */            \
  /* names of versions 3 and 5 */                                               \
  X(not_names, word_not_names)                                                  \
  X(name_lengths_mismatch, word_name_lengths_mismatch) /* detail: "n1 n2" */    \
  X(name_not_utf8, word_name_not_utf8)                                          \
  /* UUID arguments (host/uuid_input.h) */                                      \
  X(not_uuid_input, word_not_uuid_input)                                        \
  X(uuid_matrix_rows_not_16, word_uuid_matrix_rows_not_16)                      \
  X(uuid_list_element_not_raw, word_uuid_list_element_not_raw)                  \
  X(uuid_bytes_not_16, word_uuid_bytes_not_16)    /* detail: the length */      \
  X(not_uuid_text, word_not_uuid_text)            /* detail: the text */        \
  X(uuid_missing, word_uuid_missing)                                            \
  X(uuid_vector_invalid, word_uuid_vector_invalid)                              \
  X(not_spelled_uuid, word_not_spelled_uuid)      /* detail: "from[:prefix]" */ \
  X(not_v1_uuid, word_not_v1_uuid)                /* detail: the canonical text */ \
  X(not_v6_uuid, word_not_v6_uuid)                /* detail: the canonical text */ \
  /* bit64::integer64 halves */                                                 \
  X(int64_na_half, word_int64_na_half)            /* detail: the canonical text */ \
  /* nodes and clock sequences of versions 1 and 6 */                           \
  X(not_a_node, word_not_a_node)                                                \
  X(node_invalid, word_node_invalid)              /* detail: the fault */       \
  X(not_a_clock_seq, word_not_a_clock_seq)                                      \
  X(clock_seq_invalid, word_clock_seq_invalid)                                  \
  X(argument_length_mismatch, word_argument_length_mismatch) /* detail: n */   \
  X(int64_lengths_mismatch, word_int64_lengths_mismatch) /* detail: "n1 n2" */ \
  /* the host's shared version 7 state */                                       \
  X(host_state_unavailable, word_host_state_unavailable) /* detail: why */    \
  /* found in R today, beside or before the native call */                      \
  X(not_amounts, word_not_amounts)                /* detail: "at least 1" */    \
  X(host_scope_with_time, word_host_scope_with_time)                            \
  X(fraction_of_ulid, word_fraction_of_ulid)                                    \
  X(time_unreadable, word_time_unreadable)        /* detail: R's reason */      \
  X(prefix_without_typeid, word_prefix_without_typeid) /* detail: `from` */     \
  X(bit64_missing, word_bit64_missing)            /* detail: what needs it */   \
  X(not_int64, word_not_int64)                    /* detail: what it is */      \
  X(upper_with_style, word_upper_with_style)      /* detail: the style */       \
  X(code_missing, word_code_missing)                                            \
  X(envir_not_running, word_envir_not_running)                                  \
  X(uuid_no_levels, word_uuid_no_levels)                                        \
  X(not_a_flag_or_na, word_not_a_flag_or_na)                                    \
  X(uuid_not_combinable, word_uuid_not_combinable) /* detail: the operands */

enum class FailureKind : std::uint8_t {
#define MORVI_FAILURE_ENUMERATOR(kind, wording) kind,
  MORVI_FAILURE_KINDS(MORVI_FAILURE_ENUMERATOR)
#undef MORVI_FAILURE_ENUMERATOR
};

struct FailureKindRecord {
  const char* name;     // the kind as R sees it
  const char* wording;  // the R function that words it
};

// Indexed by FailureKind.
inline constexpr FailureKindRecord kFailureKinds[] = {
#define MORVI_FAILURE_RECORD(kind, wording) {#kind, #wording},
    MORVI_FAILURE_KINDS(MORVI_FAILURE_RECORD)
#undef MORVI_FAILURE_RECORD
};
inline constexpr std::size_t kFailureKindCount = sizeof kFailureKinds / sizeof kFailureKinds[0];

// The name of `kind`; "unknown" for a value outside the enumeration, which
// native_failure() refuses as an internal error.
constexpr const char* failure_kind_name(FailureKind kind) noexcept {
  const auto index = static_cast<std::size_t>(kind);
  return index < kFailureKindCount ? kFailureKinds[index].name : "unknown";
}

// A fault of the caller's arguments or of the operating system's sources,
// caught only by the call's frame. Made by the fail_ functions below.
struct Failure {
  explicit Failure(FailureKind kind, int arg = -1, std::int64_t element = 0,
                   std::string detail = {}) noexcept
      : kind(kind), arg(arg), element(element), detail(std::move(detail)) {}

  FailureKind kind;      // picks the wording
  int arg;               // 0-based index of the argument at fault, or -1
  std::int64_t element;  // 1-based element at fault, or 0 for none
  std::string detail;    // anything more the wording needs; may be empty
};

// ---- One raising function per kind ------------------------------------------
//
// `arg` is the 0-based index of the argument at fault; a conversion leaves it
// at -1 and the frame charges the argument it converts. `element` is 1-based.

[[noreturn]] void fail_not_a_count();
[[noreturn]] void fail_count_too_large();
[[noreturn]] void fail_not_a_flag(int arg = -1);
[[noreturn]] void fail_not_a_seed();
// `choices`: the accepted names, each quoted, joined by ", ".
[[noreturn]] void fail_not_a_choice(std::string choices);
[[noreturn]] void fail_not_a_form();
// `as_raw` was TRUE while `as` named `form`.
[[noreturn]] void fail_as_raw_with_form(int arg, const char* form);
[[noreturn]] void fail_not_a_typeid_prefix(int arg = -1);

// `message`: what the operating system's source reported (the Abort's text).
[[noreturn]] void fail_random_source_failed(std::string&& message);
[[noreturn]] void fail_clock_failed(std::string&& message);
[[noreturn]] void fail_out_of_memory();
[[noreturn]] void fail_too_long_vector(int arg, std::size_t length);

[[noreturn]] void fail_not_a_time();
// `positions`: how many times are refused, then the first five positions,
// space-separated ("7 1 2 3 4 5").
[[noreturn]] void fail_time_missing(int arg, std::int64_t element, std::string positions);
[[noreturn]] void fail_time_outside_v7(int arg, std::int64_t element, std::string positions);
[[noreturn]] void fail_time_outside_gregorian(int arg, std::int64_t element, std::string positions);
// The times were not of length 1 or `n`.
[[noreturn]] void fail_time_length_mismatch(int arg, std::size_t n);

[[noreturn]] void fail_not_names();
[[noreturn]] void fail_name_lengths_mismatch(int arg, std::size_t namespaces, std::size_t names);
[[noreturn]] void fail_name_not_utf8(int arg, std::int64_t element);

[[noreturn]] void fail_not_uuid_input(int arg);
[[noreturn]] void fail_uuid_matrix_rows_not_16(int arg);
[[noreturn]] void fail_uuid_list_element_not_raw(int arg, std::int64_t element);
[[noreturn]] void fail_uuid_bytes_not_16(int arg, std::int64_t element, std::size_t length);
[[noreturn]] void fail_not_uuid_text(int arg, std::int64_t element, std::string text);
[[noreturn]] void fail_uuid_missing(int arg, std::int64_t element);
// `element` 0: the morvi_uuid vector is not character; else the element
// that holds no canonical text.
[[noreturn]] void fail_uuid_vector_invalid(int arg, std::int64_t element);
// `text`: the spelling read, "from" or "typeid:prefix" when a prefix is required.
[[noreturn]] void fail_not_spelled_uuid(int arg, std::int64_t element, std::string text);
// `text`: the canonical text of the first UUID of another version.
[[noreturn]] void fail_not_v1_uuid(int arg, std::int64_t element, std::string text);
[[noreturn]] void fail_not_v6_uuid(int arg, std::int64_t element, std::string text);

[[noreturn]] void fail_int64_na_half(int arg, std::int64_t element, std::string text);
// The halves were of lengths `msb` and `lsb`, neither equal nor one of them 1.
[[noreturn]] void fail_int64_lengths_mismatch(int arg, std::size_t msb, std::size_t lsb);

[[noreturn]] void fail_not_a_node();
// `fault`: "text" (not a node's text), "NA", "bytes" (a raw vector not of
// 6 bytes) or "element" (a list element that is no raw vector of 6 bytes).
[[noreturn]] void fail_node_invalid(int arg, std::int64_t element, std::string fault);
[[noreturn]] void fail_not_a_clock_seq();
[[noreturn]] void fail_clock_seq_invalid(int arg, std::int64_t element);
// A vector argument was not of length 1 or `n`.
[[noreturn]] void fail_argument_length_mismatch(int arg, std::size_t n);

// `message`: why the host's shared version 7 state could not be had (the
// Abort's text, which names the file).
[[noreturn]] void fail_host_state_unavailable(std::string&& message);

// The kinds that R finds today; each has its function here so that a native
// routine raises it in the same words when the check moves there.
// `what`: "at least 1" or "non-negative".
[[noreturn]] void fail_not_amounts(int arg, std::string what);
[[noreturn]] void fail_host_scope_with_time(int arg = -1);
[[noreturn]] void fail_fraction_of_ulid(int arg = -1);
// `reason`: why R could not read the POSIXlt vector.
[[noreturn]] void fail_time_unreadable(int arg, std::string reason);
// `from`: the name `from` was given.
[[noreturn]] void fail_prefix_without_typeid(int arg, std::string from);
// `what`: what needs bit64, as the message names it ("`as = \"int64\"`").
[[noreturn]] void fail_bit64_missing(std::string what);
// `what`: what the half is instead ("an integer64 matrix or array").
[[noreturn]] void fail_not_int64(int arg, std::string what);
// `style`: the case-sensitive style that `upper = TRUE` came with.
[[noreturn]] void fail_upper_with_style(int arg, std::string style);
[[noreturn]] void fail_code_missing(int arg = -1);
[[noreturn]] void fail_envir_not_running(int arg = -1);
[[noreturn]] void fail_uuid_no_levels();
[[noreturn]] void fail_not_a_flag_or_na(int arg = -1);
// `operands`: the two operands described, "`x` <uuid> and `y` <double>".
[[noreturn]] void fail_uuid_not_combinable(std::string operands);

}  // namespace morvi
