/*
 * Reads UUIDs from other spellings, TypeIDs, bytes or 64-bit halves, and writes them back in such
 * forms. Reading passes through read_uuids, which attaches a decoder to the input, sets the byte
 * order and then calls the view that builds the result. Writing passes through write_texts with an
 * encoder for the style, and halves are joined into UUIDs through a UuidWriter. The decoders and
 * encoder contexts are locals handed on by address, so a result has to be complete before the
 * function that owns them returns.
 */
#include "host/spellings.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>

#include "host/failures.h"
#include "host/held_vector.h"
#include "host/layouts.h"
#include "host/protect.h"
#include "host/result.h"
#include "host/result_shapes.h"
#include "host/timestamps.h"
#include "host/uuid_class.h"
#include "host/uuid_views.h"
#include "host/walk.h"
#include "uuid/abort.h"
#include "uuid/spelling_decode.h"

namespace morvi::host {

namespace {

// This is the bit pattern integer64 uses for NA, so a half with just its top bit set cannot be
// told from a missing one.
constexpr std::int64_t kInt64Na = std::numeric_limits<std::int64_t>::min();

// Elements first .. first + count - 1 of `text` into `items`, each read by
// read(data, length, value): one loop per spelling, no indirect call and no
// branch on the spelling per element.
template <class Read>
[[gnu::always_inline]] inline void read_each(const CharacterInput& text, std::size_t first,
                                             std::size_t count, UuidItem* items, Read read) {
  text.walk(first, count, [&](std::size_t k, SEXP string) {
    UuidItem& item = items[k];
    // NA_STRING is itself a string object with the text "NA", so it has to be caught before its
    // characters reach a decoder.
    if (string == NA_STRING) return detail::set_missing(item);
    const auto length = static_cast<std::size_t>(LENGTH(string));
    const bool read_one = read(R_CHAR(string), length, item.value);
    item.state = read_one ? UuidState::kValue : UuidState::kInvalid;
    item.length = static_cast<std::uint32_t>(length);
  });
}

// Reads text in one spelling, a string at a time through decode() or a chunk at a time through
// read_strings(). A new spelling needs a case in the switch as well as support in read_spelling:
// without a case, the chunk's items would be left unset. The name is kept as a pointer and must
// outlive the decoder.
class SpellingDecoder final : public TextDecoder {
 public:
  SpellingDecoder(Spelling spelling, const char* name) : spelling_(spelling), name_(name) {}
  std::optional<UuidBytes> decode(const char* data, std::size_t length) const noexcept override {
    return read_spelling(spelling_, data, length);
  }
  void read_strings(const CharacterInput& text, std::size_t first, std::size_t count,
                    UuidItem* items) const override {
    // A lambda each, a type each: a function pointer would make one loop
    // with an indirect call per text.
    switch (spelling_) {
      case Spelling::kBase32Hex:
        return read_each(text, first, count, items, [](const char* data, std::size_t length, UuidBytes& value) {
          return decode_base32hex(data, length, value);
        });
      // ULID text is written in Crockford's base32, so the two share a decoder. The distinction
      // matters later, when timestamps_read picks the view.
      case Spelling::kCrockford:
      case Spelling::kUlid:
        return read_each(text, first, count, items, [](const char* data, std::size_t length, UuidBytes& value) {
          return decode_crockford(data, length, value);
        });
      case Spelling::kBase58:
        return read_each(text, first, count, items, [](const char* data, std::size_t length, UuidBytes& value) {
          return decode_base58(data, length, value);
        });
      case Spelling::kBase64Url:
        return read_each(text, first, count, items, [](const char* data, std::size_t length, UuidBytes& value) {
          return decode_base64url(data, length, value);
        });
    }
  }
  std::string describe() const override { return name_; }

 private:
  Spelling spelling_;
  const char* name_;
};

// TypeIDs, with the one prefix required when `prefix` holds one ("" for none).
class TypeIdDecoder final : public TextDecoder {
 public:
  // Keeps a reference and not a copy, so the optional must outlive the decoder. That is why
  // convert_read_gregorian gives its empty one a name.
  explicit TypeIdDecoder(const std::optional<std::string>& prefix) : prefix_(prefix) {}
  std::optional<UuidBytes> decode(const char* data, std::size_t length) const noexcept override {
    if (prefix_) return read_typeid_of(*prefix_, data, length);
    std::optional<TypeIdText> text = read_typeid(data, length);
    if (!text) return std::nullopt;
    return text->value;
  }
  void read_strings(const CharacterInput& text, std::size_t first, std::size_t count,
                    UuidItem* items) const override {
    // With no prefix required, the one that read_typeid finds is dropped and the UUID alone is
    // kept.
    if (!prefix_) {
      return read_each(text, first, count, items, [](const char* data, std::size_t length, UuidBytes& value) {
        const std::optional<TypeIdText> typeid_text = read_typeid(data, length);
        if (typeid_text) value = typeid_text->value;
        return typeid_text.has_value();
      });
    }
    const std::string_view prefix = *prefix_;
    read_each(text, first, count, items, [prefix](const char* data, std::size_t length, UuidBytes& value) {
      return decode_typeid_of(prefix, data, length, value);
    });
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
  // The data pointer is fetched in the region but used after it. It stays valid because `result`
  // holds the vector and R's collector does not move objects.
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
    // Both halves start as NA, which is what a missing element stores.
    UuidHalves halves{kInt64Na, kInt64Na};
    if (item.state == UuidState::kValue) {
      halves = uuid_halves(item.value);
      // A present half equal to the NA pattern would turn into a missing value in R, so the
      // element is refused instead. A half of 8000000000000000 in hexadecimal is the one such
      // case. The position reported is i + 1, as R counts from 1.
      if (halves.msb == kInt64Na || halves.lsb == kInt64Na) {
        fail_int64_na_half(x.arg(), static_cast<std::int64_t>(i + 1), canonical_of(item.value));
      }
    }
    // integer64 keeps the integer's own bits in the storage of a double, so the bytes are copied.
    // An assignment would convert the number, and 1 would be stored as the bits of 1.0.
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

namespace {

// base58 and base64url have one case: their letters are digits.
bool has_one_case(Spelling spelling) {
  return spelling == Spelling::kBase58 || spelling == Spelling::kBase64Url;
}

}  // namespace

// The pairing is tested before the prefix itself, so a prefix given with another `from` is
// reported as misplaced even when it is also malformed.
void check_prefix_for(const FromName& from, const TypeIdPrefix& prefix) {
  if (prefix.given && from.kind != FromName::Kind::kTypeId) {
    fail_prefix_without_typeid(prefix.arg, from.name);
  }
  prefix.check();
}

void require_bit64(const char* what) {
  // Once loaded, bit64 stays known for the session: a call then costs no
  // call of R. Read and set under the host lock, in the region.
  static bool loaded = false;
  bool installed = false;
  call_protected([&] {
    if (loaded) {
      installed = true;
      return;
    }
    SEXP answer = call_package_function("bit64_installed", R_NilValue);
    // The type and length are tested before the element is read, and an NA answer counts as not
    // installed.
    installed = TYPEOF(answer) == LGLSXP && Rf_xlength(answer) == 1 && LOGICAL(answer)[0] == 1;
    // Just a positive answer is remembered, so a session that installs bit64 after a refusal is
    // asked again and can go on.
    loaded = installed;
    Rf_unprotect(1);
  });
  // The failure is raised after the region has ended, not from inside it.
  if (!installed) fail_bit64_missing(what);
}

SEXP read_uuids(UuidInput x, ReadView view, const FromName& from, const TypeIdPrefix& prefix,
                ByteOrder order) {
  check_prefix_for(from, prefix);
  // Both decoders are built whatever `from` says, and at most one is attached below; with neither,
  // the input keeps its own way of reading text. They must be declared in this scope, not inside
  // the branches, because the views decode through them.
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
    // This view is given the byte order itself, so that the raw vectors can be written in it; the
    // other views meet it just through `x`.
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
  // A TextEncoder is a plain function pointer, so the lambda cannot capture, and the spelling and
  // case travel through the context pointer.
  return write_texts(x, spelling_length(style.spelling), [](const void* context, const UuidBytes& value, char* out) {
    spell_uuid(value, static_cast<const SpelledText*>(context)->spelling,
               static_cast<const SpelledText*>(context)->upper, out);
  }, &text);
}

// Every text of one call has the same length, because it depends on the prefix alone, and
// write_texts needs one length for all.
SEXP typeids_of(UuidInput x, const TypeIdPrefix& prefix, ByteOrder order) {
  // Writing needs a prefix, or "" for none.
  if (!prefix.prefix) fail_not_a_typeid_prefix(prefix.arg);
  x.read_bytes_as_guid(order.guid);
  const std::string_view text = *prefix.prefix;
  return write_texts(x, typeid_length(text), [](const void* context, const UuidBytes& value, char* out) {
    spell_typeid(value, *static_cast<const std::string_view*>(context), out);
  }, &text);
}

SEXP format_in_style(UuidInput x, std::size_t style, Flag upper, ByteOrderArg order) {
  const StyleName name = style_at(style);
  // Upper case is refused here because changing a letter would change the value. spell_uuids does
  // not make this check, so callers that take the style from a user have to.
  if (!name.hex && upper.value && has_one_case(name.spelling)) {
    fail_upper_with_style(upper.arg, kStyleNames.names[style]);
  }
  return spell_uuids(std::move(x), name, upper.value, ByteOrder{order.index == 1});
}

SEXP parse_uuids(UuidInput x, ParseFormArg as, const FromName& from, const TypeIdPrefix& prefix,
                 ByteOrderArg order) {
  using Kind = ReadView::Kind;
  // Indexed by `as.index`, so the order must match the choices of ParseFormArg. The test for index
  // 2 at the end relies on kFields being third.
  static constexpr Kind kViews[] = {Kind::kString, Kind::kRaw, Kind::kFields, Kind::kInt64};
  check_prefix_for(from, prefix);
  const bool int64 = kViews[as.index] == Kind::kInt64;
  // Asked before the input is read, so that a call without bit64 fails before a result is built.
  if (int64) require_bit64("`as = \"int64\"`");
  SEXP values = read_uuids(std::move(x), ReadView{kViews[as.index]}, from, prefix,
                           ByteOrder{order.index == 1});
  static constexpr const char* kHalves[] = {"msb", "lsb"};
  if (int64) return as_data_frame(values, kHalves, 2, "integer64");
  // The field columns already carry their names, so none are passed; text and raw results go back
  // as they are.
  return as.index == 2 ? as_data_frame(values, nullptr, 0, nullptr) : values;
}

SEXP uuids_of_halves(const Int64Payload& msb, const Int64Payload& lsb, OutForm form) {
  // Lengths 3 and 3 pair up, 3 and 1 use the single half three times, and 3 and 2 are refused.
  // Lengths 1 and 0 pass and give an empty result.
  if (msb.count != lsb.count && msb.count != 1 && lsb.count != 1) {
    fail_int64_lengths_mismatch(msb.arg, msb.count, lsb.count);
  }
  // Lengths n and n, n and 1, or 1 and n (n may be 0): n UUIDs.
  const std::size_t count = msb.count == 1 ? lsb.count : msb.count;
  // A half of length 1 is read at 0 for every UUID.
  const std::size_t step[2] = {msb.count == 1 ? 0u : 1u, lsb.count == 1 ? 0u : 1u};
  UuidWriter out(form, count);
  std::int64_t halves[2][kChunk];
  InterruptPoll poll;
  for (std::size_t first = 0; first < count; first += kChunk) {
    const std::size_t span = count - first < kChunk ? count - first : kChunk;
    // The payloads of one chunk are copied out in the region, and the UUIDs are built from the
    // copies after it, so the buffers stay at kChunk pairs whatever the length.
    call_protected([&] {
      const double* m = REAL_RO(msb.object);
      const double* l = REAL_RO(lsb.object);
      for (std::size_t k = 0; k < span; ++k) {
        std::memcpy(&halves[0][k], &m[(first + k) * step[0]], sizeof(double));
        std::memcpy(&halves[1][k], &l[(first + k) * step[1]], sizeof(double));
      }
    });
    for (std::size_t k = 0; k < span; ++k) {
      // One missing half is enough to make the whole UUID missing.
      if (halves[0][k] == kInt64Na || halves[1][k] == kInt64Na) {
        out.put_missing(first + k);
      } else {
        out.put(first + k, uuid_from_halves(halves[0][k], halves[1][k]));
      }
    }
    poll.done(span);
  }
  return out.finish();
}

SEXP uuids_from_int64(const Int64Payload& msb, const Int64Payload& lsb, FormName as) {
  require_bit64("`uuid_from_int64()`");
  msb.check();
  lsb.check();
  static constexpr OutForm kForms[] = {OutForm::kString, OutForm::kRaw, OutForm::kUuid};
  return uuids_of_halves(msb, lsb, kForms[as.index]);
}

SEXP timestamps_read(UuidInput x, PrecisionArg precision, const FromName& from, ByteOrderArg order) {
  // `from.spelling` has a meaning just when the kind is kSpelling, so both are tested.
  const bool ulid = from.kind == FromName::Kind::kSpelling && from.spelling == Spelling::kUlid;
  const bool fraction = precision.index == 1;
  // A ULID holds its time in whole milliseconds and has no fraction to read. After this refusal at
  // most one of the two flags is set, so the choice of view below is unambiguous.
  if (ulid && fraction) fail_fraction_of_ulid(precision.arg);
  using Kind = ReadView::Kind;
  const Kind view = ulid ? Kind::kUlidTimestamp : fraction ? Kind::kTimestampFraction : Kind::kTimestamp;
  return as_utc_times(read_uuids(std::move(x), ReadView{view}, from, TypeIdPrefix{},
                                 ByteOrder{order.index == 1}));
}

}  // namespace morvi::host
