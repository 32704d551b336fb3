"""Python's oracle for tools/suites/83-node-clock-peers.sh.

python3 node_clock_oracle.py cases DIR writes DIR/cases.txt: 1,000 lines
"seconds ticks node clock_seq", times from 1970 to 2100 to the 100 ns tick
(seconds + ticks / 10^7) that a double can carry: those whose decimal
"seconds.ticks" is the shortest decimal of its double (repr()), so that R
reads the decimal as a double that stands for that tick. Near the present
doubles lie 238 ns apart and one tick in two or three has such a double.
The edges of the tick, the clock sequence and the node come first.

python3 node_clock_oracle.py check DIR then runs the standard
library's uuid.uuid1(node, clock_seq), which reads the time itself, run with
time.time_ns() set to each case's time and the module's memory of its last
timestamp cleared, so that each UUID is the generator's own for that time.
Writes DIR/python_v1.txt, and DIR/python_fields_v1.txt: "seconds ticks
node clock_seq" of each of morvi's version 1 UUIDs as uuid.UUID reads them,
in the form of DIR/cases.txt."""
import random
import sys
import time
import uuid
from decimal import Decimal

mode, folder = sys.argv[1], sys.argv[2]


def lines(name):
    with open(f"{folder}/{name}.txt") as f:
        return f.read().splitlines()


def put(name, values):
    with open(f"{folder}/{name}.txt", "w") as f:
        f.writelines(v + "\n" for v in values)


def survives(seconds, ticks):
    decimal = f"{seconds}.{ticks:07d}"
    return Decimal(repr(float(decimal))) == Decimal(decimal)


if mode == "cases":
    rng = random.Random(35)
    cases = [(0, 0, "000000000000", 0), (1700000000, 9999998, "ffffffffffff", 16383),
             (4102444799, 9999995, "010000000000", 1)]
    assert all(survives(s, t) for s, t, _, _ in cases)
    while len(cases) < 1000:
        seconds, ticks = rng.randrange(4102444800), rng.randrange(10**7)
        if survives(seconds, ticks):
            cases.append((seconds, ticks, f"{rng.getrandbits(48):012x}", rng.randrange(16384)))
    put("cases", [f"{s} {t} {node} {seq}" for s, t, node, seq in cases])
    sys.exit(0)

made = []
real_time_ns = time.time_ns
try:
    for case in lines("cases"):
        seconds, ticks, node, clock_seq = case.split()
        nanoseconds = int(seconds) * 10**9 + int(ticks) * 100
        time.time_ns = lambda: nanoseconds
        uuid._last_timestamp = None
        made.append(str(uuid.uuid1(node=int(node, 16), clock_seq=int(clock_seq))))
finally:
    time.time_ns = real_time_ns
put("python_v1", made)
read = []
for text in lines("morvi_v1"):
    u = uuid.UUID(text)
    seconds, ticks = divmod(u.time - 0x01B21DD213814000, 10**7)
    read.append(f"{seconds} {ticks} {u.node:012x} {u.clock_seq}")
put("python_fields_v1", read)
print(f"Python {sys.version.split()[0]}: uuid.uuid1 for {len(made)} cases")
