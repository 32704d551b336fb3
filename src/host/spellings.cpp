#include "host/spellings.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>

#include "host/failures.h"
#include "host/held_vector.h"
#include "host/protect.h"
#include "host/result.h"
#include "host/uuid_class.h"
#include "host/uuid_views.h"
#include "uuid/abort.h"

namespace morvi::host {

namespace {

constexpr std::int64_t kInt64Na = std::numeric_limits<std::int64_t>::min();

// The string of a plain character scalar that is not NA, copied; nothing
// otherwise. A value with a class is no name, whatever its methods would say.
std::optional<std::string> string_scalar(SEXP object) {
  std::optional<std::string> text;
  call_protected([&] {
    if (TYPEOF(object) == STRSXP && !OBJECT(object) && Rf_xlength(object) == 1 &&
        STRING_ELT(object, 0) != NA_STRING) {
      SEXP string = STRING_ELT(object, 0);
      text.emplace(R_CHAR(string), static_cast<std::size_t>(LENGTH(string)));
    }
  });
  return text;
}

template <class T>
struct Named {
  const char* name;
  T value;
};

// The value named by `object` in `table` (an array of Named), or the failure
// not_a_choice with the quoted names.
template <class Table>
auto choose(SEXP object, const Table& table) {
  if (std::optional<std::string> name = string_scalar(object)) {
    for (const auto& entry : table) {
      if (*name == entry.name) return entry.value;
    }
  }
  std::string choices;
  for (const auto& entry : table) {
    if (!choices.empty()) choices += ", ";
    choices.append("\"").append(entry.name).append("\"");
  }
  fail_not_a_choice(std::move(choices));
}

constexpr std::size_t kSpellingCount = sizeof kSpellingNames / sizeof kSpellingNames[0];
constexpr std::size_t kTextFormCount = sizeof kTextForms / sizeof kTextForms[0];

class SpellingDecoder final : public TextDecoder {
 public:
  SpellingDecoder(Spelling spelling, const char* name) : spelling_(spelling), name_(name) {}
  std::optional<UuidBytes> decode(const char* data, std::size_t length) const noexcept override {
    return read_spelling(spelling_, data, length);
  }
  std::string describe() const override { return name_; }

 private:
  Spelling spelling_;
  const char* name_;
};

// TypeIDs, with the one prefix required when `prefix` holds one ("" for none).
class TypeIdDecoder final : public TextDecoder {
 public:
  explicit TypeIdDecoder(const std::optional<std::string>& prefix) : prefix_(prefix) {}
  std::optional<UuidBytes> decode(const char* data, std::size_t length) const noexcept override {
    if (prefix_) return read_typeid_of(*prefix_, data, length);
    std::optional<TypeIdText> text = read_typeid(data, length);
    if (!text) return std::nullopt;
    return text->value;
  }
  std::string describe() const override { return prefix_ ? "typeid:" + *prefix_ : "typeid"; }

 private:
  const std::optional<std::string>& prefix_;
};

// Logical: the strict rule for a value, FALSE for an invalid element, NA for
// a missing one.
SEXP validate_strictly(const UuidInput& x) {
  HeldVector result(LGLSXP, x.size());
  int* out = nullptr;
  call_protected([&] { out = LOGICAL(result.get()); });
  x.for_each([&](std::size_t i, const UuidItem& item) {
    out[i] = item.state == UuidState::kMissing ? NA_LOGICAL
             : item.state == UuidState::kValue ? is_standard_uuid(item.value)
                                               : 0;
  });
  return result.finish(x);
}

std::string canonical_of(const UuidBytes& value) {
  std::string text(kCanonicalLength, '0');
  format_canonical(value, &text[0]);
  return text;
}

// The unnamed list of the two halves' integer64 payloads.
SEXP int64_halves(const UuidInput& x) {
  HeldVector msb(REALSXP, x.size());
  HeldVector lsb(REALSXP, x.size());
  double* out[2] = {};
  call_protected([&] {
    out[0] = REAL(msb.get());
    out[1] = REAL(lsb.get());
  });
  x.for_each([&](std::size_t i, const UuidItem& item) {
    if (item.state == UuidState::kInvalid) x.refuse(i, item);
    UuidHalves halves{kInt64Na, kInt64Na};
    if (item.state == UuidState::kValue) {
      halves = uuid_halves(item.value);
      if (halves.msb == kInt64Na || halves.lsb == kInt64Na) {
        fail_int64_na_half(x.arg(), static_cast<std::int64_t>(i + 1), canonical_of(item.value));
      }
    }
    std::memcpy(&out[0][i], &halves.msb, sizeof(double));
    std::memcpy(&out[1][i], &halves.lsb, sizeof(double));
  });
  return hand_over_list({&msb, &lsb});
}

struct SpelledText {
  Spelling spelling;
  bool upper;
};

}  // namespace

Conversion<StyleName> convert_style_name(SEXP object) {
  // The hexadecimal forms, then the spellings.
  static constexpr auto kStyles = [] {
    std::array<Named<StyleName>, kTextFormCount + kSpellingCount> styles{};
    std::size_t k = 0;
    for (const TextForm& form : kTextForms) styles[k++] = {form.name, {true, form.style}};
    for (const SpellingName& s : kSpellingNames) {
      styles[k++] = {s.name, {false, TextStyle::kHyphenated, s.spelling}};
    }
    return styles;
  }();
  return choose(object, kStyles);
}

Conversion<FromName> convert_from_name(SEXP object) {
  using Kind = FromName::Kind;
  // The hexadecimal forms, the spellings, TypeIDs.
  static constexpr auto kFroms = [] {
    std::array<Named<FromName>, 1 + kSpellingCount + 1> froms{};
    std::size_t k = 0;
    froms[k++] = {"text", {Kind::kText, Spelling::kBase32Hex, "text"}};
    for (const SpellingName& s : kSpellingNames) froms[k++] = {s.name, {Kind::kSpelling, s.spelling, s.name}};
    froms[k++] = {"typeid", {Kind::kTypeId, Spelling::kCrockford, "typeid"}};
    return froms;
  }();
  return choose(object, kFroms);
}

Conversion<TypeIdPrefix> convert_typeid_prefix(SEXP object) {
  bool null = false;
  call_protected([&] { null = object == R_NilValue; });
  if (null) return TypeIdPrefix{};
  std::optional<std::string> prefix = string_scalar(object);
  if (!prefix || !is_typeid_prefix(*prefix)) fail_not_a_typeid_prefix();
  return TypeIdPrefix{std::move(prefix)};
}

Conversion<ByteOrder> convert_byte_order(SEXP object) {
  static constexpr Named<ByteOrder> kOrders[] = {{"rfc", {false}}, {"guid", {true}}};
  return choose(object, kOrders);
}

Conversion<ReadView> convert_read_view(SEXP object) {
  using Kind = ReadView::Kind;
  static constexpr Named<ReadView> kViews[] = {
      {"valid", {Kind::kValid}}, {"strict", {Kind::kStrict}}, {"version", {Kind::kVersion}},
      {"string", {Kind::kString}}, {"raw", {Kind::kRaw}}, {"fields", {Kind::kFields}},
      {"uuid", {Kind::kUuid}}, {"int64", {Kind::kInt64}}, {"timestamp", {Kind::kTimestamp}},
      {"timestamp_fraction", {Kind::kTimestampFraction}}, {"ulid_timestamp", {Kind::kUlidTimestamp}}};
  return choose(object, kViews);
}

Conversion<Int64Payload> convert_int64_payload(SEXP object) {
  R_xlen_t count = -1;
  call_protected([&] { count = TYPEOF(object) == REALSXP ? Rf_xlength(object) : -1; });
  // uuid_from_int64() passes the payloads of integer64 vectors, doubles.
  if (count < 0) MORVI_ABORT("morvi_from_int64: the halves must be double vectors");
  return Int64Payload{object, static_cast<std::size_t>(count)};
}

SEXP read_uuids(UuidInput x, ReadView view, const FromName& from, const TypeIdPrefix& prefix,
                ByteOrder order) {
  const SpellingDecoder spelling(from.spelling, from.name);
  const TypeIdDecoder typeid_reader(prefix.prefix);
  if (from.kind == FromName::Kind::kSpelling) x.read_text_with(&spelling);
  if (from.kind == FromName::Kind::kTypeId) x.read_text_with(&typeid_reader);
  x.read_bytes_as_guid(order.guid);
  using Kind = ReadView::Kind;
  switch (view.kind) {
    case Kind::kValid: return validate_uuids(x);
    case Kind::kStrict: return validate_strictly(x);
    case Kind::kVersion: return uuid_versions(x);
    case Kind::kString: return format_uuids(x, TextStyle::kHyphenated, false);
    case Kind::kRaw: return uuid_raw_list(x, order.guid);
    case Kind::kFields: return uuid_field_columns(x);
    case Kind::kUuid: return uuid_vector_of(x);
    case Kind::kInt64: return int64_halves(x);
    case Kind::kTimestamp: return timestamps(x, false);
    case Kind::kTimestampFraction: return timestamps(x, true);
    case Kind::kUlidTimestamp: return timestamps(x, false, true);
  }
  return R_NilValue;
}

SEXP convert_read_gregorian(UuidInput x, FormArg as, const FromName& from, ByteOrder order,
                            int from_version) {
  const SpellingDecoder spelling(from.spelling, from.name);
  const std::optional<std::string> any_prefix;
  const TypeIdDecoder typeid_reader(any_prefix);
  if (from.kind == FromName::Kind::kSpelling) x.read_text_with(&spelling);
  if (from.kind == FromName::Kind::kTypeId) x.read_text_with(&typeid_reader);
  x.read_bytes_as_guid(order.guid);
  // The refusal's wording reads `x` again as it was read here.
  const std::string reading = std::string(from.name) + (order.guid ? " guid" : " rfc");
  return from_version == 1 ? convert_v1_to_v6(x, as.form, order.guid, reading)
                           : convert_v6_to_v1(x, as.form, order.guid, reading);
}

SEXP spell_uuids(UuidInput x, const StyleName& style, bool upper, ByteOrder order) {
  x.read_bytes_as_guid(order.guid);
  if (style.hex) return format_uuids(x, style.style, upper);
  const SpelledText text{style.spelling, upper};
  return write_texts(x, spelling_length(style.spelling), [](const void* context, const UuidBytes& value, char* out) {
    spell_uuid(value, static_cast<const SpelledText*>(context)->spelling,
               static_cast<const SpelledText*>(context)->upper, out);
  }, &text);
}

SEXP typeids_of(UuidInput x, const TypeIdPrefix& prefix, ByteOrder order) {
  // Writing needs a prefix, or "" for none.
  if (!prefix.prefix) fail_not_a_typeid_prefix(1);
  x.read_bytes_as_guid(order.guid);
  const std::string_view text = *prefix.prefix;
  return write_texts(x, typeid_length(text), [](const void* context, const UuidBytes& value, char* out) {
    spell_typeid(value, *static_cast<const std::string_view*>(context), out);
  }, &text);
}

SEXP uuids_of_halves(const Int64Payload& msb, const Int64Payload& lsb) {
  if (msb.count != lsb.count && msb.count != 1 && lsb.count != 1) {
    fail_int64_lengths_mismatch(0, msb.count, lsb.count);
  }
  // Lengths n and n, n and 1, or 1 and n (n may be 0): n UUIDs.
  const std::size_t count = msb.count == 1 ? lsb.count : msb.count;
  const double* halves[2] = {};
  call_protected([&] {
    halves[0] = REAL_RO(msb.object);
    halves[1] = REAL_RO(lsb.object);
  });
  // A half of length 1 is read at 0 for every UUID.
  const std::size_t step[2] = {msb.count == 1 ? 0u : 1u, lsb.count == 1 ? 0u : 1u};
  UuidWriter out(OutForm::kUuid, count);
  for (std::size_t i = 0; i < count; ++i) {
    std::int64_t m = 0;
    std::int64_t l = 0;
    std::memcpy(&m, &halves[0][i * step[0]], sizeof m);
    std::memcpy(&l, &halves[1][i * step[1]], sizeof l);
    if (m == kInt64Na || l == kInt64Na) {
      out.put_missing(i);
    } else {
      out.put(i, uuid_from_halves(m, l));
    }
  }
  return out.finish();
}

}  // namespace morvi::host
