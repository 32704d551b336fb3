// The one reader of one-of-names arguments, the lists of names it reads,
// and the frame's hand-over of argument positions.
//
// A one-of-names argument (`precision`, `scope`, `byte_order`, `style`,
// `from`, the `as` of uuid_parse()) is read by its type alone: a plain
// character string that is one of the list's names, or the whole list as an
// R default left as it is (`byte_order = c("rfc", "guid")`), which means its
// first name. Anything else, a value with a class included, is the failure
// not_a_choice with the quoted names, so no method of the caller's runs.
// Each list is declared once here; R reads them from the package
// (package_tables.h) where it needs them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "host/conversion.h"
#include "host/r_api.h"
#include "host/result.h"
#include "uuid/spellings.h"
#include "uuid/text.h"

namespace morvi::host {

struct NameList {
  const char* const* names;
  std::size_t count;
};

// The index in `list` of the name `object` gives, as described above, or
// the failure not_a_choice.
std::size_t read_one_of(SEXP object, const NameList& list);

// The same without a verdict: -1 for anything that names none of `list`,
// for a reader whose refusal is a kind of its own.
std::ptrdiff_t find_one_of(SEXP object, const NameList& list);

// The quoted names of `list` joined by ", ", as not_a_choice words them.
std::string quoted_names(const NameList& list);

// A one-of-names argument of the list `List`: `index` is its position there.
// `arg` is the routine's argument it came from (the frame sets it).
template <const NameList& List>
struct OneOf {
  std::size_t index = 0;
  int arg = -1;
  const char* name() const noexcept { return List.names[index]; }
};
template <const NameList& List>
Conversion<OneOf<List>> convert(SEXP object, OneOf<List>*) {
  return OneOf<List>{read_one_of(object, List), -1};
}

// ---- The lists ---------------------------------------------------------------

inline constexpr std::size_t kTextFormCount = sizeof kTextForms / sizeof kTextForms[0];
inline constexpr std::size_t kSpellingCount = sizeof kSpellingNames / sizeof kSpellingNames[0];

namespace names {
inline constexpr const char* kPrecision[] = {"counter", "fraction"};
inline constexpr const char* kScope[] = {"process", "host"};
inline constexpr const char* kByteOrder[] = {"rfc", "guid"};
inline constexpr const char* kParseForm[] = {"string", "raw", "fields", "int64"};
inline constexpr const char* kForm[] = {"string", "raw", "uuid"};
// The hexadecimal forms (uuid/text.h), then the spellings (uuid/spellings.h).
inline constexpr auto kStyle = [] {
  std::array<const char*, kTextFormCount + kSpellingCount> all{};
  std::size_t k = 0;
  for (const TextForm& form : kTextForms) all[k++] = form.name;
  for (const SpellingName& s : kSpellingNames) all[k++] = s.name;
  return all;
}();
// "text" (the hexadecimal forms), the spellings, "typeid".
inline constexpr auto kFrom = [] {
  std::array<const char*, 1 + kSpellingCount + 1> all{};
  std::size_t k = 0;
  all[k++] = "text";
  for (const SpellingName& s : kSpellingNames) all[k++] = s.name;
  all[k++] = "typeid";
  return all;
}();
}  // namespace names

inline constexpr NameList kPrecisionNames{names::kPrecision, 2};
inline constexpr NameList kScopeNames{names::kScope, 2};
inline constexpr NameList kByteOrderNames{names::kByteOrder, 2};
inline constexpr NameList kParseFormNames{names::kParseForm, 4};
inline constexpr NameList kFormNames{names::kForm, 3};
inline constexpr NameList kStyleNames{names::kStyle.data(), names::kStyle.size()};
// The hexadecimal forms alone, the first names of kStyleNames.
inline constexpr NameList kTextFormNames{names::kStyle.data(), kTextFormCount};
inline constexpr NameList kFromNames{names::kFrom.data(), names::kFrom.size()};

using PrecisionArg = OneOf<kPrecisionNames>;
using ScopeArg = OneOf<kScopeNames>;
using ByteOrderArg = OneOf<kByteOrderNames>;
using ParseFormArg = OneOf<kParseFormNames>;
using FormName = OneOf<kFormNames>;

// ---- Counts, flags and the form of a result ----------------------------------
//
//   Count  a single non-negative whole number, at most 2147483647, as an
//          integer or double without a class (not_a_count, count_too_large);
//   Flag   TRUE or FALSE without a class (not_a_flag).

struct Count {
  // The frame reads a count's value, before converting it, to tell a large
  // call (host/frame.h, is_large_call).
  static constexpr bool kSizesCall = true;
  std::int32_t value = 0;
};
struct Flag {
  bool value = false;
  int arg = -1;  // the routine's argument (the frame sets it)
};

Conversion<Count> convert_user_count(SEXP object);
Conversion<Flag> convert_user_flag(SEXP object);

// The conversion of an argument is chosen by the native type its routine
// declares for it.
inline Conversion<Count> convert(SEXP object, Count*) { return convert_user_count(object); }
inline Conversion<Flag> convert(SEXP object, Flag*) { return convert_user_flag(object); }

// The `as` argument: NULL (not given), one of "string", "raw", "uuid", or
// the three together (an R default left as it is: the first). Anything else
// is the failure not_a_form.
struct FormArg {
  bool given = false;
  OutForm form = OutForm::kString;
};
Conversion<FormArg> convert_form(SEXP object);
inline Conversion<FormArg> convert(SEXP object, FormArg*) { return convert_form(object); }

// The `as_raw` argument beside `as`, read without a verdict: whether it is
// TRUE, FALSE or neither is for result_form() to judge with `as` at hand.
struct AsRaw {
  int state = -1;  // 1 TRUE, 0 FALSE, -1 anything else
  int arg = -1;    // the routine's argument (the frame sets it)
};
Conversion<AsRaw> convert_as_raw(SEXP object);
inline Conversion<AsRaw> convert(SEXP object, AsRaw*) { return convert_as_raw(object); }

// The form a generator gives for `as_raw` and `as`: `as` when given, where
// `as_raw` must be FALSE (or TRUE with "raw"), else the failure
// as_raw_with_form; `as_raw` otherwise, which must be TRUE or FALSE, else
// the failure not_a_flag. Both are charged to the `as_raw` argument.
OutForm result_form(AsRaw as_raw, FormArg as);

// ---- What only R can do --------------------------------------------------------

// Calls the package's R function `name` with `value` quoted (never
// evaluated) and returns its result, protected once on R's stack (the
// caller unprotects it). Call it only inside a call_protected region.
SEXP call_package_function(const char* name, SEXP value);

}  // namespace morvi::host
