#!/usr/bin/env bash
# Sets up the demo federation on the program folder's private server:   demo-federation.sh BUILD_DIR
#
# Creates the federation database (once), the program's user USER_UPDOWN with a generated
# password, publishes the demo tournament under the access code DEMO (valid from today on) with the
# softwareversion row of this build, and points the installation settings at it. Run after
# program-folder.sh has made the settings, the server root and korvatspiel.gdb. Settings that name
# another federation server are left alone.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
prog=$build/program
ini=$prog/korvatspiel.ini
[ -f "$ini" ] || { echo "Keine Einstellungen: $ini (zuerst scripts/program-folder.sh)" >&2; exit 1; }

inival() { sed -n "/^\[$1\]/,/^\[/{s/^$2=//p}" "$ini" | head -1; }
# Sets key=value in [section] of the settings; the value travels through the environment, never
# on a command line, and the file stays private.
setini() {
  local tmp
  tmp=$(mktemp "$ini.XXXXXX")
  INI_SECTION=$1 INI_KEY=$2 INI_VALUE=$3 awk '
    BEGIN { s = ENVIRON["INI_SECTION"]; k = ENVIRON["INI_KEY"]; v = ENVIRON["INI_VALUE"] }
    /^\[/ { if (insec && !done) { print k "=" v; done = 1 } insec = ($0 == "[" s "]") }
    insec && index($0, k "=") == 1 { if (!done) { print k "=" v; done = 1 } next }
    { print }
    END { if (!done) { if (!insec) print "\n[" s "]"; print k "=" v } }' "$ini" > "$tmp"
  chmod 600 "$tmp"
  mv "$tmp" "$ini"
}

port=$(inival local port)
export ISC_PASSWORD=$(inival local password)
server=localhost/$port
current=$(inival federation server)
if [ -n "$current" ] && [ "$current" != "$server" ]; then
  echo "Verbandsserver ist eingestellt ($current): keine Demo-Verbandsdatenbank angelegt."
  exit 0
fi

"$prog/korvat-server" "$prog" >/dev/null
mkdir -p "$prog/verband"
fed=$prog/verband/korvat.gdb
if [ ! -f "$fed" ]; then
  "$here/scripts/create-database.sh" "$server:$fed" "$build/schema/federation.sql"
  echo "Verbandsdatenbank angelegt: $fed"
fi

password=$(inival federation password)
[ -n "$password" ] || password=$(head -c 24 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | head -c 20)
# The user lives in the server's security database; its password goes to isql on standard input.
ISC_USER=SYSDBA isql-fb -q -b -ch UTF8 "$server:$fed" >/dev/null <<SQL
create or alter user USER_UPDOWN password '$password' using plugin Srp;
commit;
SQL

# The demo tournament is built in a scratch database, exported and published, then dropped.
scratch=$prog/verband/demo-aufbau.gdb
rm -f "$scratch"
"$here/scripts/create-database.sh" "$server:$scratch" "$build/schema/korvatspiel.sql"
status=0
"$build/tools/korvat-demo" "$prog" "$server:$scratch" "$server:$fed" || status=$?
echo "drop database;" | ISC_USER=SYSDBA isql-fb -q "$server:$scratch" >/dev/null 2>&1 || rm -f "$scratch"
[ "$status" -eq 0 ] || exit "$status"

setini federation server "$server"
setini federation database "$fed"
setini federation password "$password"
# The schema the upload validates against, for when the federation's web server is not reachable.
cp "$here/schema/korvatwettbewerb.xsd" "$prog/korvatwettbewerb.xsd"
echo "Demo-Verband bereit: Code DEMO im Download-Dialog eingeben."
