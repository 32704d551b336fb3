// What every argument conversion gives the call frame (host/frame.h): the
// native value, or, for the fixed routines, the text of the R error that the
// frame raises in their place. The extension conversions (host/arguments.h,
// and host/uuid_input.h for UUID vectors) never give an error text: they
// throw morvi::Failure.
#pragma once

#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "host/protect.h"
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

// Runs `read`, which reads `object`'s type, length and elements and
// allocates nothing: in place when `object` is no ALTREP vector, whose
// accessors only read memory, so that nothing can jump; in a region
// otherwise, since an ALTREP class's methods may run R code. A scalar
// argument is read in tens of nanoseconds, where a region costs more.
template <class Read>
void read_argument(SEXP object, Read&& read) {
  if (!ALTREP(object)) {
    read();
  } else {
    call_protected(read);
  }
}

// A native argument type with a member `int arg` learns from the frame the
// index of the routine argument it was converted from, so that a body that
// judges it later (with another argument at hand) charges the right one; no
// body writes a position itself.
template <class T, class = void>
struct KnowsItsArgument : std::false_type {};
template <class T>
struct KnowsItsArgument<T, std::void_t<decltype(std::declval<T&>().arg = 0)>> : std::true_type {};

}  // namespace morvi::host
