#!/usr/bin/env bash
# Makes a private Firebird server root: make-firebird-root.sh FOLDER PORT
# The SYSDBA password comes from the environment (ISC_PASSWORD), never from the command line.
set -euo pipefail
root=$1; port=$2
: "${ISC_PASSWORD:?ISC_PASSWORD must hold the SYSDBA password}"
lib=/usr/lib/x86_64-linux-gnu/firebird/3.0
[ -d "$lib" ] || lib=$(dirname "$(dpkg -L libfbclient2 2>/dev/null | grep '/firebird/3.0/lib$' | head -1)")
mkdir -p "$root/lock"
root=$(cd "$root" && pwd)
for f in plugins intl firebird.msg; do ln -sfn "$lib/$f" "$root/$f"; done
cat > "$root/firebird.conf" <<CONF
RemoteServicePort = $port
RemoteBindAddress = 127.0.0.1
SecurityDatabase = $root/security3.fdb
CONF
if [ ! -f "$root/security3.fdb" ]; then
  sql=$(mktemp); trap 'rm -f "$sql"' EXIT
  chmod 600 "$sql"
  {
    echo "create database '$root/security3.fdb';"
    cat /usr/share/firebird/3.0/security.sql
    echo "create or alter user SYSDBA password '${ISC_PASSWORD//\'/\'\'}' using plugin Srp;"
    echo "commit;"
  } > "$sql"
  # Embedded access to the file itself: no server is needed yet.
  (unset ISC_USER ISC_PASSWORD; FIREBIRD="$root" FIREBIRD_LOCK="$root/lock" isql-fb -q -b -i "$sql" >/dev/null)
fi
