/*
 * Turns an R object into a uniform sequence of UUID elements. Conversion classifies the object
 * once and records its source, form, count and names; read_span then fills a chunk of items from
 * that source, either whole values or just state and version. R is read inside call_protected,
 * while failures are noted there and raised after the region ends. Invalid elements are only
 * marked during reading, and it is the caller that turns one into a failure through refuse or
 * refuse_at.
 */
#include "host/uuid_input.h"

#include <cstring>
#include <optional>
#include <type_traits>
#include <utility>

#include "inspect/parse.h"
#include "uuid/spellings.h"

namespace morvi::host {

namespace {

using detail::set_missing;
// Joins the overload for whole items brought in above, so that read_span can use one name for both
// kinds of output.
inline void set_missing(UuidBrief& brief) noexcept { brief.state = UuidState::kMissing; }

inline void read_string(SEXP string, UuidItem& item, const TextDecoder* decoder) noexcept {
  detail::read_text_item(string, item, decoder);
}

// The same when only the state and the version are kept: the parser is
// inlined, and the decoding that nothing reads is dropped; the version is
// read from its digit where the parser says. A brief walk never has a
// decoder (UuidInput::read_span).
inline void read_string(SEXP string, UuidBrief& brief, const TextDecoder*) noexcept {
  if (string == NA_STRING) return set_missing(brief);
  const char* text = R_CHAR(string);
  const auto length = static_cast<std::size_t>(LENGTH(string));
  if (!parse_uuid_text(text, length).has_value()) {
    brief.state = UuidState::kInvalid;
    return;
  }
  brief.state = UuidState::kValue;
  brief.version = parsed_text_version(text, length);
}

inline void read_canonical(SEXP string, UuidItem& item) noexcept {
  detail::read_canonical_item(string, item);
}

inline void read_canonical(SEXP string, UuidBrief& brief) noexcept {
  if (string == NA_STRING) return set_missing(brief);
  const char* text = R_CHAR(string);
  const auto length = static_cast<std::size_t>(LENGTH(string));
  if (!parse_canonical_text(text, length).has_value()) {
    brief.state = UuidState::kInvalid;
    return;
  }
  brief.state = UuidState::kValue;
  brief.version = parsed_text_version(text, length);
}

inline void read_bytes(const Rbyte* bytes, std::size_t length, UuidItem& item) noexcept {
  if (length == 16) {
    std::memcpy(item.value.data(), bytes, 16);
    item.state = UuidState::kValue;
  } else {
    item.state = UuidState::kInvalid;
    // The length is kept for invalid bytes alone, where refuse reports it.
    item.length = static_cast<std::uint32_t>(length);
  }
}

inline void read_bytes(const Rbyte* bytes, std::size_t length, UuidBrief& brief) noexcept {
  if (length == 16) {
    brief.state = UuidState::kValue;
    // The version is the high half of byte 6 in standard byte order, so 0x47 gives 4. Bytes in the
    // other order must not come here for a brief; read_span sends them through whole items first.
    brief.version = static_cast<std::uint8_t>(bytes[6] >> 4);
  } else {
    brief.state = UuidState::kInvalid;
  }
}

// The names an elementwise result keeps, or null.
SEXP names_of(SEXP object, bool matrix) {
  // Each column of a raw matrix is one UUID, so the names are the column names, the second entry
  // of the dimnames.
  if (matrix) {
    SEXP dimnames = Rf_getAttrib(object, R_DimNamesSymbol);
    if (TYPEOF(dimnames) != VECSXP || Rf_xlength(dimnames) != 2) return nullptr;
    SEXP columns = VECTOR_ELT(dimnames, 1);
    return TYPEOF(columns) == STRSXP ? columns : nullptr;
  }
  SEXP names = Rf_getAttrib(object, R_NamesSymbol);
  return TYPEOF(names) == STRSXP ? names : nullptr;
}

}  // namespace

UuidInput convert_uuid_input(SEXP object, int arg) {
  UuidInput input;
  input.object_ = object;
  input.arg_ = arg;
  void (*refused)(int arg, std::int64_t element) = nullptr;  // raised outside the region
  call_protected([&] {
    const int type = TYPEOF(object);
    const bool data_frame = Rf_inherits(object, "data.frame");
    // Tested before plain text, since such a vector is a character vector too and would otherwise
    // be accepted in any text form instead of canonical text only.
    if (Rf_inherits(object, "morvi_uuid")) {
      // Its text, whatever a base function did to its other attributes.
      std::optional<CharacterInput> text;
      if (type == STRSXP) text = CharacterInput::open(object);
      if (!text) {
        refused = fail_uuid_vector_invalid;
      } else {
        input.source_ = UuidInput::Source::kCanonical;
        input.uuid_vector_ = true;
        input.text_ = *text;
        input.count_ = text->size();
        input.names_ = names_of(object, false);
      }
    } else if (std::optional<CharacterInput> text = CharacterInput::open(object)) {
      input.source_ = UuidInput::Source::kText;
      input.text_ = *text;
      input.count_ = text->size();
      // A character vector's names; a factor's are not kept.
      if (type == STRSXP) input.names_ = names_of(object, false);
    } else if (type == VECSXP && !data_frame) {
      // Only the container is judged here; whether each element is raw or NULL is found out by
      // read_span as it reaches it. A data frame is also a VECSXP, hence its exclusion, which
      // leaves it to the last branch.
      input.source_ = UuidInput::Source::kList;
      input.form_ = UuidInput::Form::kBytes;
      input.count_ = static_cast<std::size_t>(Rf_xlength(object));
      input.names_ = names_of(object, false);
    } else if (type == RAWSXP) {
      input.form_ = UuidInput::Form::kBytes;
      SEXP dim = Rf_getAttrib(object, R_DimSymbol);
      if (dim == R_NilValue) {
        // A raw vector without dimensions is one UUID whatever its length. Its length is judged on
        // reading, so an empty one is a single invalid element of length 0, not an empty input.
        input.source_ = UuidInput::Source::kRaw;
        input.count_ = 1;
        input.raw_length_ = static_cast<std::size_t>(Rf_xlength(object));
      } else if (Rf_xlength(dim) == 2 && INTEGER_ELT(dim, 0) == 16) {
        input.source_ = UuidInput::Source::kMatrix;
        input.count_ = static_cast<std::size_t>(INTEGER_ELT(dim, 1));
        input.names_ = names_of(object, true);
      } else {
        refused = [](int at, std::int64_t) { fail_uuid_matrix_rows_not_16(at); };
      }
    } else {
      refused = [](int at, std::int64_t) { fail_not_uuid_input(at); };
    }
  });
  // Element positions are 1-based elsewhere, so 0 stands for no particular element: the argument
  // as a whole is refused.
  if (refused != nullptr) refused(arg, 0);
  return input;
}

void TextDecoder::read_strings(const CharacterInput& text, std::size_t first, std::size_t count,
                               UuidItem* items) const {
  text.walk(first, count, [&](std::size_t k, SEXP string) { read_string(string, items[k], this); });
}

template <class Out>
void UuidInput::read_span(std::size_t first, std::size_t count, Out* items) const {
  if constexpr (std::is_same_v<Out, UuidBrief>) {
    // Another spelling or byte order: read whole values, then brief them.
    if ((decoder_ != nullptr || guid_) && source_ != Source::kCanonical) {
      // The buffer holds kChunk items, so a caller must not ask for a longer span. The version is
      // taken from byte 6 of the finished value, after decoding and any byte swap, which makes it
      // right for every spelling and order.
      UuidItem full[kChunk];
      read_span(first, count, full);
      for (std::size_t k = 0; k < count; ++k) {
        items[k].state = full[k].state;
        if (full[k].state == UuidState::kValue) items[k].version = static_cast<std::uint8_t>(full[k].value[6] >> 4);
      }
      return;
    }
  }
  std::size_t bad_element = 0;  // 1-based; a list element that is neither raw nor NULL
  call_protected([&] {
    const auto at = static_cast<R_xlen_t>(first);
    switch (source_) {
      case Source::kText:
        if constexpr (std::is_same_v<Out, UuidItem>) {
          if (decoder_ != nullptr) {
            decoder_->read_strings(text_, first, count, items);
            break;
          }
        }
        text_.walk(first, count, [&](std::size_t k, SEXP string) { read_string(string, items[k], decoder_); });
        break;
      case Source::kList:
        for (std::size_t k = 0; k < count; ++k) {
          SEXP element = VECTOR_ELT(object_, at + static_cast<R_xlen_t>(k));
          if (element == R_NilValue) {
            // NULL is how a list marks a missing UUID.
            set_missing(items[k]);
          } else if (TYPEOF(element) == RAWSXP) {
            read_bytes(RAW(element), static_cast<std::size_t>(Rf_xlength(element)), items[k]);
          } else {
            // Leaves the region with the later items unfilled; the failure raised below keeps the
            // caller from reading them.
            bad_element = first + k + 1;
            return;
          }
        }
        break;
      case Source::kMatrix: {
        // R stores matrices column by column, so each UUID is 16 adjacent bytes: column 3, counted
        // from 0, starts at byte 48.
        const Rbyte* bytes = RAW(object_) + 16 * first;
        for (std::size_t k = 0; k < count; ++k) read_bytes(bytes + 16 * k, 16, items[k]);
        break;
      }
      case Source::kRaw:
        // This source has exactly one element, so the span can only be first 0 and count 1.
        read_bytes(RAW(object_), raw_length_, items[0]);
        break;
      case Source::kCanonical:
        text_.walk(first, count, [&](std::size_t k, SEXP string) { read_canonical(string, items[k]); });
        break;
    }
  });
  if (bad_element != 0) {
    fail_uuid_list_element_not_raw(arg_, static_cast<std::int64_t>(bad_element));
  }
  // Swapping applies to byte input only, as text has a single reading order. Briefs need no step
  // here: those from swapped bytes were already taken from whole items above.
  if constexpr (std::is_same_v<Out, UuidItem>) {
    if (guid_ && form_ == Form::kBytes) {
      for (std::size_t k = 0; k < count; ++k) {
        if (items[k].state == UuidState::kValue) items[k].value = guid_swapped(items[k].value);
      }
    }
  }
}

// The template is defined in this file, so callers elsewhere link against these two
// instantiations; another output type would need its own line.
template void UuidInput::read_span(std::size_t, std::size_t, UuidItem*) const;
template void UuidInput::read_span(std::size_t, std::size_t, UuidBrief*) const;

// Picks the failure by what was being read, and the order matters: a missing element comes first
// whatever the source, and canonical text comes before the decoder, which is not used for it.
// There is no branch for a valid value, so calling this for one would still raise a failure.
void UuidInput::refuse(std::size_t i, const UuidItem& item) const {
  const auto element = static_cast<std::int64_t>(i + 1);
  if (item.state == UuidState::kMissing) fail_uuid_missing(arg_, element);
  if (source_ == Source::kCanonical) fail_uuid_vector_invalid(arg_, element);
  if (form_ == Form::kBytes) fail_uuid_bytes_not_16(arg_, element, item.length);
  if (decoder_ != nullptr) fail_not_spelled_uuid(arg_, element, decoder_->describe());
  // The text of a refused element, read again: refusals are rare and end the
  // call, so no walk keeps texts for them.
  std::string text;
  // Reserved before the region is entered, so that the assignment inside it need not allocate as
  // long as item.length covers the string.
  text.reserve(item.length);
  call_protected([&] {
    SEXP string = text_.at(i);
    text.assign(R_CHAR(string), static_cast<std::size_t>(LENGTH(string)));
  });
  fail_not_uuid_text(arg_, element, std::move(text));
}

// For callers that hold only a position, such as walks over briefs, which carry no length: the
// element is read again as a whole item to recover what the failure reports.
void UuidInput::refuse_at(std::size_t i) const {
  UuidItem item;
  read_span(i, 1, &item);
  refuse(i, item);
}

// Returns true only if every string was NA or canonical and now stands in `into`, which must have
// room for all elements. On false, `into` may be partly filled. An empty character vector gives
// true, while byte input and factors give false at once, before anything is stored.
bool UuidInput::copy_canonical(SEXP into) const {
  if (!(source_ == Source::kCanonical || (source_ == Source::kText && !text_.is_factor()))) return false;
  bool all = true;
  InterruptPoll poll;
  for (std::size_t first = 0; first < count_ && all; first += kChunk) {
    const std::size_t count = count_ - first < kChunk ? count_ - first : kChunk;
    call_protected([&] {
      const auto at = static_cast<R_xlen_t>(first);
      // Each string is stored while it is at hand; a chunk that holds any
      // other text ends the copy, and the caller drops `into`.
      all = text_.walk(first, count, [&](std::size_t k, SEXP string) {
        // NA is copied as it stands and never parsed. Upper-case text is a UUID but not canonical,
        // so it stops the walk here and leaves the work to the caller's slower route.
        if (string != NA_STRING &&
            !parse_canonical_text(R_CHAR(string), static_cast<std::size_t>(LENGTH(string)))) {
          return false;
        }
        SET_STRING_ELT(into, at + static_cast<R_xlen_t>(k), string);
        return true;
      });
    });
    poll.done(count);
  }
  return all;
}

// Null for byte sources, which have no string to give back. The text sources read an R object, so
// call this inside a protected region, as refuse does with the same lookup.
SEXP UuidInput::string_at(std::size_t i) const {
  return source_ == Source::kText || source_ == Source::kCanonical ? text_.at(i) : nullptr;
}

// Sets an attribute through R, which may allocate, so it belongs in a protected region with
// `result` kept from collection. Without names the result is left untouched.
void UuidInput::attach_names(SEXP result) const {
  if (names_ != nullptr) Rf_setAttrib(result, R_NamesSymbol, names_);
}

}  // namespace morvi::host
