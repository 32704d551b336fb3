// Every argument type of the extension routines and its conversion, but
// the UUID vector's reader (UuidInput, host/uuid_input.h): the one reader of
// one-of-names arguments and the lists of names it reads, counts, flags and
// forms, times, the fixed fields of versions 1 and 6, names, seeds, styles,
// spellings, byte orders and the halves of uuid_from_int64(). The frame
// finds a conversion by the native type a routine declares (host/frame.h);
// what a body does with the value stays with the body.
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
#include <optional>
#include <string>
#include <vector>

#include "host/character_input.h"
#include "host/conversion.h"
#include "host/failures.h"
#include "host/r_api.h"
#include "host/result.h"
#include "host/uuid_input.h"
#include "uuid/spellings.h"
#include "uuid/text.h"
#include "uuid/time_based.h"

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
// The views of a read, in the order of ReadView::Kind.
inline constexpr const char* kReadView[] = {"valid", "strict", "version", "string", "raw", "fields",
                                           "uuid", "int64", "timestamp", "timestamp_fraction",
                                           "ulid_timestamp"};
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
inline constexpr NameList kReadViews{names::kReadView, sizeof names::kReadView / sizeof names::kReadView[0]};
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

// ---- Times: `time` and its length ---------------------------------------------

// Seconds since 1970: a double or integer vector, plain or of class POSIXct,
// or a Date (the midnight UTC that begins its day), each value converted
// exactly (integer NA becomes NaN), or a POSIXlt as R converts it (R/bounds.R,
// posixlt_seconds(); time_unreadable when R cannot). Anything else is the
// failure not_a_time, which the frame charges to the argument.
struct Seconds {
  std::vector<double> values;
  int arg = -1;  // the routine's time argument (the frame sets it)
};
Conversion<Seconds> convert_seconds(SEXP object);
inline Conversion<Seconds> convert(SEXP object, Seconds*) { return convert_seconds(object); }

// ---- The fixed fields of versions 1 and 6 -----------------------------------

// `node`: NULL (random nodes), a character vector of nodes as
// parse_node_text reads them (a factor is taken as its labels), one raw
// vector of 6 bytes (one node), or a list of such raw vectors. Anything
// else is the failure not_a_node; an element that is no node (NA
// included) is node_invalid for it.
struct NodeArg {
  bool given = false;
  std::vector<NodeId> nodes;
  int arg = -1;  // the routine's argument (the frame sets it)
};
Conversion<NodeArg> convert_node(SEXP object);
inline Conversion<NodeArg> convert(SEXP object, NodeArg*) { return convert_node(object); }

// `clock_seq`: NULL (drawn), or an integer or double vector without a class
// of whole numbers 0 to 16383. Any other vector is not_a_clock_seq; NA, a
// fraction or a number outside the range is clock_seq_invalid for it.
struct ClockSeqArg {
  bool given = false;
  std::vector<std::uint16_t> values;
  int arg = -1;  // the routine's argument (the frame sets it)
};
Conversion<ClockSeqArg> convert_clock_seq(SEXP object);
inline Conversion<ClockSeqArg> convert(SEXP object, ClockSeqArg*) { return convert_clock_seq(object); }

// `time`: NULL (the clock's), or times as Seconds reads them.
struct MaybeSeconds {
  bool given = false;
  Seconds seconds;
  int arg = -1;  // the routine's time argument (the frame sets it)
};
Conversion<MaybeSeconds> convert_maybe_seconds(SEXP object);
inline Conversion<MaybeSeconds> convert(SEXP object, MaybeSeconds*) { return convert_maybe_seconds(object); }

// ---- Names and seeds -----------------------------------------------------------

// The names of a name-based routine, read a chunk at a time where R keeps
// them: a character vector (NA is missing), a factor (its labels), a logical
// vector of NAs only, a list of raw vectors and NULLs (a blob too: each raw
// vector is a name's bytes, NULL is missing) or one raw vector (one name).
// Anything else is the failure not_names.
struct Names {
  enum class Source : std::uint8_t { kText, kList, kRaw };
  SEXP object = nullptr;
  CharacterInput text;  // kText: character, factor or NAs (host/character_input.h)
  Source source = Source::kText;
  std::size_t count = 0;
  int arg = 1;  // the index of the routine's name argument
};
Conversion<Names> convert_names(SEXP object, int arg);
inline Conversion<Names> convert(SEXP object, Names*, ArgIndex index) {
  return convert_names(object, index.value);
}

// A seed: a single whole number from -2^53 to 2^53, an integer or a double
// without a class. Anything else is the failure not_a_seed.
struct Seed {
  std::int64_t value = 0;
};
Conversion<Seed> convert_seed(SEXP object);
inline Conversion<Seed> convert(SEXP object, Seed*) { return convert_seed(object); }

// ---- Styles, spellings, byte orders and what a read gives ------------------------

// A text style argument: the name of one of the four forms (uuid/text.h);
// anything else is the failure not_a_choice.
struct StyleArg {
  TextStyle style = TextStyle::kHyphenated;
};
Conversion<StyleArg> convert_style(SEXP object);
inline Conversion<StyleArg> convert(SEXP object, StyleArg*) { return convert_style(object); }

// The style of written text: one of the four hexadecimal forms or of the
// spellings (uuid/text.h, uuid/spellings.h); anything else is the failure
// not_a_choice.
struct StyleName {
  bool hex = true;
  TextStyle style = TextStyle::kHyphenated;
  Spelling spelling = Spelling::kBase32Hex;
};
// The style at `index` of kStyleNames: a hexadecimal form, then a spelling.
StyleName style_at(std::size_t index);
Conversion<StyleName> convert_style_name(SEXP object);
inline Conversion<StyleName> convert(SEXP object, StyleName*) { return convert_style_name(object); }

// How text is read: "text" (the hexadecimal forms), a spelling or "typeid".
struct FromName {
  enum class Kind : std::uint8_t { kText, kSpelling, kTypeId } kind = Kind::kText;
  Spelling spelling = Spelling::kBase32Hex;
  const char* name = "text";
};
Conversion<FromName> convert_from_name(SEXP object);
inline Conversion<FromName> convert(SEXP object, FromName*) { return convert_from_name(object); }

// A TypeID prefix: NULL (any, when reading), or a string that is a valid
// prefix or empty (none). Read without a verdict, so that a routine can
// first judge whether a prefix belongs at all (`from`); check() then raises
// not_a_typeid_prefix for a value that is no prefix.
struct TypeIdPrefix {
  bool given = false;  // not NULL
  std::optional<std::string> prefix;  // the prefix, when given and valid
  int arg = -1;  // the routine's argument (the frame sets it)
  void check() const {
    if (given && !prefix) fail_not_a_typeid_prefix(arg);
  }
};
Conversion<TypeIdPrefix> convert_typeid_prefix(SEXP object);
inline Conversion<TypeIdPrefix> convert(SEXP object, TypeIdPrefix*) {
  return convert_typeid_prefix(object);
}

// "rfc" or "guid" (the first three fields little-endian).
struct ByteOrder {
  bool guid = false;
};
Conversion<ByteOrder> convert_byte_order(SEXP object);
inline Conversion<ByteOrder> convert(SEXP object, ByteOrder*) { return convert_byte_order(object); }

// What a read gives: "valid" and "strict" (logical), "version" (integer),
// "string" (canonical text), "raw" (a list of raw vectors in the byte
// order), "fields" (the field columns), "uuid" (a morvi_uuid vector of
// canonical text), "int64" (the list of the two halves as integer64
// payloads), "timestamp" and "timestamp_fraction" (seconds since 1970, as
// uuid_timestamp() reads them), "ulid_timestamp" (each value's millisecond
// as a ULID's, whatever its version).
struct ReadView {
  enum class Kind : std::uint8_t {
    kValid, kStrict, kVersion, kString, kRaw, kFields, kUuid, kInt64, kTimestamp,
    kTimestampFraction, kUlidTimestamp
  };
  Kind kind = Kind::kString;
};
Conversion<ReadView> convert_read_view(SEXP object);
inline Conversion<ReadView> convert(SEXP object, ReadView*) { return convert_read_view(object); }

// A half of uuid_from_int64(): a bit64::integer64 vector as bit64 makes
// them, doubles holding the 64-bit numbers' bits without dimensions, read
// as stored (no method of its class runs). Read without a verdict:
// check() raises not_int64 for anything else, once `as` and bit64 are
// judged, with what the half is in R's words (R/spellings.R).
struct Int64Payload {
  SEXP object = nullptr;
  std::size_t count = 0;
  bool valid = false;
  int arg = -1;  // the routine's argument (the frame sets it)
  void check() const;
};
Conversion<Int64Payload> convert_int64_payload(SEXP object);
inline Conversion<Int64Payload> convert(SEXP object, Int64Payload*) {
  return convert_int64_payload(object);
}

// ---- UUIDs ---------------------------------------------------------------------
//
// UuidInput, the reader of a UUID vector argument, is a class of its own in
// host/uuid_input.h; as_uuid() takes more.

// The argument of as_uuid(): what UuidInput reads, or a vector of the
// `uuid` package's class "UUID", complex numbers that each hold a UUID's 16
// bytes in order (NA_complex_, bit for bit, is a missing UUID).
struct UuidSource {
  UuidInput input;
  SEXP complex = nullptr;  // the "UUID" vector, when it is one
};
Conversion<UuidSource> convert_uuid_source(SEXP object, int arg);
inline Conversion<UuidSource> convert(SEXP object, UuidSource*, ArgIndex index) {
  return convert_uuid_source(object, index.value);
}

// ---- What only R can do --------------------------------------------------------

// Calls the package's R function `name` with `value` quoted (never
// evaluated) and returns its result, protected once on R's stack (the
// caller unprotects it). Call it only inside a call_protected region.
SEXP call_package_function(const char* name, SEXP value);

}  // namespace morvi::host
