/*
 * Turns times into the tick and step counts that versions 1, 6 and 7 carry, and keeps those counts
 * rising. Times given in seconds go through floor_count and a range check, and yield nullopt when
 * they do not fit. Clock readings instead pass through shared state: a mutex guards the version 7
 * state, a compare-exchange loop the fixed-sequence tick. Neither of those two checks the field's
 * end, so the generators in the header do so afterwards.
 */
#include "uuid/time_control.h"

#include <mutex>

#include "uuid/time_grid.h"

namespace morvi {

namespace {
constexpr auto kGregorianUnixOffset = static_cast<std::int64_t>(kGregorianTicksAtUnixEpoch);
constexpr std::int64_t kGregorianTickEnd = std::int64_t{1} << 60;
constexpr std::uint64_t kCounterBelowFraction = (std::uint64_t{1} << 30) - 1;
}  // namespace

std::optional<std::uint64_t> gregorian_ticks_of_seconds(double seconds) noexcept {
  const std::optional<std::int64_t> unix_ticks = floor_count(seconds, 10000000);
  if (!unix_ticks) return std::nullopt;
  const std::int64_t ticks = *unix_ticks + kGregorianUnixOffset;  // |unix_ticks| < 2^63 - 2^57
  // The offset moves the zero point back to 1582, so times before 1970 pass as long as the sum is
  // not negative.
  if (ticks < 0 || ticks >= kGregorianTickEnd) return std::nullopt;
  return static_cast<std::uint64_t>(ticks);
}

V7Step v7_step_of_time(const UnixTime& time) noexcept {
  // 500000 ns past the millisecond gives 500000 * 4096 / 1000000 = 2048; the largest remainder,
  // 999999, gives 4095, so the fraction always fits its 12 bits.
  const std::uint32_t below_ms = time.nanoseconds % 1000000u;
  return V7Step{unix_millis(time),
                static_cast<std::uint32_t>((std::uint64_t{below_ms} << kV7FractionBits) / 1000000u)};
}

std::optional<std::uint64_t> v7_steps_of_seconds(double seconds) noexcept {
  const std::optional<std::int64_t> steps = floor_count(seconds, kV7StepsPerSecond);
  if (!steps || *steps < 0 || (static_cast<std::uint64_t>(*steps) >> kV7FractionBits) > kV7MillisMax) {
    return std::nullopt;
  }
  return static_cast<std::uint64_t>(*steps);
}

UuidBytes layout_v7_fraction(std::uint64_t millis, std::uint32_t fraction,
                             std::uint64_t rand_b) noexcept {
  // layout_v7 puts counter[41..30] under the version and counter[29..0]
  // under the variant; rand_b[31..0] is the last four bytes.
  const std::uint8_t none[16] = {};
  // Bits 61..32 of rand_b fill the counter's low 30 bits; the mask drops bits 63 and 62, which
  // would otherwise spill into the fraction.
  const std::uint64_t counter = (std::uint64_t{fraction & kV7FractionMax} << 30) | ((rand_b >> 32) & kCounterBelowFraction);
  UuidBytes out = layout_v7(millis, counter, none);
  store_be32(static_cast<std::uint32_t>(rand_b), &out[12]);
  return out;
}

V7Step advance_v7_fraction(V7CounterState& state, V7Step now) {
  std::lock_guard<std::mutex> lock(state.mutex);
  const auto last_fraction = static_cast<std::uint32_t>(state.counter >> 30);
  V7Step taken = now;
  // After (1000, 4095), a reading of (1000, 7) gives (1001, 0).
  if (now.millis < state.last_millis || (now.millis == state.last_millis && now.fraction <= last_fraction)) {
    taken = last_fraction < kV7FractionMax ? V7Step{state.last_millis, last_fraction + 1}
                                           : V7Step{state.last_millis + 1, 0};
  }
  state.last_millis = taken.millis;
  // With the low 30 bits all ones, adding 1 to the counter carries into the next fraction.
  state.counter = (std::uint64_t{taken.fraction} << 30) | kCounterBelowFraction;
  return taken;
}

namespace {
int hex_digit(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

std::optional<NodeId> parse_node_text(const char* text, std::size_t length) noexcept {
  // Bare: 12 digits; separated: 6 pairs and 5 separators of one kind.
  std::size_t stride = 2;
  if (length == 17) {
    stride = 3;
    if (text[2] != ':' && text[2] != '-') return std::nullopt;
    for (std::size_t k = 2; k < length; k += 3) {
      if (text[k] != text[2]) return std::nullopt;
    }
  } else if (length != 12) {
    return std::nullopt;
  }
  NodeId node{};
  // Pair k starts at k * stride, so with separators the last pair is read at 15 and 16.
  for (std::size_t k = 0; k < node.size(); ++k) {
    const int high = hex_digit(text[k * stride]);
    const int low = hex_digit(text[k * stride + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    node[k] = static_cast<std::uint8_t>(high << 4 | low);
  }
  return node;
}

std::uint64_t step_fixed_sequence_tick(FixedSequenceTicks& state, std::uint64_t now) noexcept {
  std::uint64_t last = state.last.load();
  std::uint64_t taken = 0;
  // A failed exchange reloads `last`, so `taken` is worked out again from the newer value: with
  // last 100 and now 90 it is 101.
  do {
    taken = now > last ? now : last + 1;
  } while (!state.last.compare_exchange_weak(last, taken));
  return taken;
}

}  // namespace morvi
