#include "host/uuid_order.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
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

void poll() { poll_interrupt(); }

// The keys of the present elements and the positions of the missing ones,
// in order; an invalid element is refused. The buffer is left uninitialised
// when made: every key is written before it is read.
struct Keys {
  std::unique_ptr<OrderKey[]> buffer;
  std::size_t count = 0;
  std::vector<std::uint32_t> missing;

  void make(std::size_t capacity) { buffer.reset(new OrderKey[capacity == 0 ? 1 : capacity]); }
  OrderKey* begin() const noexcept { return buffer.get(); }
  OrderKey* end() const noexcept { return buffer.get() + count; }
};

// What a key of the class's strings carries as its tie: the element's index
// (order(), xtfrm()), or its string (sort(), which stores the strings in the
// keys' order). Equal keys are equal canonical text, which R holds as one
// string in its cache, so sort() need not know where a tie came from.
enum class Tie { kIndex, kString };

// How many strings ahead the reader of a morvi_uuid vector asks for: the
// reads wait on memory, and requests ahead overlap the waits.
constexpr std::size_t kAhead = 32;
// At most 2^kAddressBits buckets of addresses: their counts and write fronts
// stay in the first levels of cache.
constexpr int kAddressBits = 11;

void prefetch_string(SEXP string) noexcept {
  const auto at = reinterpret_cast<std::uintptr_t>(string);
  // The header (its type and length, read by R_CHAR and LENGTH) and the 36
  // bytes of text after its 48 bytes: two cache lines, three at some offsets.
  __builtin_prefetch(reinterpret_cast<const void*>(at));
  __builtin_prefetch(reinterpret_cast<const void*>(at + 48));
  __builtin_prefetch(reinterpret_cast<const void*>(at + 83));
}

// A present element's string and its index, as the bucketing pass lays them
// out (16 bytes).
struct StringAt {
  SEXP string;
  std::uint64_t index;
};
static_assert(sizeof(StringAt) == 16 && sizeof(OrderKey) == 24, "the layout of read_class_keys' buffer");

// Calls visit(i) for i = 0 .. n - 1, polling for interrupts a chunk at a time:
// a loop of plain memory, with no R call.
template <class Visit>
void each_span(std::size_t n, InterruptPoll& interrupts, Visit&& visit) {
  for (std::size_t first = 0; first < n; first += kChunk) {
    const std::size_t end = n - first < kChunk ? n : first + kChunk;
    for (std::size_t i = first; i < end; ++i) visit(i);
    interrupts.done(end - first);
  }
}

// The keys of a morvi_uuid vector, read from its strings with the canonical
// decoder alone; any other text is refused as uuid_vector_invalid, naming
// the first such element. Each UUID is its own small R object, and once the
// vector was shuffled its strings lie scattered over the heap in the
// vector's order: read in that order, nearly every string is a miss to
// memory (and, over a large heap, to the TLB). So the strings are bucketed
// by address first, one counting pass over their range of addresses, and
// read bucket by bucket: the reads then go through memory in nearly one
// direction, a few pages at a time. The keys come out in that order, each
// with its tie, which the sort breaks ties on, so the order they are read in
// changes no result.
//
// One buffer of n keys (24 n bytes) holds it all. Each element's string is
// read once, into the first 8 n bytes (so the passes after it see the same
// strings, whatever the vector's class serves). The present ones, p of them,
// are bucketed into StringAt entries in the last 16 p bytes. Key j is then
// written over bytes 24 j to 24 j + 24: below entry j + 1, since 24 n - 16 p
// is at least 8 n, so it covers only strings read by then. The buffer's
// other bytes are read only through memcpy.
void read_class_keys(const UuidInput& x, std::uint64_t flip, Tie tie, Keys& keys) {
  const std::size_t n = x.size();
  keys.make(n);
  unsigned char* const bytes = reinterpret_cast<unsigned char*>(keys.begin());
  auto string_of = [bytes](std::size_t i) {
    SEXP string = nullptr;
    std::memcpy(&string, bytes + 8 * i, sizeof string);
    return string;
  };
  // The strings and their range of addresses; the missing ones set aside.
  std::uintptr_t low = UINTPTR_MAX;
  std::uintptr_t high = 0;
  InterruptPoll interrupts;
  for (std::size_t first = 0; first < n; first += kChunk) {
    const std::size_t end = n - first < kChunk ? n : first + kChunk;
    call_protected([&] {
      for (std::size_t i = first; i < end; ++i) {
        const SEXP string = x.string_at(i);
        std::memcpy(bytes + 8 * i, &string, sizeof string);
        if (string == NA_STRING) {
          keys.missing.push_back(static_cast<std::uint32_t>(i));
          continue;
        }
        const auto at = reinterpret_cast<std::uintptr_t>(string);
        low = at < low ? at : low;
        high = at > high ? at : high;
      }
    });
    interrupts.done(end - first);
  }
  const std::size_t present = n - keys.missing.size();
  keys.count = present;
  if (present == 0) return;
  // About one bucket per four strings, at most 2^kAddressBits.
  const std::uintptr_t span = high - low;
  const int span_bits = span == 0 ? 0 : 64 - __builtin_clzll(static_cast<unsigned long long>(span));
  int width = 1;
  while (width < kAddressBits && (std::size_t{4} << width) < present) ++width;
  const int down = span_bits > width ? span_bits - width : 0;
  const std::size_t buckets = static_cast<std::size_t>(span >> down) + 1;
  auto bucket = [&](SEXP string) {
    return static_cast<std::size_t>((reinterpret_cast<std::uintptr_t>(string) - low) >> down);
  };
  std::vector<std::uint32_t> next(buckets + 1, 0);
  each_span(n, interrupts, [&](std::size_t i) {
    const SEXP string = string_of(i);
    if (string != NA_STRING) ++next[bucket(string) + 1];
  });
  for (std::size_t b = 0; b < buckets; ++b) next[b + 1] += next[b];
  unsigned char* const placed = bytes + 24 * n - 16 * present;
  each_span(n, interrupts, [&](std::size_t i) {
    const SEXP string = string_of(i);
    if (string == NA_STRING) return;
    const StringAt at{string, i};
    std::memcpy(placed + 16 * std::size_t{next[bucket(string)]++}, &at, sizeof at);
  });
  // The keys, in the buckets' order. An element that is not canonical text
  // is remembered, the least such index, and refused once all are read.
  OrderKey* const out = keys.begin();
  std::size_t invalid = n;
  for (std::size_t first = 0; first < present; first += kChunk) {
    const std::size_t end = present - first < kChunk ? present : first + kChunk;
    call_protected([&] {
      for (std::size_t j = first; j < end; ++j) {
        if (j + kAhead < present) {
          SEXP ahead = nullptr;
          std::memcpy(&ahead, placed + 16 * (j + kAhead), sizeof ahead);
          prefetch_string(ahead);
        }
        StringAt at{};
        std::memcpy(&at, placed + 16 * j, sizeof at);
        const std::optional<UuidBytes> value =
            parse_canonical_text(R_CHAR(at.string), static_cast<std::size_t>(LENGTH(at.string)));
        const std::uint64_t carried = tie == Tie::kIndex ? at.index : reinterpret_cast<std::uintptr_t>(at.string);
        if (!value) {
          if (at.index < invalid) invalid = at.index;
          out[j] = OrderKey{0, 0, carried};
          continue;
        }
        out[j] = OrderKey{load_big_endian(value->data()) ^ flip, load_big_endian(value->data() + 8) ^ flip, carried};
      }
    });
    interrupts.done(end - first);
  }
  if (invalid != n) fail_uuid_vector_invalid(x.arg(), static_cast<std::int64_t>(invalid) + 1);
}

// The keys of any other UUID argument, through its walk.
void read_input_keys(const UuidInput& x, std::uint64_t flip, Keys& keys) {
  keys.make(x.size());
  OrderKey* out = keys.begin();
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
  keys.count = static_cast<std::size_t>(out - keys.begin());
}

// The keys of `x`, sorted. `tie` is what a key of the class's strings
// carries; the keys of any other input carry their index.
Keys sorted_keys(const UuidInput& x, bool complement, Tie tie) {
  if (x.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
    fail_too_long_vector(x.arg(), x.size());
  }
  // All ones turns ascending into descending; the index stays ascending, so
  // ties keep their original order either way.
  const std::uint64_t flip = complement ? ~std::uint64_t{0} : 0;
  Keys keys;
  if (x.is_uuid_vector()) {
    read_class_keys(x, flip, tie, keys);
  } else {
    read_input_keys(x, flip, keys);
  }
  sort_order_keys(keys.begin(), keys.count, poll);
  return keys;
}

// The pointer is good only while `v` holds its vector.
int* integers_of(const HeldVector& v) {
  int* out = nullptr;
  call_protected([&] { out = INTEGER(v.get()); });
  return out;
}

}  // namespace

SEXP uuid_order(const UuidInput& x, bool decreasing, MissingPlace missing) {
  const Keys keys = sorted_keys(x, decreasing, Tie::kIndex);
  const std::size_t kept = missing == MissingPlace::kDrop ? 0 : keys.missing.size();
  HeldVector result(INTSXP, keys.count + kept);
  int* out = integers_of(result);
  if (missing == MissingPlace::kFirst) {
    for (std::uint32_t i : keys.missing) *out++ = static_cast<int>(i) + 1;
  }
  for (const OrderKey& key : keys) *out++ = static_cast<int>(key.tie) + 1;
  if (missing == MissingPlace::kLast) {
    for (std::uint32_t i : keys.missing) *out++ = static_cast<int>(i) + 1;
  }
  return result.hand_over();
}

SEXP uuid_sorted(const UuidInput& x, bool decreasing, MissingPlace missing) {
  if (!x.is_uuid_vector()) MORVI_ABORT("uuid_sorted: `x` must be a morvi_uuid vector");
  const Keys keys = sorted_keys(x, decreasing, Tie::kString);
  const std::size_t present = keys.count;
  const std::size_t before = missing == MissingPlace::kFirst ? keys.missing.size() : 0;
  const std::size_t after = missing == MissingPlace::kLast ? keys.missing.size() : 0;
  const std::size_t total = before + present + after;
  HeldVector result(STRSXP, total);
  // Every string comes from `x` as it is, carried by its key: the text was
  // read as canonical. Storing a string touches its header (its reference
  // count), so the strings are asked for ahead, as the reader asks for them.
  const OrderKey* const sorted = keys.begin();
  InterruptPoll interrupts;
  for (std::size_t first = 0; first < total; first += kChunk) {
    const std::size_t end = total - first < kChunk ? total : first + kChunk;
    call_protected([&] {
      SEXP out = result.get();
      for (std::size_t j = first; j < end; ++j) {
        SEXP string = NA_STRING;
        if (j >= before && j < before + present) {
          const std::size_t k = j - before;
          if (k + kAhead < present) __builtin_prefetch(reinterpret_cast<const void*>(sorted[k + kAhead].tie), 1);
          string = reinterpret_cast<SEXP>(sorted[k].tie);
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
  const Keys keys = sorted_keys(x, false, Tie::kIndex);
  HeldVector result(INTSXP, x.size());
  int* out = integers_of(result);
  int rank = 0;
  const OrderKey* previous = nullptr;
  for (const OrderKey& key : keys) {
    if (previous == nullptr || key.hi != previous->hi || key.lo != previous->lo) ++rank;
    out[key.tie] = rank;
    previous = &key;
  }
  for (std::uint32_t i : keys.missing) out[i] = NA_INTEGER;
  return result.hand_over();
}

}  // namespace morvi::host
