// The one writer of UUID results, and the builders of the other results a
// routine returns. Every vector of UUIDs that a routine returns is made by
// UuidWriter: canonical text or text in any style or spelling, a list of raw
// vectors, a morvi_uuid vector (canonical text, classed) or the nine field
// columns (one UUID as a lone
// raw vector is make_raw_vector's). The writer allocates the result once at
// its final length, under the host lock and unwind protection, fills it a
// chunk at a time (host/walk.h), so that native memory is a constant
// whatever the length, and returns it unprotected, as .Call expects. The
// builders of results from values already held are declared in
// host/builders.h, apart from UuidInput, and made here over the writer.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "host/builders.h"
#include "host/held_vector.h"
#include "host/protect.h"
#include "host/r_api.h"
#include "host/uuid_input.h"
#include "host/walk.h"
#include "uuid/uuid.h"

namespace morvi::host {

// The form of a result of UUIDs: canonical text, a list of raw vectors, or a
// morvi_uuid vector (canonical text with the class set and no names).
enum class OutForm : std::uint8_t { kString, kRaw, kUuid };

inline OutForm flag_form(bool as_raw) { return as_raw ? OutForm::kRaw : OutForm::kString; }

// Writes the text of one value: `length` bytes at `out`. `context` is the
// caller's, handed through.
using TextEncoder = void (*)(const void* context, const UuidBytes& value, char* out);

class UuidWriter {
 public:
  // `count` UUIDs in `form`.
  UuidWriter(OutForm form, std::size_t count);
  // `count` texts of `length` bytes each, written by encode(context, value, out).
  UuidWriter(std::size_t count, std::size_t length, TextEncoder encode, const void* context);
  // The named list of the nine field columns (inspect/fields.h) of `count`
  // UUIDs, which refuses missing ones.
  static UuidWriter field_columns(std::size_t count);

  UuidWriter(const UuidWriter&) = delete;
  UuidWriter& operator=(const UuidWriter&) = delete;

  // Whether a missing UUID has a place in the result (NA, NULL).
  bool takes_missing() const noexcept { return kind_ != Kind::kFields; }

  // Lets text that is already in the form written stand for itself: result
  // element i is then string i of `x` (a text argument) when the two agree.
  // An ASCII string carries no encoding mark, so R's string cache would give
  // back this very string; this saves the cache lookup.
  void reuse_texts_of(const UuidInput& x) noexcept {
    if (!x.is_bytes()) reuse_ = &x;
  }

  // Stores the UUID, or a missing one, at element `at` (0-based), in any
  // order; each element is stored once.
  void put(std::size_t at, const UuidBytes& value) {
    // Field by field, the value in one 16-byte copy (GCC builds a Pending
    // temporary byte by byte).
    Pending& slot = pending_[pending_count_++];
    slot.at = at;
    std::memcpy(slot.value.data(), value.data(), value.size());
    slot.missing = false;
    if (pending_count_ == kChunk) flush();
  }
  void put_missing(std::size_t at) {
    pending_[pending_count_++] = Pending{at, UuidBytes{}, true};
    if (pending_count_ == kChunk) flush();
  }

  // Stores what is pending and sets the names of `names_from` (when given)
  // on text and raw vectors, or the class on a morvi_uuid vector; the held
  // result is complete then.
  HeldVector& complete(const UuidInput* names_from = nullptr);
  // The complete result, handed over: nothing may allocate between this and
  // the routine's return.
  SEXP finish(const UuidInput* names_from = nullptr) { return complete(names_from).hand_over(); }

 private:
  enum class Kind : std::uint8_t { kText, kRaw, kFields };

  struct Pending {
    std::size_t at;
    UuidBytes value;
    bool missing;
  };

  UuidWriter(Kind kind, std::size_t count);
  void flush();

  Kind kind_;
  HeldVector result_;
  // Text: the encoder and the chunk's texts.
  std::size_t length_ = kCanonicalLength;
  TextEncoder encode_ = nullptr;
  const void* context_ = nullptr;
  std::unique_ptr<char[]> texts_;
  const UuidInput* reuse_ = nullptr;
  // Text, raw and fields: the chunk not yet stored.
  std::unique_ptr<Pending[]> pending_;
  std::size_t pending_count_ = 0;
  // Fields: its columns.
  SEXP columns_[9] = {};
  int* versions_ = nullptr;
  bool classed_ = false;  // text: a morvi_uuid vector
  InterruptPoll poll_;
};

// Writes map(i, value) for every value of `x` into `out`, missing where an
// element is missing (when `out` takes missing UUIDs); any other element is
// refused. Hands the result over with the names of `x`. `map` runs outside
// R and may throw.
template <class Map>
SEXP write_uuids(const UuidInput& x, UuidWriter&& out, Map&& map) {
  x.for_each_chunk([&](std::size_t first, const UuidItem* items, std::size_t count) {
    for (std::size_t k = 0; k < count; ++k) {
      if (items[k].state == UuidState::kValue) {
        out.put(first + k, map(first + k, items[k].value));
      } else if (items[k].state == UuidState::kMissing && out.takes_missing()) {
        out.put_missing(first + k);
      } else {
        x.refuse(first + k, items[k]);
      }
    }
  });
  return out.finish(&x);
}

// The same with the values as they are.
inline SEXP write_uuids(const UuidInput& x, UuidWriter&& out) {
  return write_uuids(x, std::move(out), [](std::size_t, const UuidBytes& value) { return value; });
}

// The list of the raw vectors of the values of `x`, in the GUID order with
// `guid`, NULL where an element is missing; any other element is refused.
// Each raw(16) is made, stored in the held list and filled in the pass that
// reads its element (UuidInput::for_each_in_region), with no buffer between
// the parse and the allocation. Keeps the names of `x`.
SEXP write_raw_list(const UuidInput& x, bool guid);

// Character: the `length` bytes that encode(context, value, out) writes for
// every value of `x`, NA for a missing element; an invalid element is
// refused. Keeps the names of `x`. `encode` runs outside R.
SEXP write_texts(const UuidInput& x, std::size_t length, TextEncoder encode, const void* context);

// The result of max(n, 0) calls of `generate`, in call order, in `form`:
// native memory is one chunk whatever n. A failure of `generate` ends the
// call with no result.
template <class Generate>
SEXP build_generated(std::int32_t n, OutForm form, Generate&& generate) {
  const std::size_t count = n > 0 ? static_cast<std::size_t>(n) : 0;
  UuidWriter out(form, count);
  for (std::size_t i = 0; i < count; ++i) out.put(i, generate());
  return out.finish();
}

// The same as text or, with `as_raw`, a list of raw vectors.
template <class Generate>
SEXP build_generated(std::int32_t n, bool as_raw, Generate&& generate) {
  return build_generated(n, flag_form(as_raw), generate);
}

// The same from generate(out, count), which fills out[0..count) with the
// next `count` values: one call per chunk, so that the per-UUID work is one
// inlined loop.
template <class GenerateEach>
SEXP build_generated_each(std::int32_t n, OutForm form, GenerateEach&& generate) {
  const std::size_t count = n > 0 ? static_cast<std::size_t>(n) : 0;
  UuidWriter out(form, count);
  UuidBytes values[kChunk];
  for (std::size_t first = 0; first < count; first += kChunk) {
    const std::size_t span = count - first < kChunk ? count - first : kChunk;
    generate(values, span);
    for (std::size_t k = 0; k < span; ++k) out.put(first + k, values[k]);
  }
  return out.finish();
}

// Sets the class of a morvi_uuid vector on a character vector of canonical
// text, protecting it meanwhile. Call inside a call_protected region.
void set_uuid_class(SEXP text);

}  // namespace morvi::host
