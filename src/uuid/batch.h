// The batch loop of the fixed routines' counted generators, and how often
// any loop of the package checks for an interrupt.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "uuid/uuid.h"

namespace morvi {

// How many values pass between two calls of a batch's `poll`, the host's
// interrupt check.
inline constexpr std::int32_t kPollInterval = 1 << 16;

// Calls `generate` max(n, 0) times and returns the values in call order.
// Storage is reserved once, before the first draw. `poll` is called every
// kPollInterval values; it may throw to end the batch.
template <class Generate, class Poll>
std::vector<UuidBytes> generate_batch(std::int32_t n, Generate&& generate, Poll&& poll) {
  std::vector<UuidBytes> values;
  if (n < 1) return values;
  values.reserve(static_cast<std::size_t>(n));
  for (std::int32_t i = 0; i < n; ++i) {
    if (i % kPollInterval == kPollInterval - 1) poll();
    values.push_back(generate());
  }
  return values;
}

}  // namespace morvi
