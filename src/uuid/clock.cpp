// The wall clock, one form per platform (the conversions are pure and compiled
// everywhere, so every platform's tests cover both):
//   Linux, macOS  clock_gettime(CLOCK_REALTIME)
//   Windows       GetSystemTimePreciseAsFileTime
#include "uuid/clock.h"

#include "uuid/abort.h"

#if defined(_WIN32)
#ifndef _WIN32_WINNT
#define _WIN32_WINNT 0x0602  // GetSystemTimePreciseAsFileTime: Windows 8 and later
#endif
#include <windows.h>
#else
#include <time.h>
#endif

namespace morvi {

namespace {

constexpr std::int64_t kNanosPerSecond = 1000000000;
constexpr std::uint64_t kFiletimeTicksPerSecond = 10000000;

}  // namespace

ClockReading detail::unix_time_from_any_timespec(std::int64_t seconds, std::int64_t nanoseconds) noexcept {
  // Floor division: nanoseconds = carry * 10^9 + rest, rest in [0, 10^9).
  std::int64_t carry = nanoseconds / kNanosPerSecond;
  std::int64_t rest = nanoseconds % kNanosPerSecond;
  if (rest < 0) {
    rest += kNanosPerSecond;
    carry -= 1;
  }
  // Sign and magnitude of seconds + carry, exact: the sum may leave the int64
  // range only when both have the same sign, and then fits the uint64 magnitude.
  bool before_epoch;
  std::uint64_t whole;
  if (seconds >= 0 && carry >= 0) {
    before_epoch = false;
    whole = static_cast<std::uint64_t>(seconds) + static_cast<std::uint64_t>(carry);
  } else if (seconds < 0 && carry < 0) {
    before_epoch = true;
    whole = (0 - static_cast<std::uint64_t>(seconds)) + (0 - static_cast<std::uint64_t>(carry));
  } else {
    const std::int64_t sum = seconds + carry;
    before_epoch = sum < 0;
    whole = before_epoch ? 0 - static_cast<std::uint64_t>(sum) : static_cast<std::uint64_t>(sum);
  }
  const auto fraction = static_cast<std::uint32_t>(rest);
  if (!before_epoch) return UnixTime{whole, fraction};
  // The time is -whole s + fraction ns; its distance before the epoch:
  if (fraction == 0) return ClockError{whole, 0};
  return ClockError{whole - 1, static_cast<std::uint32_t>(kNanosPerSecond) - fraction};
}

ClockReading unix_time_from_filetime(std::int64_t filetime) noexcept {
  if (filetime < kFiletimeUnixEpoch) {
    // Exact in uint64 even for filetime = INT64_MIN.
    const std::uint64_t distance =
        static_cast<std::uint64_t>(kFiletimeUnixEpoch) - static_cast<std::uint64_t>(filetime);
    return ClockError{distance / kFiletimeTicksPerSecond,
                      static_cast<std::uint32_t>(distance % kFiletimeTicksPerSecond) * 100};
  }
  const auto elapsed = static_cast<std::uint64_t>(filetime - kFiletimeUnixEpoch);
  return UnixTime{elapsed / kFiletimeTicksPerSecond,
                  static_cast<std::uint32_t>(elapsed % kFiletimeTicksPerSecond) * 100};
}

#if defined(_WIN32)

ClockReading read_wall_clock() noexcept {
  FILETIME now;
  GetSystemTimePreciseAsFileTime(&now);
  const std::uint64_t count =
      (static_cast<std::uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
  return unix_time_from_filetime(static_cast<std::int64_t>(count));
}

#endif

std::string describe(const ClockError& error) {
  std::string fraction = std::to_string(error.nanoseconds);
  if (fraction.size() < 9) fraction.insert(0, 9 - fraction.size(), '0');
  return "the clock reads " + std::to_string(error.seconds) + "." + fraction +
         " seconds before 1970-01-01T00:00:00Z";
}

void abort_clock(const ClockError& error) {
  MORVI_ABORT_OS(
      kClock,
      "Getting elapsed time since UNIX_EPOCH. If this fails, we've somehow violated causality: " +
          describe(error));
}

void abort_clock_past(const UnixTime& time, const FieldEnd& end) {
  std::string fraction = std::to_string(time.nanoseconds);
  if (fraction.size() < 9) fraction.insert(0, 9 - fraction.size(), '0');
  MORVI_ABORT_OS(kClock, "the clock reads " + std::to_string(time.seconds) + "." + fraction +
                             " seconds after 1970-01-01T00:00:00Z, past the end of " + end.name);
}

void abort_keys_past(const FieldEnd& end) {
  MORVI_ABORT_OS(kClock, std::string("the keys made at the last time of ") + end.name + " ran past its end");
}

}  // namespace morvi
