"""The rule for given times, written from its statement alone.

A time given as a double stands for the shortest decimal that reads back
as the same double (repr), floored to the layout's grid. Reads one double
per line on stdin, in C99 hex form (R's sprintf("%a")), and writes per line
the Gregorian tick of versions 1 and 6 (15 hex digits), the millisecond of
version 7 (12 hex digits) and its 1/4096-ms step (12 + 3 hex digits), each
"NA" where the count lies outside its field.
"""
import math
import sys
from fractions import Fraction

GREGORIAN_OFFSET = 0x01B21DD213814000  # 100 ns ticks from 1582-10-15 to 1970


def count(t, per_second):
    return math.floor(Fraction(repr(t)) * per_second)


def field(value, bits, digits):
    return "%0*x" % (digits, value) if 0 <= value < (1 << bits) else "NA"


for line in sys.stdin:
    t = float.fromhex(line.strip())
    tick = count(t, 10**7) + GREGORIAN_OFFSET
    millis = count(t, 1000)
    steps = count(t, 4096000)
    print(field(tick, 60, 15), field(millis, 48, 12), field(steps, 60, 15))
