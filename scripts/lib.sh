# Shared by the scripts of this project; source it, do not run it.

set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# Third-party code lives outside the tree, so that clones and worktrees build it once.
export HALVORN_CACHE=${HALVORN_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/halvorn}
JOBS=${HALVORN_JOBS:-$(nproc)}

say() { printf '== %s\n' "$*" >&2; }

die() {
  printf 'error: %s\n' "$*" >&2
  exit 1
}

# quietly LOG COMMAND...: runs the command into a log, and shows the log's end if it fails.
quietly() {
  local log=$1
  shift
  "$@" >>"$log" 2>&1 && return
  tail -n 30 "$log" >&2
  die "'$*' failed; its output is in $log"
}

# configure PRESET: installs what is missing, and configures on first use.
configure() {
  local preset=$1
  case $preset in
    windows) "$ROOT/scripts/setup" windows ;;
    fuzz) "$ROOT/scripts/setup" linux fuzz ;;
    *) "$ROOT/scripts/setup" linux ;;
  esac
  if [[ ! -f $ROOT/build/$preset/build.ninja ]]; then
    say "configuring $preset"
    cmake -S "$ROOT" --preset "$preset" --log-level=WARNING >&2
  fi
}

# build PRESET [TARGET...]: configures as above, and builds.
build() {
  local preset=$1
  shift
  configure "$preset"
  say "building $preset"
  cmake --build "$ROOT/build/$preset" --parallel "$JOBS" ${1:+--target "$@"} >&2
}

# judged_ctest BUILD_FOLDER CTEST_ARGUMENT...: CTest on a display of its own. It fails, too, when one
# of our programs crashed in any try of a test, even one that a retry passed: the tests' harness
# records each crash in BUILD_FOLDER/crashes, and CTest's output tells of the test programs'.
judged_ctest() {
  local crashes=$1/crashes status=0
  rm -rf "$crashes"
  mkdir -p "$crashes"
  HALVORN_CRASHES=$crashes "$ROOT/scripts/with-display" ctest --test-dir "$1" --parallel "$JOBS" \
    --output-on-failure --no-tests=error "${@:2}" 2>&1 | tee "$crashes/ctest.log" || status=$?
  /usr/bin/python3 -B "$ROOT/tests/support/crashes.py" report "$crashes" || status=1
  return $status
}

# Points Wine at this tree's own prefix, and makes the prefix on first use. Wine's messages are off
# but for the one that tells of a thread ended by a stack overflow, and what a program tells a
# debugger, as ours tell an abort there (tests/support/crashes.py).
use_wine() {
  export WINEPREFIX=$ROOT/build/wine WINEDEBUG=${WINEDEBUG:--all,err+virtual,warn+debugstr}
  export WINEDLLOVERRIDES="mscoree,mshtml="
  export LC_ALL=C.UTF-8  # Wine reads file names and arguments in the locale's encoding.
  # Posing as Windows 10, Wine 8 lacks dark-mode functions, and SDL 3.2.10 crashes reporting that.
  local version=win81
  # No debugger either: a program that crashes then ends at once, with an exit code that fails its
  # test. Wine's debugger reports a crash during a program's exit as success, or waits for ever.
  local ready=$WINEPREFIX/ready-$version-without-debugger
  [[ -f $ready ]] && return
  say "making a Wine prefix"
  mkdir -p "$WINEPREFIX"
  local make_prefix=(sh -c 'wineboot --init && wine winecfg -v '"$version"' &&
     wine reg add "HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug" /v Debugger /d "" /f &&
     wineserver --wait')
  # On a new machine whose processors were busy, the first Wine prefix made there failed in winecfg
  # ("ShellExecuteEx failed"), and the next one passed. Each step may be taken again.
  rm -f "$ROOT/build/wine-first.log"
  if ! "$ROOT/scripts/with-display" "${make_prefix[@]}" >"$ROOT/build/wine.log" 2>&1; then
    say "making the Wine prefix once more; the first try's output is in build/wine-first.log"
    mv "$ROOT/build/wine.log" "$ROOT/build/wine-first.log"
    wineserver --kill 2>/dev/null || true
    quietly "$ROOT/build/wine.log" "$ROOT/scripts/with-display" "${make_prefix[@]}"
  fi
  touch "$ready"
}
