#!/usr/bin/env bash
# Creates a database on a running server from isql scripts:
#   create-database.sh localhost/PORT:/abs/path.gdb SCRIPT.sql [MORE.sql ...]
# The SYSDBA password comes from the environment (ISC_PASSWORD).
set -euo pipefail
target=$1; shift
: "${ISC_PASSWORD:?ISC_PASSWORD must hold the SYSDBA password}"
sql=$(mktemp); trap 'rm -f "$sql"' EXIT
{
  echo "set sql dialect 3;"
  echo "create database '$target' page_size 8192 default character set utf8;"
  for f in "$@"; do echo "input '$f';"; done
  echo "commit;"
} > "$sql"
ISC_USER=SYSDBA isql-fb -q -b -ch UTF8 -i "$sql"
