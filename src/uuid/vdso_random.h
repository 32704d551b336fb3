// The kernel's random generator through the vDSO (Linux 6.11+ on x86_64,
// 6.12+ on aarch64): the same generator as the getrandom system call, keyed
// per caller-provided state, without entering the kernel for each draw.
//
// The pure parts (finding a versioned symbol in an ELF image, judging the
// state parameters) are compiled on every platform so that they are tested
// everywhere; the lookup of the live vDSO and the state pool are Linux-only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

// MemorySanitizer cannot see the vDSO's writes: what it drew is marked
// initialised by hand.
#if defined(__has_feature)
#if __has_feature(memory_sanitizer)
#include <sanitizer/msan_interface.h>
#define MORVI_MSAN_UNPOISON_DRAW(p, got) \
  ((got) > 0 ? __msan_unpoison((p), static_cast<std::size_t>(got)) : (void)0)
#endif
#endif
#ifndef MORVI_MSAN_UNPOISON_DRAW
#define MORVI_MSAN_UNPOISON_DRAW(p, got) ((void)0)
#endif

namespace morvi {

// The offset, from the start of `image`, of the function or object `name`
// defined with symbol version `version` in a little-endian ELF64 image laid
// out as it is mapped (the vDSO: virtual addresses relative to its first
// loadable segment). Symbols come from the dynamic symbol table, counted by
// the DT_HASH table; a table carrying no version information accepts any
// version. Every read stays within `length` bytes: a truncated or malformed
// image yields nullopt, never a read outside it.
std::optional<std::uint64_t> find_elf_symbol(const std::uint8_t* image, std::size_t length,
                                             std::string_view name, std::string_view version);

// The bytes of a mapped ELF64 image that its loadable segments cover, read
// from its header and program headers alone; 0 when they do not describe an
// image. Only the first `header_bytes` bytes at `image` are read, so a caller
// that knows only that much is mapped (the vDSO's first page) may ask.
std::size_t elf_image_length(const std::uint8_t* image, std::size_t header_bytes);

// What the vDSO getrandom reports when called as (NULL, 0, 0, &params, ~0UL):
// how large one opaque state is and how the memory holding states must be
// mapped.
struct VdsoRandomParams {
  std::uint32_t size_of_opaque_state;
  std::uint32_t mmap_prot;
  std::uint32_t mmap_flags;
  std::uint32_t reserved[13];
};

// How many states fit in one page without any straddling a page boundary
// (which the vDSO refuses with -EFAULT); 0 when the parameters are unusable
// (a zero size, or a state larger than a page), so the system call is used.
constexpr std::size_t vdso_states_per_page(std::uint32_t state_size, std::size_t page_size) {
  return state_size == 0 || state_size > page_size ? 0 : page_size / state_size;
}

// Linux, x86_64 and aarch64: fills `data` through the vDSO with the calling
// thread's own state. Returns the byte count the vDSO reports (at most
// `length`), or a negative value when the vDSO is not in use in this process,
// no state could be had for this thread, or the vDSO refused (its negative
// errno). The caller falls back to the system call for whatever is left.
// Elsewhere: always -1.
long vdso_random_fill(std::uint8_t* data, std::size_t length) noexcept;

// The calling thread's vDSO draw, resolved once for a run of draws (a chunk
// of UUIDs) instead of per draw: the function, the thread's own state and its
// size. While a lease is held the thread counts as busy, so a draw from a
// signal handler that lands anywhere in the run takes the system call rather
// than share the state. `call` is null when the vDSO is not in use, no state
// could be had, or the thread is busy already (a run inside a run, or a
// handler's); the system call serves every draw of the run then.
struct VdsoLease {
  using Getrandom = long (*)(void* buffer, std::size_t length, unsigned int flags, void* state,
                             std::size_t state_length);
  Getrandom call = nullptr;
  void* state = nullptr;
  std::size_t state_size = 0;
  bool* busy = nullptr;  // the thread's flag this lease set, cleared by its end
};

// Takes the lease (Linux, x86_64 and aarch64; elsewhere `call` is null), and
// ends it. A lease is ended on the thread that took it.
VdsoLease vdso_random_lease() noexcept;
void vdso_random_end_lease(VdsoLease& lease) noexcept;

// One draw with a lease: the byte count the vDSO reports, or -1 without one,
// as vdso_random_fill() reports them. Inline, as the generators draw once
// per UUID.
inline long vdso_lease_fill(const VdsoLease& lease, std::uint8_t* data, std::size_t length) noexcept {
  if (lease.call == nullptr) return -1;
  const long got = lease.call(data, length, 0, lease.state, lease.state_size);
  MORVI_MSAN_UNPOISON_DRAW(data, got);
  return got;
}

// How many vDSO states this process has mapped so far (0 off the vDSO path):
// a state comes back to the pool when its thread ends, so this stays near the
// largest number of threads that drew at once. For tests and diagnostics.
std::size_t vdso_random_states_mapped() noexcept;

// The calling thread's own vDSO state (null before its first draw, and off
// the vDSO path), and the size of one state (0 off the vDSO path). A state
// lies within one page and serves only the thread that holds it, from its
// first draw until it ends. For tests and diagnostics.
const void* vdso_random_own_state() noexcept;
std::size_t vdso_random_state_size() noexcept;

// Whether draws go through the vDSO: the symbol was found and its state
// parameters accepted, and MORVI_RANDOM=syscall was not set when this process
// first asked. Decided once per process.
bool vdso_random_active() noexcept;

}  // namespace morvi
