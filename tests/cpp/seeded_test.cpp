// The seeded scopes through the random source that the process-wide
// generators use: nesting, closing, other threads and forked children.
#include "uuid/seeded.h"

#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

namespace morvi {
namespace {

std::vector<std::uint8_t> stream_bytes(std::int64_t seed, std::size_t skip, std::size_t length) {
  std::vector<std::uint8_t> bytes(skip + length);
  seed_stream(seed).fill(bytes.data(), bytes.size());
  return std::vector<std::uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(skip), bytes.end());
}

std::vector<std::uint8_t> draw(std::size_t length) {
  std::vector<std::uint8_t> bytes(length);
  SessionRandom random;
  EXPECT_FALSE(random(bytes.data(), length).has_value());
  return bytes;
}

// A run of draws takes the stream of the scope open when it began, as
// SessionRandom would, and the operating system outside every scope.
TEST(SeedScopes, ARunOfDrawsTakesTheScopesStream) {
  ASSERT_FALSE(seeded_here());
  const int depth = open_seed_scope(7);
  {
    const SessionRandomRun run;
    std::vector<std::uint8_t> bytes(48);
    for (std::size_t at = 0; at < bytes.size(); at += 16) ASSERT_FALSE(run(bytes.data() + at, 16).has_value());
    EXPECT_EQ(bytes, stream_bytes(7, 0, 48));
  }
  close_seed_scope(depth);
  const SessionRandomRun run;
  std::vector<std::uint8_t> bytes(16);
  ASSERT_FALSE(run(bytes.data(), bytes.size()).has_value());
  EXPECT_NE(bytes, stream_bytes(7, 48, 16));
}

TEST(SeedScopes, NestAndResumeTheOuterStream) {
  ASSERT_FALSE(seeded_here());
  EXPECT_EQ(open_seed_scope(42), 1);
  EXPECT_EQ(draw(16), stream_bytes(42, 0, 16));
  EXPECT_EQ(open_seed_scope(43), 2);
  EXPECT_EQ(draw(5), stream_bytes(43, 0, 5));
  close_seed_scope(2);
  EXPECT_EQ(draw(100), stream_bytes(42, 16, 100));  // across a block boundary
  EXPECT_STREQ(session_random_source_name(), "seeded");
  close_seed_scope(1);
  EXPECT_FALSE(seeded_here());
  EXPECT_STRNE(session_random_source_name(), "seeded");
  EXPECT_NE(draw(16), stream_bytes(42, 116, 16));
}

TEST(SeedScopes, ClosingAScopeClosesThoseInsideAndClosedDepthsAreNoFault) {
  open_seed_scope(1);
  open_seed_scope(2);
  open_seed_scope(3);
  close_seed_scope(2);
  EXPECT_EQ(draw(8), stream_bytes(1, 0, 8));
  close_seed_scope(3);  // already closed with 2
  close_seed_scope(0);
  EXPECT_TRUE(seeded_here());
  close_seed_scope(1);
  EXPECT_FALSE(seeded_here());
  close_seed_scope(1);
  EXPECT_FALSE(seeded_here());
}

TEST(SeedScopes, OtherThreadsDrawFromTheOperatingSystem) {
  open_seed_scope(42);
  bool seeded_there = true;
  std::vector<std::uint8_t> there;
  std::thread([&] {
    seeded_there = seeded_here();
    there = draw(32);
  }).join();
  EXPECT_FALSE(seeded_there);
  EXPECT_NE(there, stream_bytes(42, 0, 32));
  EXPECT_EQ(draw(32), stream_bytes(42, 0, 32));  // the other thread took nothing from the stream
  close_seed_scope(1);
}

#if !defined(_WIN32)
TEST(SeedScopes, AForkedChildForgetsTheParentsScopes) {
  open_seed_scope(42);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Exit status: 0 when the child draws from the OS and can open its own scope.
    int status = seeded_here() ? 1 : 0;
    if (draw(16) == stream_bytes(42, 0, 16)) status |= 2;
    close_seed_scope(1);  // the parent's scope, as R would close it: no fault
    if (open_seed_scope(7) != 1 || draw(16) != stream_bytes(7, 0, 16)) status |= 4;
    _exit(status);
  }
  int status = -1;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(seeded_here());
  EXPECT_EQ(draw(16), stream_bytes(42, 0, 16));
  close_seed_scope(1);
}
#endif

}  // namespace
}  // namespace morvi
