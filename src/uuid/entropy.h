// The one source of random bytes: the operating system's CSPRNG, asked afresh
// for every draw. Nothing is drawn ahead or pooled here, so no random bytes
// exist that fork() could duplicate. On Linux the request may go through the
// vDSO (uuid/vdso_random.h): the kernel's own generator, whose per-thread
// states the kernel wipes on fork.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace morvi {

// A refusal of the OS source: a non-zero code below 2^31.
struct EntropyError {
  std::uint32_t code;
};

// "OS Error: <code>", the description used in abort messages.
std::string describe(const EntropyError& error);

// Fills all `length` bytes from the OS CSPRNG; an empty buffer succeeds without
// asking the OS. Returns the error when the source refuses.
[[nodiscard]] std::optional<EntropyError> fill_random(std::uint8_t* data,
                                                      std::size_t length) noexcept;

// The path that fill_random() takes in this process: "vdso" or "getrandom" on
// Linux, "getentropy" on macOS, "BCryptGenRandom" on Windows. On Linux the
// choice is made once, at the first draw or the first call of this function;
// MORVI_RANDOM=syscall in the environment at that moment forces "getrandom".
const char* random_source_name() noexcept;

// A call interrupted by a signal (EINTR) is retried at most this many times in
// a row; a source that keeps failing so ends the draw with EINTR's code.
inline constexpr int kMaxInterruptedRetries = 100;

// Tells whether the user has asked to interrupt the call (Ctrl-C): a draw
// interrupted by a signal then stops retrying, and reports EINTR, so that the
// caller can serve the interrupt. The R host sets it; null means never.
using InterruptProbe = bool (*)() noexcept;
void set_interrupt_probe(InterruptProbe probe) noexcept;

// Whether an interrupted call should be tried again: not after
// kMaxInterruptedRetries retries, nor when the probe reports an interrupt.
bool retry_interrupted(int& retries) noexcept;

// The OS source as a random-source object. Generators take any callable with
// this signature, so tests can feed fixed bytes or failures.
struct OsRandom {
  std::optional<EntropyError> operator()(std::uint8_t* data, std::size_t length) const noexcept {
    return fill_random(data, length);
  }
};

// Draws `length` bytes from `random` or aborts with
// "could not retrieve random bytes for uuid: OS Error: <code>".
template <class Random>
[[gnu::always_inline]] inline void draw_or_abort(Random& random, std::uint8_t* data, std::size_t length);

[[noreturn]] void abort_entropy(const EntropyError& error, const char* file, int line);

template <class Random>
[[gnu::always_inline]] inline void draw_or_abort(Random& random, std::uint8_t* data, std::size_t length) {
  if (std::optional<EntropyError> error = random(data, length)) {
    abort_entropy(*error, __FILE__, __LINE__);
  }
}

}  // namespace morvi
