# Shell functions shared by the suites (sourced: run-tests.sh runs only the
# NN-name.sh files).

# installed_morvi OUT WORK REPO: prints the library that holds morvi as built
# from REPO: the checked installation of 20-r-check in OUT when it is newer
# than the sources, else a fresh one built from a tarball in WORK/lib. Fails,
# with the tails of the logs on standard error, when building fails.
installed_morvi() {
  local out="$1" work="$2" repo="$3"
  local lib="$out/morvi.Rcheck"
  local so="$lib/morvi/libs/morvi.so"
  if [ -f "$so" ] && [ -z "$(cd "$repo" && find src R DESCRIPTION NAMESPACE -type f -newer "$so" \
      ! -name '*.o' ! -name '*.so' -print -quit 2>/dev/null)" ]; then
    echo "$lib"
    return 0
  fi
  lib="$work/lib"
  mkdir -p "$lib"
  echo "installing morvi into a temporary library" >&2
  if (cd "$work" && R CMD build --no-manual "$repo" >build.log 2>&1 &&
      R CMD INSTALL -l "$lib" morvi_*.tar.gz >install.log 2>&1); then
    echo "$lib"
  else
    tail -30 "$work/build.log" "$work/install.log" >&2
    return 1
  fi
}

# use_ccache OUT: sets `launcher` to the CMake arguments that compile through
# ccache, with its cache in OUT/ccache (empty when ccache is missing: then the
# builds compile everything themselves). The cache keys on the preprocessed
# source and the compiler's arguments, not on the build directory, so builds of
# the same sources in other directories or with a definition that most files
# never read (10-cpp and 15-cpp-getentropy) compile each object once; the
# objects are the compiler's own output either way.
use_ccache() {
  launcher=()
  command -v ccache >/dev/null || return 0
  export CCACHE_DIR="$1/ccache" CCACHE_NOHASHDIR=1
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
}

# npm_peers DIR LOG PACKAGE...: installs the npm packages into DIR, a folder
# of the suite's own, within five minutes, the installer's output in LOG.
# Fails, with the log's tail, when npm or the registry cannot be had.
npm_peers() {
  local dir="$1" log="$2"
  shift 2
  mkdir -p "$dir"
  (cd "$dir" && timeout 300 npm install --no-audit --no-fund --no-save --silent "$@" >"$log" 2>&1) ||
    { tail -20 "$log"; return 1; }
}
