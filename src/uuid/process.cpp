#include "uuid/process.h"

#include <atomic>
#include <mutex>
#include <string>

#include "uuid/abort.h"
#include "uuid/clock.h"
#include "uuid/random_based.h"
#include "uuid/host_state.h"
#include "uuid/seeded.h"
#include "uuid/time_based.h"
#include "uuid/time_control.h"

#if !defined(_WIN32)
#include <pthread.h>
#endif

namespace morvi {

namespace {
SessionRandom session_random;  // the OS, or a seeded stream inside a seeded scope
WallClock wall_clock;
ClockSequenceState clock_sequence_state;  // shared by versions 1 and 6
V7CounterState v7_state;
FixedSequenceTicks fixed_sequence_ticks;  // clock ticks under a caller's clock sequence

// The host's version 7 word, mapped at the first UUID of host scope and kept
// for the life of the process; a fork() child shares the parent's mapping. A
// failed mapping is tried again at the next call.
std::atomic<HostWord*> host_word{nullptr};
std::mutex host_word_mutex;

HostWord& host_v7_word() {
  if (HostWord* word = host_word.load(std::memory_order_acquire)) return *word;
  std::lock_guard<std::mutex> lock(host_word_mutex);
  HostWord* word = host_word.load(std::memory_order_relaxed);
  if (!word) {
    word = &map_host_state(host_state_path());
    host_word.store(word, std::memory_order_release);
  }
  return *word;
}

// fork() copies the generator states into the child. Handlers registered with
// pthread_atfork make the child forget its parent's sequences before any of
// its code runs, at no cost per UUID (a process-id check would be a system
// call per UUID, as glibc no longer caches the id). The version-7 lock is held
// across fork() so that the child never inherits it held by a thread that
// does not exist there. glibc drops the handlers when the library is unloaded;
// macOS never unloads a library with thread-local storage, as this one has.
// Windows has no fork(): a new process loads the library afresh.
#if !defined(_WIN32)
// The host word's lock is held across fork() for the same reason; the word
// itself needs nothing, being shared and updated by CAS alone.
void before_fork() noexcept {
  v7_state.mutex.lock();
  host_word_mutex.lock();
}
void after_fork_in_parent() noexcept {
  host_word_mutex.unlock();
  v7_state.mutex.unlock();
}
void after_fork_in_child() noexcept {
  host_word_mutex.unlock();
  forget_parent_sequence(v7_state);
  v7_state.mutex.unlock();
  forget_parent_sequence(clock_sequence_state);
}

// The handlers are registered while the library loads, on the loading
// thread: registered lazily, a fork taken while another thread was still
// inside the one-time registration would leave the child waiting forever on
// an initialisation held by a thread it does not have. A failed registration
// aborts the first time-based UUID, never the load.
const int fork_handlers_status =
    pthread_atfork(&before_fork, &after_fork_in_parent, &after_fork_in_child);

void require_fork_handlers() {
  if (fork_handlers_status != 0) {
    MORVI_ABORT("could not register the fork handlers of the time-based generators: OS Error: " +
                std::to_string(fork_handlers_status));
  }
}
#else
void require_fork_handlers() {}
#endif
}  // namespace

UuidBytes process_v4() { return generate_v4(session_random); }

UuidBytes process_v1() {
  require_fork_handlers();
  return generate_v1(clock_sequence_state, session_random, wall_clock);
}

UuidBytes process_v6() {
  require_fork_handlers();
  return generate_v6(clock_sequence_state, session_random, wall_clock);
}

UuidBytes process_v7() {
  require_fork_handlers();
  return generate_v7(v7_state, session_random, wall_clock);
}

// The layouts as objects, so that the chunk loops inline them (a function
// pointer is called through).
constexpr auto kLayoutV1 = [](std::uint64_t ticks, std::uint16_t seq, const NodeId& node) {
  return layout_v1(ticks, seq, node);
};
constexpr auto kLayoutV6 = [](std::uint64_t ticks, std::uint16_t seq, const NodeId& node) {
  return layout_v6(ticks, seq, node);
};

// The chunk loops draw through one SessionRandomRun each: the path to the
// OS (or the seeded stream) is resolved once per chunk, each UUID's draws
// are fresh requests in the same order as before.
void process_v4_each(UuidBytes* out, std::size_t count) {
  SessionRandomRun random;
  generate_v4_each(random, out, count);
}

void process_v1_in_field_each(UuidBytes* out, std::size_t count) {
  require_fork_handlers();
  FieldClock<WallClock> clock{wall_clock, kGregorianFieldEnd};
  SessionRandomRun random;
  generate_gregorian_each(clock_sequence_state, random, clock, kLayoutV1, out, count);
}

void process_v6_in_field_each(UuidBytes* out, std::size_t count) {
  require_fork_handlers();
  FieldClock<WallClock> clock{wall_clock, kGregorianFieldEnd};
  SessionRandomRun random;
  generate_gregorian_each(clock_sequence_state, random, clock, kLayoutV6, out, count);
}

void process_v7_in_field_each(UuidBytes* out, std::size_t count) {
  require_fork_handlers();
  SessionRandomRun random;
  generate_v7_in_field_each(v7_state, random, wall_clock, out, count);
}

void process_v7_at(std::size_t n, const double* millis, bool one_key, bool in_order,
                   const std::function<void(std::size_t)>& poll, const ChunkSink& emit) {
  constexpr std::size_t kPollKeys = 4096;  // keys read per call of poll
  std::size_t reads = 0;
  const auto key = [&](std::size_t i) {
    if (++reads == kPollKeys) {
      reads = 0;
      poll(kPollKeys);
    }
    return static_cast<std::uint64_t>(millis[one_key ? 0 : i]);
  };
  generate_v7_at_each(n, one_key || in_order, key, [] { return SessionRandomRun(); }, emit);
}

UuidBytes process_v7_host(bool fraction) {
  require_fork_handlers();
  return generate_v7_host(host_v7_word(), fraction, session_random, wall_clock);
}

UuidBytes process_v7_fraction() {
  require_fork_handlers();
  return generate_v7_fraction(v7_state, session_random, wall_clock);
}

void process_gregorian_at(int version, std::size_t n,
                          const std::function<std::uint64_t(std::size_t)>& ticks,
                          const std::function<void(std::size_t, const UuidBytes&)>& emit) {
  ClockSequenceState call_sequence;  // the call's own: the session's is not moved
  const auto layout = version == 1 ? layout_v1 : layout_v6;
  for (std::size_t i = 0; i < n; ++i) emit(i, generate_gregorian_at(call_sequence, ticks(i), session_random, layout));
}

void process_v7_fraction_at(std::size_t n, const std::function<std::uint64_t(std::size_t)>& steps,
                            const std::function<void(std::size_t, const UuidBytes&)>& emit) {
  TimedRunState state;
  visit_in_key_order(n, steps, [&](std::size_t i) { emit(i, generate_v7_fraction_at(state, steps(i), session_random)); });
}

void process_gregorian_fixed(int version, std::size_t n, bool given_times,
                             const std::function<GregorianFixed(std::size_t)>& fixed,
                             const std::function<void(std::size_t, const UuidBytes&)>& emit) {
  if (!given_times) require_fork_handlers();
  ClockSequenceState call_sequence;
  ClockSequenceState& sequence = given_times ? call_sequence : clock_sequence_state;
  const auto layout = version == 1 ? layout_v1 : layout_v6;
  FieldClock<WallClock> clock{wall_clock, kGregorianFieldEnd};
  for (std::size_t i = 0; i < n; ++i) {
    emit(i, generate_gregorian_fixed(sequence, fixed_sequence_ticks, session_random, clock,
                                     fixed(i), layout));
  }
}

}  // namespace morvi
