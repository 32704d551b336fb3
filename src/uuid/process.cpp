#include "uuid/process.h"

#include "uuid/clock.h"
#include "uuid/generate.h"
#include "uuid/time_based.h"

namespace morvi {

namespace {
OsRandom os_random;
WallClock wall_clock;
ClockSequenceState clock_sequence_state;  // shared by versions 1 and 6
V7CounterState v7_state;
}  // namespace

UuidBytes process_v4() { return generate_v4(os_random); }
UuidBytes process_v1() { return generate_v1(clock_sequence_state, os_random, wall_clock); }
UuidBytes process_v6() { return generate_v6(clock_sequence_state, os_random, wall_clock); }
UuidBytes process_v7() { return generate_v7(v7_state, os_random, wall_clock); }

void process_v7_at(std::size_t n, const std::function<std::uint64_t(std::size_t)>& millis,
                   const std::function<void(std::size_t, const UuidBytes&)>& emit) {
  generate_v7_at_each(n, millis, os_random, emit);
}

}  // namespace morvi
