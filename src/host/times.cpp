#include "host/times.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/failures.h"
#include "host/held_vector.h"
#include "host/protect.h"
#include "host/walk.h"
#include "uuid/abort.h"
#include "uuid/process.h"
#include "uuid/time_based.h"
#include "uuid/time_control.h"

namespace morvi::host {

namespace {

// The elements of `time` that have no count, a failure's detail: their
// number, then the first five positions (1-based), space-separated.
struct Refused {
  std::size_t count = 0;
  std::string positions;
  std::int64_t first = 0;
  void add(std::size_t i) {
    if (count == 0) first = static_cast<std::int64_t>(i + 1);
    if (count++ < 5) positions.append(" ").append(std::to_string(i + 1));
  }
  std::string detail() const { return std::to_string(count) + positions; }
};

// Checks every time before any UUID is made and returns the count that
// key_of gives it (its millisecond, tick or step), or raises the failure
// that names every time that has none: time_missing when any is NA, else
// `outside`; `arg` is the index of the routine's time argument. The range
// is known here alone: R's wording takes the positions from the detail.
using TimeOutside = void (*)(int arg, std::int64_t element, std::string positions);
// key_of(t) is the count of t, or kNoKey (no count is this) where it has
// none: a plain integer, which the loop keeps in a register. `in_order`, when
// given, tells whether the keys never decrease.
constexpr std::uint64_t kNoKey = ~std::uint64_t{0};
static_assert(kNoKey == kV7NoMillis, "the millisecond's none is the key's");

// A key_of from a conversion that gives an optional count.
template <auto Count>
std::uint64_t key_or_none(double t) noexcept {
  const std::optional<std::uint64_t> key = Count(t);
  return key ? *key : kNoKey;
}

// Checks every time as time_keys does, handing each count to store(i, key)
// as it is read; returns whether the counts never decrease.
template <class KeyOf, class Store>
bool check_time_keys(const Seconds& time, int arg, TimeOutside outside, KeyOf key_of, Store store) {
  Refused missing;
  Refused beyond;
  InterruptPoll poll;
  std::uint64_t before = 0;
  bool rising = true;
  for (std::size_t i = 0; i < time.values.size(); ++i) {
    poll.done(1);
    const double t = time.values[i];
    const std::uint64_t key = key_of(t);
    if (key != kNoKey) {
      store(i, key);
      rising = rising && before <= key;
      before = key;
    } else {
      (std::isnan(t) ? missing : beyond).add(i);
    }
  }
  if (missing.count > 0) fail_time_missing(arg, missing.first, missing.detail());
  if (beyond.count > 0) outside(arg, beyond.first, beyond.detail());
  return rising;
}

template <class KeyOf>
std::vector<std::uint64_t> time_keys(const Seconds& time, int arg, TimeOutside outside, KeyOf key_of) {
  std::vector<std::uint64_t> keys(time.values.size());
  check_time_keys(time, arg, outside, key_of, [&](std::size_t i, std::uint64_t key) { keys[i] = key; });
  return keys;
}

// Turns every time into its millisecond, in place (a double holds it
// exactly: it is below 2^48), as time_keys checks them, so that no second
// vector of the times' length is made; returns whether they never
// decrease.
bool to_millis(Seconds& time, int arg) {
  return check_time_keys(time, arg, fail_time_outside_v7, [](double seconds) noexcept { return v7_millis_or_none(seconds); },
                         [&](std::size_t i, std::uint64_t key) { time.values[i] = static_cast<double>(key); });
}

// `n` UUIDs at the counts of `time` (length 1 or `n`, else
// time_length_mismatch), all checked first by time_keys: generate(n, key,
// emit) makes them, key(i) giving the count of UUID i.
template <class KeyOf, class Generate>
SEXP at_times(std::size_t count, OutForm form, const Seconds& time, int time_arg,
              TimeOutside outside, KeyOf key_of, Generate generate) {
  const std::size_t given = time.values.size();
  if (given != 1 && given != count) fail_time_length_mismatch(time_arg, count);
  const std::vector<std::uint64_t> keys = time_keys(time, time_arg, outside, key_of);
  UuidWriter sink(form, count);
  // The host polls for an interrupt in every phase of the batch, the sort of
  // unordered times included: each reads the times through this accessor.
  InterruptPoll poll;
  generate(
      count,
      [&](std::size_t i) {
        poll.done(1);
        return keys[given == 1 ? 0 : i];
      },
      [&](std::size_t i, const UuidBytes& value) { sink.put(i, value); });
  return sink.finish();
}

}  // namespace

SEXP v7_at_times_in(std::size_t count, OutForm form, Seconds& time, int time_arg, bool fraction) {
  if (fraction) {
    return at_times(count, form, time, time_arg, fail_time_outside_v7, key_or_none<v7_steps_of_seconds>,
                    process_v7_fraction_at);
  }
  const std::size_t given = time.values.size();
  if (given != 1 && given != count) fail_time_length_mismatch(time_arg, count);
  // The milliseconds take the times' place.
  const bool in_order = to_millis(time, time_arg);
  UuidWriter sink(form, count);
  // Polled in every phase of the batch, the sort of unordered times included;
  // the UUIDs come a chunk at a time, the keys read from their array.
  InterruptPoll poll;
  process_v7_at(
      count, time.values.data(), given == 1, in_order, [&](std::size_t read) { poll.done(read); },
      [&](const std::size_t* positions, const UuidBytes* values, std::size_t span) {
        for (std::size_t k = 0; k < span; ++k) sink.put(positions[k], values[k]);
      });
  return sink.finish();
}

SEXP v7_at_times(Count n, Flag as_raw, Seconds time) {
  const int arg = time.arg;
  return v7_at_times_in(static_cast<std::size_t>(n.value), flag_form(as_raw.value), time, arg, false);
}

SEXP v7_fraction_at_times(Count n, Flag as_raw, Seconds time) {
  return v7_at_times_in(static_cast<std::size_t>(n.value), flag_form(as_raw.value), time, time.arg,
                        true);
}

SEXP gregorian_at_times(int version, Count n, Flag as_raw, Seconds time) {
  return gregorian_at_times_in(version, static_cast<std::size_t>(n.value), flag_form(as_raw.value),
                               time, time.arg);
}

SEXP gregorian_at_times_in(int version, std::size_t count, OutForm form, const Seconds& time,
                           int time_arg) {
  return at_times(count, form, time, time_arg, fail_time_outside_gregorian, key_or_none<gregorian_ticks_of_seconds>,
                  [&](std::size_t count, const auto& ticks, const auto& emit) {
                    process_gregorian_at(version, count, ticks, emit);
                  });
}

std::vector<std::uint64_t> gregorian_ticks_of_times(const Seconds& time, int arg) {
  return time_keys(time, arg, fail_time_outside_gregorian, key_or_none<gregorian_ticks_of_seconds>);
}

SEXP v7_bounds(Seconds time, OutForm form) {
  to_millis(time, time.arg);
  const std::size_t count = time.values.size();
  UuidWriter lower(form, count);
  UuidWriter upper(form, count);
  for (std::size_t i = 0; i < count; ++i) {
    const auto ms = static_cast<std::uint64_t>(time.values[i]);
    lower.put(i, v7_lower_bound(ms));
    upper.put(i, v7_upper_bound(ms));
  }
  return hand_over_list({&lower.complete(), &upper.complete()});
}

}  // namespace morvi::host
