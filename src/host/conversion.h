// What every argument conversion gives the call frame (host/frame.h): the
// native value, or, for the fixed routines, the text of the R error that the
// frame raises in their place. The extension conversions (host/convert.h and
// the files beside it) never give an error text: they throw morvi::Failure.
#pragma once

#include <string>
#include <variant>

#include "host/r_api.h"

namespace morvi::host {

// The complete text of the R error that ends the call, worded by the
// conversion that refused its argument.
struct ConversionError {
  std::string text;
};

template <class T>
using Conversion = std::variant<T, ConversionError>;

// The frame converts argument `index` (0-based) through this form, so that a
// conversion that reports failures with their argument (a UUID argument, see
// host/uuid_input.h) can declare an overload that takes it. Every other
// conversion ignores it. An overload for a type without a namespace of its
// own (std::int32_t, bool) must take the ArgIndex itself: the frame's call
// finds it through ArgIndex's namespace wherever it is declared.
struct ArgIndex {
  int value;
};
template <class T>
auto convert(SEXP object, T* tag, ArgIndex) -> decltype(convert(object, tag)) {
  return convert(object, tag);
}

}  // namespace morvi::host
