// How every loop of src/host goes over a long vector: kChunk elements per
// protected region, and a check for an interrupt each time kPollInterval
// (uuid/batch.h, the batch generators' setting) more elements are done.
// Native memory of a walk is then a constant whatever the length, and an
// interrupt is seen within a few milliseconds of work.
#pragma once

#include <cstddef>

#include "host/protect.h"
#include "uuid/batch.h"

namespace morvi::host {

// Elements read or written per protected region.
inline constexpr std::size_t kChunk = 512;
static_assert(static_cast<std::size_t>(kPollInterval) % kChunk == 0,
              "a chunk never straddles an interrupt check");

// Counts the elements done and checks for an interrupt (poll_interrupt,
// outside any region) each time the count passes a multiple of
// kPollInterval.
class InterruptPoll {
 public:
  void done(std::size_t count) {
    since_ += count;
    if (since_ >= static_cast<std::size_t>(kPollInterval)) {
      since_ -= static_cast<std::size_t>(kPollInterval);
      poll_interrupt();
    }
  }

 private:
  std::size_t since_ = 0;
};

}  // namespace morvi::host
