// The fixed routines' bodies, their entries and their metadata records, all
// made from the list in host/fixed/routines.h.
#include "host/fixed/routines.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/builders.h"
#include "host/fixed/convert.h"
#include "host/fixed/metadata.h"
#include "host/frame.h"
#include "inspect/fields.h"
#include "inspect/parse.h"
#include "uuid/abort.h"
#include "uuid/batch.h"
#include "uuid/name_based.h"
#include "uuid/process.h"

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

// Validate, version and parse to raw read each text once, in their
// conversions (host/fixed/convert.h), which keep what the body needs.
SEXP uuid_core_validate(TextValidity x) { return build_logical(x.flags); }

SEXP uuid_core_version(TextVersions x) { return build_integer(x.versions); }

// The strict views: every text must parse; the first that does not aborts
// the call before any R object exists.
std::vector<UuidBytes> parse_all(const StringList& x) {
  std::vector<UuidBytes> values;
  values.reserve(x.size());
  for_each_polled(x.size(), [&](std::size_t i) { values.push_back(parse_uuid_arg("x", x[i])); });
  return values;
}

SEXP uuid_core_parse_string(StringList x) { return build_uuid_result(parse_all(x), false); }
SEXP uuid_core_parse_raw(TextValues x) {
  if (x.refused) parse_uuid_arg("x", x.refused_text);  // aborts with the text
  return build_raw_list(x.values.get(), x.count);
}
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

// ---- What the list expands to ---------------------------------------------

constexpr ArgRecord kCount{"n", "int32"};
constexpr ArgRecord kAsRaw{"as_raw", "boolean"};
constexpr ArgRecord kTexts{"x", "vector"};
constexpr ArgRecord kNamespaces{"namespace", "vector"};
constexpr ArgRecord kNames{"name", "vector"};
constexpr ArgRecord kUseSymbols{"use_symbols", "boolean"};
constexpr ArgRecord kPackageName{"package_name", "textref"};

// The names, as objects with linkage, so that they can be template
// arguments. A fixed routine's errors name no argument.
#define MORVI_FIXED_NAME(name, args, result, hidden, doc) \
  constexpr char name##_name[] = #name;                   \
  constexpr char name##_args[] = "";
MORVI_FIXED_ROUTINES(MORVI_FIXED_NAME)
#undef MORVI_FIXED_NAME

}  // namespace

#define MORVI_FIXED_ENTRY(name, args, result, hidden, doc) \
  call_entry<name, name##_name, name##_args, false>("wrap__" #name),
const CallEntry kFixedRoutines[] = {MORVI_FIXED_ROUTINES(MORVI_FIXED_ENTRY)};
#undef MORVI_FIXED_ENTRY

Metadata metadata_table() {
#define MORVI_BRACED(...) {__VA_ARGS__}
#define MORVI_FIXED_RECORD(name, args, result, hidden, doc) \
  RoutineRecord{doc, #name, std::vector<ArgRecord> MORVI_BRACED args, result, hidden},
  return Metadata{"morvi", {MORVI_FIXED_ROUTINES(MORVI_FIXED_RECORD)}};
#undef MORVI_FIXED_RECORD
#undef MORVI_BRACED
}

}  // namespace morvi::host
