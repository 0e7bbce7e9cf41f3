#!/usr/bin/env bash
# The main job: set up everything on a fresh machine, then start KorvatSpiel on the program folder.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$here/build}
"$here/scripts/packages.sh"
BUILD_DIR=$build "$here/scripts/build.sh"
"$here/scripts/program-folder.sh" "$build"
if [ -x "$build/program/korvatspiel" ]; then
  exec "$build/program/korvatspiel"
fi
echo "Programmordner bereit: $build/program (Datenbank korvatspiel.gdb, Server läuft)."
