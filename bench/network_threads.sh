#!/usr/bin/env bash
# The network threads under blocking work: GET /healthz latency while sign-ins (argon2id, storage) and
# file downloads run in parallel. Two servers in one run: handlers on the worker pool (the default) and
# handlers on the network threads themselves (--workers 0 --threads 4, how the server used to run).
# Prints /healthz p50/p99 alone and under that load for both, and the ratios. BENCH_QUICK=1 runs each
# step for a second with a small file, to show the bench works; its figures mean nothing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
server="$root/build/bin/velmo-server"
quick=${BENCH_QUICK:-0}
if [ "$quick" = 1 ]; then duration=1; file_mib=1; else duration=${BENCH_SECONDS:-8}; file_mib=16; fi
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

# Milliseconds of wrk's latency line for a percentile ("50%", "99%").
percentile() {
  awk -v p="$1" '$1 == p {v = $2; if (v ~ /us$/) {sub(/us$/, "", v); v /= 1000} else if (v ~ /ms$/) {sub(/ms$/, "", v)} else if (v ~ /s$/) {sub(/s$/, "", v); v *= 1000} print v}'
}
rate() { awk '/^Requests\/sec:/ {print $2}'; }
transfer_mib() {
  awk '/^Transfer\/sec:/ {v = $2; if (v ~ /GB$/) {sub(/GB$/, "", v); v *= 1024} else if (v ~ /MB$/) {sub(/MB$/, "", v)} else if (v ~ /KB$/) {sub(/KB$/, "", v); v /= 1024} else {sub(/B$/, "", v); v /= 1048576} print v}'
}
healthz() { wrk -t1 -c4 -d"${duration}s" --timeout 30s --latency "$base/healthz"; }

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

  wrk -t1 -c4 -d1s "$base/healthz" >/dev/null  # warm-up
  healthz >"$work/alone"
  wrk -t1 -c"$logins" -d"$((duration + 2))s" --timeout 30s -s "$work/login.lua" "$base/api/v1/auth/login" >"$work/logins" &
  local logins_pid=$!
  wrk -t1 -c2 -d"$((duration + 2))s" --timeout 30s -H "Authorization: Bearer $token" "$base/api/v1/files/$key" >"$work/downloads" &
  local downloads_pid=$!
  sleep 1
  healthz >"$work/loaded"
  wait "$logins_pid" "$downloads_pid"
  stop_server
  for f in logins downloads loaded; do
    if grep -q "Non-2xx" "$work/$f"; then echo "network_threads: error answers in $f" >&2; cat "$work/$f" >&2; exit 1; fi
  done
  local login_count
  login_count=$(awk '/requests in/ {print $1}' "$work/logins")
  echo "$(percentile 50% <"$work/alone") $(percentile 99% <"$work/alone") $(percentile 50% <"$work/loaded")" \
    "$(percentile 99% <"$work/loaded") $(rate <"$work/loaded")" \
    "$(awk -v n="$login_count" -v d="$((duration + 2))" 'BEGIN {print n / d}') $(transfer_mib <"$work/downloads")"
}

# Not in a subshell, so the trap stops a server left behind by a failure.
measure inline --threads 4 --workers 0 >"$work/before"
measure pool >"$work/after"
read -r b_p50 b_p99 b_lp50 b_lp99 b_rps b_logins b_dl <"$work/before"
read -r a_p50 a_p99 a_lp50 a_lp99 a_rps a_logins a_dl <"$work/after"

awk -v q="$quick" -v d="$duration" -v n="$logins" -v m="$file_mib" \
  -v bp50="$b_p50" -v bp99="$b_p99" -v blp50="$b_lp50" -v blp99="$b_lp99" -v brps="$b_rps" -v bl="$b_logins" -v bd="$b_dl" \
  -v ap50="$a_p50" -v ap99="$a_p99" -v alp50="$a_lp50" -v alp99="$a_lp99" -v arps="$a_rps" -v al="$a_logins" -v ad="$a_dl" 'BEGIN {
  if (q == 1) print "quick mode: one second per step, figures not meaningful"
  printf "loopback, %ds per step; load: %d parallel sign-ins and 2 parallel downloads of a %d MiB file\n", d, n, m
  printf "  %-32s %-22s %-28s %-9s %s\n", "", "/healthz alone", "/healthz under load", "sign-ins", "downloads"
  printf "  %-32s p50 %6.2f p99 %7.2f   p50 %7.2f p99 %8.2f ms   %6.1f/s   %7.1f MiB/s\n", "handlers on network threads", bp50, bp99, blp50, blp99, bl, bd
  printf "  %-32s p50 %6.2f p99 %7.2f   p50 %7.2f p99 %8.2f ms   %6.1f/s   %7.1f MiB/s\n", "handlers on the worker pool", ap50, ap99, alp50, alp99, al, ad
  printf "ratio /healthz p99 under load / alone: network threads %.1f, worker pool %.1f\n", (bp99 > 0 ? blp99 / bp99 : 0), (ap99 > 0 ? alp99 / ap99 : 0)
  printf "ratio network threads / worker pool, /healthz latency under load: p50 %.1f, p99 %.1f\n", (alp50 > 0 ? blp50 / alp50 : 0), (alp99 > 0 ? blp99 / alp99 : 0)
  printf "ratio worker pool / network threads under load: /healthz req/s %.2f, sign-ins/s %.2f, downloads %.2f\n", (brps > 0 ? arps / brps : 0), (bl > 0 ? al / bl : 0), (bd > 0 ? ad / bd : 0)
}'
