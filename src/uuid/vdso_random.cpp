#include "uuid/vdso_random.h"

#include <cstring>

namespace morvi {

namespace {

// ELF64 constants and field offsets (System V ABI, the "ELF-64 Object File
// Format"), read by offset so that no system header is needed.
constexpr std::size_t kEhdrSize = 64, kPhdrSize = 56, kDynSize = 16, kSymSize = 24;
constexpr std::uint32_t kPtLoad = 1, kPtDynamic = 2;
constexpr std::int64_t kDtNull = 0, kDtHash = 4, kDtStrtab = 5, kDtSymtab = 6, kDtStrsz = 10,
                       kDtSyment = 11, kDtVersym = 0x6ffffff0, kDtVerdef = 0x6ffffffc,
                       kDtVerdefnum = 0x6ffffffd;
constexpr unsigned kSttNotype = 0, kSttFunc = 2, kStbGlobal = 1, kStbWeak = 2;
constexpr std::uint16_t kVerFlgBase = 1;
// Upper bounds on tables that a sane image never reaches; they keep a
// malformed one from looping for long.
constexpr std::uint64_t kMaxSymbols = 1u << 16, kMaxVerdefs = 1u << 10, kMaxDynamic = 1u << 12;

// Little-endian loads from a byte range. A load outside the range yields 0 and
// clears ok(); callers check ok() before trusting what they read.
class Reader {
 public:
  Reader(const std::uint8_t* data, std::size_t length) : data_(data), length_(length) {}

  bool ok() const { return ok_; }
  bool covers(std::uint64_t offset, std::uint64_t size) const {
    return offset <= length_ && size <= length_ - offset;
  }
  std::uint64_t u(std::uint64_t offset, int bytes) {
    if (!covers(offset, static_cast<std::uint64_t>(bytes))) {
      ok_ = false;
      return 0;
    }
    std::uint64_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | data_[offset + static_cast<std::uint64_t>(i)];
    return value;
  }
  std::uint8_t u8(std::uint64_t offset) { return static_cast<std::uint8_t>(u(offset, 1)); }
  std::uint16_t u16(std::uint64_t offset) { return static_cast<std::uint16_t>(u(offset, 2)); }
  std::uint32_t u32(std::uint64_t offset) { return static_cast<std::uint32_t>(u(offset, 4)); }
  std::uint64_t u64(std::uint64_t offset) { return u(offset, 8); }

  // Whether the NUL-terminated string at `offset`, which must end before
  // `limit`, equals `text`.
  bool string_is(std::uint64_t offset, std::uint64_t limit, std::string_view text) const {
    const std::uint64_t end = limit < length_ ? limit : length_;
    if (offset > end || text.size() + 1 > end - offset) return false;
    return std::memcmp(data_ + offset, text.data(), text.size()) == 0 &&
           data_[offset + text.size()] == 0;
  }

 private:
  const std::uint8_t* data_;
  std::size_t length_;
  bool ok_ = true;
};

bool is_elf64_le(Reader& r) {
  return r.u32(0) == 0x464c457fu /* "\x7f" "ELF" */ && r.u8(4) == 2 /* ELFCLASS64 */ &&
         r.u8(5) == 1 /* ELFDATA2LSB */ && r.ok();
}

}  // namespace

std::size_t elf_image_length(const std::uint8_t* image, std::size_t header_bytes) {
  Reader r(image, header_bytes);
  if (!is_elf64_le(r)) return 0;
  const std::uint64_t phoff = r.u64(32);
  const std::uint16_t phentsize = r.u16(54), phnum = r.u16(56);
  if (!r.ok() || phentsize < kPhdrSize) return 0;
  std::uint64_t end = kEhdrSize;
  for (std::uint16_t i = 0; i < phnum; ++i) {
    const std::uint64_t ph = phoff + std::uint64_t{i} * phentsize;
    if (r.u32(ph) != kPtLoad) continue;
    const std::uint64_t offset = r.u64(ph + 8), filesz = r.u64(ph + 32);
    if (!r.ok() || filesz > UINT64_MAX - offset) return 0;
    if (offset + filesz > end) end = offset + filesz;
  }
  if (!r.ok() || end > SIZE_MAX) return 0;
  return static_cast<std::size_t>(end);
}

std::optional<std::uint64_t> find_elf_symbol(const std::uint8_t* image, std::size_t length,
                                             std::string_view name, std::string_view version) {
  Reader r(image, length);
  if (!is_elf64_le(r)) return std::nullopt;

  // The first loadable segment places virtual addresses in the image; the
  // dynamic segment lists the tables.
  const std::uint64_t phoff = r.u64(32);
  const std::uint16_t phentsize = r.u16(54), phnum = r.u16(56);
  if (!r.ok() || phentsize < kPhdrSize) return std::nullopt;
  bool have_load = false, have_dynamic = false;
  std::uint64_t load_offset = 0, load_vaddr = 0, dynamic = 0, dynamic_size = 0;
  for (std::uint16_t i = 0; i < phnum; ++i) {
    const std::uint64_t ph = phoff + std::uint64_t{i} * phentsize;
    const std::uint32_t type = r.u32(ph);
    if (type == kPtLoad && !have_load) {
      load_offset = r.u64(ph + 8);
      load_vaddr = r.u64(ph + 16);
      have_load = true;
    } else if (type == kPtDynamic && !have_dynamic) {
      dynamic = r.u64(ph + 8);
      dynamic_size = r.u64(ph + 32);
      have_dynamic = true;
    }
  }
  if (!r.ok() || !have_load || !have_dynamic) return std::nullopt;

  // A virtual address as an offset into the image, or `length` (never a valid
  // offset) when it lies outside.
  auto place = [&](std::uint64_t vaddr) -> std::uint64_t {
    if (vaddr < load_vaddr) return length;
    const std::uint64_t rel = vaddr - load_vaddr;
    if (rel > UINT64_MAX - load_offset || rel + load_offset >= length) return length;
    return rel + load_offset;
  };

  std::uint64_t hash = 0, strtab = 0, strsz = UINT64_MAX, symtab = 0, syment = kSymSize;
  std::uint64_t versym = 0, verdef = 0, verdefnum = kMaxVerdefs;
  bool have_hash = false, have_strtab = false, have_symtab = false;
  bool have_versym = false, have_verdef = false;
  const std::uint64_t entries = dynamic_size / kDynSize;
  for (std::uint64_t i = 0; i < entries && i < kMaxDynamic; ++i) {
    const std::uint64_t at = dynamic + i * kDynSize;
    const auto tag = static_cast<std::int64_t>(r.u64(at));
    const std::uint64_t value = r.u64(at + 8);
    if (!r.ok() || tag == kDtNull) break;
    switch (tag) {
      case kDtHash: hash = place(value); have_hash = true; break;
      case kDtStrtab: strtab = place(value); have_strtab = true; break;
      case kDtStrsz: strsz = value; break;
      case kDtSymtab: symtab = place(value); have_symtab = true; break;
      case kDtSyment: syment = value; break;
      case kDtVersym: versym = place(value); have_versym = true; break;
      case kDtVerdef: verdef = place(value); have_verdef = true; break;
      case kDtVerdefnum: verdefnum = value; break;
      default: break;
    }
  }
  if (!r.ok() || !have_hash || !have_strtab || !have_symtab || syment < kSymSize) {
    return std::nullopt;
  }
  const std::uint64_t string_limit = strsz > length - strtab ? length : strtab + strsz;

  // Whether version index `index` is defined under the name `version`.
  auto defines = [&](std::uint16_t index) {
    if (!have_verdef) return false;
    std::uint64_t at = verdef;
    for (std::uint64_t k = 0; k < verdefnum && k < kMaxVerdefs; ++k) {
      const std::uint16_t flags = r.u16(at + 2), ndx = r.u16(at + 4);
      const std::uint32_t aux = r.u32(at + 12), next = r.u32(at + 16);
      if (!r.ok()) return false;
      if (!(flags & kVerFlgBase) && (ndx & 0x7fff) == index) {
        const std::uint32_t name_at = r.u32(at + aux);
        return r.ok() && r.string_is(strtab + name_at, string_limit, version);
      }
      if (next == 0) return false;
      at += next;
    }
    return false;
  };

  // DT_HASH: nbucket, nchain, ...; nchain is the number of symbols.
  const std::uint32_t symbols = r.u32(hash + 4);
  if (!r.ok()) return std::nullopt;
  for (std::uint64_t i = 1; i < symbols && i < kMaxSymbols; ++i) {
    const std::uint64_t sym = symtab + i * syment;
    const std::uint32_t st_name = r.u32(sym);
    const std::uint8_t info = r.u8(sym + 4);
    const std::uint16_t shndx = r.u16(sym + 6);
    const std::uint64_t value = r.u64(sym + 8);
    if (!r.ok()) return std::nullopt;
    const unsigned type = info & 0xf, binding = info >> 4;
    if ((type != kSttFunc && type != kSttNotype) || (binding != kStbGlobal && binding != kStbWeak) ||
        shndx == 0 /* SHN_UNDEF */ || !r.string_is(strtab + st_name, string_limit, name)) {
      continue;
    }
    if (have_versym) {
      const std::uint16_t index = r.u16(versym + 2 * i) & 0x7fff;
      if (!r.ok()) return std::nullopt;
      if (!defines(index)) continue;
    }
    const std::uint64_t offset = place(value);
    if (offset >= length) return std::nullopt;
    return offset;
  }
  return std::nullopt;
}

}  // namespace morvi

// ---- the live vDSO and its states (Linux, x86_64 and aarch64; not in the
// build that draws with getentropy() instead) --------------------------------

#if defined(__linux__) && (defined(__x86_64__) || defined(__aarch64__)) && \
    !defined(MORVI_ENTROPY_GETENTROPY)

#include <sys/auxv.h>
#include <sys/mman.h>
#include <sys/types.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <new>
#include <vector>

#include <type_traits>

namespace morvi {

namespace {

#if defined(__x86_64__)
constexpr const char* kSymbol = "__vdso_getrandom";
constexpr const char* kVersion = "LINUX_2.6";
#else
constexpr const char* kSymbol = "__kernel_getrandom";
constexpr const char* kVersion = "LINUX_2.6.39";
#endif

// The vDSO's ssize_t is the lease's long on both.
static_assert(std::is_same<ssize_t, long>::value, "ssize_t is long");
using VgetrandomFn = VdsoLease::Getrandom;

struct Vdso {
  VgetrandomFn call = nullptr;  // null: the system call serves every draw
  std::size_t state_size = 0;
  std::size_t states_per_page = 0;
  std::size_t page_size = 0;
  int prot = 0;
  int flags = 0;
};

Vdso find_vdso() {
  Vdso none;
  const char* forced = std::getenv("MORVI_RANDOM");
  if (forced != nullptr && std::strcmp(forced, "syscall") == 0) return none;
  // Absent where the vDSO is hidden from the process, as valgrind does.
  const auto base = reinterpret_cast<const std::uint8_t*>(getauxval(AT_SYSINFO_EHDR));
  const long page = sysconf(_SC_PAGESIZE);
  if (base == nullptr || page <= 0) return none;
  // The vDSO's headers lie in its first page, which is mapped.
  const std::size_t length = elf_image_length(base, static_cast<std::size_t>(page));
  const std::optional<std::uint64_t> offset = find_elf_symbol(base, length, kSymbol, kVersion);
  if (!offset) return none;
  const auto call =
      reinterpret_cast<VgetrandomFn>(reinterpret_cast<std::uintptr_t>(base) + *offset);

  VdsoRandomParams params{};
  if (call(nullptr, 0, 0, &params, ~std::size_t{0}) != 0) return none;
  const std::size_t per_page =
      vdso_states_per_page(params.size_of_opaque_state, static_cast<std::size_t>(page));
  if (per_page == 0) return none;
  Vdso found;
  found.call = call;
  found.state_size = params.size_of_opaque_state;
  found.states_per_page = per_page;
  found.page_size = static_cast<std::size_t>(page);
  found.prot = static_cast<int>(params.mmap_prot);
  found.flags = static_cast<int>(params.mmap_flags);
  return found;
}

const Vdso& vdso() {
  static const Vdso found = find_vdso();
  return found;
}

// The states, mapped a page at a time as the vDSO asks and never unmapped: a
// state leaves the pool for one thread and comes back when that thread ends.
// Both lists have room for every state ever mapped, so handing one back never
// allocates.
class StatePool {
 public:
  void* acquire() noexcept {
    try {
      std::lock_guard<std::mutex> hold(mutex_);
      if (free_.empty() && !grow()) return nullptr;
      void* state = free_.back();
      free_.pop_back();
      return state;
    } catch (...) {
      return nullptr;
    }
  }

  std::size_t mapped() noexcept {
    std::lock_guard<std::mutex> hold(mutex_);
    return all_.size();
  }

  void release(void* state) noexcept {
    std::lock_guard<std::mutex> hold(mutex_);
    free_.push_back(state);
  }

  // fork(): the lock is held across it, so the child's copy of the lists is
  // consistent. In the child only the forking thread exists: every state but
  // its own is free again (the kernel wiped their contents with the mapping).
  void before_fork() { mutex_.lock(); }
  void after_fork_parent() { mutex_.unlock(); }
  void after_fork_child(void* own) {
    free_.clear();
    for (void* state : all_) {
      if (state != own) free_.push_back(state);
    }
    mutex_.unlock();
  }

 private:
  bool grow() {
    const Vdso& v = vdso();
    void* page = mmap(nullptr, v.page_size, v.prot, v.flags, -1, 0);
    if (page == MAP_FAILED) return false;
    try {
      all_.reserve(all_.size() + v.states_per_page);
      free_.reserve(all_.size() + v.states_per_page);
    } catch (...) {
      munmap(page, v.page_size);
      return false;
    }
    for (std::size_t i = 0; i < v.states_per_page; ++i) {
      void* state = static_cast<std::uint8_t*>(page) + i * v.state_size;
      all_.push_back(state);
      free_.push_back(state);
    }
    return true;
  }

  std::mutex mutex_;
  std::vector<void*> all_;
  std::vector<void*> free_;
};

// The calling thread's state, taken on its first draw and handed back when it
// ends. `busy` covers a draw from a signal handler that interrupted one of
// the same thread: that draw takes the system call instead of sharing.
// Trivially destructible, so that reaching it never registers a destructor
// (which allocates): a handler that lands in a thread's first draw, before
// `busy` is set, must not find the thread inside the allocator. The state
// goes back to the pool through the key `state_key` instead.
struct ThreadState {
  void* state;
  bool busy;
};

thread_local ThreadState thread_state{nullptr, false};

pthread_key_t state_key;

// At the end of a thread that took a state: hands it back. A draw from a
// later destructor of the thread takes one again (and hands it back again).
void release_state(void* state) noexcept;

// Created once and never destroyed: threads hand states back to it until the
// process ends, after every static destructor has run. Null when it could not
// be made, or its thread key or fork handlers not: then the system call serves.
StatePool* state_pool() noexcept {
  static StatePool* const pool = [] {
    StatePool* made = new (std::nothrow) StatePool;
    if (made != nullptr && pthread_key_create(&state_key, &release_state) != 0) {
      delete made;
      return static_cast<StatePool*>(nullptr);
    }
    if (made != nullptr &&
        pthread_atfork([] { state_pool()->before_fork(); },
                       [] { state_pool()->after_fork_parent(); },
                       [] { state_pool()->after_fork_child(thread_state.state); }) != 0) {
      delete made;
      made = nullptr;
    }
    return made;
  }();
  return pool;
}

void release_state(void* state) noexcept {
  thread_state.state = nullptr;
  state_pool()->release(state);
}

// Both one-time initialisations run while the library loads, on the loading
// thread, before any other thread can draw: a fork taken while a thread is
// inside one of them would leave the child's copy marked as in progress by a
// thread the child does not have, and the child's first draw would wait for
// it forever.
bool initialise_at_load() {
  if (vdso().call != nullptr) state_pool();
  return true;
}
[[maybe_unused]] const bool initialised_at_load = initialise_at_load();

}  // namespace

bool vdso_random_active() noexcept { return vdso().call != nullptr; }

const void* vdso_random_own_state() noexcept { return thread_state.state; }

std::size_t vdso_random_state_size() noexcept { return vdso().state_size; }

std::size_t vdso_random_states_mapped() noexcept {
  if (vdso().call == nullptr) return 0;
  StatePool* pool = state_pool();
  return pool == nullptr ? 0 : pool->mapped();
}

namespace {

// The lease of the calling thread, which is busy (`own.busy` set) already:
// the vDSO and the thread's state, taking one from the pool first if it has
// none; `call` null when either cannot be had.
VdsoLease lease_own_state(ThreadState& own) noexcept {
  VdsoLease lease;
  lease.busy = &own.busy;
  const Vdso& v = vdso();
  if (v.call == nullptr) return lease;
  if (own.state == nullptr) {
    StatePool* pool = state_pool();
    void* const state = pool == nullptr ? nullptr : pool->acquire();
    if (state == nullptr) return lease;
    if (pthread_setspecific(state_key, state) != 0) {
      pool->release(state);
      return lease;
    }
    own.state = state;
  }
  lease.call = v.call;
  lease.state = own.state;
  lease.state_size = v.state_size;
  return lease;
}

}  // namespace

// Busy for the whole lease, from before the vDSO is looked up and the state
// taken from the pool: a draw from a signal handler that lands in it goes to
// the system call, instead of waiting forever for a lock or a one-time
// initialisation that this thread holds, or sharing the state.
VdsoLease vdso_random_lease() noexcept {
  ThreadState& own = thread_state;
  if (own.busy) return VdsoLease{};
  own.busy = true;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  return lease_own_state(own);
}

void vdso_random_end_lease(VdsoLease& lease) noexcept {
  if (lease.busy == nullptr) return;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  *lease.busy = false;
  lease = VdsoLease{};
}

long vdso_random_fill(std::uint8_t* data, std::size_t length) noexcept {
  VdsoLease lease = vdso_random_lease();
  const long got = vdso_lease_fill(lease, data, length);
  vdso_random_end_lease(lease);
  return got;
}

}  // namespace morvi

#else

namespace morvi {

bool vdso_random_active() noexcept { return false; }
std::size_t vdso_random_states_mapped() noexcept { return 0; }
const void* vdso_random_own_state() noexcept { return nullptr; }
std::size_t vdso_random_state_size() noexcept { return 0; }
long vdso_random_fill(std::uint8_t*, std::size_t) noexcept { return -1; }
VdsoLease vdso_random_lease() noexcept { return VdsoLease{}; }
void vdso_random_end_lease(VdsoLease&) noexcept {}

}  // namespace morvi

#endif
