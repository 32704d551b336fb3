// The extension routines' bodies and their .Call entries, made from the
// list in host/routines.h.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/arguments.h"
#include "host/frame.h"
#include "host/gregorian_fields.h"
#include "host/package_tables.h"
#include "host/routines.h"
#include "host/spellings.h"
#include "host/protect.h"
#include "host/result.h"
#include "host/result_shapes.h"
#include "host/uuid_class.h"
#include "host/layouts.h"
#include "host/names.h"
#include "host/times.h"
#include "host/timestamps.h"
#include "host/uuid_input.h"
#include "host/uuid_order.h"
#include "host/uuid_views.h"
#include "inspect/fields.h"
#include "inspect/parse.h"
#include "uuid/abort.h"
#include "uuid/entropy.h"
#include "uuid/name_based.h"
#include "uuid/process.h"
#include "uuid/seeded.h"
#include "uuid/spellings.h"

namespace morvi::host {

namespace {

// The nil and max values, as text or bytes.
SEXP constant_value(const UuidBytes& value, bool as_raw) {
  return as_raw ? make_raw_vector(value) : build_canonical_scalar(value);
}

// ---- Extension bodies: what the exported R functions call. ----------------

SEXP morvi_v7(Count n, Flag as_raw) { return build_generated_each(n.value, flag_form(as_raw.value), process_v7_in_field_each); }
SEXP morvi_v4(Count n, Flag as_raw) { return build_generated_each(n.value, flag_form(as_raw.value), process_v4_each); }
SEXP morvi_v6(Count n, Flag as_raw) { return build_generated_each(n.value, flag_form(as_raw.value), process_v6_in_field_each); }
SEXP morvi_v1(Count n, Flag as_raw) { return build_generated_each(n.value, flag_form(as_raw.value), process_v1_in_field_each); }
SEXP morvi_v3(UuidInput namespaces, Names names, AsRaw as_raw, FormArg as) {
  return name_based(namespaces, names, result_form(as_raw, as), derive_v3);
}
SEXP morvi_v5(UuidInput namespaces, Names names, AsRaw as_raw, FormArg as) {
  return name_based(namespaces, names, result_form(as_raw, as), derive_v5);
}
SEXP morvi_v7_at(Count n, Flag as_raw, Seconds time) { return v7_at_times(n, as_raw, std::move(time)); }
SEXP morvi_timestamp(UuidInput x) { return timestamps(x, false); }

// Generators whose result is a morvi_uuid vector.
template <void (*GenerateEach)(UuidBytes*, std::size_t)>
SEXP generated_vector(Count n) {
  return build_generated_each(n.value, OutForm::kUuid, GenerateEach);
}

SEXP morvi_v7_uuid(Count n) { return generated_vector<process_v7_in_field_each>(n); }
SEXP morvi_v6_uuid(Count n) { return generated_vector<process_v6_in_field_each>(n); }
SEXP morvi_v1_uuid(Count n) { return generated_vector<process_v1_in_field_each>(n); }

// Version 4 in the form that `as_raw` and `as` choose, the class set here.
SEXP morvi_v4_as(Count n, AsRaw as_raw, FormArg as) {
  return build_generated_each(n.value, result_form(as_raw, as), process_v4_each);
}
// A morvi_uuid vector from text, bytes or itself (host/uuid_class.h).
SEXP morvi_uuid(UuidInput x) { return uuid_vector_of(x); }

// The inspectors over text or bytes (host/uuid_views.h).
SEXP morvi_validate(UuidInput x) { return validate_uuids(x); }
SEXP morvi_version(UuidInput x) { return uuid_versions(x); }
SEXP morvi_parse_string(UuidInput x) { return format_uuids(x, TextStyle::kHyphenated, false); }
SEXP morvi_parse_raw(UuidInput x) { return uuid_raw_list(x); }
SEXP morvi_parse_fields(UuidInput x) { return uuid_field_columns(x); }

SEXP morvi_format(UuidInput x, StyleArg style, Flag upper) {
  return format_uuids(x, style.style, upper.value);
}
SEXP morvi_random_source() { return build_string_scalar(session_random_source_name()); }

// The failure kinds and the names of the text forms and spellings, for R.
SEXP morvi_tables() { return package_tables(); }

// Seeded scopes (with_uuid_seed()).
SEXP morvi_seed_open(Seed seed) {
  return build_integer(std::vector<std::int32_t>{open_seed_scope(seed.value)});
}
SEXP morvi_seed_close(Count depth) {
  close_seed_scope(depth.value);
  return R_NilValue;
}

// Other spellings, byte orders and the 64-bit halves (host/spellings.h).
SEXP morvi_read(UuidInput x, ReadView view, FromName from, TypeIdPrefix prefix, ByteOrder order) {
  return read_uuids(std::move(x), view, from, prefix, order);
}
SEXP morvi_spell(UuidInput x, StyleName style, Flag upper, ByteOrder order) {
  return spell_uuids(std::move(x), style, upper.value, order);
}
SEXP morvi_typeid(UuidInput x, TypeIdPrefix prefix, ByteOrder order) {
  return typeids_of(std::move(x), prefix, order);
}

// ---- One routine per exported function -------------------------------------
// Each takes the exported function's arguments as the caller gave them.

// uuid_v7(): at the clock's time or at given times, with the counter or the
// fraction, in the session's or the host's order, in the form `as_raw` and
// `as` choose. `n_missing` is R's missing(n): without `n`, one UUID per time.
SEXP morvi_uuid_v7(Count n, AsRaw as_raw, MaybeSeconds time, FormArg as, PrecisionArg precision,
                   ScopeArg scope, Flag n_missing) {
  const OutForm form = result_form(as_raw, as);
  const bool fraction = precision.index == 1;
  if (scope.index == 1) {
    if (time.given) fail_host_scope_with_time(time.arg);
    return build_generated(n.value, form, [fraction] { return process_v7_host(fraction); });
  }
  if (!time.given) {
    if (fraction) return build_generated(n.value, form, process_v7_fraction);
    return build_generated_each(n.value, form, process_v7_in_field_each);
  }
  const std::size_t given = time.seconds.values.size();
  if (n_missing.value && given > 2147483647u) fail_too_long_vector(time.arg, given);
  const std::size_t count = n_missing.value ? given : static_cast<std::size_t>(n.value);
  return v7_at_times_in(count, form, time.seconds, time.arg, fraction);
}

// uuid_v6() and uuid_v1() (host/gregorian_fields.h).
SEXP morvi_uuid_v6(Count n, AsRaw as_raw, FormArg as, MaybeSeconds time, NodeArg node,
                   ClockSeqArg clock_seq, Flag n_missing) {
  return gregorian_uuids(6, n, as_raw, as, time, node, clock_seq, n_missing.value);
}
SEXP morvi_uuid_v1(Count n, AsRaw as_raw, FormArg as, MaybeSeconds time, NodeArg node,
                   ClockSeqArg clock_seq, Flag n_missing) {
  return gregorian_uuids(1, n, as_raw, as, time, node, clock_seq, n_missing.value);
}

// uuid_nil() and uuid_max(): one value; as bytes a raw vector, not a list.
SEXP constant_in_form(const UuidBytes& value, AsRaw as_raw, FormArg as) {
  const OutForm form = result_form(as_raw, as);
  if (form != OutForm::kUuid) return constant_value(value, form == OutForm::kRaw);
  UuidWriter out(OutForm::kUuid, 1);
  out.put(0, value);
  return out.finish();
}
SEXP morvi_uuid_nil(AsRaw as_raw, FormArg as) { return constant_in_form(kNilUuid, as_raw, as); }
SEXP morvi_uuid_max(AsRaw as_raw, FormArg as) { return constant_in_form(kMaxUuid, as_raw, as); }

// uuid_v8(): bytes in `byte_order` in, raw results written back in it.
SEXP morvi_uuid_v8(UuidInput x, AsRaw as_raw, FormArg as, ByteOrderArg order) {
  const OutForm form = result_form(as_raw, as);
  const bool guid = order.index == 1;
  x.read_bytes_as_guid(guid);
  const bool swap = guid && form == OutForm::kRaw;
  SEXP result = write_uuids(x, UuidWriter(form, x.size()), [swap](std::size_t, const UuidBytes& v) {
    const UuidBytes out = with_version(v, 8);
    return swap ? guid_swapped(out) : out;
  });
  // A generator's vector carries no names.
  if (form == OutForm::kUuid) call_protected([&] { Rf_setAttrib(result, R_NamesSymbol, R_NilValue); });
  return result;
}

// uuid_v7_bounds(): the data frame of the two columns.
SEXP morvi_uuid_v7_bounds(Seconds time, FormArg as) {
  static constexpr const char* kColumns[] = {"lower", "upper"};
  return as_data_frame(v7_bounds(std::move(time), as.form), kColumns, 2, nullptr);
}

// The inspectors (host/spellings.h, read_uuids).
SEXP morvi_uuid_validate(UuidInput x, FromName from, Flag strict, TypeIdPrefix prefix,
                         ByteOrderArg order) {
  const ReadView view{strict.value ? ReadView::Kind::kStrict : ReadView::Kind::kValid};
  return read_uuids(std::move(x), view, from, prefix, ByteOrder{order.index == 1});
}
SEXP morvi_uuid_version(UuidInput x, ByteOrderArg order) {
  return read_uuids(std::move(x), ReadView{ReadView::Kind::kVersion}, FromName{}, TypeIdPrefix{},
                    ByteOrder{order.index == 1});
}
SEXP morvi_uuid_timestamp(UuidInput x, PrecisionArg precision, FromName from, ByteOrderArg order) {
  return timestamps_read(std::move(x), precision, from, order);
}

// uuid_v1_to_v6() and uuid_v6_to_v1(): a morvi_uuid vector stays one
// unless `as` says otherwise.
SEXP converted_gregorian(UuidInput x, FormArg as, const FromName& from, ByteOrderArg order,
                         int from_version) {
  if (!as.given && x.is_uuid_vector()) as = FormArg{true, OutForm::kUuid};
  return convert_read_gregorian(std::move(x), as, from, ByteOrder{order.index == 1}, from_version);
}
SEXP morvi_uuid_v1_to_v6(UuidInput x, FormArg as, FromName from, ByteOrderArg order) {
  return converted_gregorian(std::move(x), as, from, order, 1);
}
SEXP morvi_uuid_v6_to_v1(UuidInput x, FormArg as, FromName from, ByteOrderArg order) {
  return converted_gregorian(std::move(x), as, from, order, 6);
}

// as_uuid(): a vector of the class is its UUIDs, whatever `from` and
// `byte_order` say; a "UUID" vector is read as its bytes.
SEXP morvi_as_uuid(UuidSource x, FromName from, TypeIdPrefix prefix, ByteOrderArg order) {
  check_prefix_for(from, prefix);
  if (x.complex != nullptr) return uuid_vector_of_complex(x.complex);
  return read_uuids(std::move(x.input), ReadView{ReadView::Kind::kUuid}, from, prefix,
                    ByteOrder{order.index == 1});
}

// uuid_from_int64() (host/spellings.h).
SEXP morvi_uuid_from_int64(Int64Payload msb, Int64Payload lsb, FormName as) {
  return uuids_from_int64(msb, lsb, as);
}

// uuid_format() and uuid_parse() (host/spellings.h).
SEXP morvi_uuid_format(UuidInput x, OneOf<kStyleNames> style, Flag upper, ByteOrderArg order) {
  return format_in_style(std::move(x), style.index, upper, order);
}
SEXP morvi_uuid_parse(UuidInput x, ParseFormArg as, FromName from, TypeIdPrefix prefix,
                      ByteOrderArg order) {
  return parse_uuids(std::move(x), as, from, prefix, order);
}

// sort(), order() and xtfrm() of the vector (host/uuid_order.h).
// `missing` is 0 (drop), 1 (first) or 2 (last), as the R method maps na.last.
SEXP morvi_uuid_order(UuidInput x, Flag decreasing, Count missing) {
  if (missing.value > 2) MORVI_ABORT("morvi_uuid_order: `missing` must be 0, 1 or 2");
  return uuid_order(x, decreasing.value, static_cast<MissingPlace>(missing.value));
}
SEXP morvi_uuid_rank(UuidInput x) { return uuid_ranks(x); }
SEXP morvi_uuid_sort(UuidInput x, Flag decreasing, Count missing) {
  if (missing.value > 2) MORVI_ABORT("morvi_uuid_sort: `missing` must be 0, 1 or 2");
  return uuid_sorted(x, decreasing.value, static_cast<MissingPlace>(missing.value));
}

}  // namespace

// ---- What the list expands to ---------------------------------------------

namespace {

// The names, as objects with linkage, so that they can be template arguments.
#define MORVI_EXTENSION_NAME(name, args) \
  constexpr char name##_name[] = #name;  \
  constexpr char name##_args[] = args;
MORVI_ROUTINES(MORVI_EXTENSION_NAME)
#undef MORVI_EXTENSION_NAME

}  // namespace

#define MORVI_EXTENSION_ENTRY(name, args) \
  call_entry<name, name##_name, name##_args, true>("wrap__" #name),
const CallEntry kExtensionRoutines[] = {MORVI_ROUTINES(MORVI_EXTENSION_ENTRY)};
#undef MORVI_EXTENSION_ENTRY

}  // namespace morvi::host
