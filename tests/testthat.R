library(testthat)
library(morvi)

test_check("morvi")
