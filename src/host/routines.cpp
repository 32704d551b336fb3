// The registered routines: their bodies and the one list from which their
// .Call entries, the registration table and the metadata records are made.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/convert.h"
#include "host/frame.h"
#include "host/metadata.h"
#include "host/package_tables.h"
#include "host/routines.h"
#include "host/spellings.h"
#include "host/protect.h"
#include "host/result.h"
#include "host/seeds.h"
#include "host/uuid_class.h"
#include "host/versions.h"
#include "host/uuid_input.h"
#include "host/uuid_order.h"
#include "host/uuid_views.h"
#include "inspect/fields.h"
#include "inspect/parse.h"
#include "uuid/abort.h"
#include "uuid/entropy.h"
#include "uuid/generate.h"
#include "uuid/name_based.h"
#include "uuid/process.h"
#include "uuid/seeded.h"

namespace morvi::host {

namespace {

// Calls `step(i)` for i in 0..count-1, checking for an interrupt as the batch
// generators do.
template <class Step>
void for_each_polled(std::size_t count, Step&& step) {
  for (std::size_t i = 0; i < count; ++i) {
    if (i % kPollInterval == kPollInterval - 1) poll_interrupt();
    step(i);
  }
}

template <UuidBytes (*Generate)()>
SEXP generated(std::int32_t n, bool as_raw) {
  return build_uuid_result(generate_batch(n, Generate, poll_interrupt), as_raw);
}

SEXP uuid_core_v7(std::int32_t n, bool as_raw) { return generated<process_v7>(n, as_raw); }
SEXP uuid_core_v4(std::int32_t n, bool as_raw) { return generated<process_v4>(n, as_raw); }
SEXP uuid_core_v6(std::int32_t n, bool as_raw) { return generated<process_v6>(n, as_raw); }
SEXP uuid_core_v1(std::int32_t n, bool as_raw) { return generated<process_v1>(n, as_raw); }

SEXP uuid_core_v5(StringList namespaces, StringList names, bool as_raw) {
  if (namespaces.size() != names.size()) {
    MORVI_ABORT(
        "assertion `left == right` failed: `namespace` and `name` must be the same length "
        "after recycling.\n  left: " +
        std::to_string(namespaces.size()) + "\n right: " + std::to_string(names.size()));
  }
  std::vector<UuidBytes> values;
  values.reserve(names.size());
  // Pairs mostly share one namespace: a text equal to the one before it has
  // the value already parsed from that one.
  UuidBytes namespace_value{};
  std::string_view namespace_text;
  for_each_polled(names.size(), [&](std::size_t i) {
    if (i == 0 || namespaces[i] != namespace_text) {
      namespace_text = namespaces[i];
      namespace_value = parse_uuid_arg("namespace", namespace_text);
    }
    values.push_back(derive_v5(namespace_value, names[i].data(), names[i].size()));
  });
  return build_uuid_result(values, as_raw);
}

SEXP uuid_core_validate(StringList x) {
  std::vector<std::uint8_t> flags(x.size());
  for_each_polled(x.size(), [&](std::size_t i) {
    flags[i] = parse_uuid_text(x[i].data(), x[i].size()).has_value();
  });
  x = StringList();
  return build_logical(flags);
}

SEXP uuid_core_version(StringList x) {
  std::vector<std::int32_t> versions(x.size());
  for_each_polled(x.size(), [&](std::size_t i) {
    auto value = parse_uuid_text(x[i].data(), x[i].size());
    versions[i] = value ? version_of(*value) : INT32_MIN;
  });
  x = StringList();
  return build_integer(versions);
}

// The strict views: every text must parse; the first that does not aborts
// the call before any R object exists.
std::vector<UuidBytes> parse_all(const StringList& x) {
  std::vector<UuidBytes> values;
  values.reserve(x.size());
  for_each_polled(x.size(), [&](std::size_t i) { values.push_back(parse_uuid_arg("x", x[i])); });
  return values;
}

SEXP uuid_core_parse_string(StringList x) { return build_uuid_result(parse_all(x), false); }
SEXP uuid_core_parse_raw(StringList x) { return build_uuid_result(parse_all(x), true); }
SEXP uuid_core_parse_fields(StringList x) { return build_fields(parse_all(x)); }

SEXP fixed_value(const UuidBytes& value, bool as_raw) {
  return as_raw ? make_raw_vector(value) : build_canonical_scalar(value);
}

SEXP uuid_core_nil(bool as_raw) { return fixed_value(kNilUuid, as_raw); }
SEXP uuid_core_max(bool as_raw) { return fixed_value(kMaxUuid, as_raw); }

SEXP get_morvi_metadata() { return build_metadata_object(); }
SEXP make_morvi_wrappers(bool use_symbols, Text package_name) {
  return build_string_scalar(wrapper_source(use_symbols, package_name.bytes));
}

// ---- Extension bodies: what the exported R functions call. ----------------

SEXP morvi_v7(Count n, Flag as_raw) { return build_generated(n.value, as_raw.value, process_v7); }
SEXP morvi_v4(Count n, Flag as_raw) { return build_generated(n.value, as_raw.value, process_v4); }
SEXP morvi_v6(Count n, Flag as_raw) { return build_generated(n.value, as_raw.value, process_v6); }
SEXP morvi_v1(Count n, Flag as_raw) { return build_generated(n.value, as_raw.value, process_v1); }
SEXP morvi_nil(Flag as_raw) { return fixed_value(kNilUuid, as_raw.value); }
SEXP morvi_max(Flag as_raw) { return fixed_value(kMaxUuid, as_raw.value); }
SEXP morvi_v3(UuidInput namespaces, Names names, AsRaw as_raw, FormArg as) {
  return name_based(namespaces, names, result_form(as_raw, as, 2), derive_v3);
}
SEXP morvi_v5(UuidInput namespaces, Names names, AsRaw as_raw, FormArg as) {
  return name_based(namespaces, names, result_form(as_raw, as, 2), derive_v5);
}
SEXP morvi_v7_at(Count n, Flag as_raw, Seconds time) { return v7_at_times(n, as_raw, std::move(time)); }
SEXP morvi_v7_bounds(Seconds time, FormArg as) { return v7_bounds(std::move(time), as.form); }
SEXP morvi_v8(UuidInput x, Flag as_raw) { return custom_v8(x, as_raw.value); }
SEXP morvi_v1_to_v6(UuidInput x, FormArg as) { return convert_v1_to_v6(x, as.form); }
SEXP morvi_v6_to_v1(UuidInput x, FormArg as) { return convert_v6_to_v1(x, as.form); }
SEXP morvi_timestamp(UuidInput x) { return timestamps(x, false); }

// Generators whose result is a morvi_uuid vector's fields.
template <UuidBytes (*Generate)()>
SEXP generated_fields(Count n) {
  return build_uuid_fields(generate_batch(n.value, Generate, poll_interrupt));
}

SEXP morvi_v7_uuid(Count n) { return generated_fields<process_v7>(n); }
SEXP morvi_v6_uuid(Count n) { return generated_fields<process_v6>(n); }
SEXP morvi_v1_uuid(Count n) { return generated_fields<process_v1>(n); }

// Version 4 in the form that `as_raw` and `as` choose, the class set here.
SEXP morvi_v4_as(Count n, AsRaw as_raw, FormArg as) {
  const OutForm form = result_form(as_raw, as, 1);
  if (form != OutForm::kUuid) return build_generated(n.value, form == OutForm::kRaw, process_v4);
  SEXP fields = generated_fields<process_v4>(n);
  call_protected([&] { set_uuid_class(fields); });
  return fields;
}
// A morvi_uuid vector's fields from text, bytes or itself (host/uuid_class.h).
SEXP morvi_uuid(UuidInput x) { return uuid_fields_of(x); }

// The inspectors over text or bytes (host/uuid_views.h).
SEXP morvi_validate(UuidInput x) { return validate_uuids(x); }
SEXP morvi_version(UuidInput x) { return uuid_versions(x); }
SEXP morvi_parse_string(UuidInput x) { return format_uuids(x, TextStyle::kHyphenated, false); }
SEXP morvi_parse_raw(UuidInput x) { return uuid_raw_list(x); }
SEXP morvi_parse_fields(UuidInput x) { return uuid_field_columns(x); }

SEXP morvi_format(UuidInput x, StyleArg style, Flag upper) {
  return format_uuids(x, style.style, upper.value);
}
SEXP morvi_random_source() { return build_string_scalar(session_random_source_name()); }

// The failure kinds and the names of the text forms and spellings, for R.
SEXP morvi_tables() { return package_tables(); }

// Time under the caller's control (uuid/time_control.h) and seeded scopes.
SEXP morvi_v1_at(Count n, Flag as_raw, Seconds time) { return gregorian_at_times(1, n, as_raw, std::move(time)); }
SEXP morvi_v6_at(Count n, Flag as_raw, Seconds time) { return gregorian_at_times(6, n, as_raw, std::move(time)); }
SEXP morvi_v7_fraction(Count n, Flag as_raw) {
  return build_generated(n.value, as_raw.value, process_v7_fraction);
}
SEXP morvi_v7_fraction_at(Count n, Flag as_raw, Seconds time) {
  return v7_fraction_at_times(n, as_raw, std::move(time));
}
SEXP morvi_timestamp_fraction(UuidInput x) { return timestamps(x, true); }
SEXP morvi_seed_open(Seed seed) {
  return build_integer(std::vector<std::int32_t>{open_seed_scope(seed.value)});
}
SEXP morvi_seed_close(Count depth) {
  close_seed_scope(depth.value);
  return R_NilValue;
}

// Other spellings, byte orders and the 64-bit halves (host/spellings.h).
SEXP morvi_read(UuidInput x, ReadView view, FromName from, TypeIdPrefix prefix, ByteOrder order) {
  return read_uuids(std::move(x), view, from, prefix, order);
}
SEXP morvi_spell(UuidInput x, StyleName style, Flag upper, ByteOrder order) {
  return spell_uuids(std::move(x), style, upper.value, order);
}
SEXP morvi_typeid(UuidInput x, TypeIdPrefix prefix, ByteOrder order) {
  return typeids_of(std::move(x), prefix, order);
}
SEXP morvi_from_int64(Int64Payload msb, Int64Payload lsb) { return uuids_of_halves(msb, lsb); }

// sort(), order(), xtfrm() and match() of the vector (host/uuid_order.h).
// `missing` is 0 (drop), 1 (first) or 2 (last), as the R method maps na.last.
SEXP morvi_uuid_order(UuidInput x, Flag decreasing, Count missing) {
  if (missing.value > 2) MORVI_ABORT("morvi_uuid_order: `missing` must be 0, 1 or 2");
  return uuid_order(x, decreasing.value, static_cast<MissingPlace>(missing.value));
}
SEXP morvi_uuid_rank(UuidInput x) { return uuid_ranks(x); }
SEXP morvi_uuid_match(UuidInput x, UuidInput table) { return uuid_match_codes(x, table); }

}  // namespace

// ---- The routine list -------------------------------------------------------
//
// Every routine, in registration order. The fourteen CONTRACT routines come
// first, in the order of the metadata table; their records (argument records,
// result type, hidden flag, doc text) are the metadata that R sees and that
// the wrapper source is generated from. EXTENSION routines follow: registered
// after them and run through the same frame, but left out of the metadata and
// the wrapper source; a Failure they raise reaches R as a `morvi_error`.
//
// To add a routine:
//   1. write its body above: a function named as the routine, returning SEXP,
//      whose parameter types choose the conversions (host/convert.h);
//   2. add one EXTENSION line at the end: the name and the argument names
//      that errors use, "a, b" (or "" for none);
//   3. write its R function in R/, calling .Call(wrap__<name>, ...) directly;
//   4. call it in tests/memory/routines.R (which fails when a registered
//      routine is missing from it) and test it in tests/testthat/.
// New source files go into src/Makevars.objects.
#define MORVI_ROUTINES(CONTRACT, EXTENSION)                                                      \
  CONTRACT(uuid_core_v7, (kCount, kAsRaw), "RAny", false,                                        \
           " Generate version 7 UUIDs using the current time.\n @noRd")                          \
  CONTRACT(uuid_core_v4, (kCount, kAsRaw), "RAny", false,                                        \
           " Generate version 4 UUIDs using the operating system RNG.\n @noRd")                  \
  CONTRACT(uuid_core_v6, (kCount, kAsRaw), "RAny", false,                                        \
           " Generate version 6 UUIDs using a random node identifier.\n @noRd")                  \
  CONTRACT(uuid_core_v1, (kCount, kAsRaw), "RAny", false,                                        \
           " Generate legacy version 1 UUIDs using a random node identifier.\n @noRd")           \
  CONTRACT(uuid_core_v5, (kNamespaces, kNames, kAsRaw), "RAny", false,                           \
           " Generate deterministic version 5 UUIDs from namespace/name pairs.\n @noRd")         \
  CONTRACT(uuid_core_validate, (kTexts), "vector", false, " Validate UUID strings.\n @noRd")     \
  CONTRACT(uuid_core_version, (kTexts), "vector", false,                                         \
           " Detect UUID version numbers, returning `NA` for invalid inputs.\n @noRd")           \
  CONTRACT(uuid_core_parse_string, (kTexts), "vector", false,                                    \
           " Parse UUID strings and return canonical strings.\n @noRd")                          \
  CONTRACT(uuid_core_parse_raw, (kTexts), "RAny", false,                                         \
           " Parse UUID strings and return a list of raw 16-byte values.\n @noRd")               \
  CONTRACT(uuid_core_parse_fields, (kTexts), "RList", false,                                     \
           " Parse UUID strings and expose RFC 9562 field slices.\n @noRd")                      \
  CONTRACT(uuid_core_nil, (kAsRaw), "RAny", false, " Return the nil UUID.\n @noRd")              \
  CONTRACT(uuid_core_max, (kAsRaw), "RAny", false, " Return the max UUID.\n @noRd")              \
  CONTRACT(get_morvi_metadata, (), "Metadata", true, "Metadata access function.")                \
  CONTRACT(make_morvi_wrappers, (kUseSymbols, kPackageName), "text", true, "Wrapper generator.") \
  EXTENSION(morvi_v7, "n, as_raw")                                                               \
  EXTENSION(morvi_v4, "n, as_raw")                                                               \
  EXTENSION(morvi_v6, "n, as_raw")                                                               \
  EXTENSION(morvi_v1, "n, as_raw")                                                               \
  EXTENSION(morvi_nil, "as_raw")                                                                 \
  EXTENSION(morvi_max, "as_raw")                                                                 \
  EXTENSION(morvi_validate, "x")                                                                 \
  EXTENSION(morvi_version, "x")                                                                  \
  EXTENSION(morvi_parse_string, "x")                                                             \
  EXTENSION(morvi_parse_raw, "x")                                                                \
  EXTENSION(morvi_parse_fields, "x")                                                             \
  EXTENSION(morvi_format, "x, style, upper")                                                     \
  EXTENSION(morvi_v3, "namespace, name, as_raw, as")                                             \
  EXTENSION(morvi_v5, "namespace, name, as_raw, as")                                             \
  EXTENSION(morvi_v7_at, "n, as_raw, time")                                                      \
  EXTENSION(morvi_v7_bounds, "time, as")                                                         \
  EXTENSION(morvi_v8, "x, as_raw")                                                               \
  EXTENSION(morvi_v1_to_v6, "x, as")                                                             \
  EXTENSION(morvi_v6_to_v1, "x, as")                                                             \
  EXTENSION(morvi_timestamp, "x")                                                                \
  EXTENSION(morvi_random_source, "")                                                             \
  EXTENSION(morvi_uuid, "x")                                                                     \
  EXTENSION(morvi_v7_uuid, "n")                                                                  \
  EXTENSION(morvi_v4_as, "n, as_raw, as")                                                        \
  EXTENSION(morvi_v6_uuid, "n")                                                                  \
  EXTENSION(morvi_v1_uuid, "n")                                                                  \
  EXTENSION(morvi_read, "x, as, from, prefix, byte_order")                                       \
  EXTENSION(morvi_spell, "x, style, upper, byte_order")                                          \
  EXTENSION(morvi_typeid, "x, prefix, byte_order")                                               \
  EXTENSION(morvi_from_int64, "msb, lsb")                                                        \
  EXTENSION(morvi_uuid_order, "x, decreasing, na.last")                                          \
  EXTENSION(morvi_uuid_rank, "x")                                                                \
  EXTENSION(morvi_uuid_match, "x, table")                                                        \
  EXTENSION(morvi_v1_at, "n, as_raw, time")                                                      \
  EXTENSION(morvi_v6_at, "n, as_raw, time")                                                      \
  EXTENSION(morvi_v7_fraction, "n, as_raw")                                                      \
  EXTENSION(morvi_v7_fraction_at, "n, as_raw, time")                                             \
  EXTENSION(morvi_timestamp_fraction, "x")                                                       \
  EXTENSION(morvi_seed_open, "seed")                                                             \
  EXTENSION(morvi_seed_close, "depth")                                                           \
  EXTENSION(morvi_tables, "")

// ---- What the list expands to ---------------------------------------------

namespace {

constexpr ArgRecord kCount{"n", "int32"};
constexpr ArgRecord kAsRaw{"as_raw", "boolean"};
constexpr ArgRecord kTexts{"x", "vector"};
constexpr ArgRecord kNamespaces{"namespace", "vector"};
constexpr ArgRecord kNames{"name", "vector"};
constexpr ArgRecord kUseSymbols{"use_symbols", "boolean"};
constexpr ArgRecord kPackageName{"package_name", "textref"};

#define MORVI_BRACED(...) {__VA_ARGS__}

// The names, as objects with linkage, so that they can be template arguments.
#define MORVI_CONTRACT_NAME(name, args, result, hidden, doc) \
  constexpr char name##_name[] = #name;                      \
  constexpr char name##_args[] = "";
#define MORVI_EXTENSION_NAME(name, args) \
  constexpr char name##_name[] = #name;  \
  constexpr char name##_args[] = args;
MORVI_ROUTINES(MORVI_CONTRACT_NAME, MORVI_EXTENSION_NAME)

// Counts the names in "a, b, c".
constexpr int count_names(const char* names) {
  if (*names == '\0') return 0;
  int count = 1;
  for (; *names != '\0'; ++names) count += *names == ',';
  return count;
}

template <auto Body, const char* Name, const char* Args, bool Extension>
CallEntry call_entry(const char* entry_name) {
  using E = Entry<Body, Name, Args, Extension>;
  static_assert(!Extension || count_names(Args) == E::arity,
                "an extension's argument names and its body's parameters disagree");
  // Through void (*)(), the type that stands for any function pointer.
  auto fun = reinterpret_cast<void (*)()>(&E::call);
  return CallEntry{entry_name, reinterpret_cast<DL_FUNC>(fun), E::arity};
}

#define MORVI_CONTRACT_ENTRY(name, args, result, hidden, doc) \
  call_entry<name, name##_name, name##_args, false>("wrap__" #name),
#define MORVI_EXTENSION_ENTRY(name, args) \
  call_entry<name, name##_name, name##_args, true>("wrap__" #name),

}  // namespace

const CallEntry kRoutines[] = {MORVI_ROUTINES(MORVI_CONTRACT_ENTRY, MORVI_EXTENSION_ENTRY)};
const std::size_t kRoutineCount = sizeof kRoutines / sizeof kRoutines[0];

Metadata metadata_table() {
#define MORVI_CONTRACT_RECORD(name, args, result, hidden, doc) \
  RoutineRecord{doc, #name, std::vector<ArgRecord> MORVI_BRACED args, result, hidden},
#define MORVI_EXTENSION_RECORD(name, args)
  return Metadata{"morvi", {MORVI_ROUTINES(MORVI_CONTRACT_RECORD, MORVI_EXTENSION_RECORD)}};
#undef MORVI_CONTRACT_RECORD
#undef MORVI_EXTENSION_RECORD
}

}  // namespace morvi::host
