#!/usr/bin/env bash
# morvi's UUIDs where users put them, against real components that this suite
# starts and stops itself: SQLite through DBI and RSQLite; a throwaway
# PostgreSQL cluster (initdb in a temporary directory, a Unix socket only, no
# TCP) through DBI with RPostgreSQL and through psql; PSOCK, forked and
# future::multisession workers; data.frame, tibble and data.table. The
# testthat files are tests/interop/*.R; each expectation counts as a test, and
# a check that needs a function morvi does not export yet is skipped with the
# reason printed. The server runs as an unprivileged user (nobody when the
# suite runs as root) and is stopped and removed on exit, whatever failed.
# Uses the installation of 20-r-check when it is newer than the sources, else
# installs the package into a temporary library.
# needs: postgresql r-cran-dbi r-cran-rsqlite r-cran-rpostgresql r-cran-blob r-cran-tibble r-cran-data.table r-cran-future r-cran-dplyr r-cran-jsonlite r-cran-bit64 r-cran-uuid
# limit: 2700
set -uo pipefail
out="$1"
cd "$(dirname "$0")/../.."
. tools/suites/common.bash
repo="$PWD"
count="$out/80-interop.count"
# Debian's server binaries (version 15 on Debian 12); the newest one there is.
pgbin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
pgbin=${pgbin:-/usr/lib/postgresql/15/bin}
work=$(mktemp -d)
pgroot=""
as_server=()

cleanup() {
  if [ -n "$pgroot" ]; then
    if [ -f "$pgroot/data/postmaster.pid" ]; then
      "${as_server[@]}" "$pgbin/pg_ctl" -D "$pgroot/data" -m immediate -w stop >/dev/null 2>&1 ||
        kill -9 "$(head -1 "$pgroot/data/postmaster.pid")" 2>/dev/null
    fi
    rm -rf "$pgroot"
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
fail_setup() { echo "$1"; echo "0 1" >"$count"; exit 1; }

lib=$(installed_morvi "$out" "$work" "$repo") || fail_setup "could not install morvi"

# ---- PostgreSQL: a cluster of our own, reachable only through its socket.
setup_failed=0
start_postgres() {
  [ -x "$pgbin/initdb" ] || { echo "PostgreSQL server binaries not found in $pgbin"; return 1; }
  # In /tmp, whatever TMPDIR says: the server user must reach it, and a socket
  # path is limited to about 100 bytes.
  pgroot=$(mktemp -d /tmp/morvi-pg.XXXXXX)
  if [ "$(id -u)" -eq 0 ]; then
    # PostgreSQL refuses to run as root.
    chown 65534:65534 "$pgroot"
    as_server=(setpriv --reuid=65534 --regid=65534 --clear-groups env HOME="$pgroot")
  fi
  "${as_server[@]}" "$pgbin/initdb" -D "$pgroot/data" -U morvi --auth=trust -E UTF8 --locale=C -N \
    >"$out/interop-initdb.log" 2>&1 || { tail -20 "$out/interop-initdb.log"; return 1; }
  "${as_server[@]}" "$pgbin/pg_ctl" -D "$pgroot/data" -l "$pgroot/server.log" -w -t 300 \
    -o "-k $pgroot -c listen_addresses= -F" start >/dev/null 2>&1 ||
    { cat "$pgroot/server.log"; return 1; }
}
if start_postgres; then
  export MORVI_TEST_PGHOST="$pgroot" MORVI_TEST_PGUSER=morvi MORVI_TEST_PSQL="$pgbin/psql"
  echo "PostgreSQL server: $("$pgbin/psql" -h "$pgroot" -U morvi -d postgres -Atc 'SHOW server_version')," \
    "run by $(stat -c %U "$pgroot/data"), socket in $pgroot"
else
  echo "FAILED: could not start a PostgreSQL cluster; its tests will be skipped"
  setup_failed=1
fi

R_LIBS="$lib" NOT_CRAN=true Rscript --vanilla -e '
  out <- commandArgs(TRUE)[1]
  setup_failed <- as.integer(commandArgs(TRUE)[2])
  library(testthat)
  library(morvi)
  versions <- vapply(c("morvi", "DBI", "RSQLite", "RPostgreSQL", "blob", "tibble", "data.table", "future"),
                     function(p) tryCatch(as.character(packageVersion(p)), error = function(e) "not installed"), "")
  cat("SQLite library:", tryCatch(RSQLite::rsqliteVersion()[["library"]], error = function(e) "unknown"), "\n")
  cat("R packages:", paste(names(versions), versions, collapse = ", "), "\n")
  # Run from the global environment with morvi attached, as user code runs.
  results <- as.data.frame(test_dir("tests/interop", reporter = "summary", stop_on_failure = FALSE))
  failed <- sum(results$failed) + sum(results$error) + setup_failed
  passed <- sum(results$passed)
  cat(passed, failed, "\n", file = file.path(out, "80-interop.count"))
  quit(status = if (failed > 0) 1 else 0)
' "$out" "$setup_failed"
