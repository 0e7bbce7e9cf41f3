#!/usr/bin/env bash
# The tests: set up everything on a fresh machine, build, and run every test against real servers.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$here/build}
"$here/scripts/packages.sh"
BUILD_DIR=$build "$here/scripts/build.sh"
cd "$build"
ctest --output-on-failure -j "$(nproc)" "$@"
