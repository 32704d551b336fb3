// The registered routines: their bodies, their wrap__ entries (one line each,
// all alike) and the metadata table that registration walks.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/convert.h"
#include "host/frame.h"
#include "host/metadata.h"
#include "host/protect.h"
#include "host/result.h"
#include "host/uuid_class.h"
#include "inspect/fields.h"
#include "inspect/parse.h"
#include "uuid/abort.h"
#include "uuid/generate.h"
#include "uuid/name_based.h"
#include "uuid/process.h"

namespace morvi::host {

SEXP get_morvi_metadata_routine();
SEXP make_morvi_wrappers_routine(bool use_symbols, Text package_name);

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

}  // namespace
}  // namespace morvi::host

using morvi::host::enter_routine;
namespace r = morvi::host;

extern "C" {
SEXP wrap__uuid_core_v7(SEXP n, SEXP as_raw) { return enter_routine<r::uuid_core_v7>("uuid_core_v7", n, as_raw); }
SEXP wrap__uuid_core_v4(SEXP n, SEXP as_raw) { return enter_routine<r::uuid_core_v4>("uuid_core_v4", n, as_raw); }
SEXP wrap__uuid_core_v6(SEXP n, SEXP as_raw) { return enter_routine<r::uuid_core_v6>("uuid_core_v6", n, as_raw); }
SEXP wrap__uuid_core_v1(SEXP n, SEXP as_raw) { return enter_routine<r::uuid_core_v1>("uuid_core_v1", n, as_raw); }
SEXP wrap__uuid_core_v5(SEXP ns, SEXP name, SEXP as_raw) { return enter_routine<r::uuid_core_v5>("uuid_core_v5", ns, name, as_raw); }
SEXP wrap__uuid_core_validate(SEXP x) { return enter_routine<r::uuid_core_validate>("uuid_core_validate", x); }
SEXP wrap__uuid_core_version(SEXP x) { return enter_routine<r::uuid_core_version>("uuid_core_version", x); }
SEXP wrap__uuid_core_parse_string(SEXP x) { return enter_routine<r::uuid_core_parse_string>("uuid_core_parse_string", x); }
SEXP wrap__uuid_core_parse_raw(SEXP x) { return enter_routine<r::uuid_core_parse_raw>("uuid_core_parse_raw", x); }
SEXP wrap__uuid_core_parse_fields(SEXP x) { return enter_routine<r::uuid_core_parse_fields>("uuid_core_parse_fields", x); }
SEXP wrap__uuid_core_nil(SEXP as_raw) { return enter_routine<r::uuid_core_nil>("uuid_core_nil", as_raw); }
SEXP wrap__uuid_core_max(SEXP as_raw) { return enter_routine<r::uuid_core_max>("uuid_core_max", as_raw); }
SEXP wrap__get_morvi_metadata() { return enter_routine<r::get_morvi_metadata_routine>("get_morvi_metadata"); }
SEXP wrap__make_morvi_wrappers(SEXP use_symbols, SEXP package_name) { return enter_routine<r::make_morvi_wrappers_routine>("make_morvi_wrappers", use_symbols, package_name); }

// Extension routines, registered after the fourteen.
SEXP wrap__morvi_uuid_from_text(SEXP x) { return enter_routine<r::uuid_fields_from_text>("morvi_uuid_from_text", x); }
SEXP wrap__morvi_uuid_from_bytes(SEXP x) { return enter_routine<r::uuid_fields_from_bytes>("morvi_uuid_from_bytes", x); }
SEXP wrap__morvi_uuid_format(SEXP x) { return enter_routine<r::uuid_fields_format>("morvi_uuid_format", x); }
SEXP wrap__morvi_uuid_raw(SEXP x) { return enter_routine<r::uuid_fields_raw>("morvi_uuid_raw", x); }
}

namespace morvi::host {
extern const R_CallMethodDef kExtensionEntries[];
const R_CallMethodDef kExtensionEntries[] = {
    {"wrap__morvi_uuid_from_text", reinterpret_cast<DL_FUNC>(wrap__morvi_uuid_from_text), 1},
    {"wrap__morvi_uuid_from_bytes", reinterpret_cast<DL_FUNC>(wrap__morvi_uuid_from_bytes), 1},
    {"wrap__morvi_uuid_format", reinterpret_cast<DL_FUNC>(wrap__morvi_uuid_format), 1},
    {"wrap__morvi_uuid_raw", reinterpret_cast<DL_FUNC>(wrap__morvi_uuid_raw), 1},
    {nullptr, nullptr, 0},
};
}  // namespace morvi::host

namespace morvi::host {

namespace {

template <class Entry>
DL_FUNC entry_of(Entry* entry) {
  return reinterpret_cast<DL_FUNC>(entry);
}

RoutineRecord routine(std::string_view name, std::string_view doc, std::vector<ArgRecord> args,
                      std::string_view return_type, DL_FUNC entry, bool hidden = false) {
  return RoutineRecord{doc, name, name, name, std::move(args), return_type, entry, hidden};
}

const ArgRecord kCount{"n", "int32", {}};
const ArgRecord kAsRaw{"as_raw", "boolean", {}};
const ArgRecord kTexts{"x", "vector", {}};

}  // namespace

Metadata get_morvi_metadata() {
  return Metadata{
      "morvi",
      {
          routine("uuid_core_v7", " Generate version 7 UUIDs using the current time.\n @noRd",
                  {kCount, kAsRaw}, "RAny", entry_of(wrap__uuid_core_v7)),
          routine("uuid_core_v4", " Generate version 4 UUIDs using the operating system RNG.\n @noRd",
                  {kCount, kAsRaw}, "RAny", entry_of(wrap__uuid_core_v4)),
          routine("uuid_core_v6", " Generate version 6 UUIDs using a random node identifier.\n @noRd",
                  {kCount, kAsRaw}, "RAny", entry_of(wrap__uuid_core_v6)),
          routine("uuid_core_v1",
                  " Generate legacy version 1 UUIDs using a random node identifier.\n @noRd",
                  {kCount, kAsRaw}, "RAny", entry_of(wrap__uuid_core_v1)),
          routine("uuid_core_v5",
                  " Generate deterministic version 5 UUIDs from namespace/name pairs.\n @noRd",
                  {{"namespace", "vector", {}}, {"name", "vector", {}}, kAsRaw}, "RAny",
                  entry_of(wrap__uuid_core_v5)),
          routine("uuid_core_validate", " Validate UUID strings.\n @noRd", {kTexts}, "vector",
                  entry_of(wrap__uuid_core_validate)),
          routine("uuid_core_version",
                  " Detect UUID version numbers, returning `NA` for invalid inputs.\n @noRd",
                  {kTexts}, "vector", entry_of(wrap__uuid_core_version)),
          routine("uuid_core_parse_string", " Parse UUID strings and return canonical strings.\n @noRd",
                  {kTexts}, "vector", entry_of(wrap__uuid_core_parse_string)),
          routine("uuid_core_parse_raw",
                  " Parse UUID strings and return a list of raw 16-byte values.\n @noRd", {kTexts},
                  "RAny", entry_of(wrap__uuid_core_parse_raw)),
          routine("uuid_core_parse_fields",
                  " Parse UUID strings and expose RFC 9562 field slices.\n @noRd", {kTexts}, "RList",
                  entry_of(wrap__uuid_core_parse_fields)),
          routine("uuid_core_nil", " Return the nil UUID.\n @noRd", {kAsRaw}, "RAny",
                  entry_of(wrap__uuid_core_nil)),
          routine("uuid_core_max", " Return the max UUID.\n @noRd", {kAsRaw}, "RAny",
                  entry_of(wrap__uuid_core_max)),
          routine("get_morvi_metadata", "Metadata access function.", {}, "Metadata",
                  entry_of(wrap__get_morvi_metadata), true),
          routine("make_morvi_wrappers", "Wrapper generator.",
                  {{"use_symbols", "boolean", {}}, {"package_name", "textref", {}}}, "text",
                  entry_of(wrap__make_morvi_wrappers), true),
      },
      {},
  };
}

}  // namespace morvi::host
