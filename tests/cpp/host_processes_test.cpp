// The host's version 7 order between real processes over the real mapping:
// the file's checks, a turn passed round a ring of processes (where the
// process scope fails), many processes at once, threads of one process with
// a fork amid them, and workers killed in the middle of a burst. No test waits on time: every order of events is made
// by pipes.
#include <gtest/gtest.h>

#if defined(__linux__)

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <queue>
#include <string>
#include <thread>
#include <vector>

#include "fork_amid_threads.h"
#include "uuid/clock.h"
#include "uuid/entropy.h"
#include "uuid/host_order.h"
#include "uuid/host_state.h"
#include "uuid/process.h"
#include "uuid/time_based.h"
#include "uuid/time_control.h"

namespace morvi {
namespace {

// A directory of the test's own: under /dev/shm, where the state lives, or
// under TMPDIR (else /tmp) for larger files.
struct TempDir {
  std::string path;
  explicit TempDir(bool shared_memory = true) {
    const char* tmp = std::getenv("TMPDIR");
    std::string name = std::string(shared_memory ? "/dev/shm" : tmp && *tmp ? tmp : "/tmp") + "/morvi-test-XXXXXX";
    if (::mkdtemp(&name[0])) path = name;
  }
  ~TempDir() {
    if (!path.empty()) std::system(("rm -rf '" + path + "'").c_str());
  }
  std::string file(const char* name) const { return path + "/" + name; }
};

struct FrozenClock {
  ClockReading operator()() const { return UnixTime{1700000000, 123061000}; }
};

// Reads or writes exactly `length` bytes; false at end of file or on error.
bool read_all(int fd, void* data, std::size_t length) {
  auto* p = static_cast<char*>(data);
  while (length > 0) {
    const ssize_t got = ::read(fd, p, length);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    p += got;
    length -= static_cast<std::size_t>(got);
  }
  return true;
}
bool write_all(int fd, const void* data, std::size_t length) {
  const auto* p = static_cast<const char*>(data);
  while (length > 0) {
    const ssize_t put = ::write(fd, p, length);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    p += put;
    length -= static_cast<std::size_t>(put);
  }
  return true;
}

// Memory that forked children write and the parent reads.
template <class T>
T* shared_array(std::size_t count) {
  void* map = ::mmap(nullptr, sizeof(T) * count, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  return map == MAP_FAILED ? nullptr : static_cast<T*>(map);
}

// Waits for every child; true when each exited with status 0.
bool all_exited_cleanly(const std::vector<pid_t>& children) {
  bool clean = true;
  for (const pid_t pid : children) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    clean = clean && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  return clean;
}

// ---- the file -----------------------------------------------------------------

TEST(HostState, CreatesTheFileForItsOwnerAloneAndSharesTheWord) {
  TempDir dir;
  ASSERT_FALSE(dir.path.empty());
  const std::string path = dir.file("state");
  // The mode is 0600 whatever the umask: one that grants too much (0) or
  // takes the owner's own bits away (0277).
  const mode_t old_mask = ::umask(0277);
  HostWord& first = map_host_state(path);
  ::umask(0);
  const std::string open_path = dir.file("open");
  map_host_state(open_path);
  ::umask(old_mask);
  struct stat open_st;
  ASSERT_EQ(::lstat(open_path.c_str(), &open_st), 0);
  EXPECT_EQ(open_st.st_mode & 07777, 0600u);
  struct stat st;
  ASSERT_EQ(::lstat(path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(st.st_uid, ::geteuid());
  EXPECT_EQ(first.load(), 0u);
  // A second mapping, as another process makes, is the same word.
  HostWord& second = map_host_state(path);
  first.store(42);
  EXPECT_EQ(second.load(), 42u);
}

TEST(HostState, RefusesAFileThatIsNotTheUsersAlone) {
  TempDir dir;
  ASSERT_FALSE(dir.path.empty());
  const std::string own = dir.file("own");
  map_host_state(own);
  struct Case {
    const char* name;
    const char* reason;
    bool (*make)(const std::string& path, const std::string& own);
  };
  const Case cases[] = {
      {"a symbolic link to the user's own state", "is a symbolic link",
       [](const std::string& p, const std::string& o) { return ::symlink(o.c_str(), p.c_str()) == 0; }},
      {"readable by the group", "has mode 0640",
       [](const std::string& p, const std::string&) {
         const int fd = ::open(p.c_str(), O_CREAT | O_WRONLY, 0600);
         return fd >= 0 && ::fchmod(fd, 0640) == 0 && ::close(fd) == 0;
       }},
      {"writable by all", "has mode 0602",
       [](const std::string& p, const std::string&) {
         const int fd = ::open(p.c_str(), O_CREAT | O_WRONLY, 0600);
         return fd >= 0 && ::fchmod(fd, 0602) == 0 && ::close(fd) == 0;
       }},
      {"a FIFO", "is not a regular file",
       [](const std::string& p, const std::string&) { return ::mkfifo(p.c_str(), 0600) == 0; }},
      {"a directory", "could not be opened: Is a directory",
       [](const std::string& p, const std::string&) { return ::mkdir(p.c_str(), 0700) == 0; }},
      {"in a directory that does not exist", "could not be opened: No such file or directory",
       [](const std::string& p, const std::string&) { return ::unlink(p.c_str()) != 0 && ::rmdir(p.c_str()) != 0; }},
      {"another user's", "belongs to uid 65534, not to this user",
       [](const std::string& p, const std::string&) {
         const int fd = ::open(p.c_str(), O_CREAT | O_WRONLY, 0600);
         return fd >= 0 && ::fchown(fd, 65534, 65534) == 0 && ::close(fd) == 0;
       }},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = dir.file("case") + std::to_string(index++);
    if (std::string(c.name).find("does not exist") != std::string::npos) path = dir.file("none/state");
    if (!c.make(path, own)) {
      // Only root can give a file away.
      if (::geteuid() != 0 && std::string(c.reason).find("belongs") == 0) continue;
      ADD_FAILURE() << "could not set the case up";
      continue;
    }
    struct stat before, after;
    const bool existed = ::lstat(path.c_str(), &before) == 0;
    try {
      map_host_state(path);
      ADD_FAILURE() << "mapped";
    } catch (const Abort& abort) {
      EXPECT_EQ(abort.source, OsSource::kHostState);
      EXPECT_EQ(abort.message.rfind(path + " ", 0), 0u) << abort.message;
      EXPECT_NE(abort.message.find(c.reason), std::string::npos) << abort.message;
    }
    // Nothing refused is changed, nor made where there was nothing.
    if (existed) {
      ASSERT_EQ(::lstat(path.c_str(), &after), 0);
      EXPECT_EQ(after.st_mode, before.st_mode);
      EXPECT_EQ(after.st_size, before.st_size);
    } else {
      EXPECT_NE(::lstat(path.c_str(), &after), 0);
    }
  }
}

// ---- processes ------------------------------------------------------------------

struct Token {
  std::uint64_t turn;
  UuidBytes key;
};

// `procs` forked processes in a ring pass the turn `turns` times: each waits
// for the token from the one before it, makes a key with make() and counts
// a fault when the key is not above the key that came with the token. Returns
// the faults of all processes, or -1 when the ring could not run.
template <class Make>
long ping_pong(int procs, std::uint64_t turns, Make make) {
  std::vector<int> reads(static_cast<std::size_t>(procs)), writes(static_cast<std::size_t>(procs));
  for (int k = 0; k < procs; ++k) {
    int fds[2];
    if (::pipe(fds) != 0) return -1;
    reads[static_cast<std::size_t>(k)] = fds[0];
    writes[static_cast<std::size_t>(k)] = fds[1];
  }
  long* faults = shared_array<long>(static_cast<std::size_t>(procs));
  if (!faults) return -1;
  std::vector<pid_t> children;
  for (int k = 0; k < procs; ++k) {
    const pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) {
      // Process k reads pipe k and writes pipe k + 1.
      const int in = reads[static_cast<std::size_t>(k)];
      const int out = writes[static_cast<std::size_t>((k + 1) % procs)];
      long mine = 0;
      Token token;
      while (read_all(in, &token, sizeof token)) {
        if (token.turn >= turns) {
          // The game is over: the token goes once more round the ring,
          // one step per process, so that each of them ends.
          token.turn += 1;
          if (token.turn < turns + static_cast<std::uint64_t>(procs)) write_all(out, &token, sizeof token);
          break;
        }
        const UuidBytes key = make();
        if (token.turn > 0 && !(token.key < key)) ++mine;
        faults[k] = mine;
        token.key = key;
        token.turn += 1;
        if (!write_all(out, &token, sizeof token)) break;
      }
      ::_exit(0);
    }
    children.push_back(pid);
  }
  const Token start{0, UuidBytes{}};
  const bool started = write_all(writes[0], &start, sizeof start);
  for (int k = 0; k < procs; ++k) {
    ::close(reads[static_cast<std::size_t>(k)]);
    ::close(writes[static_cast<std::size_t>(k)]);
  }
  const bool clean = all_exited_cleanly(children);
  long total = 0;
  for (int k = 0; k < procs; ++k) total += faults[k];
  ::munmap(faults, sizeof(long) * static_cast<std::size_t>(procs));
  return started && clean ? total : -1;
}

TEST(HostProcesses, EveryKeyOfTheRingIsAboveTheOneBefore) {
  TempDir dir;
  ASSERT_FALSE(dir.path.empty());
  HostWord& word = map_host_state(dir.file("state"));
  constexpr std::uint64_t kTurns = 100000;
  struct Case {
    int procs;
    bool fraction;
    bool frozen;
  };
  const Case cases[] = {{2, false, false}, {8, true, false}, {3, false, true}, {5, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.procs) + " processes, " + (c.fraction ? "fraction" : "counter") +
                 (c.frozen ? ", frozen clock" : ", wall clock"));
    OsRandom random;
    const long faults = c.frozen ? ping_pong(c.procs, kTurns, [&] {
      FrozenClock clock;
      return generate_v7_host(word, c.fraction, random, clock);
    })
                                 : ping_pong(c.procs, kTurns, [&] {
                                     WallClock clock;
                                     return generate_v7_host(word, c.fraction, random, clock);
                                   });
    EXPECT_EQ(faults, 0);
  }
}

TEST(HostProcesses, TheRingFailsOnProcessScope) {
  // Each process with its own state, as without the host scope: with a
  // clock that stands still, each counts on from its own last key, so the
  // turn goes to a key below the one before. (With the wall clock the
  // counter fails the same way whenever two turns share a millisecond.)
  for (const bool fraction : {false, true}) {
    SCOPED_TRACE(fraction ? "fraction" : "counter");
    OsRandom random;
    FrozenClock clock;
    V7CounterState* state = nullptr;  // each child's own, made at its first key
    const long faults = ping_pong(2, 10000, [&] {
      if (!state) state = new V7CounterState;
      return fraction ? generate_v7_fraction(*state, random, clock) : generate_v7(*state, random, clock);
    });
    EXPECT_GT(faults, 0);
  }
}

// One key's CAS as a worker saw it.
struct Pair {
  std::uint64_t before, taken;
};

TEST(HostProcesses, ManyProcessesAtOnceTakeOneChainOfPositions) {
  // Sixteen processes, half with the counter and half with the fraction,
  // start together and record every CAS they made. Sorted by the position
  // taken, each key's `before` is the position of the key before it (the
  // first found the fresh word, the last left the word): the keys are the
  // word's modification order, one sequence across all processes, with no
  // position taken twice. Each process checks that its own keys rise and
  // carry their positions. MORVI_HOST_BURST_KEYS sets the keys per process
  // (the host-order suite runs 1e6).
  TempDir dir, files(false);
  ASSERT_FALSE(dir.path.empty() || files.path.empty());
  HostWord& word = map_host_state(dir.file("state"));
  const char* env = std::getenv("MORVI_HOST_BURST_KEYS");
  const std::uint64_t keys = env ? std::strtoull(env, nullptr, 10) : 20000;
  constexpr int kProcs = 16;
  int gate[2];
  ASSERT_EQ(::pipe(gate), 0);
  std::vector<pid_t> children;
  for (int k = 0; k < kProcs; ++k) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(gate[1]);
      char byte;
      if (::read(gate[0], &byte, 1) != 0) ::_exit(3);  // end of file: all go at once
      std::FILE* out = std::fopen((files.path + "/pairs" + std::to_string(k)).c_str(), "wb");
      if (!out) ::_exit(4);
      OsRandom random;
      WallClock clock;
      UuidBytes last{};
      for (std::uint64_t i = 0; i < keys; ++i) {
        HostTake took{};
        const UuidBytes key = generate_v7_host(word, k % 2 == 1, random, clock, &took);
        if ((i > 0 && !(last < key)) || host_position_of(key) != took.taken) ::_exit(5);
        last = key;
        const Pair pair{took.before, took.taken};
        if (std::fwrite(&pair, sizeof pair, 1, out) != 1) ::_exit(6);
      }
      ::_exit(std::fclose(out) == 0 ? 0 : 7);
    }
    children.push_back(pid);
  }
  ::close(gate[0]);
  ::close(gate[1]);
  ASSERT_TRUE(all_exited_cleanly(children));

  // Merge the sixteen rising streams by position.
  std::vector<std::FILE*> in;
  for (int k = 0; k < kProcs; ++k) in.push_back(std::fopen((files.path + "/pairs" + std::to_string(k)).c_str(), "rb"));
  using Head = std::pair<Pair, int>;
  auto later = [](const Head& a, const Head& b) { return a.first.taken > b.first.taken; };
  std::priority_queue<Head, std::vector<Head>, decltype(later)> heads(later);
  for (int k = 0; k < kProcs; ++k) {
    ASSERT_NE(in[static_cast<std::size_t>(k)], nullptr);
    Pair p;
    if (std::fread(&p, sizeof p, 1, in[static_cast<std::size_t>(k)]) == 1) heads.push({p, k});
  }
  std::uint64_t previous = 0, merged = 0, breaks = 0;
  while (!heads.empty()) {
    const Head head = heads.top();
    heads.pop();
    if (head.first.before != previous) ++breaks;
    previous = head.first.taken;
    ++merged;
    Pair p;
    if (std::fread(&p, sizeof p, 1, in[static_cast<std::size_t>(head.second)]) == 1) heads.push({p, head.second});
  }
  for (std::FILE* f : in) std::fclose(f);
  EXPECT_EQ(merged, keys * kProcs);
  EXPECT_EQ(breaks, 0u);
  EXPECT_EQ(previous, word.load());
}


TEST(HostProcesses, ThreadsTakeOneChainAndAForkAmidThemCarriesOn) {
  // Eight threads of one process, precisions mixed, record every CAS: sorted
  // by position the pairs form one chain from the fresh word. Meanwhile the
  // process forks: the child, forked while the threads are mid-update, makes
  // keys above the word as it stood before the fork.
  TempDir dir;
  ASSERT_FALSE(dir.path.empty());
  HostWord& word = map_host_state(dir.file("state"));
  constexpr int kThreads = 8;
  constexpr std::size_t kKeys = 20000;
  std::vector<std::vector<Pair>> pairs(kThreads);
  std::atomic<int> running{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      OsRandom random;
      WallClock clock;
      running.fetch_add(1);
      for (std::size_t i = 0; i < kKeys; ++i) {
        HostTake took{};
        generate_v7_host(word, t % 2 == 1, random, clock, &took);
        pairs[static_cast<std::size_t>(t)].push_back({took.before, took.taken});
      }
    });
  }
  bool child_ok = true;
  if (kForkAmidThreads) {
    while (running.load() < kThreads) std::this_thread::yield();
    const std::uint64_t at_fork = word.load();
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      OsRandom random;
      WallClock clock;
      std::uint64_t last = at_fork;
      for (int i = 0; i < 1000; ++i) {
        HostTake took{};
        generate_v7_host(word, i % 2 == 1, random, clock, &took);
        if (took.taken <= last) ::_exit(1);
        last = took.taken;
      }
      ::_exit(0);
    }
    child_ok = all_exited_cleanly({pid});
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_TRUE(child_ok);
  std::vector<Pair> all;
  for (const auto& own : pairs) all.insert(all.end(), own.begin(), own.end());
  std::sort(all.begin(), all.end(), [](const Pair& a, const Pair& b) { return a.taken < b.taken; });
  // The child's keys took positions of the same word: the chain skips them,
  // so each `before` is at least the position before it and the chain holds
  // exactly where no child key came between.
  std::uint64_t previous = 0, breaks = 0, skipped = 0;
  for (const Pair& p : all) {
    if (p.before < previous) ++breaks;
    if (p.before != previous) ++skipped;
    previous = p.taken;
  }
  EXPECT_EQ(breaks, 0u);
  EXPECT_LE(skipped, kForkAmidThreads ? 1000u : 0u);
  EXPECT_EQ(all.size(), kThreads * kKeys);
  for (std::size_t i = 1; i < all.size(); ++i) ASSERT_LT(all[i - 1].taken, all[i].taken);
}

TEST(HostProcesses, WorkersKilledMidBurstLeaveTheStateUsable) {
  // 100 rounds: four workers make keys through the process wiring without
  // end, each saying so after its first key; once all four have, they are
  // killed. The parent's next key must lie above every key the workers
  // recorded (the one being made at the kill included, as its position is
  // in the word if its CAS went through).
  TempDir dir;
  ASSERT_FALSE(dir.path.empty());
  HostWord& word = map_host_state(dir.file(("morvi-v7-host." + std::to_string(::geteuid())).c_str()));
  constexpr int kWorkers = 4, kRounds = 100;
  std::uint64_t* latest = shared_array<std::uint64_t>(kWorkers);
  ASSERT_NE(latest, nullptr);
  OsRandom random;
  WallClock clock;
  for (int round = 0; round < kRounds; ++round) {
    int started[2];
    ASSERT_EQ(::pipe(started), 0);
    std::vector<pid_t> workers;
    for (int k = 0; k < kWorkers; ++k) {
      const pid_t pid = ::fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        ::setenv("MORVI_HOST_STATE_DIR", dir.path.c_str(), 1);
        for (std::uint64_t i = 0;; ++i) {
          const UuidBytes key = process_v7_host((i + static_cast<std::uint64_t>(k)) % 2 == 1);
          __atomic_store_n(&latest[k], host_position_of(key), __ATOMIC_RELEASE);
          if (i == 0 && ::write(started[1], "s", 1) != 1) ::_exit(2);
        }
      }
      workers.push_back(pid);
    }
    ::close(started[1]);
    char bytes[kWorkers];
    ASSERT_TRUE(read_all(started[0], bytes, sizeof bytes));
    ::close(started[0]);
    for (const pid_t pid : workers) ::kill(pid, SIGKILL);
    for (const pid_t pid : workers) {
      int status = 0;
      ASSERT_EQ(::waitpid(pid, &status, 0), pid);
      ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "a worker ended before the kill";
    }
    std::uint64_t highest = 0;
    for (int k = 0; k < kWorkers; ++k) highest = std::max(highest, __atomic_load_n(&latest[k], __ATOMIC_ACQUIRE));
    HostTake took{};
    const UuidBytes after = generate_v7_host(word, round % 2 == 1, random, clock, &took);
    ASSERT_GE(took.before, highest) << "round " << round;
    ASSERT_GT(host_position_of(after), highest) << "round " << round;
  }
  ::munmap(latest, sizeof(std::uint64_t) * kWorkers);
}

}  // namespace
}  // namespace morvi

#endif  // __linux__
