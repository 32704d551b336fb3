#include "host/versions.h"

#include <R_ext/Riconv.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/arguments.h"
#include "host/failures.h"
#include "host/held_vector.h"
#include "host/protect.h"
#include "inspect/timestamp.h"
#include "uuid/abort.h"
#include "uuid/generate.h"
#include "uuid/name_based.h"
#include "uuid/process.h"
#include "uuid/spellings.h"
#include "uuid/time_based.h"
#include "uuid/time_control.h"

namespace morvi::host {

namespace {

// Checks every time before any UUID is made and returns the count that
// key_of gives it (its millisecond, tick or step), or raises the failure
// naming the first that has none: time_missing for NA, else `outside`; `arg`
// is the index of the routine's time argument.
using TimeOutside = void (*)(int arg, std::int64_t element);
template <class KeyOf>
std::vector<std::uint64_t> time_keys(const Seconds& time, int arg, TimeOutside outside, KeyOf key_of) {
  std::vector<std::uint64_t> keys(time.values.size());
  InterruptPoll poll;
  for (std::size_t i = 0; i < time.values.size(); ++i) {
    poll.done(1);
    const double t = time.values[i];
    const std::optional<std::uint64_t> key = key_of(t);
    if (!key) (std::isnan(t) ? fail_time_missing : outside)(arg, static_cast<std::int64_t>(i + 1));
    keys[i] = *key;
  }
  return keys;
}

// Turns every time into its millisecond, in place (a double holds it
// exactly: it is below 2^48), as time_keys checks them.
void to_millis(Seconds& time, int arg) {
  const std::vector<std::uint64_t> millis = time_keys(time, arg, fail_time_outside_v7, v7_millis_of_seconds);
  for (std::size_t i = 0; i < millis.size(); ++i) time.values[i] = static_cast<double>(millis[i]);
}

std::string canonical_text(const UuidBytes& value) {
  std::string text(kCanonicalLength, '0');
  format_canonical(value, &text[0]);
  return text;
}

// Converts every element of version `from`, of the RFC 9562 variant (whose
// layout the conversion knows), with `convert`; any other is the failure
// that `refuse` raises, with its canonical text.
// With `guid`, raw results go in the GUID order; `reading` follows the
// canonical text in the refusal's detail, after a newline, when not empty.
SEXP convert_gregorian(const UuidInput& x, OutForm form, int from,
                       void (*refuse)(int arg, std::int64_t element, std::string text),
                       UuidBytes (*convert)(const UuidBytes&) noexcept, bool guid,
                       const std::string& reading) {
  const bool swap = guid && form == OutForm::kRaw;
  return write_uuids(x, UuidWriter(form, x.size()), [&](std::size_t i, const UuidBytes& v) {
    if ((v[6] >> 4) != from || (v[8] & 0xc0) != 0x80) {
      refuse(x.arg(), static_cast<std::int64_t>(i + 1),
             reading.empty() ? canonical_text(v) : canonical_text(v) + "\n" + reading);
    }
    return swap ? guid_swapped(convert(v)) : convert(v);
  });
}

}  // namespace

Conversion<Seconds> convert_seconds(SEXP given) {
  Seconds seconds;
  bool accepted = false;
  std::string unreadable;
  call_protected([&] {
    SEXP object = given;
    int held = 0;
    // A POSIXlt is read as R converts it, through its time zone; R gives
    // back the reason when it cannot.
    if (Rf_inherits(object, "POSIXlt")) {
      object = call_package_function("posixlt_seconds", object);
      held = 1;
      if (TYPEOF(object) == STRSXP) {
        if (Rf_xlength(object) == 1) unreadable.assign(R_CHAR(STRING_ELT(object, 0)));
        Rf_unprotect(held);
        return;
      }
    }
    const int type = TYPEOF(object);
    if (type != REALSXP && type != INTSXP) return;
    const bool date = Rf_inherits(object, "Date");
    if (Rf_isObject(object) && !date && !Rf_inherits(object, "POSIXct")) {
      Rf_unprotect(held);
      return;
    }
    accepted = true;
    const R_xlen_t n = Rf_xlength(object);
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
      for (R_xlen_t i = 0; i < n; ++i) out[i] = std::floor(out[i]) * 86400.0;
    }
    Rf_unprotect(held);
  });
  if (!unreadable.empty()) fail_time_unreadable(-1, std::move(unreadable));
  if (!accepted) fail_not_a_time();
  return seconds;
}

namespace {

// Whether `object` is a time by the rules of convert_seconds().
bool is_time_vector(SEXP object) {
  const int type = TYPEOF(object);
  if (type != REALSXP && type != INTSXP) return false;
  return !Rf_isObject(object) || Rf_inherits(object, "Date") || Rf_inherits(object, "POSIXct");
}

}  // namespace

Conversion<TimeCount> convert_time_count(SEXP object) {
  R_xlen_t n = -1;
  call_protected([&] {
    if (is_time_vector(object)) n = Rf_xlength(object);
  });
  if (n < 0) fail_not_a_time();
  if (n > 2147483647) fail_too_long_vector(-1, static_cast<std::size_t>(n));
  return TimeCount{static_cast<std::int32_t>(n)};
}

Conversion<FormArg> convert_form(SEXP object) {
  // NULL: not given (`as_raw` decides).
  if (object == R_NilValue) return FormArg{};
  const std::ptrdiff_t index = find_one_of(object, kFormNames);
  if (index < 0) fail_not_a_form();
  return FormArg{true, static_cast<OutForm>(index)};
}

Conversion<AsRaw> convert_as_raw(SEXP object) {
  AsRaw as_raw;
  read_argument(object, [&] {
    if (TYPEOF(object) != LGLSXP || OBJECT(object) || XLENGTH(object) != 1) return;
    const int value = LOGICAL_ELT(object, 0);
    if (value != NA_LOGICAL) as_raw.state = value != 0;
  });
  return as_raw;
}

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

// Whether bytes[0, length) are UTF-8 (RFC 3629: no overlong forms, no
// surrogates, nothing past U+10FFFF).
bool valid_utf8(const unsigned char* bytes, std::size_t length) noexcept {
  std::size_t i = 0;
  while (i < length) {
    const unsigned char lead = bytes[i];
    if (lead < 0x80) {
      ++i;
      continue;
    }
    std::size_t more = 0;
    unsigned char low = 0x80, high = 0xbf;  // the range of the second byte
    if (lead >= 0xc2 && lead <= 0xdf) {
      more = 1;
    } else if (lead >= 0xe0 && lead <= 0xef) {
      more = 2;
      if (lead == 0xe0) low = 0xa0;
      if (lead == 0xed) high = 0x9f;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
      more = 3;
      if (lead == 0xf0) low = 0x90;
      if (lead == 0xf4) high = 0x8f;
    } else {
      return false;
    }
    if (length - i <= more || bytes[i + 1] < low || bytes[i + 1] > high) return false;
    for (std::size_t k = 2; k <= more; ++k) {
      if ((bytes[i + k] & 0xc0) != 0x80) return false;
    }
    i += more + 1;
  }
  return true;
}

bool all_ascii(const char* bytes, std::size_t length) noexcept {
  for (std::size_t i = 0; i < length; ++i) {
    if (static_cast<unsigned char>(bytes[i]) >= 0x80) return false;
  }
  return true;
}

// The bytes of names[first, first + count), copied out of R a chunk at a
// time so that no pointer into R memory outlives the region that read it.
// Text is hashed as UTF-8: a string that R translates (latin1, or native in
// a locale that is not UTF-8) is taken translated, one that it would pass as
// it is must be valid UTF-8 already; "bytes" are taken as stored.
class NameChunk {
 public:
  void read(const Names& names, std::size_t first, std::size_t count) {
    offsets_.assign(1, 0);
    missing_.assign(count, 0);
    bytes_.clear();
    std::size_t bad_list = 0, bad_text = 0;  // 1-based elements at fault
    call_protected([&] {
      const void* vmax = vmaxget();  // translations are released chunk by chunk
      // Reads name k of the chunk; false ends the chunk at a fault.
      const auto read_name = [&](std::size_t k, SEXP name) {
        if (name == NA_STRING || name == R_NilValue) {
          missing_[k] = 1;
        } else if (TYPEOF(name) == RAWSXP) {
          const Rbyte* raw = RAW(name);
          bytes_.insert(bytes_.end(), raw, raw + Rf_xlength(name));
        } else if (TYPEOF(name) != CHARSXP) {
          bad_list = first + k + 1;
        } else if (!add_text(name)) {
          bad_text = first + k + 1;
        }
        offsets_.push_back(bytes_.size());
        return bad_list == 0 && bad_text == 0;
      };
      if (names.source == Names::Source::kText) {
        names.text.walk(first, count, read_name);
      } else {
        for (std::size_t k = 0; k < count; ++k) {
          SEXP name = names.source == Names::Source::kList
                          ? VECTOR_ELT(names.object, static_cast<R_xlen_t>(first + k))
                          : names.object;
          if (!read_name(k, name)) break;
        }
      }
      vmaxset(vmax);
    });
    if (bad_list != 0) fail_uuid_list_element_not_raw(names.arg, static_cast<std::int64_t>(bad_list));
    if (bad_text != 0) fail_name_not_utf8(names.arg, static_cast<std::int64_t>(bad_text));
  }

  bool missing(std::size_t k) const noexcept { return missing_[k] != 0; }
  std::string_view operator[](std::size_t k) const noexcept {
    return {bytes_.data() + offsets_[k], offsets_[k + 1] - offsets_[k]};
  }

 private:
  // Appends the UTF-8 of `name`, or returns false when it has none: text
  // taken as it is that is not valid UTF-8, or native text that is not valid
  // in the locale's encoding. R's own translation would write such bytes as
  // escapes ("<e9>"), which no other system hashes for that name.
  bool add_text(SEXP name) {
    const char* stored = R_CHAR(name);
    const auto length = static_cast<std::size_t>(LENGTH(name));
    const cetype_t encoding = Rf_getCharCE(name);
    if (encoding == CE_BYTES || all_ascii(stored, length)) return append(stored, length);
    if (encoding == CE_LATIN1) {
      const char* text = Rf_translateCharUTF8(name);
      return append(text, std::strlen(text));
    }
    if (encoding == CE_UTF8 || native_is_utf8()) {
      return valid_utf8(reinterpret_cast<const unsigned char*>(stored), length) &&
             append(stored, length);
    }
    return append_from_native(stored, length);
  }

  bool append(const char* text, std::size_t size) {
    bytes_.insert(bytes_.end(), text, text + size);
    return true;
  }

  // Whether the locale's encoding is UTF-8: R passes the UTF-8 of "é" through
  // unchanged then, and only then. Asked once per call.
  bool native_is_utf8() {
    if (native_utf8_ == 0) {
      static constexpr char kProbe[] = "\xc3\xa9";
      SEXP probe = Rf_protect(Rf_mkCharLenCE(kProbe, 2, CE_NATIVE));
      native_utf8_ = std::strcmp(Rf_translateCharUTF8(probe), kProbe) == 0 ? 1 : -1;
      Rf_unprotect(1);
    }
    return native_utf8_ > 0;
  }

  // Native text of another locale, converted strictly.
  bool append_from_native(const char* stored, std::size_t length) {
    void* cd = Riconv_open("UTF-8", "");
    if (cd == reinterpret_cast<void*>(-1)) return false;
    std::string out(4 * length + 4, '\0');
    const char* in = stored;
    std::size_t in_left = length;
    char* at = &out[0];
    std::size_t out_left = out.size();
    const std::size_t converted = Riconv(cd, &in, &in_left, &at, &out_left);
    Riconv_close(cd);
    if (converted == static_cast<std::size_t>(-1) || in_left != 0) return false;
    return append(out.data(), out.size() - out_left);
  }

  std::vector<char> bytes_;
  std::vector<std::size_t> offsets_;
  std::vector<std::uint8_t> missing_;
  int native_utf8_ = 0;  // 0 not asked yet, 1 yes, -1 no
};

}  // namespace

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
      names.count = 1;
    } else {
      accepted = false;
    }
  });
  if (!accepted) fail_not_names();
  return names;
}

SEXP name_based(const UuidInput& namespaces, const Names& names, OutForm form,
                NameDerivation derive) {
  const std::size_t n_namespaces = namespaces.size();
  const std::size_t n_names = names.count;
  if (n_namespaces != n_names && n_namespaces != 1 && n_names != 1) {
    fail_name_lengths_mismatch(namespaces.arg(), n_namespaces, n_names);
  }
  const std::size_t count = n_namespaces == 0 || n_names == 0 ? 0 : std::max(n_namespaces, n_names);
  UuidWriter sink(form, count);
  NameChunk chunk;
  if (n_names == 1 && count > 0) chunk.read(names, 0, 1);
  // Derives the UUIDs first .. first + span - 1 with the k-th namespace item
  // item_of(k); a missing namespace or name gives a missing UUID.
  const auto derive_span = [&](std::size_t first, std::size_t span, const auto& item_of) {
    if (n_names != 1) chunk.read(names, first, span);
    for (std::size_t k = 0; k < span; ++k) {
      const UuidItem& item = item_of(k);
      if (item.state == UuidState::kInvalid) namespaces.refuse(first + k, item);
      const std::size_t at = n_names == 1 ? 0 : k;
      if (item.state == UuidState::kMissing || chunk.missing(at)) {
        sink.put_missing(first + k);
      } else {
        const std::string_view name = chunk[at];
        sink.put(first + k, derive(item.value, name.data(), name.size()));
      }
    }
  };
  if (n_namespaces == 1 && count > 0) {
    UuidItem namespace_item{};
    namespaces.for_each([&](std::size_t, const UuidItem& item) { namespace_item = item; });
    if (namespace_item.state == UuidState::kInvalid) namespaces.refuse(0, namespace_item);
    for (std::size_t first = 0; first < count; first += kChunk) {
      derive_span(first, std::min(kChunk, count - first),
                  [&](std::size_t) -> const UuidItem& { return namespace_item; });
    }
  } else if (count > 0) {
    namespaces.for_each_chunk([&](std::size_t first, const UuidItem* items, std::size_t span) {
      derive_span(first, span, [&](std::size_t k) -> const UuidItem& { return items[k]; });
    });
  }
  return sink.finish();
}

namespace {

// `n` UUIDs at the counts of `time` (length 1 or `n`, else
// time_length_mismatch), all checked first by time_keys: generate(n, key,
// emit) makes them, key(i) giving the count of UUID i.
template <class KeyOf, class Generate>
SEXP at_times(std::size_t count, OutForm form, const Seconds& time, int time_arg,
              TimeOutside outside, KeyOf key_of, Generate generate) {
  const std::size_t given = time.values.size();
  if (given != 1 && given != count) fail_time_length_mismatch(time_arg, count);
  const std::vector<std::uint64_t> keys = time_keys(time, time_arg, outside, key_of);
  UuidWriter sink(form, count);
  // The host polls for an interrupt in every phase of the batch, the sort of
  // unordered times included: each reads the times through this accessor.
  InterruptPoll poll;
  generate(
      count,
      [&](std::size_t i) {
        poll.done(1);
        return keys[given == 1 ? 0 : i];
      },
      [&](std::size_t i, const UuidBytes& value) { sink.put(i, value); });
  return sink.finish();
}

}  // namespace

SEXP v7_at_times_in(std::size_t count, OutForm form, const Seconds& time, int time_arg,
                    bool fraction) {
  if (fraction) {
    return at_times(count, form, time, time_arg, fail_time_outside_v7, v7_steps_of_seconds,
                    process_v7_fraction_at);
  }
  return at_times(count, form, time, time_arg, fail_time_outside_v7, v7_millis_of_seconds,
                  process_v7_at);
}

SEXP v7_at_times(Count n, Flag as_raw, Seconds time) {
  return v7_at_times_in(static_cast<std::size_t>(n.value), flag_form(as_raw.value), time, time.arg,
                        false);
}

SEXP v7_fraction_at_times(Count n, Flag as_raw, Seconds time) {
  return v7_at_times_in(static_cast<std::size_t>(n.value), flag_form(as_raw.value), time, time.arg,
                        true);
}

SEXP gregorian_at_times(int version, Count n, Flag as_raw, Seconds time) {
  return gregorian_at_times_in(version, static_cast<std::size_t>(n.value), flag_form(as_raw.value),
                               time, time.arg);
}

SEXP gregorian_at_times_in(int version, std::size_t count, OutForm form, const Seconds& time,
                           int time_arg) {
  return at_times(count, form, time, time_arg, fail_time_outside_gregorian, gregorian_ticks_of_seconds,
                  [&](std::size_t count, const auto& ticks, const auto& emit) {
                    process_gregorian_at(version, count, ticks, emit);
                  });
}

std::vector<std::uint64_t> gregorian_ticks_of_times(const Seconds& time, int arg) {
  return time_keys(time, arg, fail_time_outside_gregorian, gregorian_ticks_of_seconds);
}

SEXP v7_bounds(Seconds time, OutForm form) {
  to_millis(time, time.arg);
  const std::size_t count = time.values.size();
  UuidWriter lower(form, count);
  UuidWriter upper(form, count);
  for (std::size_t i = 0; i < count; ++i) {
    const auto ms = static_cast<std::uint64_t>(time.values[i]);
    lower.put(i, v7_lower_bound(ms));
    upper.put(i, v7_upper_bound(ms));
  }
  return hand_over_list({&lower.complete(), &upper.complete()});
}

SEXP custom_v8(const UuidInput& x, bool as_raw) {
  return write_uuids(x, UuidWriter(flag_form(as_raw), x.size()),
                     [](std::size_t, const UuidBytes& v) { return with_version(v, 8); });
}

SEXP convert_v1_to_v6(const UuidInput& x, OutForm form, bool guid, const std::string& reading) {
  return convert_gregorian(x, form, 1, fail_not_v1_uuid, v1_to_v6, guid, reading);
}
SEXP convert_v6_to_v1(const UuidInput& x, OutForm form, bool guid, const std::string& reading) {
  return convert_gregorian(x, form, 6, fail_not_v6_uuid, v6_to_v1, guid, reading);
}

SEXP timestamps(const UuidInput& x, bool fraction, bool ulid) {
  HeldVector result(REALSXP, x.size());
  double* out = nullptr;
  call_protected([&] { out = REAL(result.get()); });
  // Text that is no UUID has no time, as in uuid_version(); bytes that are
  // not 16 long are refused, as there.
  const bool bytes = x.is_bytes();
  x.for_each([&](std::size_t i, const UuidItem& item) {
    std::optional<double> seconds;
    if (item.state == UuidState::kValue) {
      seconds = ulid       ? ulid_seconds(item.value)
                : fraction ? timestamp_seconds_with_fraction(item.value)
                           : timestamp_seconds(item.value);
    } else if (item.state == UuidState::kInvalid && bytes) {
      x.refuse(i, item);
    }
    out[i] = seconds ? *seconds : NA_REAL;
  });
  return result.finish(x);
}

}  // namespace morvi::host
