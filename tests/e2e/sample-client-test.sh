#!/usr/bin/env bash
# The README's service client end to end: a new root (whose own program and
# sort library run, as a service unit would run them), two korvagent managers
# over the sample files and the server, all on loopback; then
# scripts/sample-definitions.py defines, runs, reads and removes a job, and
# korvcli stops the server. Exit 77 (skipped) without python3-zeep.
#
# Environment: KORV_SOURCE_DIR, KORV_BUILD_DIR, KORVAGENT, KORVCLI.
set -euo pipefail
src=${KORV_SOURCE_DIR:?}
build=${KORV_BUILD_DIR:?}
if ! /usr/bin/python3 -c 'import zeep' 2>/dev/null; then
  echo "SKIP: /usr/bin/python3 has no zeep module (Debian package python3-zeep)"
  exit 77
fi

work=$(mktemp -d /tmp/korv-sample-client.XXXXXX)
pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do
    kill -TERM "$pid" 2>/dev/null && wait "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }
# A bounded wait for a line in a file.
wait_for() {
  local pattern=$1 file=$2 tries=$3
  for _ in $(seq "$tries"); do
    grep -q -- "$pattern" "$file" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}

cd "$work"
port=$(/usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
KORV_BUILD_DIR=$build bash "$src/scripts/new-root" "$work/root" --port "$port" >/dev/null
root=$work/root
/usr/bin/python3 "$src/scripts/sample-tables.py" source.db target.db
mkdir agent-logs
for side in source target; do
  "$KORVAGENT" --port 0 --database "$side.db" --log-dir agent-logs >"$side.port" &
  pids+=($!)
done
wait_for '^port ' source.port 200 || fail "the source manager did not start"
wait_for '^port ' target.port 200 || fail "the target manager did not start"
source_port=$(sed -n 's/^port //p' source.port)
target_port=$(sed -n 's/^port //p' target.port)

"$root/server/bin/korvessa" -root "$root" >server.out 2>&1 &
server=$!
pids+=("$server")
log=$root/shared/logs/korvessa.log
wait_for 'SERVER STARTED' "$log" 600 || fail "the server did not start: $(cat server.out)"

status=0
/usr/bin/python3 "$src/scripts/sample-definitions.py" "$root/shared/conf/korvessa.wsdl" "http://127.0.0.1:$port/" \
  "$root/shared/conf/password.txt" "$source_port" "127.0.0.1:$target_port" J G1=p1:T G2=q1:U \
  --run --clean-up >client.out 2>&1 || status=$?
cat client.out
[ "$status" -eq 0 ] || fail "the client ended with status $status"

run=$(sed -n 's/^run \([0-9]*\) of job J started$/\1/p' client.out)
[ -n "$run" ] || fail "no run started"
expect() { grep -qF -- "$1" client.out || fail "the client did not say: $1"; }
expect "connection target: manager 127.0.0.1:$target_port"
expect "finished job J ($run, 0, 0): qvFinishedStatusCompletedWithOOS, 2 compare pairs, 1 with out-of-sync rows"
expect "finished compare pair p1 ($run, 1, 1): "
expect ", 22 out of sync, report "
expect "finished compare pair q1 ($run, 2, 1): "
expect "history of job J: run $run qvFinishedStatusCompletedWithOOS"
expect "removed job J, its groups, the connections"
# The out-of-sync XML of p1 only, written on the server's disk.
[ "$(grep -c '^out-of-sync XML of ' client.out)" -eq 1 ] || fail "out-of-sync XML for other than p1"
xml=$(sed -n "s/^out-of-sync XML of p1 ($run, 1, 1) on the server: //p" client.out)
[ -f "$xml" ] || fail "no out-of-sync XML file at '$xml'"
case "$xml" in "$root/data/"*) ;; *) fail "the out-of-sync XML is outside the data folder: $xml" ;; esac

(cd "$root/shared/conf" && "$KORVCLI" -shutdown) >shutdown.out || fail "korvcli -shutdown: $(cat shutdown.out)"
server_status=0
wait "$server" || server_status=$?
pids=("${pids[@]:0:2}")
[ "$server_status" -eq 0 ] || fail "the server ended with status $server_status"
# The root is whole (the sort library beside the program) and the run went well.
if grep -F 'KORVESSA ERROR' "$log"; then fail "the server logged errors"; fi
grep -qF 'Shutdown requested by a client' "$log" || fail "the shutdown was not logged"
echo "sample client: run $run defined, run, read and removed through the service"
