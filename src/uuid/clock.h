// The wall clock: real time since 1970-01-01T00:00:00 UTC as seconds plus
// nanoseconds, or how far before that instant the clock lies.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

#if !defined(_WIN32)
#include <time.h>
#endif

namespace morvi {

// A time at or after the Unix epoch. `nanoseconds` is below 10^9.
struct UnixTime {
  std::uint64_t seconds;
  std::uint32_t nanoseconds;
};

// A clock that reads before the Unix epoch, by this distance.
// `nanoseconds` is below 10^9.
struct ClockError {
  std::uint64_t seconds;
  std::uint32_t nanoseconds;
};

// One reading of a clock: std::get_if<UnixTime> or std::get_if<ClockError>
// tells which it is.
using ClockReading = std::variant<UnixTime, ClockError>;

namespace detail {
// unix_time_from_timespec for every pair the inline path does not take.
ClockReading unix_time_from_any_timespec(std::int64_t seconds, std::int64_t nanoseconds) noexcept;
}  // namespace detail

// The reading for a timespec (seconds and nanoseconds since the epoch, as
// clock_gettime gives it). Nanoseconds outside [0, 10^9) are carried into the
// seconds; every int64 pair maps to its exact reading. Inline for the pair a
// clock gives after 1970, as the generators read it once per UUID.
inline ClockReading unix_time_from_timespec(std::int64_t seconds, std::int64_t nanoseconds) noexcept {
  if (seconds >= 0 && nanoseconds >= 0 && nanoseconds < 1000000000) [[likely]] {
    return UnixTime{static_cast<std::uint64_t>(seconds), static_cast<std::uint32_t>(nanoseconds)};
  }
  return detail::unix_time_from_any_timespec(seconds, nanoseconds);
}

// The reading for a FILETIME count of 100 ns intervals since 1601-01-01 UTC.
ClockReading unix_time_from_filetime(std::int64_t filetime) noexcept;

// 100 ns intervals from 1601-01-01 to 1970-01-01 UTC.
inline constexpr std::int64_t kFiletimeUnixEpoch = 116444736000000000;

// Reads the operating system's wall clock.
//   Linux, macOS  clock_gettime(CLOCK_REALTIME), called through the C library
//                 so that a preloaded library can stand in for it (inline:
//                 the generators read it once per UUID)
//   Windows       GetSystemTimePreciseAsFileTime
#if defined(_WIN32)
ClockReading read_wall_clock() noexcept;
#else
inline struct timespec read_wall_timespec() noexcept {
  // CLOCK_REALTIME is always supported and the pointer is valid, so the call
  // cannot fail; the zeroed timespec would read as the epoch if it ever did.
  struct timespec now {};
  (void)clock_gettime(CLOCK_REALTIME, &now);
  return now;
}
inline ClockReading read_wall_clock() noexcept {
  const struct timespec now = read_wall_timespec();
  return unix_time_from_timespec(static_cast<std::int64_t>(now.tv_sec),
                                 static_cast<std::int64_t>(now.tv_nsec));
}
#endif

// The OS wall clock as a clock object. Generators take any callable returning
// a ClockReading, so tests can feed fixed readings.
struct WallClock {
  ClockReading operator()() const noexcept { return read_wall_clock(); }
};

// "the clock reads S.NNNNNNNNN seconds before 1970-01-01T00:00:00Z"
std::string describe(const ClockError& error);

// Aborts with "Getting elapsed time since UNIX_EPOCH. If this fails, we've
// somehow violated causality: " followed by describe(error).
[[noreturn]] void abort_clock(const ClockError& error);

// The time of `reading`, or the causality abort when it lies before 1970.
inline UnixTime time_or_abort(const ClockReading& reading) {
  if (const ClockError* error = std::get_if<ClockError>(&reading)) [[unlikely]] abort_clock(*error);
  return *std::get_if<UnixTime>(&reading);
}

// The end of a layout's time field for clock readings: `last` is the last
// time the field holds, `name` words the field and its end for the abort.
struct FieldEnd {
  UnixTime last;
  const char* name;
};

// Aborts as the clock's fault (as a reading before 1970 does): "the clock
// reads S.NNNNNNNNN seconds after 1970-01-01T00:00:00Z, past the end of "
// followed by the field's name.
[[noreturn]] void abort_clock_past(const UnixTime& time, const FieldEnd& end);

// Aborts as the clock's fault when the keys of a clock at the field's last
// count ran on past it (a version 7 counter or fraction that overflows):
// "the keys made at the last time of " followed by the field's name and
// " ran past its end".
[[noreturn]] void abort_keys_past(const FieldEnd& end);

// A clock for a layout whose time field ends: a reading after `end.last`
// aborts with abort_clock_past, where the field would otherwise take the
// reading's low bits and wrap to a time near 1970 (or 1582). Any other
// reading passes as it is, so readings before 1970 keep their own abort.
template <class Clock>
struct FieldClock {
  Clock& clock;
  FieldEnd end;
  ClockReading operator()() {
    const ClockReading reading = clock();
    if (const UnixTime* time = std::get_if<UnixTime>(&reading)) {
      if (time->seconds > end.last.seconds ||
          (time->seconds == end.last.seconds && time->nanoseconds > end.last.nanoseconds)) {
        abort_clock_past(*time, end);
      }
    }
    return reading;
  }
};

// The time of one reading of `clock`, or the abort of its reading:
// time_or_abort(clock()). The generators' loops read their clock through
// this; the overloads below for the wall clock give the same time and the
// same aborts without building a ClockReading, whose variant a loop would
// write and read back through memory.
template <class Clock>
[[gnu::always_inline]] inline UnixTime read_time_or_abort(Clock& clock) {
  return time_or_abort(clock());
}

#if !defined(_WIN32)
[[gnu::always_inline]] inline UnixTime read_time_or_abort(WallClock&) {
  const struct timespec now = read_wall_timespec();
  if (now.tv_sec >= 0 && now.tv_nsec >= 0 && now.tv_nsec < 1000000000) [[likely]] {
    return UnixTime{static_cast<std::uint64_t>(now.tv_sec), static_cast<std::uint32_t>(now.tv_nsec)};
  }
  return time_or_abort(detail::unix_time_from_any_timespec(static_cast<std::int64_t>(now.tv_sec),
                                                           static_cast<std::int64_t>(now.tv_nsec)));
}
#endif

template <class Clock>
[[gnu::always_inline]] inline UnixTime read_time_or_abort(FieldClock<Clock>& clock) {
  const UnixTime time = read_time_or_abort(clock.clock);
  if (time.seconds > clock.end.last.seconds ||
      (time.seconds == clock.end.last.seconds && time.nanoseconds > clock.end.last.nanoseconds)) [[unlikely]] {
    abort_clock_past(time, clock.end);
  }
  return time;
}

}  // namespace morvi
