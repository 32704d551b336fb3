#include "host/convert.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

#include "host/failures.h"
#include "host/protect.h"
#include "uuid/abort.h"
#include "uuid/text.h"

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace morvi::host {

namespace {

// Both buffers of a StringList are written in full right after they are
// allocated. A large one comes straight from the kernel, and faulting it in
// 4 KiB page by page is a large part of the cost of a long conversion; huge
// pages cut the faults by a factor of 512. Advice only: where it is refused
// nothing changes.
void advise_huge_pages([[maybe_unused]] void* data, [[maybe_unused]] std::size_t size) noexcept {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr std::uintptr_t kHugePage = std::uintptr_t{1} << 21;
  if (size < 2 * kHugePage) return;
  const auto start = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t first = (start + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t last = (start + size) & ~(kHugePage - 1);
  if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#endif
}

}  // namespace

StringList::StringList(std::size_t count)
    : count_(count), offsets_(new std::size_t[count + 1]) {
  advise_huge_pages(offsets_.get(), (count + 1) * sizeof(std::size_t));
  offsets_[0] = 0;
}

void StringList::allocate_bytes(std::size_t total_bytes) {
  bytes_.reset(new char[total_bytes > 0 ? total_bytes : 1]);
  advise_huge_pages(bytes_.get(), total_bytes);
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

// Where the elements of a character argument come from. A character vector
// that is not ALTREP is read through its data pointer, which gives the same
// elements as STRING_ELT without a call per element.
struct StringSource {
  enum Kind { kStrings, kElement, kFactor } kind;
  R_xlen_t count;
  SEXP levels;           // for kFactor
  const SEXP* elements;  // for kStrings, null for an ALTREP vector
};

enum class WalkOutcome { kComplete, kNaElement, kInvalidFactorCode, kElementChanged };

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

// How far ahead the walks over a data pointer ask for elements. Each element
// lives in its own small R object, so a walk over a long vector waits on memory;
// a request a few elements ahead overlaps those waits. A hint only.
constexpr R_xlen_t kPrefetchDistance = 16;

// The elements behind a data pointer. They are fixed for the whole call: the
// vector is an argument of the call, and an element (a CHARSXP) never changes.
struct PointedElements {
  static constexpr bool kFixed = true;
  const SEXP* elements;
  R_xlen_t count;
  SEXP operator()(R_xlen_t i) const {
    if (i + kPrefetchDistance < count) {
      const auto ahead = reinterpret_cast<std::uintptr_t>(elements[i + kPrefetchDistance]);
      __builtin_prefetch(reinterpret_cast<const void*>(ahead));
      __builtin_prefetch(reinterpret_cast<const void*>(ahead + 64));
    }
    return elements[i];
  }
};

// Elements got by a call each: an ALTREP vector, a factor or a lone element.
// What an ALTREP class returns is up to its author, so the copy checks it.
struct CalledElements {
  static constexpr bool kFixed = false;
  const StringSource* source;
  SEXP object;
  SEXP operator()(R_xlen_t i) const { return string_element(*source, object, i); }
};

// Runs `walk` with the element accessor of `source`: the data pointer where
// there is one, so the hot loop makes no call per element, else string_element.
template <class Walk>
decltype(auto) with_elements(const StringSource& source, SEXP object, Walk&& walk) {
  if (source.elements) return walk(PointedElements{source.elements, source.count});
  return walk(CalledElements{&source, object});
}

// The first walk: stops at a bad factor code or an NA element, and otherwise
// writes the running byte totals into offsets[1..count].
template <class Elements>
WalkOutcome record_offsets(R_xlen_t count, const Elements& element, std::size_t* offsets) {
  std::size_t total = 0;
  for (R_xlen_t i = 0; i < count; ++i) {
    SEXP string = element(i);
    if (string == nullptr) return WalkOutcome::kInvalidFactorCode;
    if (string == NA_STRING) return WalkOutcome::kNaElement;
    total += static_cast<std::size_t>(LENGTH(string));
    offsets[i + 1] = total;
  }
  return WalkOutcome::kComplete;
}

// The second walk: every element's bytes, where the first walk placed them.
// An element that is not fixed is copied only when its length is still the
// one recorded, so no copy runs past its place in `bytes`.
template <class Elements>
WalkOutcome copy_bytes(R_xlen_t count, const Elements& element, char* bytes,
                       const std::size_t* offsets) {
  for (R_xlen_t i = 0; i < count; ++i) {
    SEXP string = element(i);
    const std::size_t at = offsets[i];
    const std::size_t length = offsets[i + 1] - at;
    if constexpr (!Elements::kFixed) {
      if (string == nullptr || string == NA_STRING ||
          static_cast<std::size_t>(LENGTH(string)) != length) {
        return WalkOutcome::kElementChanged;
      }
    }
    // UUID texts are mostly hyphenated: a copy of fixed length is inlined.
    if (length == text_length(TextStyle::kHyphenated)) {
      std::memcpy(bytes + at, R_CHAR(string), text_length(TextStyle::kHyphenated));
    } else {
      std::memcpy(bytes + at, R_CHAR(string), length);
    }
  }
  return WalkOutcome::kComplete;
}

}  // namespace

Conversion<StringList> convert_strings(SEXP object) {
  std::optional<StringSource> source;
  int type = 0;

  call_protected([&] {
    type = TYPEOF(object);
    if (type == STRSXP) {
      source = StringSource{StringSource::kStrings, Rf_xlength(object), nullptr,
                            ALTREP(object) ? nullptr : STRING_PTR_RO(object)};
    } else if (type == CHARSXP) {
      source = StringSource{StringSource::kElement, 1, nullptr, nullptr};
    } else if (Rf_isFactor(object)) {
      SEXP levels = Rf_getAttrib(object, R_LevelsSymbol);
      source = StringSource{StringSource::kFactor, Rf_xlength(object),
                            TYPEOF(levels) == STRSXP ? levels : R_NilValue, nullptr};
    }
  });
  if (!source) return RoutineError{ErrorKind::ExpectedString, type};

  // First walk: NA elements, bad factor codes and where each element's bytes go.
  StringList strings(static_cast<std::size_t>(source->count));
  WalkOutcome outcome = WalkOutcome::kComplete;
  call_protected([&] {
    outcome = with_elements(*source, object, [&](const auto& element) {
      return record_offsets(source->count, element, strings.offsets());
    });
  });
  if (outcome == WalkOutcome::kInvalidFactorCode) {
    MORVI_ABORT("the factor integer has an invalid value in it");
  }
  if (outcome == WalkOutcome::kNaElement) return RoutineError{ErrorKind::MustNotBeNA, type};

  // Second walk: copy the bytes into storage allocated once.
  strings.allocate_bytes(strings.offsets()[source->count]);
  call_protected([&] {
    outcome = with_elements(*source, object, [&](const auto& element) {
      return copy_bytes(source->count, element, strings.bytes(), strings.offsets());
    });
  });
  if (outcome == WalkOutcome::kElementChanged) {
    MORVI_ABORT("an element of the character vector changed while it was read");
  }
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

Conversion<Count> convert_user_count(SEXP object) {
  // Read under protection (an ALTREP element may run R code), decide outside.
  enum class Shape { kOther, kInteger, kDouble } shape = Shape::kOther;
  double x = 0;
  call_protected([&] {
    if (OBJECT(object) || Rf_xlength(object) != 1) return;
    if (TYPEOF(object) == INTSXP) {
      const int value = INTEGER_ELT(object, 0);
      if (value == NA_INTEGER) return;
      shape = Shape::kInteger;
      x = value;
    } else if (TYPEOF(object) == REALSXP) {
      shape = Shape::kDouble;
      x = REAL_ELT(object, 0);
    }
  });
  if (shape == Shape::kOther || std::isnan(x) || x < 0 || x != std::trunc(x)) {
    fail_not_a_count();
  }
  if (x > 2147483647.0) fail_count_too_large();
  return Count{static_cast<std::int32_t>(x)};
}

Conversion<Flag> convert_user_flag(SEXP object) {
  int value = NA_LOGICAL;
  call_protected([&] {
    if (TYPEOF(object) == LGLSXP && Rf_xlength(object) == 1) value = LOGICAL_ELT(object, 0);
  });
  if (value == NA_LOGICAL) fail_not_a_flag();
  return Flag{value != 0};
}

}  // namespace morvi::host
