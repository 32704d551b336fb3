// Argument conversions: each reads one R argument under unwind protection and
// gives its native value or the RoutineError that becomes the R error text.
// Nothing that a routine body sees refers to R memory.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "host/error_text.h"
#include "host/r_api.h"

namespace morvi::host {

template <class T>
using Conversion = std::variant<T, RoutineError>;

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

Conversion<std::int32_t> convert_count(SEXP object);
Conversion<bool> convert_flag(SEXP object);
Conversion<StringList> convert_strings(SEXP object);
Conversion<Text> convert_text(SEXP object);

// Conversions of the extension routines. They accept what the exported R
// functions document and raise a failure (host/failures.h) for anything
// else, so the caller sees one error in the package's own wording
// (R/errors.R):
//   Count  a single non-negative whole number, at most 2147483647, as an
//          integer or double without a class (not_a_count, count_too_large);
//   Flag   TRUE or FALSE (not_a_flag).
struct Count {
  std::int32_t value = 0;
};
struct Flag {
  bool value = false;
};

Conversion<Count> convert_user_count(SEXP object);
Conversion<Flag> convert_user_flag(SEXP object);

// The conversion of an argument is chosen by the native type its routine
// declares for it.
inline Conversion<std::int32_t> convert(SEXP object, std::int32_t*) { return convert_count(object); }
inline Conversion<bool> convert(SEXP object, bool*) { return convert_flag(object); }
inline Conversion<StringList> convert(SEXP object, StringList*) { return convert_strings(object); }
inline Conversion<Text> convert(SEXP object, Text*) { return convert_text(object); }
inline Conversion<Count> convert(SEXP object, Count*) { return convert_user_count(object); }
inline Conversion<Flag> convert(SEXP object, Flag*) { return convert_user_flag(object); }

// The frame converts argument `index` (0-based) through this form, so that a
// conversion that reports failures with their argument (a UUID argument, see
// host/uuid_input.h) can declare an overload that takes it. Every other
// conversion ignores it.
struct ArgIndex {
  int value;
};
template <class T>
auto convert(SEXP object, T* tag, ArgIndex) -> decltype(convert(object, tag)) {
  return convert(object, tag);
}

}  // namespace morvi::host
