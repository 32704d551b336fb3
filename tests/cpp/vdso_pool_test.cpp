// The vDSO state pool under threads, signals and fork at once: every draw of
// the parent's threads, of signal handlers that interrupt them and of forked
// children (and their threads) differs from every other, and no two threads
// that live at the same time hold the same state. A forked child keeps its
// own thread's state, hands the others out again, and no state straddles a
// page. The sanitizer suite runs it under AddressSanitizer and, as its name
// says "Concurrency", under ThreadSanitizer, which cannot see the vDSO's
// writes: equal draws and shared states are what show a fault there.
#include <gtest/gtest.h>

#if defined(__linux__)

#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "fork_amid_threads.h"
#include "uuid/entropy.h"
#include "uuid/vdso_random.h"

namespace morvi {
namespace {

// Where a fork amid threads is unsafe (kForkAmidThreads, under the
// sanitizers) the children are forked between rounds, when the parent has one
// thread (the states of the ended threads are then free in the child, to be
// handed out again). Elsewhere they are forked while every worker holds its
// state.

using Key = std::array<std::uint8_t, 16>;

std::atomic<int> failed_draws{0};
thread_local volatile sig_atomic_t in_draw = 0;

Key draw() {
  Key key{};
  in_draw = 1;
  if (fill_random(key.data(), key.size())) failed_draws.fetch_add(1);
  in_draw = 0;
  return key;
}

// Draws made by the SIGUSR1 handler, in storage fixed in advance, and the
// count of signals the handling thread has had. A handler draws where a draw
// promises to take one: inside a draw of its thread (the first one
// included, while the state is taken from the pool), or in a thread that
// holds its state already. A thread without a state, interrupted elsewhere
// (inside the allocator, say), would have the handler take one from the
// pool, which may allocate: no draw is async-signal-safe there.
constexpr int kHandlerSlots = 1 << 14;
Key handler_keys[kHandlerSlots];
std::atomic<int> handler_slots{0};
thread_local std::atomic<int>* signals_here = nullptr;

void draw_in_handler(int) {
  if (in_draw || vdso_random_own_state() != nullptr) {
    const int slot = handler_slots.fetch_add(1);
    if (slot < kHandlerSlots && fill_random(handler_keys[slot].data(), 16)) failed_draws.fetch_add(1);
  }
  if (signals_here != nullptr) signals_here->fetch_add(1);
}

// What one thread saw of its state: the one it held after its first draw and
// at its end, and whether the kernel had written into it (a state the vDSO
// never used, for a wrong length or a refused placement, stays zero).
struct Held {
  const void* first = nullptr;
  const void* last = nullptr;
  bool written = false;
};

bool written_by_kernel(const void* state) {
  const std::size_t size = vdso_random_state_size();
  const auto* bytes = static_cast<const std::uint8_t*>(state);
  return state != nullptr && std::any_of(bytes, bytes + size, [](std::uint8_t b) { return b != 0; });
}

// A state wholly inside one page, as the vDSO requires.
bool within_a_page(const void* state) {
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto at = reinterpret_cast<std::uintptr_t>(state);
  return at % page + vdso_random_state_size() <= page;
}

struct Round {
  std::vector<std::vector<Key>> keys;
  std::vector<Held> held;
};

// `threads` workers draw `draws` keys each; once all hold a state, `during`
// runs on the calling thread while they go on. From their start a signaller
// keeps sending SIGUSR1 to every worker that has had fewer than `signals`,
// so that signals land in first draws (while a state is taken from the
// pool) and in later ones; a worker that has drawn its keys draws on (up to
// four times as many) until it has had them all, then waits for the rest.
template <class During>
Round run_round(int threads, int draws, int signals, During&& during) {
  Round round;
  round.keys.resize(threads);
  round.held.resize(threads);
  std::atomic<int> holding{0};
  std::atomic<int> finished{0};
  std::atomic<bool> go_on{false};
  std::vector<std::atomic<int>> had(threads);
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&, t] {
      signals_here = &had[t];
      std::vector<Key>& mine = round.keys[t];
      mine.reserve(4 * static_cast<std::size_t>(draws));
      mine.push_back(draw());
      Held& held = round.held[t];
      held.first = vdso_random_own_state();
      held.written = held.first == nullptr || written_by_kernel(held.first);
      for (int i = 0; i < 3 && !held.written; ++i) {  // the kernel may drop the mapping's contents
        mine.push_back(draw());
        held.written = written_by_kernel(held.first);
      }
      holding.fetch_add(1);
      while (!go_on.load()) std::this_thread::yield();
      while (static_cast<int>(mine.size()) < draws ||
             (had[t].load() < signals && static_cast<int>(mine.size()) < 4 * draws)) {
        mine.push_back(draw());
      }
      while (had[t].load() < signals) std::this_thread::yield();
      held.last = vdso_random_own_state();
      signals_here = nullptr;
      finished.fetch_add(1);
    });
  }
  std::thread signaller([&] {
    while (finished.load() < threads) {
      for (int t = 0; t < threads; ++t) {
        if (had[t].load() < signals) pthread_kill(workers[t].native_handle(), SIGUSR1);
      }
      std::this_thread::yield();
    }
  });
  while (holding.load() < threads) std::this_thread::yield();
  during();
  go_on = true;
  signaller.join();
  for (std::thread& worker : workers) worker.join();
  return round;
}

// Keys of a round and of the handlers since `from`.
void collect(const Round& round, int from, std::vector<Key>& out) {
  for (const auto& keys : round.keys) out.insert(out.end(), keys.begin(), keys.end());
  const int to = std::min(handler_slots.load(), kHandlerSlots);
  out.insert(out.end(), handler_keys + from, handler_keys + to);
}

// The faults a round of live threads can show in its states, with `own`
// the calling thread's state (also live); empty when there is none.
std::string state_faults(const Round& round, const void* own) {
  std::set<const void*> states{own};
  for (const Held& held : round.held) {
    if (held.first == nullptr) return "a thread drew without a state";
    if (held.last != held.first) return "a thread's state changed while it lived";
    if (!held.written) return "the vDSO never wrote into a thread's state";
    if (!within_a_page(held.first)) return "a state straddles a page";
    if (!states.insert(held.first).second) return "two live threads held the same state";
  }
  if (!within_a_page(own)) return "the calling thread's state straddles a page";
  return "";
}

// In a forked child: its own thread must still hold the parent's state for
// it; then more threads than states were free at the fork all draw at once,
// so that every state the child has is handed out. Writes the child's keys
// to `fd` and exits 0, or 10 + the fault's place in `faults` below.
const char* const kChildFaults[] = {"the child's own thread lost its state",
                                    "a draw failed in the child",
                                    "a child thread shared or misplaced a state",
                                    "the child could not write its keys"};

[[noreturn]] void child_body(int fd, const void* parent_own) {
  if (vdso_random_own_state() != parent_own) _exit(10);
  std::vector<Key> keys{draw()};
  if (vdso_random_own_state() != parent_own) _exit(10);
  const int from = std::min(handler_slots.load(), kHandlerSlots);
  const int threads = static_cast<int>(vdso_random_states_mapped()) + 2;
  const Round round = run_round(threads, 200, 2, [] {});
  if (!state_faults(round, parent_own).empty()) _exit(12);
  collect(round, from, keys);
  if (failed_draws.load() != 0) _exit(11);
  for (const Key& key : keys) {
    if (write(fd, key.data(), 16) != 16) _exit(13);
  }
  _exit(0);
}

TEST(VdsoPoolConcurrency, ThreadsSignalsAndForksDrawDistinctBytesFromTheirOwnStates) {
  if (!vdso_random_active()) {
    GTEST_SKIP() << "draws do not go through the vDSO here (a kernel without getrandom in its "
                    "vDSO, valgrind, or MORVI_RANDOM=syscall): no state pool to test";
  }
  handler_slots = 0;
  failed_draws = 0;
  struct sigaction action {};
  action.sa_handler = &draw_in_handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  struct sigaction previous {};
  ASSERT_EQ(sigaction(SIGUSR1, &action, &previous), 0);

  std::vector<Key> all{draw()};
  const void* own = vdso_random_own_state();
  ASSERT_NE(own, nullptr);
  struct Child {
    pid_t pid;
    int fd;
  };
  std::vector<Child> children;
  auto fork_children = [&] {
    for (int c = 0; c < 2; ++c) {
      int fds[2];
      ASSERT_EQ(pipe(fds), 0);
      const pid_t pid = fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        close(fds[0]);
        child_body(fds[1], own);
      }
      close(fds[1]);
      children.push_back({pid, fds[0]});
    }
  };
  // Rounds of more threads than one page of states holds, so that the pool
  // grows, hands back ended threads' states and hands them out again.
  const int threads = static_cast<int>(sysconf(_SC_PAGESIZE) / vdso_random_state_size()) + 4;
  for (int r = 0; r < 3; ++r) {
    const int from = std::min(handler_slots.load(), kHandlerSlots);
    const Round round = run_round(threads, 500, 3, [&] {
      if (kForkAmidThreads) fork_children();
    });
    if (!kForkAmidThreads) fork_children();
    EXPECT_EQ(state_faults(round, own), "") << "round " << r;
    collect(round, from, all);
  }
  all.push_back(draw());
  EXPECT_EQ(vdso_random_own_state(), own);

  for (const Child& child : children) {
    Key key{};
    while (read(child.fd, key.data(), 16) == 16) all.push_back(key);
    close(child.fd);
    int status = -1;
    ASSERT_EQ(waitpid(child.pid, &status, 0), child.pid);
    ASSERT_TRUE(WIFEXITED(status));
    const int code = WEXITSTATUS(status);
    EXPECT_EQ(code, 0) << (code >= 10 && code < 14 ? kChildFaults[code - 10] : "the child failed");
  }
  sigaction(SIGUSR1, &previous, nullptr);

  EXPECT_EQ(failed_draws.load(), 0);
  EXPECT_LE(handler_slots.load(), kHandlerSlots) << "more handler draws than slots: some unchecked";
  const std::set<Key> seen(all.begin(), all.end());
  EXPECT_EQ(seen.size(), all.size()) << "equal draws";
}

}  // namespace
}  // namespace morvi

#endif
