# Throwaway PostgreSQL cluster on loopback, for scripts/test and scripts/bench (sourced, not run).
# pg_start PORT: initdb in a fresh folder, start it, stop and remove it when the calling script exits;
# exports STOCKDESK_TEST_PG and puts the server's programs on PATH.
pg_start() {
  local port="$1"
  pgbin="$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n1)"
  pgdir="$(mktemp -d /tmp/stockdesk-pg.XXXXXX)"
  as_pg=()
  if [ "$(id -u)" -eq 0 ]; then
    chown postgres:postgres "$pgdir"
    as_pg=(runuser -u postgres --)
  fi
  trap pg_stop EXIT
  "${as_pg[@]}" "$pgbin/initdb" -D "$pgdir/data" -U postgres -A trust -E UTF8 --locale=C.UTF-8 >/dev/null
  "${as_pg[@]}" "$pgbin/pg_ctl" -D "$pgdir/data" -l "$pgdir/log" -w \
    -o "-p $port -k $pgdir -c listen_addresses=127.0.0.1 -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=200" start >/dev/null
  export STOCKDESK_TEST_PG="127.0.0.1:$port:postgres"
  export PATH="$pgbin:$PATH"
}

pg_stop() {
  "${as_pg[@]}" "$pgbin/pg_ctl" -D "$pgdir/data" -m immediate stop >/dev/null 2>&1 || true
  rm -rf "$pgdir"
}
