// The compact column form of a UUID: three exact integers, each held in a
// double, that R keeps as the three fields of a `morvi_uuid` record.
//
//   field  bytes   bits   range
//   hi     0-5     48     [0, 2^48)
//   mid    6-11    48     [0, 2^48)
//   lo     12-15   32     [0, 2^32)
//
// Each field is the big-endian integer of its bytes, so comparing the fields
// in order (as vctrs compares a record) is comparing the 16 bytes in order.
// Every value is a whole number below 2^48 < 2^53: exact in a double, never
// negative zero, never a NaN payload, so no UUID reads as NA or merges with
// another. A missing UUID is a record whose three fields are NA; a record
// with any other field outside its range is no UUID.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "uuid/uuid.h"

namespace morvi {

struct PackedUuid {
  std::uint64_t hi;   // bytes 0-5
  std::uint64_t mid;  // bytes 6-11
  std::uint64_t lo;   // bytes 12-15
};

inline constexpr double kPackedWideLimit = 281474976710656.0;  // 2^48
inline constexpr double kPackedNarrowLimit = 4294967296.0;     // 2^32

namespace packed_detail {

constexpr std::uint64_t load(const UuidBytes& b, int from, int count) {
  std::uint64_t v = 0;
  for (int i = 0; i < count; ++i) v = (v << 8) | b[static_cast<std::size_t>(from + i)];
  return v;
}

constexpr void store(UuidBytes& b, int from, int count, std::uint64_t v) {
  for (int i = count - 1; i >= 0; --i) {
    b[static_cast<std::size_t>(from + i)] = static_cast<std::uint8_t>(v & 0xff);
    v >>= 8;
  }
}

// A whole number in [0, limit): false for NaN, infinities, fractions, -1.
constexpr bool in_field(double x, double limit) {
  return x >= 0 && x < limit && static_cast<double>(static_cast<std::uint64_t>(x)) == x;
}

}  // namespace packed_detail

constexpr PackedUuid pack_uuid(const UuidBytes& b) {
  return PackedUuid{packed_detail::load(b, 0, 6), packed_detail::load(b, 6, 6),
                    packed_detail::load(b, 12, 4)};
}

// The bytes of `p`; bits above each field's width are ignored.
constexpr UuidBytes unpack_uuid(const PackedUuid& p) {
  UuidBytes b{};
  packed_detail::store(b, 0, 6, p.hi);
  packed_detail::store(b, 6, 6, p.mid);
  packed_detail::store(b, 12, 4, p.lo);
  return b;
}

// The three fields as the doubles R stores.
constexpr std::array<double, 3> pack_uuid_doubles(const UuidBytes& b) {
  const PackedUuid p = pack_uuid(b);
  return {static_cast<double>(p.hi), static_cast<double>(p.mid), static_cast<double>(p.lo)};
}

// The UUID whose fields are (hi, mid, lo), or nothing when any field is not
// a whole number in its range (a NaN, NA included, is never in range).
constexpr std::optional<UuidBytes> unpack_uuid_doubles(double hi, double mid, double lo) {
  using packed_detail::in_field;
  if (!in_field(hi, kPackedWideLimit) || !in_field(mid, kPackedWideLimit) ||
      !in_field(lo, kPackedNarrowLimit)) {
    return std::nullopt;
  }
  return unpack_uuid(PackedUuid{static_cast<std::uint64_t>(hi), static_cast<std::uint64_t>(mid),
                                static_cast<std::uint64_t>(lo)});
}

static_assert(pack_uuid(kMaxUuid).hi == 0xffffffffffffULL && pack_uuid(kMaxUuid).lo == 0xffffffffULL);

}  // namespace morvi
