# Shared by scripts/play and scripts/test; sourced, not run.

# The checkout this file belongs to, wherever the caller stands.
spellsling_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
spellsling_build="$spellsling_root/build/release"

# Parallel jobs for compiling and for ctest. A machine shared with others can set SPELLSLING_JOBS;
# otherwise every core, but no more than 8, since the suites start windows and GL contexts.
spellsling_jobs() {
  if [[ -n "${SPELLSLING_JOBS:-}" ]]; then
    echo "$SPELLSLING_JOBS"
  else
    local n
    n="$(nproc 2>/dev/null || echo 2)"
    echo $(( n > 8 ? 8 : n ))
  fi
}

# Configures build/release from the release preset unless it is already configured with what the
# caller needs. Ninja re-runs CMake by itself when a CMakeLists.txt changes, so an existing build
# folder needs nothing more.
spellsling_configure() {
  local needTests="$1"
  local cache="$spellsling_build/CMakeCache.txt"
  if [[ -f "$spellsling_build/build.ninja" ]]; then
    if [[ "$needTests" != "tests" ]] || grep -q '^SPELLSLING_BUILD_TESTS:BOOL=ON$' "$cache"; then
      return 0
    fi
  fi
  local extra=()
  [[ "$needTests" == "tests" ]] && extra=(-DSPELLSLING_BUILD_TESTS=ON)
  (cd "$spellsling_root" && cmake --preset release "${extra[@]}" >/dev/null)
}
