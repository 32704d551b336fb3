// The fixed routines' conversion failures and their texts. Plain C++: the
// conversions read what a text needs out of R first, so the texts are testable
// without R.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace morvi::host {

enum class ErrorKind {
  MustNotBeNA,
  ExpectedNonZeroLength,
  ExpectedScalar,
  ExpectedLogical,
  ExpectedString,
  ExpectedNumeric,
  ExpectedWholeNumber,
};

enum class WholeNumberFailure { Underflow, Overflow, NotIntegerish };

// What ExpectedWholeNumber says about the offending double: its value, and its
// class names when its class attribute is a character vector.
struct RenderedValue {
  double value = 0;
  std::optional<std::vector<std::string>> class_names;
};

struct RoutineError {
  ErrorKind kind;
  int type = 0;  // R storage type code of the offending object
  WholeNumberFailure failure = WholeNumberFailure::NotIntegerish;
  RenderedValue rendered;
};

// The name of an R storage type code, "Unknown" for codes R leaves unused.
std::string_view type_name(int type);

std::string_view whole_number_failure_text(WholeNumberFailure failure);

// Shortest round-trip digits: "3.0", "2.5", "1e16", "1.5e-5", "inf", "NaN";
// then `.set_class(["a", "b"])` for a character class attribute.
std::string render_value(const RenderedValue& value);

std::string error_text(const RoutineError& error);

}  // namespace morvi::host
