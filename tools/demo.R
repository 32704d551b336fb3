# A short tour: generate UUIDs of every kind, then inspect them.
library(morvi)
core <- asNamespace("morvi")

cat("version 4, random:\n");          print(core$uuid_core_v4(3L, FALSE))
cat("version 7, time-ordered:\n");    print(core$uuid_core_v7(3L, FALSE))
cat("version 1 and 6, time-based:\n"); print(c(core$uuid_core_v1(1L, FALSE), core$uuid_core_v6(1L, FALSE)))
cat("version 5 of \"www.example.com\" in the DNS namespace:\n")
print(core$uuid_core_v5("6ba7b810-9dad-11d1-80b4-00c04fd430c8", "www.example.com", FALSE))
cat("nil and max:\n");                print(c(core$uuid_core_nil(FALSE), core$uuid_core_max(FALSE)))

texts <- c("{5D3F81C2-A7E4-4B19-8E63-0C2F9B7A41D8}", "not-a-uuid", core$uuid_core_v7(1L, FALSE))
cat("\ninspecting", length(texts), "texts:\n")
print(data.frame(text = texts, valid = core$uuid_core_validate(texts),
                 version = core$uuid_core_version(texts)))
cat("\nthe fields of the valid ones:\n")
print(as.data.frame(core$uuid_core_parse_fields(texts[core$uuid_core_validate(texts)])))

n <- 1e6
elapsed <- system.time(core$uuid_core_v7(n, FALSE))[["elapsed"]]
cat(sprintf("\n%g version 7 UUIDs in %.2f s\n", n, elapsed))
