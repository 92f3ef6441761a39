# Sourced by the run scripts: installs what is missing and builds the suite
# in release mode (tests off) in build/release, or only the targets given
# to release_build. Sets $top and $build.
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$top"
build=build/release
release_build() {
  deps/install build
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSUITE_TESTS=OFF >/dev/null
  if [[ $# -gt 0 ]]; then
    cmake --build "$build" --target "$@"
  else
    cmake --build "$build"
  fi
}
# Tells how a program is shown when there is no display.
note_display() {
  if [[ -z "${DISPLAY:-}" && -z "${SUITE_BACKEND:-}" ]]; then
    echo "No display: $1 runs without showing its windows (set DISPLAY to see them)."
  fi
}
