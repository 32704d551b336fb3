// The fixed routines' argument conversions: each reads one R argument under
// unwind protection and gives its native value or the fixed error text
// (host/fixed/error_text.h) that the frame raises as the R error. Nothing
// that a routine body sees refers to R memory.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/conversion.h"
#include "host/r_api.h"
#include "uuid/uuid.h"

namespace morvi::host {

// The byte strings of a character vector, exactly as R stores them, copied
// into one buffer owned by the call: one allocation for the offsets and one for
// the bytes, whatever the number of elements.
class StringList {
 public:
  StringList() = default;
  // Room for the offsets of `count` texts; offsets()[0] is 0 and the conversion
  // writes offsets()[1..count], the running byte totals, before it allocates the
  // bytes with allocate_bytes(offsets()[count]).
  explicit StringList(std::size_t count);
  void allocate_bytes(std::size_t total_bytes);

  std::size_t size() const noexcept { return count_; }
  std::string_view operator[](std::size_t i) const noexcept {
    return {bytes_.get() + offsets_[i], offsets_[i + 1] - offsets_[i]};
  }

  char* bytes() noexcept { return bytes_.get(); }
  std::size_t* offsets() noexcept { return offsets_.get(); }

 private:
  std::size_t count_ = 0;
  std::unique_ptr<std::size_t[]> offsets_;
  std::unique_ptr<char[]> bytes_;
};

// A string scalar's bytes.
struct Text {
  std::string bytes;
};

// What validate, version and parse to raw keep of each text, read in one
// walk that parses every element where it lies in R (no copy of its bytes).
// Each refuses exactly what convert_strings refuses, with the same text:
// the walk stops at the first NA element, and only a vector read through its
// data pointer takes it; any other input (a factor, an ALTREP class serving
// elements by calls) goes through convert_strings and its two walks, which
// see a bad factor code and an element that changes while read.
struct TextValidity {
  std::vector<std::uint8_t> flags;  // 1 where the text parses
};
struct TextVersions {
  std::vector<std::int32_t> versions;  // INT32_MIN (R's NA) where it does not
};
struct TextValues {
  std::unique_ptr<UuidBytes[]> values;  // element i where every text parses
  std::size_t count = 0;
  // The first text that does not parse, if any, for the body to refuse.
  bool refused = false;
  std::string refused_text;
};

Conversion<std::int32_t> convert_count(SEXP object);
Conversion<bool> convert_flag(SEXP object);
Conversion<StringList> convert_strings(SEXP object);
Conversion<Text> convert_text(SEXP object);
Conversion<TextValidity> convert_validity(SEXP object);
Conversion<TextVersions> convert_versions(SEXP object);
Conversion<TextValues> convert_values(SEXP object);

// The conversion of an argument is chosen by the native type its routine
// declares for it. Each takes the ArgIndex (host/conversion.h), so that the
// frame finds it whatever the type.
inline Conversion<std::int32_t> convert(SEXP object, std::int32_t*, ArgIndex) {
  return convert_count(object);
}
inline Conversion<bool> convert(SEXP object, bool*, ArgIndex) { return convert_flag(object); }
inline Conversion<StringList> convert(SEXP object, StringList*, ArgIndex) {
  return convert_strings(object);
}
inline Conversion<Text> convert(SEXP object, Text*, ArgIndex) { return convert_text(object); }
inline Conversion<TextValidity> convert(SEXP object, TextValidity*, ArgIndex) {
  return convert_validity(object);
}
inline Conversion<TextVersions> convert(SEXP object, TextVersions*, ArgIndex) {
  return convert_versions(object);
}
inline Conversion<TextValues> convert(SEXP object, TextValues*, ArgIndex) {
  return convert_values(object);
}

}  // namespace morvi::host
