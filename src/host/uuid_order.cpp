#include "host/uuid_order.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "host/failures.h"
#include "host/held_vector.h"
#include "host/protect.h"
#include "host/result.h"
#include "host/walk.h"
#include "inspect/parse.h"
#include "uuid/big_endian.h"
#include "uuid/order.h"

namespace morvi::host {

namespace {

// The keys of the present elements, in order, and the positions of the
// missing ones; an invalid element is refused.
struct Keys {
  std::vector<OrderKey> present;
  std::vector<std::uint32_t> missing;
};

// How many strings ahead the reader of a morvi_uuid vector asks for: each
// string is its own small R object, scattered in memory once the vector was
// shuffled, so the reads wait on memory and requests ahead overlap the waits.
constexpr std::size_t kAhead = 32;
static_assert((kAhead & (kAhead - 1)) == 0, "kAhead indexes a ring by a mask");

void prefetch_string(SEXP string) noexcept {
  const auto at = reinterpret_cast<std::uintptr_t>(string);
  // The header with its length (16 bytes of a 48-byte header) and the 36
  // bytes of text after the header: two cache lines, three at some offsets.
  __builtin_prefetch(reinterpret_cast<const void*>(at));
  __builtin_prefetch(reinterpret_cast<const void*>(at + 48));
  __builtin_prefetch(reinterpret_cast<const void*>(at + 83));
}

// The keys of a morvi_uuid vector, read from its strings with the canonical
// decoder alone, a chunk per region; any other text is refused as
// uuid_vector_invalid.
void read_class_keys(const UuidInput& x, std::uint64_t flip, Keys& keys) {
  const std::size_t n = x.size();
  OrderKey* out = keys.present.data();
  SEXP ring[kAhead];
  std::size_t invalid = n;  // the first element that is not canonical text
  InterruptPoll interrupts;
  for (std::size_t first = 0; first < n && invalid == n; first += kChunk) {
    const std::size_t end = n - first < kChunk ? n : first + kChunk;
    call_protected([&] {
      if (first == 0) {
        for (std::size_t i = 0; i < kAhead && i < n; ++i) prefetch_string(ring[i] = x.string_at(i));
      }
      for (std::size_t i = first; i < end; ++i) {
        const SEXP string = ring[i % kAhead];
        if (i + kAhead < n) prefetch_string(ring[i % kAhead] = x.string_at(i + kAhead));
        if (string == NA_STRING) {
          keys.missing.push_back(static_cast<std::uint32_t>(i));
          continue;
        }
        const std::optional<UuidBytes> value =
            parse_canonical_text(R_CHAR(string), static_cast<std::size_t>(LENGTH(string)));
        if (!value) {
          invalid = i;
          return;
        }
        *out++ = OrderKey{load_big_endian(value->data()) ^ flip, load_big_endian(value->data() + 8) ^ flip,
                          static_cast<std::uint32_t>(i)};
      }
    });
    interrupts.done(end - first);
  }
  if (invalid != n) fail_uuid_vector_invalid(x.arg(), static_cast<std::int64_t>(invalid) + 1);
  keys.present.resize(static_cast<std::size_t>(out - keys.present.data()));
}

// The keys of any other UUID argument, through its walk.
void read_input_keys(const UuidInput& x, std::uint64_t flip, Keys& keys) {
  OrderKey* out = keys.present.data();
  x.for_each_chunk([&](std::size_t first, const UuidItem* items, std::size_t count) {
    for (std::size_t k = 0; k < count; ++k) {
      const auto i = static_cast<std::uint32_t>(first + k);
      const UuidItem& item = items[k];
      if (item.state == UuidState::kValue) {
        *out++ = OrderKey{load_big_endian(item.value.data()) ^ flip,
                          load_big_endian(item.value.data() + 8) ^ flip, i};
      } else if (item.state == UuidState::kMissing) {
        keys.missing.push_back(i);
      } else {
        x.refuse(first + k, item);
      }
    }
  });
  keys.present.resize(static_cast<std::size_t>(out - keys.present.data()));
}

Keys read_keys(const UuidInput& x, bool complement) {
  if (x.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
    fail_too_long_vector(x.arg(), x.size());
  }
  // All ones turns ascending into descending; the index stays ascending, so
  // ties keep their original order either way.
  const std::uint64_t flip = complement ? ~std::uint64_t{0} : 0;
  Keys keys;
  keys.present.resize(x.size());
  if (x.is_uuid_vector()) {
    read_class_keys(x, flip, keys);
  } else {
    read_input_keys(x, flip, keys);
  }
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

SEXP uuid_sorted(const UuidInput& x, bool decreasing, MissingPlace missing) {
  if (!x.is_uuid_vector()) MORVI_ABORT("uuid_sorted: `x` must be a morvi_uuid vector");
  Keys keys = read_keys(x, decreasing);
  sort_order_keys(keys.present.data(), keys.present.size(), poll);
  const std::size_t present = keys.present.size();
  const std::size_t before = missing == MissingPlace::kFirst ? keys.missing.size() : 0;
  const std::size_t after = missing == MissingPlace::kLast ? keys.missing.size() : 0;
  const std::size_t total = before + present + after;
  HeldVector result(STRSXP, total);
  // Every string comes from `x` as it is: the text was read as canonical.
  // Storing a string touches its header, so the strings are gathered first,
  // then stored with requests ahead, as the reader makes them.
  std::vector<SEXP> strings(present);
  InterruptPoll interrupts;
  for (std::size_t first = 0; first < present; first += kChunk) {
    const std::size_t end = present - first < kChunk ? present : first + kChunk;
    call_protected([&] {
      for (std::size_t j = first; j < end; ++j) strings[j] = x.string_at(keys.present[j].index);
    });
    interrupts.done(end - first);
  }
  for (std::size_t first = 0; first < total; first += kChunk) {
    const std::size_t end = total - first < kChunk ? total : first + kChunk;
    call_protected([&] {
      SEXP out = result.get();
      for (std::size_t j = first; j < end; ++j) {
        SEXP string = NA_STRING;
        if (j >= before && j < before + present) {
          const std::size_t k = j - before;
          if (k + kAhead < present) __builtin_prefetch(strings[k + kAhead], 1);
          string = strings[k];
        }
        SET_STRING_ELT(out, static_cast<R_xlen_t>(j), string);
      }
    });
    interrupts.done(end - first);
  }
  call_protected([&] { set_uuid_class(result.get()); });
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
