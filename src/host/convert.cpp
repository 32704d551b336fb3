#include "host/convert.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

#include "host/protect.h"
#include "uuid/abort.h"

namespace morvi::host {

StringList::StringList(std::size_t count, std::size_t total_bytes)
    : count_(count),
      bytes_(new char[total_bytes > 0 ? total_bytes : 1]),
      offsets_(new std::size_t[count + 1]) {
  offsets_[0] = 0;
}

namespace {

// A string element counts as one element; everything else has its R length.
R_xlen_t object_length(SEXP x) { return TYPEOF(x) == CHARSXP ? 1 : Rf_xlength(x); }

// Length exactly 1 and holding R's NA of its type (a NaN that is not NA is not NA).
bool is_na(SEXP x) {
  switch (TYPEOF(x)) {
    case CHARSXP: return x == NA_STRING;
    case LGLSXP: return Rf_xlength(x) == 1 && LOGICAL_ELT(x, 0) == NA_LOGICAL;
    case INTSXP: return Rf_xlength(x) == 1 && INTEGER_ELT(x, 0) == NA_INTEGER;
    case REALSXP: return Rf_xlength(x) == 1 && R_IsNA(REAL_ELT(x, 0));
    case CPLXSXP: return Rf_xlength(x) == 1 && R_IsNA(COMPLEX_ELT(x, 0).r);
    case STRSXP: return Rf_xlength(x) == 1 && STRING_ELT(x, 0) == NA_STRING;
    default: return false;
  }
}

RoutineError error_of(ErrorKind kind, SEXP object) { return RoutineError{kind, TYPEOF(object)}; }

// The whole-number rule for a double that is not NA.
std::optional<WholeNumberFailure> whole_number_failure(double x) {
  if (std::isinf(x)) return x > 0 ? WholeNumberFailure::Overflow : WholeNumberFailure::Underflow;
  if (std::isnan(x)) return WholeNumberFailure::NotIntegerish;
  if (x == 0) return std::nullopt;
  if (std::fpclassify(x) == FP_SUBNORMAL) return WholeNumberFailure::NotIntegerish;
  double t = std::trunc(x);
  if (t < -2147483648.0) return WholeNumberFailure::Underflow;
  if (t > 2147483647.0) return WholeNumberFailure::Overflow;
  if (t != x) return WholeNumberFailure::NotIntegerish;
  return std::nullopt;
}

}  // namespace

Conversion<std::int32_t> convert_count(SEXP object) {
  // Read everything the outcome depends on, then decide outside R.
  int type = 0;
  R_xlen_t length = 0;
  bool na = false;
  int integer = 0;
  double real = 0;
  std::optional<std::vector<std::string>> class_names;
  call_protected([&] {
    type = TYPEOF(object);
    length = object_length(object);
    if (length != 1) return;
    na = is_na(object);
    if (na) return;
    if (type == INTSXP) integer = INTEGER_ELT(object, 0);
    if (type != REALSXP) return;
    real = REAL_ELT(object, 0);
    SEXP klass = Rf_getAttrib(object, R_ClassSymbol);
    if (TYPEOF(klass) != STRSXP) return;
    class_names.emplace();
    R_xlen_t count = Rf_xlength(klass);
    class_names->reserve(static_cast<std::size_t>(count));
    for (R_xlen_t i = 0; i < count; ++i) {
      SEXP name = STRING_ELT(klass, i);
      class_names->emplace_back(R_CHAR(name), static_cast<std::size_t>(LENGTH(name)));
    }
  });

  auto fail = [&](ErrorKind kind) { return RoutineError{kind, type}; };
  if (length == 0) return fail(ErrorKind::ExpectedNonZeroLength);
  if (length > 1) return fail(ErrorKind::ExpectedScalar);
  if (na) return fail(ErrorKind::MustNotBeNA);
  if (type == INTSXP) return integer;
  if (type != REALSXP) return fail(ErrorKind::ExpectedNumeric);
  if (auto failure = whole_number_failure(real)) {
    return RoutineError{ErrorKind::ExpectedWholeNumber, type, *failure,
                        RenderedValue{real, std::move(class_names)}};
  }
  return static_cast<std::int32_t>(std::trunc(real));
}

Conversion<bool> convert_flag(SEXP object) {
  std::optional<RoutineError> error;
  bool value = false;
  call_protected([&] {
    if (is_na(object)) {
      error = error_of(ErrorKind::MustNotBeNA, object);
    } else if (TYPEOF(object) != LGLSXP) {
      error = error_of(ErrorKind::ExpectedLogical, object);
    } else if (Rf_xlength(object) == 0) {
      error = error_of(ErrorKind::ExpectedNonZeroLength, object);
    } else if (Rf_xlength(object) > 1) {
      error = error_of(ErrorKind::ExpectedScalar, object);
    } else {
      value = LOGICAL_ELT(object, 0) != 0;
    }
  });
  if (error) return *std::move(error);
  return value;
}

namespace {

// Where the elements of a character argument come from.
struct StringSource {
  enum Kind { kStrings, kElement, kFactor } kind;
  R_xlen_t count;
  SEXP levels;  // for kFactor
};

enum class WalkOutcome { kComplete, kNaElement, kInvalidFactorCode };

// Element i of the source; null for a factor code that names no level.
SEXP string_element(const StringSource& source, SEXP object, R_xlen_t i) {
  switch (source.kind) {
    case StringSource::kStrings: return STRING_ELT(object, i);
    case StringSource::kElement: return object;
    case StringSource::kFactor: {
      int code = INTEGER_ELT(object, i);
      if (code == NA_INTEGER || code < 1 || code > Rf_xlength(source.levels)) return nullptr;
      return STRING_ELT(source.levels, code - 1);
    }
  }
  return nullptr;
}

}  // namespace

Conversion<StringList> convert_strings(SEXP object) {
  std::optional<StringSource> source;
  WalkOutcome outcome = WalkOutcome::kComplete;
  std::size_t total_bytes = 0;
  int type = 0;

  // First walk: the source, NA elements, bad factor codes and the byte count.
  call_protected([&] {
    type = TYPEOF(object);
    if (type == STRSXP) {
      source = StringSource{StringSource::kStrings, Rf_xlength(object), nullptr};
    } else if (type == CHARSXP) {
      source = StringSource{StringSource::kElement, 1, nullptr};
    } else if (Rf_isFactor(object)) {
      SEXP levels = Rf_getAttrib(object, R_LevelsSymbol);
      source = StringSource{StringSource::kFactor, Rf_xlength(object),
                            TYPEOF(levels) == STRSXP ? levels : R_NilValue};
    } else {
      return;
    }
    for (R_xlen_t i = 0; i < source->count; ++i) {
      SEXP element = string_element(*source, object, i);
      if (element == nullptr) {
        outcome = WalkOutcome::kInvalidFactorCode;
        return;
      }
      if (element == NA_STRING) {
        outcome = WalkOutcome::kNaElement;
        return;
      }
      total_bytes += static_cast<std::size_t>(LENGTH(element));
    }
  });

  if (!source) return RoutineError{ErrorKind::ExpectedString, type};
  if (outcome == WalkOutcome::kInvalidFactorCode) {
    MORVI_ABORT("the factor integer has an invalid value in it");
  }
  if (outcome == WalkOutcome::kNaElement) return RoutineError{ErrorKind::MustNotBeNA, type};

  // Second walk: copy the bytes into storage allocated once.
  StringList strings(static_cast<std::size_t>(source->count), total_bytes);
  call_protected([&] {
    char* bytes = strings.bytes();
    std::size_t* offsets = strings.offsets();
    std::size_t at = 0;
    for (R_xlen_t i = 0; i < source->count; ++i) {
      SEXP element = string_element(*source, object, i);
      auto length = static_cast<std::size_t>(LENGTH(element));
      std::memcpy(bytes + at, R_CHAR(element), length);
      at += length;
      offsets[i + 1] = at;
    }
  });
  return strings;
}

Conversion<Text> convert_text(SEXP object) {
  std::optional<RoutineError> error;
  Text text;
  call_protected([&] {
    if (is_na(object)) {
      error = error_of(ErrorKind::MustNotBeNA, object);
      return;
    }
    R_xlen_t length = object_length(object);
    if (length == 0) {
      error = error_of(ErrorKind::ExpectedNonZeroLength, object);
      return;
    }
    if (length > 1) {
      error = error_of(ErrorKind::ExpectedScalar, object);
      return;
    }
    SEXP element = nullptr;
    switch (TYPEOF(object)) {
      case STRSXP: element = STRING_ELT(object, 0); break;
      case CHARSXP: element = object; break;
      case SYMSXP: element = PRINTNAME(object); break;
      default: error = error_of(ErrorKind::ExpectedString, object); return;
    }
    text.bytes.assign(R_CHAR(element), static_cast<std::size_t>(LENGTH(element)));
  });
  if (error) return *std::move(error);
  return text;
}

}  // namespace morvi::host
