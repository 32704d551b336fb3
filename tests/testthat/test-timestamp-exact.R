# Sub-second timestamps of versions 1 and 6 are the correctly rounded double of
# the exact instant (ticks - 122192928000000000) / 10^7 seconds since 1970.
# The expected doubles were computed from the tick counts with exact rational
# arithmetic (Python: float(Fraction(ticks - 0x01B21DD213814000, 10**7))) and
# are written in hexadecimal, which R reads without rounding. For each of
# these, shifting a sum of whole seconds and fraction by the epoch afterwards
# gives another double, off by 2.4e-7 s to 7.6e-6 s.

test_that("version 1 and 6 times are the correctly rounded instants", {
  cases <- data.frame(
    v1 = c("04c29687-833b-11ee-9234-0123456789ab",   # 2023-11-14 22:13:20.1234567
           "22807091-5bbc-1b3b-9234-0123456789ab",   # 4147, just below 2^36 s
           "c3ee96d1-5b36-1b3b-9234-0123456789ab",
           "3ceb3ffe-6ea1-112f-9234-0123456789ab",   # 1853, before 1970
           "3655e6d2-1dd2-11b2-9234-0123456789ab",   # 58.4361682 s past 1970
           "94ce1bf5-cc64-11f3-9234-0123456789ab"),  # 2028
    v6 = c("1ee833b0-4c29-6687-9234-0123456789ab",
           "b3b5bbc2-2807-6091-9234-0123456789ab",
           "b3b5b36c-3ee9-66d1-9234-0123456789ab",
           "12f6ea13-ceb3-6ffe-9234-0123456789ab",
           "1b21dd23-655e-66d2-9234-0123456789ab",
           "1f3cc649-4ce1-6bf5-9234-0123456789ab"),
    seconds = c(0x1.954fc4007e6b7p+30, 0x1.fff72c8a6caa7p+35, 0x1.fff7109235693p+35,
                -0x1.b680fe0d2a8afp+31, 0x1.d37d45c0d4710p+5, 0x1.b8c8af39945b2p+30))
  for (version in c("v1", "v6")) {
    expect_identical(as.numeric(uuid_timestamp(cases[[version]])), cases$seconds)
  }
})
