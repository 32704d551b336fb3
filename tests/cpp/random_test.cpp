// Version-4 layout, the batch loop and the entropy rules of every platform.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#if defined(__linux__)
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "uuid/abort.h"
#include "uuid/entropy.h"
#include "uuid/entropy_rules.h"
#include "uuid/entropy_run.h"
#include "uuid/batch.h"
#include "uuid/random_based.h"
#include "uuid/uuid.h"
#include "uuid/vdso_random.h"

namespace morvi {
namespace {

std::string canonical(const UuidBytes& value) {
  char text[kCanonicalLength];
  format_canonical(value, text);
  return std::string(text, kCanonicalLength);
}

// Serves 0x00, 0x01, ... in order and fails from call `fail_at` (1-based) on.
struct CountingRandom {
  int calls = 0;
  int fail_at = 0;
  std::uint8_t next = 0;
  std::optional<EntropyError> operator()(std::uint8_t* data, std::size_t length) {
    ++calls;
    if (fail_at != 0 && calls >= fail_at) return EntropyError{5};
    for (std::size_t i = 0; i < length; ++i) data[i] = next++;
    return std::nullopt;
  }
};

TEST(CanonicalText, FormatsBytesInIndexOrder) {
  UuidBytes counting{};
  for (int i = 0; i < 16; ++i) counting[i] = static_cast<std::uint8_t>(i);
  EXPECT_EQ(canonical(counting), "00010203-0405-0607-0809-0a0b0c0d0e0f");
  EXPECT_EQ(canonical(kNilUuid), "00000000-0000-0000-0000-000000000000");
  EXPECT_EQ(canonical(kMaxUuid), "ffffffff-ffff-ffff-ffff-ffffffffffff");
}

TEST(Version4, KeepsTheDrawInOrderAndSetsVersionAndVariant) {
  CountingRandom random;
  EXPECT_EQ(canonical(generate_v4(random)), "00010203-0405-4607-8809-0a0b0c0d0e0f");
  EXPECT_EQ(random.calls, 1);

  // All-ones draws keep every random bit and only clear the fixed ones.
  auto ones = [](std::uint8_t* data, std::size_t length) -> std::optional<EntropyError> {
    std::memset(data, 0xff, length);
    return std::nullopt;
  };
  EXPECT_EQ(canonical(generate_v4(ones)), "ffffffff-ffff-4fff-bfff-ffffffffffff");
}

TEST(Version4, FailedDrawAbortsWithTheOsCode) {
  CountingRandom random;
  random.fail_at = 1;
  try {
    generate_v4(random);
    FAIL() << "no abort";
  } catch (const Abort& abort) {
    EXPECT_EQ(abort.message, "could not retrieve random bytes for uuid: OS Error: 5");
  }
}

TEST(GenerateBatch, CountsAndOrder) {
  auto never = [] {};
  for (int n : {0, -1, -2147483647 - 1}) {
    CountingRandom random;
    auto values = generate_batch(n, [&] { return generate_v4(random); }, never);
    EXPECT_TRUE(values.empty());
    EXPECT_EQ(random.calls, 0) << "n = " << n;
  }
  CountingRandom random;
  auto values = generate_batch(3, [&] { return generate_v4(random); }, never);
  ASSERT_EQ(values.size(), 3u);
  EXPECT_EQ(random.calls, 3);
  EXPECT_EQ(canonical(values[0]), "00010203-0405-4607-8809-0a0b0c0d0e0f");
  EXPECT_EQ(canonical(values[1]), "10111213-1415-4617-9819-1a1b1c1d1e1f");
}

TEST(GenerateBatch, AbortInTheMiddleLeavesNoResult) {
  CountingRandom random;
  random.fail_at = 3;
  EXPECT_THROW(generate_batch(5, [&] { return generate_v4(random); }, [] {}), Abort);
  EXPECT_EQ(random.calls, 3);
}

TEST(GenerateBatch, PollsEveryInterval) {
  int polls = 0;
  auto values = generate_batch(3 * kPollInterval, [] { return kNilUuid; }, [&] { ++polls; });
  EXPECT_EQ(values.size(), static_cast<std::size_t>(3 * kPollInterval));
  EXPECT_EQ(polls, 3);
}

TEST(OsRandom, FillsAndDiffers) {
  EXPECT_EQ(fill_random(nullptr, 0), std::nullopt);
  std::set<std::string> seen;
  OsRandom os;
  for (int i = 0; i < 1000; ++i) {
    std::string text = canonical(generate_v4(os));
    EXPECT_EQ(text[14], '4');
    EXPECT_NE(std::string("89ab").find(text[19]), std::string::npos);
    seen.insert(text);
  }
  EXPECT_EQ(seen.size(), 1000u);
  // Larger than one getentropy() request, so the chunking is exercised.
  std::uint8_t big[1000] = {};
  ASSERT_EQ(fill_random(big, sizeof big), std::nullopt);
  int zeros = 0;
  for (std::uint8_t b : big) zeros += b == 0;
  EXPECT_LT(zeros, 30);
}

// The path in use is one of this platform's, and the one the test run
// expects where it says: the suites that run this binary on a chosen path set
// MORVI_EXPECT_RANDOM_SOURCE, "vdso" by default where the kernel has it,
// "getrandom" with MORVI_RANDOM=syscall and under valgrind, which hides the
// vDSO from the process.
TEST(OsRandom, TakesTheExpectedPath) {
  std::uint8_t b[16];
  ASSERT_EQ(fill_random(b, sizeof b), std::nullopt);
  const std::string name = random_source_name();
#if defined(_WIN32)
  const std::set<std::string> platform{"BCryptGenRandom"};
#elif defined(__APPLE__) || defined(MORVI_ENTROPY_GETENTROPY)
  const std::set<std::string> platform{"getentropy"};
#else
  const std::set<std::string> platform{"vdso", "getrandom"};
#endif
  EXPECT_EQ(platform.count(name), 1u) << name;
  const char* expected = std::getenv("MORVI_EXPECT_RANDOM_SOURCE");
  if (expected != nullptr && *expected != 0) {
    EXPECT_EQ(name, expected);
  }
}

// A run of draws (one chunk of UUIDs): its draws are fresh and distinct,
// taken with the thread's own vDSO state where that path is in use; a draw
// inside the run that does not go through it (a signal handler's, a nested
// run's) still succeeds, by the system call; and once the run ends the
// thread's own draws take the vDSO again.
TEST(OsRandomRun, DrawsFreshAndFreesTheThreadAtItsEnd) {
  std::set<std::string> seen;
  {
    OsRandomRun run;
    for (int i = 0; i < 1000; ++i) {
      // As a source (operator()) and as the generators draw (draw_or_abort).
      std::string key(16, '\0');
      if (i % 2) {
        ASSERT_EQ(run(reinterpret_cast<std::uint8_t*>(&key[0]), key.size()), std::nullopt);
      } else {
        key = canonical(generate_v4(run));
      }
      seen.insert(key);
      if (i % 100 == 0) {
        std::uint8_t inner[16];
        ASSERT_EQ(fill_random(inner, sizeof inner), std::nullopt);
        OsRandomRun nested;
        ASSERT_EQ(nested(inner, sizeof inner), std::nullopt);
        seen.insert(std::string(reinterpret_cast<const char*>(inner), sizeof inner));
      }
    }
    if (vdso_random_active()) {
      EXPECT_NE(vdso_random_own_state(), nullptr);
      std::uint8_t b[16];
      EXPECT_LT(vdso_random_fill(b, sizeof b), 0) << "the run holds the thread's state";
    }
  }
  EXPECT_EQ(seen.size(), 1010u);
  std::uint8_t b[16];
  EXPECT_EQ(vdso_random_fill(b, sizeof b), vdso_random_active() ? 16 : -1);
}

// 16-byte draws as keys, so that any two equal draws show.
std::string draw_key() {
  std::string key(16, '\0');
  if (fill_random(reinterpret_cast<std::uint8_t*>(&key[0]), key.size())) return std::string();
  return key;
}

// Threads drawing at once, in waves, so that later threads take the states
// that ended threads handed back: no two draws are equal and none fails.
// (ThreadSanitizer cannot see the vDSO's writes to a shared state; equal
// draws would.) On the vDSO path the pool maps fewer states than threads
// ever drew, which it could not if ended threads kept theirs.
TEST(OsRandomConcurrency, DistinctDrawsAcrossThreadsAndReusedStates) {
  constexpr int kThreads = 16, kDraws = 2000, kWaves = 4;
  std::vector<std::vector<std::string>> drawn(kThreads * kWaves);
  for (int wave = 0; wave < kWaves; ++wave) {
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&drawn, slot = wave * kThreads + t] {
        for (int i = 0; i < kDraws; ++i) drawn[slot].push_back(draw_key());
      });
    }
    for (std::thread& thread : threads) thread.join();
  }
  std::set<std::string> seen;
  for (const auto& keys : drawn) {
    for (const std::string& key : keys) {
      ASSERT_EQ(key.size(), 16u) << "a draw failed";
      seen.insert(key);
    }
  }
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(kThreads * kDraws * kWaves));
  if (vdso_random_active()) {
    EXPECT_GT(vdso_random_states_mapped(), 0u);
    EXPECT_LT(vdso_random_states_mapped(), static_cast<std::size_t>(kThreads * kWaves));
  } else {
    EXPECT_EQ(vdso_random_states_mapped(), 0u);
  }
}

#if defined(__linux__)

// AddressSanitizer's allocator (clang 14) can deadlock in a child forked while
// other threads allocate, so under it the drawing threads end before the
// forks: the children then reuse the states those threads handed back.
#if defined(__SANITIZE_ADDRESS__)
#define MORVI_FORK_WITH_LIVE_THREADS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define MORVI_FORK_WITH_LIVE_THREADS 0
#endif
#endif
#ifndef MORVI_FORK_WITH_LIVE_THREADS
#define MORVI_FORK_WITH_LIVE_THREADS 1
#endif

// fork() while other threads are drawing: every child, and new threads in
// every child, draw values that no child and not the parent ever draw. The
// children write theirs to a pipe.
TEST(OsRandomFork, ChildrenAndParentNeverDrawAlike) {
  constexpr int kChildren = 3, kDraws = 2000;
  std::set<std::string> seen;
  std::size_t total = 0;
  auto keep = [&](const std::string& key) {
    EXPECT_EQ(key.size(), 16u) << "a draw failed";
    seen.insert(key);
    ++total;
  };
  for (int i = 0; i < kDraws; ++i) keep(draw_key());  // the parent's state exists

  std::vector<std::thread> busy;
  std::vector<std::vector<std::string>> busy_drawn(2);
  for (int t = 0; t < 2; ++t) {
    busy.emplace_back([&busy_drawn, t] {
      for (int i = 0; i < 4 * kDraws; ++i) busy_drawn[t].push_back(draw_key());
    });
  }
  if (!MORVI_FORK_WITH_LIVE_THREADS) {
    for (std::thread& thread : busy) thread.join();
  }
  std::vector<int> pipes;
  std::vector<pid_t> children;
  for (int c = 0; c < kChildren; ++c) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(fds[0]);
      std::vector<std::string> mine(3 * kDraws);
      std::thread a([&] { for (int i = 0; i < kDraws; ++i) mine[i] = draw_key(); });
      std::thread b([&] { for (int i = 0; i < kDraws; ++i) mine[kDraws + i] = draw_key(); });
      for (int i = 0; i < kDraws; ++i) mine[2 * kDraws + i] = draw_key();
      a.join();
      b.join();
      int status = 0;
      for (const std::string& key : mine) {
        if (key.size() != 16 || write(fds[1], key.data(), 16) != 16) status = 1;
      }
      _exit(status);
    }
    close(fds[1]);
    pipes.push_back(fds[0]);
    children.push_back(pid);
  }
  for (int i = 0; i < kDraws; ++i) keep(draw_key());
  for (std::thread& thread : busy) {
    if (thread.joinable()) thread.join();
  }
  for (const auto& keys : busy_drawn) {
    for (const std::string& key : keys) keep(key);
  }
  for (int c = 0; c < kChildren; ++c) {
    std::string key(16, '\0');
    std::size_t received = 0;
    while (read(pipes[c], &key[0], 16) == 16) {
      keep(key);
      ++received;
    }
    close(pipes[c]);
    int status = -1;
    ASSERT_EQ(waitpid(children[c], &status, 0), children[c]);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child " << c;
    EXPECT_EQ(received, 3u * kDraws) << "child " << c;
  }
  EXPECT_EQ(total, (2u + 8u + 3u * kChildren) * kDraws);
  EXPECT_EQ(seen.size(), total);
}

#endif

TEST(EntropyRules, WindowsStatusAndChunks) {
  struct Case {
    std::uint32_t status;
    bool filled;
    std::uint32_t code;
  };
  const Case cases[] = {
      {0x00000000u, true, 0},          {0x40000000u, true, 0x40000000u},
      {0x80000005u, true, 0x00000005u}, {0xBFFFFFFFu, true, 0x3FFFFFFFu},
      {0xC0000000u, false, 0x40000000u}, {0xC000000Du, false, 1073741837u},
      {0xFFFFFFFFu, false, 0x7FFFFFFFu},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(bcrypt_status_filled(c.status), c.filled) << std::hex << c.status;
    EXPECT_EQ(entropy_code_from_status(c.status), c.code) << std::hex << c.status;
  }
  EXPECT_EQ(bcrypt_chunk_length(16), 16u);
  EXPECT_EQ(bcrypt_chunk_length(0xFFFFFFFFull), 0xFFFFFFFFull);
  EXPECT_EQ(bcrypt_chunk_length(0x100000000ull), 0xFFFFFFFFull);
  EXPECT_EQ(bcrypt_chunk_length(0x100000000ull - 0xFFFFFFFFull), 1u);
}

TEST(EntropyError, Describes) {
  EXPECT_EQ(describe(EntropyError{1073741837u}), "OS Error: 1073741837");
}

}  // namespace
}  // namespace morvi

namespace morvi {
namespace {

// The Windows fill loop with scripted statuses: which calls it makes, in what
// chunks, and which code it reports.
struct ScriptedWindowsSource {
  std::vector<std::uint32_t> statuses;  // one per primary call; 0 after the end
  std::vector<bool> fallbacks;          // one per fallback call; false after the end
  std::vector<std::uint64_t> primary_chunks, fallback_chunks;

  std::optional<EntropyError> fill(std::uint64_t length) {
    std::size_t p = 0, f = 0;
    return fill_in_bcrypt_chunks(
        length,
        [&](std::uint64_t, std::uint64_t chunk) {
          primary_chunks.push_back(chunk);
          return p < statuses.size() ? statuses[p++] : 0u;
        },
        [&](std::uint64_t, std::uint64_t chunk) {
          fallback_chunks.push_back(chunk);
          return f < fallbacks.size() ? static_cast<bool>(fallbacks[f++]) : false;
        });
  }
};

TEST(WindowsFillLoop, StatusesFallbackAndChunks) {
  {  // Success and warning severities fill; no fallback.
    ScriptedWindowsSource source{{0x00000000u, 0x80000005u}, {}, {}, {}};
    EXPECT_EQ(source.fill(0x100000000ull), std::nullopt);
    EXPECT_EQ(source.primary_chunks, (std::vector<std::uint64_t>{0xFFFFFFFFull, 1}));
    EXPECT_TRUE(source.fallback_chunks.empty());
  }
  {  // An error status that the fallback mends.
    ScriptedWindowsSource source{{0xC0000001u}, {true}, {}, {}};
    EXPECT_EQ(source.fill(16), std::nullopt);
    EXPECT_EQ(source.fallback_chunks, (std::vector<std::uint64_t>{16}));
  }
  {  // Both fail: the primary's status without its top bit, and nothing after.
    ScriptedWindowsSource source{{0x00000000u, 0xC000000Du}, {false}, {}, {}};
    auto error = source.fill(0x100000000ull + 0xFFFFFFFFull);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->code, 1073741837u);
    EXPECT_EQ(source.primary_chunks.size(), 2u);
  }
  {  // Nothing to fill: no call at all.
    ScriptedWindowsSource source{};
    EXPECT_EQ(source.fill(0), std::nullopt);
    EXPECT_TRUE(source.primary_chunks.empty());
  }
}

}  // namespace
}  // namespace morvi
