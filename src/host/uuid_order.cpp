#include "host/uuid_order.h"

#include <cstdint>
#include <limits>
#include <vector>

#include "host/failures.h"
#include "host/held_vector.h"
#include "host/protect.h"
#include "uuid/order.h"

namespace morvi::host {

namespace {

// The keys of the present elements, in order, and the positions of the
// missing ones; an invalid element is refused.
struct Keys {
  std::vector<OrderKey> present;
  std::vector<std::uint32_t> missing;
};

Keys read_keys(const UuidInput& x, bool complement) {
  if (x.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
    fail_too_long_vector(x.arg(), x.size());
  }
  Keys keys;
  keys.present.reserve(x.size());
  x.for_each_chunk([&](std::size_t first, const UuidItem* items, std::size_t count) {
    for (std::size_t k = 0; k < count; ++k) {
      const auto i = static_cast<std::uint32_t>(first + k);
      switch (items[k].state) {
        case UuidState::kValue: {
          OrderKey key = order_key(items[k].value, i);
          if (complement) {
            key.hi = ~key.hi;
            key.lo = ~key.lo;
          }
          keys.present.push_back(key);
          break;
        }
        case UuidState::kMissing:
          keys.missing.push_back(i);
          break;
        case UuidState::kInvalid:
          x.refuse(first + k, items[k]);
      }
    }
  });
  return keys;
}

void poll() { poll_interrupt(); }

int* integers_of(const HeldVector& v) {
  int* out = nullptr;
  call_protected([&] { out = INTEGER(v.get()); });
  return out;
}

}  // namespace

SEXP uuid_order(const UuidInput& x, bool decreasing, MissingPlace missing) {
  Keys keys = read_keys(x, decreasing);
  sort_order_keys(keys.present.data(), keys.present.size(), poll);
  const std::size_t kept = missing == MissingPlace::kDrop ? 0 : keys.missing.size();
  HeldVector result(INTSXP, keys.present.size() + kept);
  int* out = integers_of(result);
  if (missing == MissingPlace::kFirst) {
    for (std::uint32_t i : keys.missing) *out++ = static_cast<int>(i) + 1;
  }
  for (const OrderKey& key : keys.present) *out++ = static_cast<int>(key.index) + 1;
  if (missing == MissingPlace::kLast) {
    for (std::uint32_t i : keys.missing) *out++ = static_cast<int>(i) + 1;
  }
  return result.hand_over();
}

SEXP uuid_ranks(const UuidInput& x) {
  Keys keys = read_keys(x, false);
  sort_order_keys(keys.present.data(), keys.present.size(), poll);
  HeldVector result(INTSXP, x.size());
  int* out = integers_of(result);
  int rank = 0;
  const OrderKey* previous = nullptr;
  for (const OrderKey& key : keys.present) {
    if (previous == nullptr || key.hi != previous->hi || key.lo != previous->lo) ++rank;
    out[key.index] = rank;
    previous = &key;
  }
  for (std::uint32_t i : keys.missing) out[i] = NA_INTEGER;
  return result.hand_over();
}

}  // namespace morvi::host
