// Result builders: the only code that makes the R objects a routine returns.
// Each runs after the body's values are complete, allocates every R vector
// once at its final length, under the host lock and unwind protection, and
// returns the object unprotected, as .Call expects.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "host/held_vector.h"
#include "host/protect.h"
#include "host/r_api.h"
#include "uuid/generate.h"
#include "uuid/uuid.h"

namespace morvi::host {

// A character vector of canonical texts, or with `as_raw` a list of raw
// vectors of length 16. No attributes.
SEXP build_uuid_result(const std::vector<UuidBytes>& values, bool as_raw);

// The values first..first+count-1 of a generator's result, already allocated
// as a character vector (canonical texts) or, with `as_raw`, a list (raw
// vectors of length 16): stored in one protected region.
void store_uuid_chunk(SEXP result, std::size_t first, const UuidBytes* values,
                      std::size_t count, bool as_raw);

// How many values a generator makes before it stores them in R.
inline constexpr std::size_t kGeneratedChunk = 1024;

// The result of max(n, 0) calls of `generate`, in call order, made a chunk at
// a time into a result allocated once at its final length: native memory is
// one chunk whatever n. A failure of `generate` ends the call with no
// result; interrupts are polled as the batch loops poll them.
template <class Generate>
SEXP build_generated(std::int32_t n, bool as_raw, Generate&& generate) {
  const std::size_t count = n > 0 ? static_cast<std::size_t>(n) : 0;
  HeldVector result(as_raw ? VECSXP : STRSXP, count);
  UuidBytes chunk[kGeneratedChunk];
  constexpr std::size_t kChunksPerPoll = kPollInterval / kGeneratedChunk;
  for (std::size_t first = 0, chunks = 0; first < count; first += kGeneratedChunk, ++chunks) {
    if (chunks % kChunksPerPoll == kChunksPerPoll - 1) poll_interrupt();
    const std::size_t size = count - first < kGeneratedChunk ? count - first : kGeneratedChunk;
    for (std::size_t k = 0; k < size; ++k) chunk[k] = generate();
    store_uuid_chunk(result.get(), first, chunk, size, as_raw);
  }
  return result.hand_over();
}

// One raw vector of length 16 (nil and max with `as_raw`).
SEXP make_raw_vector(const UuidBytes& value);

// A character vector holding one canonical text.
SEXP build_canonical_scalar(const UuidBytes& value);

SEXP build_logical(const std::vector<std::uint8_t>& flags);

// Copied unchanged: INT32_MIN is R's integer NA.
SEXP build_integer(const std::vector<std::int32_t>& values);

// The named list of the nine field columns.
SEXP build_fields(const std::vector<UuidBytes>& values);

// A character vector of length 1 holding `text`, marked UTF-8.
SEXP build_string_scalar(std::string_view text);

}  // namespace morvi::host
