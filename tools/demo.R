# A short tour: generate UUIDs of every kind, then inspect them.
library(morvi)

cat("version 4, random:\n");           print(uuid_v4(3))
cat("version 7, time-ordered:\n");     print(uuid_v7(3))
cat("version 1 and 6, time-based:\n"); print(c(uuid_v1(), uuid_v6()))
cat("version 5 of \"www.example.com\" in the DNS namespace:\n")
print(uuid_v5("6ba7b810-9dad-11d1-80b4-00c04fd430c8", "www.example.com"))
cat("nil and max:\n");                 print(c(uuid_nil(), uuid_max()))

texts <- c("{5D3F81C2-A7E4-4B19-8E63-0C2F9B7A41D8}", "not-a-uuid", NA, uuid_v7(), uuid_v6())
cat("\ninspecting", length(texts), "texts:\n")
print(data.frame(text = texts, valid = uuid_validate(texts), version = uuid_version(texts),
                 created = uuid_timestamp(texts)))
cat("\nthe fields of the valid ones:\n")
print(uuid_parse(texts[uuid_validate(texts) %in% TRUE], as = "fields")[, -1])

n <- 1e6
elapsed <- system.time(ids <- uuid_v7(n))[["elapsed"]]
cat(sprintf("\n%s version 7 UUIDs in %.2f s; strictly increasing: %s\n", format(n, big.mark = ",", scientific = FALSE),
            elapsed, anyDuplicated(ids) == 0L && !is.unsorted(ids)))
