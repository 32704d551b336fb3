#include "host/fixed/convert.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

#include "host/character_input.h"
#include "host/fixed/error_text.h"
#include "host/protect.h"
#include "inspect/fields.h"
#include "inspect/parse.h"
#include "uuid/abort.h"
#include "uuid/batch.h"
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

// The frame raises the error's fixed text.
ConversionError failed(const RoutineError& error) { return ConversionError{error_text(error)}; }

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

  auto fail = [&](ErrorKind kind) { return failed(RoutineError{kind, type}); };
  if (length == 0) return fail(ErrorKind::ExpectedNonZeroLength);
  if (length > 1) return fail(ErrorKind::ExpectedScalar);
  if (na) return fail(ErrorKind::MustNotBeNA);
  if (type == INTSXP) return integer;
  if (type != REALSXP) return fail(ErrorKind::ExpectedNumeric);
  if (auto failure = whole_number_failure(real)) {
    return failed(RoutineError{ErrorKind::ExpectedWholeNumber, type, *failure,
                               RenderedValue{real, std::move(class_names)}});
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
  if (error) return failed(*error);
  return value;
}

namespace {

enum class WalkOutcome { kComplete, kNaElement, kElementChanged };

// The first walk: stops at an NA element (a factor code that names no level
// reads as one), and otherwise writes the running byte totals into
// offsets[1..count]. `stopped` is the element it stopped at.
WalkOutcome record_offsets(const CharacterInput& input, std::size_t* offsets, std::size_t& stopped) {
  std::size_t total = 0;
  const bool complete = input.walk(0, input.size(), [&](std::size_t i, SEXP string) {
    if (string == NA_STRING) {
      stopped = i;
      return false;
    }
    total += static_cast<std::size_t>(LENGTH(string));
    offsets[i + 1] = total;
    return true;
  });
  return complete ? WalkOutcome::kComplete : WalkOutcome::kNaElement;
}

// The second walk: every element's bytes, where the first walk placed them.
// An element that is not fixed (CharacterInput::fixed) is copied only when
// its length is still the one recorded, so no copy runs past its place in
// `bytes`.
WalkOutcome copy_bytes(const CharacterInput& input, char* bytes, const std::size_t* offsets) {
  const bool check = !input.fixed();
  const bool complete = input.walk(0, input.size(), [&](std::size_t i, SEXP string) {
    const std::size_t at = offsets[i];
    const std::size_t length = offsets[i + 1] - at;
    if (check && (string == NA_STRING || static_cast<std::size_t>(LENGTH(string)) != length)) {
      return false;
    }
    // UUID texts are mostly hyphenated: a copy of fixed length is inlined.
    if (length == text_length(TextStyle::kHyphenated)) {
      std::memcpy(bytes + at, R_CHAR(string), text_length(TextStyle::kHyphenated));
    } else {
      std::memcpy(bytes + at, R_CHAR(string), length);
    }
    return true;
  });
  return complete ? WalkOutcome::kComplete : WalkOutcome::kElementChanged;
}

// The reader of a text argument (a character vector, a factor or a lone
// string element; a logical vector of NAs is no text here), or none, with
// the argument's type for the error then.
std::optional<CharacterInput> open_texts(SEXP object, int& type) {
  std::optional<CharacterInput> input;
  call_protected([&] {
    type = TYPEOF(object);
    input = CharacterInput::open(object, true, false);
  });
  return input;
}

}  // namespace

Conversion<StringList> convert_strings(SEXP object) {
  int type = 0;
  std::optional<CharacterInput> input = open_texts(object, type);
  if (!input) return failed(RoutineError{ErrorKind::ExpectedString, type});

  // First walk: NA elements, bad factor codes and where each element's bytes go.
  StringList strings(input->size());
  WalkOutcome outcome = WalkOutcome::kComplete;
  bool bad_code = false;
  call_protected([&] {
    std::size_t stopped = 0;
    outcome = record_offsets(*input, strings.offsets(), stopped);
    bad_code = outcome == WalkOutcome::kNaElement && input->is_factor() && !input->names_level(stopped);
  });
  // A factor code that names no level, NA included, aborts the call; an NA
  // level is an NA element.
  if (bad_code) MORVI_ABORT("the factor integer has an invalid value in it");
  if (outcome == WalkOutcome::kNaElement) return failed(RoutineError{ErrorKind::MustNotBeNA, type});

  // Second walk: copy the bytes into storage allocated once.
  strings.allocate_bytes(strings.offsets()[input->size()]);
  call_protected([&] { outcome = copy_bytes(*input, strings.bytes(), strings.offsets()); });
  if (outcome == WalkOutcome::kElementChanged) {
    MORVI_ABORT("an element of the character vector changed while it was read");
  }
  return strings;
}

namespace {

// Calls keep(i, data, length) for every text of `object` in order, in one
// walk where the vector lends its data pointer, a region per kPollInterval
// elements with a check for an interrupt between them. Any other input is
// converted by convert_strings, so that a factor's bad code and an element
// that changes while read are refused as they always were, and is then
// kept from its copy. `start(count)` sizes the result before the walk.
template <class Result, class Start, class Keep>
Conversion<Result> convert_parsed(SEXP object, Start start, Keep keep) {
  int type = 0;
  std::optional<CharacterInput> input = open_texts(object, type);
  if (!input) return failed(RoutineError{ErrorKind::ExpectedString, type});

  const std::size_t count = input->size();
  Result result;
  const auto chunks = [&](auto&& each_chunk) {
    constexpr auto kStep = static_cast<std::size_t>(kPollInterval);
    for (std::size_t first = 0; first < count; first += kStep) {
      if (!each_chunk(first, count - first < kStep ? count - first : kStep)) return false;
      if (count - first > kStep) poll_interrupt();
    }
    return true;
  };

  if (!input->fixed()) {
    Conversion<StringList> converted = convert_strings(object);
    if (auto* error = std::get_if<ConversionError>(&converted)) return std::move(*error);
    const StringList& strings = std::get<StringList>(converted);
    start(result, count);
    chunks([&](std::size_t first, std::size_t n) {
      for (std::size_t i = first; i < first + n; ++i) keep(result, i, strings[i].data(), strings[i].size());
      return true;
    });
    return result;
  }

  start(result, count);
  const bool complete = chunks([&](std::size_t first, std::size_t n) {
    bool done = false;
    call_protected([&] {
      done = input->walk(first, n, [&](std::size_t k, SEXP string) {
        if (string == NA_STRING) return false;
        keep(result, first + k, R_CHAR(string), static_cast<std::size_t>(LENGTH(string)));
        return true;
      });
    });
    return done;
  });
  if (!complete) return failed(RoutineError{ErrorKind::MustNotBeNA, type});
  return result;
}

}  // namespace

Conversion<TextValidity> convert_validity(SEXP object) {
  return convert_parsed<TextValidity>(
      object, [](TextValidity& r, std::size_t count) { r.flags.resize(count); },
      [](TextValidity& r, std::size_t i, const char* data, std::size_t length) {
        r.flags[i] = parse_uuid_text(data, length).has_value();
      });
}

Conversion<TextVersions> convert_versions(SEXP object) {
  return convert_parsed<TextVersions>(
      object, [](TextVersions& r, std::size_t count) { r.versions.resize(count); },
      [](TextVersions& r, std::size_t i, const char* data, std::size_t length) {
        auto value = parse_uuid_text(data, length);
        r.versions[i] = value ? version_of(*value) : INT32_MIN;
      });
}

Conversion<TextValues> convert_values(SEXP object) {
  return convert_parsed<TextValues>(
      object,
      [](TextValues& r, std::size_t count) {
        // Left unset: every element is written, or the body refuses the call.
        r.values.reset(new UuidBytes[count > 0 ? count : 1]);
        r.count = count;
        advise_huge_pages(r.values.get(), count * sizeof(UuidBytes));
      },
      [](TextValues& r, std::size_t i, const char* data, std::size_t length) {
        if (auto value = parse_uuid_text(data, length)) {
          r.values[i] = *value;
        } else if (!r.refused) {
          r.refused = true;
          r.refused_text.assign(data, length);
        }
      });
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
  if (error) return failed(*error);
  return text;
}

}  // namespace morvi::host
