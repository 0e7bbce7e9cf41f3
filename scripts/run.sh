#!/usr/bin/env bash
# The main job: set up everything on a fresh machine (packages, build, program folder with its
# database server and the demo federation), then start KorvatSpiel on the program folder.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$here/build}
"$here/scripts/packages.sh"
BUILD_DIR=$build "$here/scripts/build.sh"
"$here/scripts/program-folder.sh" "$build"
prog=$build/program
if [ ! -x "$prog/korvatspiel" ]; then
  echo "Programmordner bereit: $prog (Datenbank korvatspiel.gdb, Server läuft)."
  exit 0
fi
cd "$prog"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "Kein Bildschirm gefunden: KorvatSpiel läuft auf einem virtuellen Bildschirm (Xvfb)."
  exec xvfb-run -a -s "-screen 0 1920x1080x24" "$prog/korvatspiel"
fi
exec "$prog/korvatspiel"
