#!/usr/bin/env bash
# The local Service API under loopback load (wrk): GET /api/v1/users/me/capabilities with a bearer token
# (token check, storage reads, JSON) against the same server's fixed in-memory answer on /healthz (the
# framework's own ceiling). Prints requests per second and p99 latency of both and their ratios.
# BENCH_QUICK=1: one second and a few connections each.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
server="$root/build/bin/velmo-server"
if [ -n "${BENCH_QUICK:-}" ]; then
  duration=${BENCH_SECONDS:-1}
  connections=${BENCH_CONNECTIONS:-4}
else
  duration=${BENCH_SECONDS:-5}
  connections=${BENCH_CONNECTIONS:-32}
fi

if [ ! -x "$server" ]; then echo "server_capabilities: build/bin/velmo-server is not built"; exit 1; fi
command -v wrk >/dev/null || { echo "server_capabilities: wrk is missing (scripts/bootstrap installs it)"; exit 1; }

data=$(mktemp -d)
pid=
cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  rm -rf "$data"
}
trap cleanup EXIT

"$server" --host 127.0.0.1 --port 0 --data "$data/db" --seed demo --access-ttl 3600 >"$data/stdout" 2>/dev/null &
pid=$!
for _ in $(seq 100); do grep -q "listening on " "$data/stdout" 2>/dev/null && break; sleep 0.1; done
base=$(grep -o 'http://[0-9.:]*' "$data/stdout" | head -1)
[ -n "$base" ] || { echo "server_capabilities: the server did not start"; exit 1; }

token=$(curl -fs -X POST "$base/api/v1/auth/login" -H 'Content-Type: application/json' \
  -d '{"login":"dispatcher@demo.velmo.test","password":"velmo-demo"}' | grep -o '"access_token":"[^"]*"' | cut -d'"' -f4)
[ -n "$token" ] || { echo "server_capabilities: sign-in failed"; exit 1; }
curl -fs -o /dev/null -H "Authorization: Bearer $token" "$base/api/v1/users/me/capabilities"

# Prints "<requests per second> <p99 in ms>" for one URL.
measure() {
  local out rps p99
  out=$(wrk -t2 -c"$connections" -d"${duration}s" --latency -H "Authorization: Bearer $token" "$1")
  if echo "$out" | grep -q "Non-2xx"; then echo "server_capabilities: errors under load for $1" >&2; exit 1; fi
  rps=$(echo "$out" | awk '/^Requests\/sec:/ {print $2}')
  p99=$(echo "$out" | awk '$1 == "99%" {v = $2; if (v ~ /us$/) {sub(/us$/, "", v); v /= 1000} else if (v ~ /ms$/) {sub(/ms$/, "", v)} else if (v ~ /s$/) {sub(/s$/, "", v); v *= 1000} print v}')
  echo "$rps $p99"
}

wrk -t1 -c4 -d1s "$base/healthz" >/dev/null  # warm-up
read -r base_rps base_p99 < <(measure "$base/healthz")
read -r caps_rps caps_p99 < <(measure "$base/api/v1/users/me/capabilities")

awk -v br="$base_rps" -v bp="$base_p99" -v cr="$caps_rps" -v cp="$caps_p99" -v c="$connections" -v d="$duration" 'BEGIN {
  printf "loopback, %d connections, %ds each\n", c, d
  printf "  %-34s %10.0f req/s   p99 %7.2f ms\n", "GET /healthz (fixed answer)", br, bp
  printf "  %-34s %10.0f req/s   p99 %7.2f ms\n", "GET /api/v1/users/me/capabilities", cr, cp
  printf "ratio capabilities/baseline: throughput %.2f, p99 latency %.2f\n", cr / br, (bp > 0 ? cp / bp : 0)
}'
