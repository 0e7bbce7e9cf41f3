#!/usr/bin/env bash
# Builds and runs every benchmark (not part of the tests).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$here/build}
BUILD_DIR=$build "$here/scripts/build.sh"
for b in "$build"/bench/bench_*; do
  [ -x "$b" ] && "$b"
done
