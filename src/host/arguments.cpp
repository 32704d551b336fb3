/*
 * Turns the R objects given as arguments into typed C++ values. A converter inspects its object
 * inside read_argument or call_protected, notes the outcome in local variables, and raises a
 * failure after that region has been left. Choices from a fixed list go through find_one_of, whose
 * index is then used as an enumerator or a table position, so name lists and enumerators must keep
 * the same order. Some converters do not judge bad input themselves: they record it in the result
 * for a later step, as convert_as_raw does for result_form and convert_int64_payload for
 * Int64Payload::check.
 */
#include "host/arguments.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <variant>

#include "host/failures.h"
#include "host/protect.h"
#include "uuid/time_control.h"

namespace morvi::host {

// Gives the position of the chosen name, or -1 for no match, NA, a wrong length or an object with
// a class. With three names, passing the second gives 1, passing the whole list in order gives 0,
// and passing two of them gives -1.
std::ptrdiff_t find_one_of(SEXP object, const NameList& list) {
  // Read (under protection for an ALTREP vector), decide outside.
  std::ptrdiff_t index = -1;
  read_argument(object, [&] {
    if (TYPEOF(object) != STRSXP || OBJECT(object)) return;
    const R_xlen_t n = XLENGTH(object);
    // The n > 1 test sends a list of one name through the scalar path below, which gives the same
    // answer.
    if (n == static_cast<R_xlen_t>(list.count) && n > 1) {
      // The R default, the whole list in its order: its first name.
      for (R_xlen_t i = 0; i < n; ++i) {
        SEXP string = STRING_ELT(object, i);
        // Leaves the lambda with index still -1, so a full-length vector in another order is no
        // match.
        if (string == NA_STRING || std::strcmp(R_CHAR(string), list.names[i]) != 0) return;
      }
      index = 0;
      return;
    }
    if (n != 1 || STRING_ELT(object, 0) == NA_STRING) return;
    const char* text = R_CHAR(STRING_ELT(object, 0));
    for (std::size_t i = 0; i < list.count; ++i) {
      if (std::strcmp(text, list.names[i]) == 0) index = static_cast<std::ptrdiff_t>(i);
    }
  });
  return index;
}

// For arguments that must be one of the names: the -1 of find_one_of becomes a failure that quotes
// the choices, so the cast to an unsigned index is reached with index >= 0.
std::size_t read_one_of(SEXP object, const NameList& list) {
  const std::ptrdiff_t index = find_one_of(object, list);
  if (index < 0) fail_not_a_choice(quoted_names(list));
  return static_cast<std::size_t>(index);
}

std::string quoted_names(const NameList& list) {
  std::string choices;
  for (std::size_t i = 0; i < list.count; ++i) {
    if (!choices.empty()) choices += ", ";
    choices.append("\"").append(list.names[i]).append("\"");
  }
  return choices;
}

// Accepts one whole number from 0 to 2147483647, stored as integer or double. An integer NA leaves
// the shape at kOther and a double NA is caught by isnan. So 2.5 and -1 are not counts, while 3e9
// and Inf pass the first test (Inf equals its own trunc) and fail as too large.
Conversion<Count> convert_user_count(SEXP object) {
  // Read (under protection for an ALTREP vector), decide outside.
  enum class Shape { kOther, kInteger, kDouble } shape = Shape::kOther;
  double x = 0;
  read_argument(object, [&] {
    if (OBJECT(object) || (TYPEOF(object) != INTSXP && TYPEOF(object) != REALSXP) ||
        XLENGTH(object) != 1) {
      return;
    }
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
  // Must come before the cast below, which is undefined for a double outside the int32 range.
  if (x > 2147483647.0) fail_count_too_large();
  return Count{static_cast<std::int32_t>(x)};
}

// A wrong type, a class, a wrong length and NA itself leave value at NA_LOGICAL, so one test after
// the read refuses them together.
Conversion<Flag> convert_user_flag(SEXP object) {
  int value = NA_LOGICAL;
  read_argument(object, [&] {
    if (TYPEOF(object) == LGLSXP && !OBJECT(object) && XLENGTH(object) == 1) {
      value = LOGICAL_ELT(object, 0);
    }
  });
  if (value == NA_LOGICAL) fail_not_a_flag();
  return Flag{value != 0};
}

Conversion<FormArg> convert_form(SEXP object) {
  // NULL: not given (`as_raw` decides).
  if (object == R_NilValue) return FormArg{};
  const std::ptrdiff_t index = find_one_of(object, kFormNames);
  if (index < 0) fail_not_a_form();
  // The position in kFormNames is cast straight to OutForm; reordering one without the other would
  // select the wrong form.
  return FormArg{true, static_cast<OutForm>(index)};
}

// Does not fail on bad input: anything but a plain TRUE or FALSE keeps the initial state, because
// whether that matters depends on `as`, which result_form sees.
Conversion<AsRaw> convert_as_raw(SEXP object) {
  AsRaw as_raw;
  read_argument(object, [&] {
    if (TYPEOF(object) != LGLSXP || OBJECT(object) || XLENGTH(object) != 1) return;
    const int value = LOGICAL_ELT(object, 0);
    if (value != NA_LOGICAL) as_raw.state = value != 0;
  });
  return as_raw;
}

// Settles the two arguments that can name the output. Without `as`, as_raw decides and must be a
// real flag. With `as`, as_raw has to be FALSE, or TRUE together with kRaw; TRUE with another form
// is a conflict, and so is a negative state.
OutForm result_form(AsRaw as_raw, FormArg as) {
  if (!as.given) {
    if (as_raw.state < 0) fail_not_a_flag(as_raw.arg);
    return flag_form(as_raw.state == 1);
  }
  if (as_raw.state != 0 && !(as_raw.state == 1 && as.form == OutForm::kRaw)) {
    fail_as_raw_with_form(as_raw.arg, kFormNames.names[static_cast<int>(as.form)]);
  }
  return as.form;
}

namespace {

// A fault found inside a region, raised once the region is left.
struct NodeFault {
  std::int64_t element = 0;  // 1-based; 0 for none
  const char* what = "";
};

}  // namespace

// Accepts NULL, one raw vector of 6 bytes, a plain list of such vectors, a plain character vector
// or a factor. The first bad element is noted with its 1-based position (index 2 is reported as 3)
// and raised after the region.
Conversion<NodeArg> convert_node(SEXP object) {
  NodeArg node;
  bool accepted = true;
  NodeFault fault;
  call_protected([&] {
    if (object == R_NilValue) {
      accepted = true;
      return;
    }
    node.given = true;
    // Returns false so that the walk callback below can record the fault and refuse the string in
    // one statement.
    const auto bad = [&](std::size_t i, const char* what) {
      fault = NodeFault{static_cast<std::int64_t>(i + 1), what};
      return false;
    };
    // Copies without checking the length, so callers must have made sure of 6 bytes first.
    const auto add_bytes = [&](SEXP bytes) {
      NodeId id{};
      std::memcpy(id.data(), RAW(bytes), id.size());
      node.nodes.push_back(id);
    };
    const int type = TYPEOF(object);
    if (type == RAWSXP && !Rf_isObject(object)) {
      if (Rf_xlength(object) != 6) {
        bad(0, "bytes");
        return;
      }
      add_bytes(object);
    } else if (type == VECSXP && !Rf_isObject(object)) {
      const R_xlen_t n = Rf_xlength(object);
      node.nodes.reserve(static_cast<std::size_t>(n));
      for (R_xlen_t i = 0; i < n; ++i) {
        SEXP element = VECTOR_ELT(object, i);
        if (TYPEOF(element) != RAWSXP || Rf_xlength(element) != 6) {
          bad(static_cast<std::size_t>(i), "element");
          return;
        }
        add_bytes(element);
      }
    } else if (std::optional<CharacterInput> text = CharacterInput::open(object, false, false);
               text && (type == STRSXP ? !Rf_isObject(object) : text->is_factor())) {
      // Text with a class other than factor does not get here; it falls to the refusal below.
      node.nodes.reserve(text->size());
      text->walk(0, text->size(), [&](std::size_t i, SEXP string) {
        if (string == NA_STRING) return bad(i, "NA");
        const std::optional<NodeId> id =
            parse_node_text(R_CHAR(string), static_cast<std::size_t>(LENGTH(string)));
        if (!id) return bad(i, "text");
        node.nodes.push_back(*id);
        return true;
      });
    } else {
      accepted = false;
    }
  });
  if (!accepted) fail_not_a_node();
  if (fault.element != 0) fail_node_invalid(-1, fault.element, fault.what);
  return node;
}

// NULL leaves `given` unset. Otherwise the values must be whole numbers from 0 to
// kClockSequenceMax; the first that is not stops the loop, and its 1-based position is kept in
// `bad`, where 0 means no fault.
Conversion<ClockSeqArg> convert_clock_seq(SEXP object) {
  ClockSeqArg seq;
  bool accepted = true;
  std::int64_t bad = 0;
  call_protected([&] {
    if (object == R_NilValue) return;
    const int type = TYPEOF(object);
    if (Rf_isObject(object) || (type != INTSXP && type != REALSXP)) {
      accepted = false;
      return;
    }
    seq.given = true;
    const R_xlen_t n = Rf_xlength(object);
    seq.values.reserve(static_cast<std::size_t>(n));
    for (R_xlen_t i = 0; i < n; ++i) {
      double value = 0;
      if (type == INTSXP) {
        const int v = INTEGER_ELT(object, i);
        value = v == NA_INTEGER ? std::numeric_limits<double>::quiet_NaN() : static_cast<double>(v);
      } else {
        value = REAL_ELT(object, i);
      }
      // NaN fails every comparison, so NA is refused here too.
      if (!(value >= 0 && value <= kClockSequenceMax && value == std::trunc(value))) {
        bad = static_cast<std::int64_t>(i) + 1;
        return;
      }
      seq.values.push_back(static_cast<std::uint16_t>(value));
    }
  });
  if (!accepted) fail_not_a_clock_seq();
  if (bad != 0) fail_clock_seq_invalid(-1, bad);
  return seq;
}

Conversion<MaybeSeconds> convert_maybe_seconds(SEXP object) {
  MaybeSeconds time;
  time.given = object != R_NilValue;
  // std::get finds its alternative because convert_seconds, when it returns, returns a Seconds.
  if (time.given) time.seconds = std::get<Seconds>(convert_seconds(object));
  return time;
}

// Sorts the object by kind and keeps the SEXP itself, so the object must stay reachable in R while
// the result is in use. The elements of a list are not examined here.
Conversion<Names> convert_names(SEXP object, int arg) {
  Names names;
  names.object = object;
  names.arg = arg;
  bool accepted = true;
  call_protected([&] {
    const int type = TYPEOF(object);
    names.count = static_cast<std::size_t>(Rf_xlength(object));
    if (std::optional<CharacterInput> text = CharacterInput::open(object)) {
      names.source = Names::Source::kText;
      names.text = *text;
    } else if (type == VECSXP && (!Rf_isObject(object) || Rf_inherits(object, "blob"))) {
      names.source = Names::Source::kList;
    } else if (type == RAWSXP && !Rf_isObject(object)) {
      names.source = Names::Source::kRaw;
      // A raw vector is one name, whatever its length: 20 bytes count as 1, not 20.
      names.count = 1;
    } else {
      accepted = false;
    }
  });
  if (!accepted) fail_not_names();
  return names;
}

namespace {

// The string of a plain character scalar that is not NA, copied; nothing
// otherwise. A value with a class is no name, whatever its methods would say.
std::optional<std::string> string_scalar(SEXP object) {
  std::optional<std::string> text;
  call_protected([&] {
    if (TYPEOF(object) == STRSXP && !OBJECT(object) && Rf_xlength(object) == 1 &&
        STRING_ELT(object, 0) != NA_STRING) {
      SEXP string = STRING_ELT(object, 0);
      text.emplace(R_CHAR(string), static_cast<std::size_t>(LENGTH(string)));
    }
  });
  return text;
}

}  // namespace

// Splits one index over two tables laid end to end: positions below kTextFormCount are text forms,
// and kTextFormCount itself is the first entry of kSpellingNames. The leading flag tells which
// kind it is; the field of the other kind is just filler.
StyleName style_at(std::size_t index) {
  if (index < kTextFormCount) return StyleName{true, kTextForms[index].style, Spelling::kBase32Hex};
  return StyleName{false, TextStyle::kHyphenated, kSpellingNames[index - kTextFormCount].spelling};
}

Conversion<StyleName> convert_style_name(SEXP object) {
  return style_at(read_one_of(object, kStyleNames));
}

Conversion<FromName> convert_from_name(SEXP object) {
  using Kind = FromName::Kind;
  // "text", the spellings, "typeid" (arguments.h).
  const std::size_t index = read_one_of(object, kFromNames);
  if (index == 0) return FromName{Kind::kText, Spelling::kBase32Hex, "text"};
  if (index == kFromNames.count - 1) return FromName{Kind::kTypeId, Spelling::kCrockford, "typeid"};
  // Position 0 is "text", so the spellings start at 1 and index 1 reads kSpellingNames[0].
  const SpellingName& spelling = kSpellingNames[index - 1];
  return FromName{Kind::kSpelling, spelling.spelling, spelling.name};
}

// An unusable prefix is not refused here: `given` is set while `prefix` stays empty, which differs
// from NULL, where `given` is false.
Conversion<TypeIdPrefix> convert_typeid_prefix(SEXP object) {
  TypeIdPrefix prefix;
  prefix.given = object != R_NilValue;
  if (!prefix.given) return prefix;
  std::optional<std::string> text = string_scalar(object);
  if (text && is_typeid_prefix(*text)) prefix.prefix = std::move(text);
  return prefix;
}

Conversion<ByteOrder> convert_byte_order(SEXP object) {
  // True for the second name of kByteOrderNames; the untouched R default, the whole list, gives
  // position 0 and so false.
  return ByteOrder{read_one_of(object, kByteOrderNames) == 1};
}

Conversion<ReadView> convert_read_view(SEXP object) {
  return ReadView{static_cast<ReadView::Kind>(read_one_of(object, kReadViews))};
}

// Raises the failure that convert_int64_payload put off. The description is copied into a
// std::string before its R object is released, and stays empty if R does not return a single
// string.
void Int64Payload::check() const {
  if (valid) return;
  std::string what;
  call_protected([&] {
    SEXP text = call_package_function("int64_description", object);
    if (TYPEOF(text) == STRSXP && Rf_xlength(text) == 1) what.assign(R_CHAR(STRING_ELT(text, 0)));
    // Releases the result that call_package_function left protected.
    Rf_unprotect(1);
  });
  fail_not_int64(arg, std::move(what));
}

// Valid means a double vector of class integer64 without dimensions; anything else is returned
// with valid false and count 0.
Conversion<Int64Payload> convert_int64_payload(SEXP object) {
  Int64Payload half{object, 0, false, -1};
  call_protected([&] {
    if (TYPEOF(object) != REALSXP || !Rf_inherits(object, "integer64")) return;
    if (Rf_getAttrib(object, R_DimSymbol) != R_NilValue) return;
    half.valid = true;
    half.count = static_cast<std::size_t>(Rf_xlength(object));
  });
  return half;
}

namespace {

// Reads a double or integer vector, plain, POSIXct or Date, into `seconds`;
// false for anything else. Calls nothing of R that allocates or jumps, so a
// vector that is no ALTREP is read in place.
bool read_numeric_times(SEXP object, Seconds& seconds) {
  const int type = TYPEOF(object);
  if (type != REALSXP && type != INTSXP) return false;
  const bool date = Rf_inherits(object, "Date");
  // Refuses other classes, above all factors, whose integer codes would otherwise pass for
  // seconds.
  if (Rf_isObject(object) && !date && !Rf_inherits(object, "POSIXct")) return false;
  const R_xlen_t n = XLENGTH(object);
  seconds.values.resize(static_cast<std::size_t>(n));
  double* out = seconds.values.data();
  if (type == REALSXP) {
    if (n > 0) std::memcpy(out, REAL(object), static_cast<std::size_t>(n) * sizeof(double));
  } else {
    // Every int is exact in a double; NA has no time.
    const int* in = INTEGER(object);
    for (R_xlen_t i = 0; i < n; ++i) {
      out[i] = in[i] == NA_INTEGER ? std::numeric_limits<double>::quiet_NaN()
                                   : static_cast<double>(in[i]);
    }
  }
  // A day count times 86400 is exact up to far past the 48-bit range.
  if (date) {
    // The floor drops a part of a day before scaling: 1.5 becomes 86400 and -0.5 becomes -86400.
    // NaN stays NaN.
    for (R_xlen_t i = 0; i < n; ++i) out[i] = std::floor(out[i]) * 86400.0;
  }
  return true;
}

}  // namespace

// Ordinary numeric vectors are read directly; ALTREP vectors and other types, POSIXlt among them,
// go through call_protected because reading them may run R code.
Conversion<Seconds> convert_seconds(SEXP given) {
  Seconds seconds;
  bool accepted = false;
  std::string unreadable;
  const int type = TYPEOF(given);
  if (!ALTREP(given) && (type == REALSXP || type == INTSXP)) {
    accepted = read_numeric_times(given, seconds);
  } else {
    call_protected([&] {
      SEXP object = given;
      int held = 0;
      // A POSIXlt is read as R converts it, through its time zone; R gives
      // back the reason when it cannot.
      if (Rf_inherits(object, "POSIXlt")) {
        object = call_package_function("posixlt_seconds", object);
        held = 1;
        // A single string in place of numbers is the reason the conversion failed; it is kept for
        // the failure below.
        if (TYPEOF(object) == STRSXP && Rf_xlength(object) == 1) {
          unreadable.assign(R_CHAR(STRING_ELT(object, 0)));
        }
      }
      if (unreadable.empty()) accepted = read_numeric_times(object, seconds);
      Rf_unprotect(held);
    });
  }
  // Comes before the general refusal, since `accepted` is also false here and the specific reason
  // would be lost.
  if (!unreadable.empty()) fail_time_unreadable(-1, std::move(unreadable));
  if (!accepted) fail_not_a_time();
  return seconds;
}

Conversion<UuidSource> convert_uuid_source(SEXP object, int arg) {
  bool complex = false;
  call_protected([&] { complex = TYPEOF(object) == CPLXSXP && Rf_inherits(object, "UUID"); });
  UuidSource source;
  if (complex) {
    source.complex = object;
  } else {
    source.input = convert_uuid_input(object, arg);
  }
  return source;
}

Conversion<StyleArg> convert_style(SEXP object) {
  return StyleArg{kTextForms[read_one_of(object, kTextFormNames)].style};
}

Conversion<Seed> convert_seed(SEXP object) {
  double x = std::numeric_limits<double>::quiet_NaN();
  call_protected([&] {
    if (OBJECT(object) || Rf_xlength(object) != 1) return;
    if (TYPEOF(object) == REALSXP) x = REAL_ELT(object, 0);
    if (TYPEOF(object) == INTSXP && INTEGER_ELT(object, 0) != NA_INTEGER) x = INTEGER_ELT(object, 0);
  });
  // Written as a negated comparison so that NaN, the value left by unfit input, is refused too. Up
  // to 2^53 in size a double holds whole numbers exactly, so the cast loses nothing; negative
  // seeds are allowed.
  if (!(std::fabs(x) <= 0x1p53) || x != std::trunc(x)) fail_not_a_seed();
  return Seed{static_cast<std::int64_t>(x)};
}

// Calls a function of the package's namespace with one value. An R error in it jumps, so it
// belongs inside call_protected, and `value` must already be reachable, as allocations come before
// its first use. The result is returned protected: the caller owes one Rf_unprotect.
SEXP call_package_function(const char* name, SEXP value) {
  SEXP package = Rf_protect(Rf_mkString("morvi"));
  SEXP ns = Rf_protect(R_FindNamespace(package));
  SEXP fun = Rf_protect(Rf_findFun(Rf_install(name), ns));
  // Quoting keeps Rf_eval from evaluating `value` itself when it is a symbol or a call.
  SEXP quoted = Rf_protect(Rf_lang2(R_QuoteSymbol, value));
  SEXP call = Rf_protect(Rf_lang2(fun, quoted));
  SEXP result = Rf_eval(call, ns);
  Rf_unprotect(5);
  return Rf_protect(result);
}

}  // namespace morvi::host
