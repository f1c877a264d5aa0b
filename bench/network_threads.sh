#!/usr/bin/env bash
# The network threads under blocking work: GET /healthz latency while sign-ins (argon2id, storage) and
# file downloads run in parallel. Two servers in one run: handlers on the worker pool (the default) and
# handlers on the network threads themselves (--workers 0 --threads 4, how the server used to run).
# Prints /healthz p50/p99 alone and under that load for both, and the ratios. /healthz is probed one request
# after another, so a stalled answer is measured in full. BENCH_QUICK=1 sends a few probes with a small
# file, to show the bench works; its figures mean nothing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
server="$root/build/bin/velmo-server"
quick=${BENCH_QUICK:-0}
if [ "$quick" = 1 ]; then probes=10; load_seconds=3; file_mib=1; else probes=200; load_seconds=${BENCH_SECONDS:-15}; file_mib=16; fi
logins=${BENCH_LOGINS:-4}

if [ ! -x "$server" ]; then echo "network_threads: build/bin/velmo-server is not built"; exit 1; fi
command -v wrk >/dev/null || { echo "network_threads: wrk is missing (scripts/bootstrap installs it)"; exit 1; }

work=$(mktemp -d)
pid=
stop_server() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  pid=
}
cleanup() {
  stop_server
  rm -rf "$work"
}
trap cleanup EXIT

cat >"$work/login.lua" <<'LUA'
wrk.method = "POST"
wrk.headers["Content-Type"] = "application/json"
wrk.body = '{"login":"dispatcher@demo.velmo.test","password":"velmo-demo"}'
LUA
head -c $((file_mib * 1024 * 1024)) /dev/urandom >"$work/file.bin"

# "<p50> <p99>" in ms of `probes` GET /healthz sent one after another on one connection.
percentiles() {
  sort -n | awk '{v[NR] = $1 * 1000}
    END {i = int(NR * 0.5); if (i < 1) i = 1; j = int(NR * 0.99); if (j < 1) j = 1; printf "%.2f %.2f\n", v[i], v[j]}'
}
healthz() {
  local args=()
  for _ in $(seq "$probes"); do args+=(-o /dev/null "$base/healthz"); done
  curl -s --noproxy '*' -w '%{time_total}\n' "${args[@]}" | percentiles
}
# The same, one probe after another for as long as process $1 runs.
healthz_while() {
  while kill -0 "$1" 2>/dev/null; do curl -s --noproxy '*' -o /dev/null -w '%{time_total}\n' "$base/healthz"; done | percentiles
}
rate() { awk '/^Requests\/sec:/ {print $2}'; }
transfer_mib() {
  awk '/^Transfer\/sec:/ {v = $2; if (v ~ /GB$/) {sub(/GB$/, "", v); v *= 1024} else if (v ~ /MB$/) {sub(/MB$/, "", v)} else if (v ~ /KB$/) {sub(/KB$/, "", v); v /= 1024} else {sub(/B$/, "", v); v /= 1048576} print v}'
}

# One server: /healthz alone, then under parallel sign-ins and downloads. Prints
# "<p50 alone> <p99 alone> <p50 loaded> <p99 loaded> <healthz req/s loaded> <sign-ins/s> <download MiB/s>".
measure() {
  local data="$work/data-$1"
  shift
  "$server" --host 127.0.0.1 --port 0 --data "$data" --seed demo --access-ttl 3600 "$@" >"$work/stdout" 2>/dev/null &
  pid=$!
  for _ in $(seq 200); do grep -q "listening on " "$work/stdout" 2>/dev/null && break; sleep 0.1; done
  base=$(grep -o 'http://[0-9.:]*' "$work/stdout" | head -1)
  [ -n "$base" ] || { echo "network_threads: the server did not start" >&2; exit 1; }
  local token key
  token=$(curl -fs --noproxy '*' -X POST "$base/api/v1/auth/login" -H 'Content-Type: application/json' \
    -d '{"login":"dispatcher@demo.velmo.test","password":"velmo-demo"}' | grep -o '"access_token":"[^"]*"' | cut -d'"' -f4)
  [ -n "$token" ] || { echo "network_threads: sign-in failed" >&2; exit 1; }
  key=$(curl -fs --noproxy '*' -H "Authorization: Bearer $token" -F context=chat \
    -F "file=@$work/file.bin;type=application/octet-stream" "$base/api/v1/upload" | grep -o '"fileKey":"[^"]*"' | cut -d'"' -f4)
  [ -n "$key" ] || { echo "network_threads: upload failed" >&2; exit 1; }

  healthz >/dev/null  # warm-up
  healthz >"$work/alone"
  wrk -t1 -c"$logins" -d"${load_seconds}s" --timeout 60s -s "$work/login.lua" "$base/api/v1/auth/login" >"$work/logins" &
  local logins_pid=$!
  wrk -t1 -c2 -d"${load_seconds}s" --timeout 60s -H "Authorization: Bearer $token" "$base/api/v1/files/$key" >"$work/downloads" &
  local downloads_pid=$!
  sleep 1
  healthz_while "$downloads_pid" >"$work/loaded"
  wait "$logins_pid" "$downloads_pid" || true
  stop_server
  for f in logins downloads; do
    if grep -q "Non-2xx" "$work/$f"; then echo "network_threads: error answers in $f" >&2; cat "$work/$f" >&2; exit 1; fi
  done
  echo "$(cat "$work/alone") $(cat "$work/loaded") $(rate <"$work/logins") $(transfer_mib <"$work/downloads")"
}

# Not in a subshell, so the trap stops a server left behind by a failure.
measure inline --threads 4 --workers 0 >"$work/before"
measure pool >"$work/after"
read -r b_p50 b_p99 b_lp50 b_lp99 b_logins b_dl <"$work/before"
read -r a_p50 a_p99 a_lp50 a_lp99 a_logins a_dl <"$work/after"

awk -v q="$quick" -v d="$load_seconds" -v n="$logins" -v m="$file_mib" \
  -v bp50="$b_p50" -v bp99="$b_p99" -v blp50="$b_lp50" -v blp99="$b_lp99" -v bl="$b_logins" -v bd="$b_dl" \
  -v ap50="$a_p50" -v ap99="$a_p99" -v alp50="$a_lp50" -v alp99="$a_lp99" -v al="$a_logins" -v ad="$a_dl" 'BEGIN {
  if (q == 1) print "quick mode: a few probes, figures not meaningful"
  printf "loopback; load for %ds: %d parallel sign-ins and 2 parallel downloads of a %d MiB file\n", d, n, m
  printf "  %-32s %-22s %-28s %-9s %s\n", "", "/healthz alone", "/healthz under load", "sign-ins", "downloads"
  printf "  %-32s p50 %6.2f p99 %7.2f   p50 %7.2f p99 %8.2f ms   %6.1f/s   %7.1f MiB/s\n", "handlers on network threads", bp50, bp99, blp50, blp99, bl, bd
  printf "  %-32s p50 %6.2f p99 %7.2f   p50 %7.2f p99 %8.2f ms   %6.1f/s   %7.1f MiB/s\n", "handlers on the worker pool", ap50, ap99, alp50, alp99, al, ad
  printf "ratio /healthz p99 under load / alone: network threads %.1f, worker pool %.1f\n", (bp99 > 0 ? blp99 / bp99 : 0), (ap99 > 0 ? alp99 / ap99 : 0)
  printf "ratio network threads / worker pool, /healthz latency under load: p50 %.1f, p99 %.1f\n", (alp50 > 0 ? blp50 / alp50 : 0), (alp99 > 0 ? blp99 / alp99 : 0)
  printf "ratio worker pool / network threads under load: sign-ins/s %.2f, downloads %.2f\n", (bl > 0 ? al / bl : 0), (bd > 0 ? ad / bd : 0)
}'
