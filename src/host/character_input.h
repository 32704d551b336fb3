// The one reader of character input in src/host: a character vector (ALTREP
// too), a factor (its labels), a logical vector of NAs only, or a lone string
// element, read as R's strings (CHARSXP) where R keeps them. NA_STRING stands
// for a missing element: an NA string, an NA factor code, a code that names
// no level (as an NA level is), and every element of the logical vector.
// The conversions of UUID arguments (host/uuid_input.h), of names and nodes
// (host/arguments.h) and of the fixed routines' strings read through it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <type_traits>

#include "host/r_api.h"

namespace morvi::host {

class CharacterInput {
 public:
  // The reader of `object`, or nothing when it is none of the forms above;
  // a lone string element only with `lone_element`, a logical vector only
  // with `missing_logical`. Call inside a call_protected region. The reader
  // refers to `object`, which the call keeps alive.
  static std::optional<CharacterInput> open(SEXP object, bool lone_element = false,
                                            bool missing_logical = true) {
    CharacterInput input;
    input.object_ = object;
    const int type = TYPEOF(object);
    if (type == STRSXP) {
      input.count_ = static_cast<std::size_t>(Rf_xlength(object));
      // A wrapper (what attributes<- and structure() make of a long vector)
      // lends its payload's data pointer; other ALTREP classes serve each
      // element by a call.
      const void* data = ALTREP(object) ? DATAPTR_OR_NULL(object) : nullptr;
      if (ALTREP(object) && data == nullptr) {
        input.source_ = Source::kCalls;
      } else if (data != nullptr) {
        input.source_ = Source::kPointer;
        input.strings_ = static_cast<const SEXP*>(data);
      } else {
        input.source_ = Source::kPointer;
        input.strings_ = STRING_PTR_RO(object);
      }
    } else if (type == CHARSXP && lone_element) {
      input.source_ = Source::kElement;
      input.count_ = 1;
    } else if (Rf_isFactor(object)) {
      SEXP levels = Rf_getAttrib(object, R_LevelsSymbol);
      input.source_ = Source::kFactor;
      input.levels_ = TYPEOF(levels) == STRSXP ? levels : R_NilValue;  // every code missing
      input.level_count_ = Rf_xlength(input.levels_);
      input.count_ = static_cast<std::size_t>(Rf_xlength(object));
    } else if (missing_logical && type == LGLSXP && !Rf_isObject(object) && all_na(object)) {
      input.source_ = Source::kAllMissing;
      input.count_ = static_cast<std::size_t>(Rf_xlength(object));
    } else {
      return std::nullopt;
    }
    return input;
  }

  std::size_t size() const noexcept { return count_; }
  // Whether every read of an element gives the same string: true of a
  // vector read through its data pointer. An ALTREP class serves each
  // element by a call, whose answer is up to its author.
  bool fixed() const noexcept { return source_ == Source::kPointer; }
  bool is_factor() const noexcept { return source_ == Source::kFactor; }

  // Element i (0-based). Call inside a call_protected region.
  SEXP at(std::size_t i) const {
    const auto index = static_cast<R_xlen_t>(i);
    switch (source_) {
      case Source::kPointer: return strings_[i];
      case Source::kCalls: return STRING_ELT(object_, index);
      case Source::kFactor: return level_of(INTEGER_ELT(object_, index));
      case Source::kElement: return object_;
      case Source::kAllMissing: return NA_STRING;
    }
    return NA_STRING;
  }

  // Whether element i of a factor is a code that names a level (NA is no
  // code of a level). Call inside a call_protected region.
  bool names_level(std::size_t i) const {
    return is_level(INTEGER_ELT(object_, static_cast<R_xlen_t>(i)));
  }

  // Calls visit(k, string) for elements first + k, k = 0 .. count - 1, in
  // order; a visit that returns false ends the walk, and walk() returns
  // whether it reached the end. Strings behind a data pointer are asked for
  // a few elements ahead: each lives in its own small R object, so a long
  // walk waits on memory, and a request ahead overlaps those waits. Call
  // inside a call_protected region.
  template <class Visit>
  bool walk(std::size_t first, std::size_t count, Visit&& visit) const {
    if (source_ == Source::kPointer) {
      const SEXP* strings = strings_ + first;
      for (std::size_t k = 0; k < count; ++k) {
        if (k + kPrefetchDistance < count) {
          const auto ahead = reinterpret_cast<std::uintptr_t>(strings[k + kPrefetchDistance]);
          __builtin_prefetch(reinterpret_cast<const void*>(ahead));
          __builtin_prefetch(reinterpret_cast<const void*>(ahead + 64));
        }
        if (!keep_going(visit, k, strings[k])) return false;
      }
      return true;
    }
    for (std::size_t k = 0; k < count; ++k) {
      if (!keep_going(visit, k, at(first + k))) return false;
    }
    return true;
  }

 private:
  enum class Source : std::uint8_t { kPointer, kCalls, kFactor, kElement, kAllMissing };

  // How far ahead a walk over a data pointer asks for strings; never past
  // the span it walks.
  static constexpr std::size_t kPrefetchDistance = 16;

  template <class Visit>
  static bool keep_going(Visit& visit, std::size_t k, SEXP string) {
    if constexpr (std::is_void_v<decltype(visit(k, string))>) {
      visit(k, string);
      return true;
    } else {
      return visit(k, string);
    }
  }

  bool is_level(int code) const noexcept {
    return code != NA_INTEGER && code >= 1 && code <= level_count_;
  }
  SEXP level_of(int code) const { return is_level(code) ? STRING_ELT(levels_, code - 1) : NA_STRING; }

  static bool all_na(SEXP object) {
    const R_xlen_t n = Rf_xlength(object);
    for (R_xlen_t i = 0; i < n; ++i) {
      if (LOGICAL_ELT(object, i) != NA_LOGICAL) return false;
    }
    return true;
  }

  SEXP object_ = nullptr;
  SEXP levels_ = nullptr;        // kFactor
  R_xlen_t level_count_ = 0;     // kFactor
  const SEXP* strings_ = nullptr;  // kPointer
  std::size_t count_ = 0;
  Source source_ = Source::kAllMissing;
};

}  // namespace morvi::host
