/*
 * Builds the message for a failed argument conversion from a RoutineError alone, without calling
 * R. error_text picks the wording by kind, and most kinds append the R type's name. A whole-number
 * failure also shows the offending value: render_value passes the double to render_number, which
 * lays out the digits from shortest_digits itself, then adds any class names. The only state is a
 * constant name table, so calls are independent.
 */
#include "host/fixed/error_text.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <iterator>

namespace morvi::host {

namespace {

// Indexed by R's storage type code; 11 and 12 are unused by R.
constexpr std::string_view kTypeNames[] = {
    "Null",     "Symbol",  "Pairlist",   "Function",  "Environment", "Promise",
    "Language", "Special", "Builtin",    "Rstr",      "Logicals",    "Unknown",
    "Unknown",  "Integers", "Doubles",   "Complexes", "Strings",     "Dot",
    "Any",      "List",    "Expressions", "Bytecode", "ExternalPtr", "WeakRef",
    "Raw",      "S4",
};

// The decimal digits and exponent of the shortest representation that reads
// back as `magnitude` (> 0, finite): magnitude = 0.d1d2...dk * 10^(exponent+1).
struct ShortestDigits {
  std::string digits;
  int exponent;
};

ShortestDigits shortest_digits(double magnitude) {
  char buffer[64];
  // With no precision given, to_chars emits the fewest digits that round-trip, at most 17 for a
  // double, so 64 bytes are enough.
  auto result = std::to_chars(std::begin(buffer), std::end(buffer), magnitude,
                              std::chars_format::scientific);
  std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
  std::size_t e = text.find('e');
  ShortestDigits out;
  for (char c : text.substr(0, e)) {
    if (c != '.') out.digits.push_back(c);
  }
  // The view has no terminating zero, so atoi gets a string copy; it accepts the sign and padding,
  // reading "-05" as -5.
  out.exponent = std::atoi(std::string(text.substr(e + 1)).c_str());
  return out;
}

std::string render_number(double x) {
  if (std::isnan(x)) return "NaN";
  if (std::isinf(x)) return x > 0 ? "inf" : "-inf";
  // signbit also sees the sign of negative zero, which gives "-0.0".
  std::string out = std::signbit(x) ? "-" : "";
  double magnitude = std::fabs(x);
  if (magnitude == 0) return out + "0.0";
  ShortestDigits d = shortest_digits(magnitude);
  if (magnitude >= 1e16 || magnitude < 1e-4) {
    out += d.digits[0];
    if (d.digits.size() > 1) out += "." + d.digits.substr(1);
    return out + "e" + std::to_string(d.exponent);
  }
  // Exponents here run from -4 to -1: 0.00025 has digits "25" and exponent -4, so three zeros go
  // before them.
  if (d.exponent < 0) {
    return out + "0." + std::string(static_cast<std::size_t>(-d.exponent - 1), '0') + d.digits;
  }
  auto whole = static_cast<std::size_t>(d.exponent) + 1;
  // Too few digits to reach the point are padded: 1200 has digits "12" and whole 4, giving
  // "1200.0".
  if (d.digits.size() <= whole) {
    return out + d.digits + std::string(whole - d.digits.size(), '0') + ".0";
  }
  return out + d.digits.substr(0, whole) + "." + d.digits.substr(whole);
}

void append_quoted(std::string& out, const std::string& name) {
  out += '"';
  for (char c : name) {
    // Only backslash and quote are escaped; other bytes, newlines included, pass unchanged.
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  out += '"';
}

}  // namespace

std::string_view type_name(int type) {
  // Both bounds are checked before indexing, so a code outside 0 to 25 gives "Unknown".
  if (type < 0 || type >= static_cast<int>(std::size(kTypeNames))) return "Unknown";
  return kTypeNames[type];
}

std::string_view whole_number_failure_text(WholeNumberFailure failure) {
  switch (failure) {
    case WholeNumberFailure::Underflow: return "underflow";
    case WholeNumberFailure::Overflow: return "overflow";
    case WholeNumberFailure::NotIntegerish: return "not a whole number";
  }
  return "not a whole number";
}

std::string render_value(const RenderedValue& value) {
  std::string out = render_number(value.value);
  // A present but empty list still prints ".set_class([])"; only an absent one prints nothing.
  if (value.class_names) {
    out += ".set_class([";
    for (std::size_t i = 0; i < value.class_names->size(); ++i) {
      if (i > 0) out += ", ";
      append_quoted(out, (*value.class_names)[i]);
    }
    out += "])";
  }
  return out;
}

std::string error_text(const RoutineError& error) {
  std::string type(type_name(error.type));
  switch (error.kind) {
    case ErrorKind::MustNotBeNA: return "Must not be NA.";
    case ErrorKind::ExpectedNonZeroLength: return "Expected non zero length";
    case ErrorKind::ExpectedScalar: return "Expected Scalar, got " + type;
    case ErrorKind::ExpectedLogical: return "Expected Logicals got " + type;
    case ErrorKind::ExpectedString: return "Expected Strings got " + type;
    case ErrorKind::ExpectedNumeric: return "Expected Numeric, got " + type;
    case ErrorKind::ExpectedWholeNumber:
      return "Failed to convert a float to a whole number: " +
             std::string(whole_number_failure_text(error.failure)) +
             ". Actual value received: " + render_value(error.rendered);
  }
  return {};
}

}  // namespace morvi::host
