#!/usr/bin/env bash
# Assembles the program folder: settings (first time only), private server root, running server,
# korvatspiel.gdb when it does not exist yet, and the demo federation.   program-folder.sh BUILD_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
prog=$build/program
ini=$prog/korvatspiel.ini
mkdir -p "$prog"

inival() { sed -n "/^\[$1\]/,/^\[/{s/^$2=//p}" "$ini" | head -1; }

if [ ! -f "$ini" ]; then
  port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
  password=$(head -c 24 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | head -c 20)
  (umask 077; cat > "$ini" <<INI
[local]
password=$password
port=$port
server_binary=/usr/sbin/firebird
database=$prog/korvatspiel.gdb

[connectivity]
host1=127.0.0.1
host2=localhost
INI
  )
  echo "Einstellungen angelegt: $ini"
fi
chmod 600 "$ini"
port=$(inival local port)
export ISC_PASSWORD=$(inival local password)

"$here/scripts/make-firebird-root.sh" "$prog/firebird" "$port"
"$prog/korvat-server" "$prog"
if [ ! -f "$prog/korvatspiel.gdb" ]; then
  "$here/scripts/create-database.sh" "localhost/$port:$prog/korvatspiel.gdb" "$build/schema/korvatspiel.sql"
  echo "Datenbank angelegt: $prog/korvatspiel.gdb"
else
  # A database made by an earlier build gets the display row's clock columns added since.
  ISC_USER=SYSDBA isql-fb -q -b -ch UTF8 "localhost/$port:$prog/korvatspiel.gdb" <<'SQL'
set term ^;
execute block as
begin
  if (not exists(select 1 from rdb$relation_fields where rdb$relation_name = 'ANZEIGETORE' and rdb$field_name = 'UHRLAEUFT')) then
    execute statement 'alter table anzeigetore add uhrlaeuft varchar(1), add uhrstart bigint, add uhrdauer integer';
end^
set term ;^
commit;
SQL
fi
"$here/scripts/demo-federation.sh" "$build"
