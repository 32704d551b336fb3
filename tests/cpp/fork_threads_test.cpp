// The process-wide states across fork() and signals: a child forked while
// another thread holds the version 7 lock can still make UUIDs; a child that
// starts more threads than the vDSO states left free at the fork reuses the
// states of the parent's threads, which it does not have; a draw from a
// signal handler that interrupts a draw gets bytes of its own.
#include <gtest/gtest.h>

#if defined(__linux__)

#include <signal.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "fork_amid_threads.h"
#include "uuid/entropy.h"
#include "uuid/process.h"
#include "uuid/vdso_random.h"

namespace morvi {
namespace {


// Waits for `pid` for at most `seconds`; kills it if it has not ended.
// Returns whether it ended by itself with status 0.
bool ended_well(pid_t pid, double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  int status = 0;
  while (std::chrono::steady_clock::now() < deadline) {
    const pid_t got = waitpid(pid, &status, WNOHANG);
    if (got == pid) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return false;
}

TEST(ForkWithThreads, ChildMakesVersion7WhileAnotherThreadHeldTheLock) {
  if (!kForkAmidThreads) GTEST_SKIP() << "fork with live threads is unreliable under sanitizers";
  process_v7();
  std::atomic<bool> stop{false};
  std::thread busy([&] {
    while (!stop.load(std::memory_order_relaxed)) process_v7();
  });
  int hung = 0;
  for (int i = 0; i < 40; ++i) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      process_v7();
      _exit(0);
    }
    // A child that has not ended in two minutes is stuck on a lock the fork
    // left taken: a generous ceiling that a working child meets on any machine.
    if (!ended_well(pid, 120.0)) {
      ++hung;
      break;
    }
  }
  stop = true;
  busy.join();
  EXPECT_EQ(hung, 0) << "children that could not make a version 7 UUID";
}

std::string draw_key() {
  std::string key(16, '\0');
  if (fill_random(reinterpret_cast<std::uint8_t*>(&key[0]), key.size())) return std::string();
  return key;
}

// Holds `count` threads until all have arrived; once.
class Gate {
 public:
  explicit Gate(int count) : waiting_(count) {}
  void arrive_and_wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (--waiting_ == 0) open_.notify_all();
    open_.wait(lock, [&] { return waiting_ <= 0; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable open_;
  int waiting_;
};

TEST(ForkWithThreads, ChildThreadsReuseTheStatesOfThreadsItDoesNotHave) {
  if (!vdso_random_active()) GTEST_SKIP() << "the vDSO path is not in use";
  if (!kForkAmidThreads) GTEST_SKIP() << "fork with live threads is unreliable under sanitizers";
  constexpr int kParentThreads = 12, kExtraThreads = 6, kDraws = 300;
  std::set<std::string> seen;
  seen.insert(draw_key());
  // Parent threads that hold their states across the fork.
  Gate drawn(kParentThreads + 1), release(kParentThreads + 1);
  std::vector<std::thread> holders;
  std::vector<std::string> held(kParentThreads);
  for (int t = 0; t < kParentThreads; ++t) {
    holders.emplace_back([&, t] {
      held[t] = draw_key();
      drawn.arrive_and_wait();
      release.arrive_and_wait();
    });
  }
  drawn.arrive_and_wait();
  const std::size_t mapped = vdso_random_states_mapped();
  const int in_use = kParentThreads + 1;
  const int threads = static_cast<int>(mapped) - in_use + kExtraThreads;
  ASSERT_LT(threads, static_cast<int>(mapped));
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // More threads at once than the parent had states free, the child's own
    // thread drawing as well.
    close(fds[0]);
    std::vector<std::vector<std::string>> mine(threads + 1);
    Gate start(threads + 1), finish(threads + 1);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
      workers.emplace_back([&, t] {
        start.arrive_and_wait();
        for (int i = 0; i < kDraws; ++i) mine[t].push_back(draw_key());
        finish.arrive_and_wait();
      });
    }
    start.arrive_and_wait();
    for (int i = 0; i < kDraws; ++i) mine[threads].push_back(draw_key());
    finish.arrive_and_wait();
    for (std::thread& worker : workers) worker.join();
    int status = vdso_random_states_mapped() == mapped ? 0 : 2;
    for (const auto& keys : mine) {
      for (const std::string& key : keys) {
        if (key.size() != 16 || write(fds[1], key.data(), 16) != 16) status = 1;
      }
    }
    _exit(status);
  }
  close(fds[1]);
  release.arrive_and_wait();
  for (std::thread& holder : holders) holder.join();
  for (const std::string& key : held) seen.insert(key);
  std::string key(16, '\0');
  std::size_t received = 0;
  while (read(fds[0], &key[0], 16) == 16) {
    seen.insert(key);
    ++received;
  }
  close(fds[0]);
  int status = -1;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_NE(WEXITSTATUS(status), 2) << "the child mapped states it already had";
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(received, static_cast<std::size_t>(threads + 1) * kDraws);
  EXPECT_EQ(seen.size(), 1 + kParentThreads + received);
}

// Draws made by the handler of a timer signal, which lands in the middle of
// the main thread's draws; storage fixed in advance, as a handler needs.
constexpr int kHandlerDraws = 4000;
std::uint8_t handler_keys[kHandlerDraws][16];
std::atomic<int> handler_count{0};
std::atomic<int> handler_failures{0};

void draw_in_handler(int) {
  const int slot = handler_count.load(std::memory_order_relaxed);
  if (slot >= kHandlerDraws) return;
  if (fill_random(handler_keys[slot], 16)) handler_failures.fetch_add(1);
  handler_count.store(slot + 1, std::memory_order_relaxed);
}

TEST(SignalDraws, AHandlerInterruptingADrawGetsItsOwnBytes) {
  struct sigaction action {};
  action.sa_handler = &draw_in_handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  struct sigaction previous {};
  ASSERT_EQ(sigaction(SIGALRM, &action, &previous), 0);
  // A fresh thread, so that the signals also land in its first draw, while
  // it takes its state from the pool.
  std::vector<std::string> drawn;
  constexpr std::size_t kThreadDraws = 60000;
  constexpr std::size_t kMinThreadDraws = 1000;
  constexpr int kMinHandlerDraws = 200;
  drawn.reserve(kThreadDraws);
  // Only the drawing thread takes the signals.
  sigset_t alarm_only, before;
  sigemptyset(&alarm_only);
  sigaddset(&alarm_only, SIGALRM);
  pthread_sigmask(SIG_BLOCK, &alarm_only, &before);
  std::thread worker([&] {
    pthread_sigmask(SIG_UNBLOCK, &alarm_only, nullptr);
    itimerval every{{0, 100}, {0, 100}};
    setitimer(ITIMER_REAL, &every, nullptr);
    // Draws until some hundreds of signals have landed, however fast or slow
    // the draws and however busy the machine; the draws kept for the check
    // are the first kThreadDraws. The ceiling only guards against a hang.
    const auto ceiling = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    while ((handler_count.load() < kMinHandlerDraws || drawn.size() < kMinThreadDraws) &&
           std::chrono::steady_clock::now() < ceiling) {
      std::string key(64, '\0');
      if (fill_random(reinterpret_cast<std::uint8_t*>(&key[0]), key.size())) key.clear();
      if (drawn.size() < kThreadDraws || key.empty()) drawn.push_back(key);
    }
    itimerval off{};
    setitimer(ITIMER_REAL, &off, nullptr);
  });
  worker.join();
  sigaction(SIGALRM, &previous, nullptr);
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  EXPECT_EQ(handler_failures.load(), 0);
  EXPECT_GT(handler_count.load(), 100);
  std::unordered_set<std::string> seen;
  for (const std::string& key : drawn) {
    ASSERT_EQ(key.size(), 64u) << "a draw failed";
    for (int k = 0; k < 4; ++k) seen.insert(key.substr(16 * k, 16));
  }
  for (int i = 0; i < handler_count.load(); ++i) {
    seen.insert(std::string(reinterpret_cast<const char*>(handler_keys[i]), 16));
  }
  EXPECT_EQ(seen.size(), 4 * drawn.size() + static_cast<std::size_t>(handler_count.load()));
}

}  // namespace
}  // namespace morvi

#endif
