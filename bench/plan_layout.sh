#!/usr/bin/env bash
# The plan engine on a large generated company (2,000 lifts in 400 houses, 20 mechanics): laying out a
# month (POST /api/v1/maintenance/plan/layout, stored) and reading its visits (GET
# /api/v1/maintenance/visits) under loopback load (wrk), against the same server's fixed answer on
# /healthz. Prints requests per second and p99 latency of each and their ratios to the baseline.
# BENCH_QUICK=1: 200 lifts, 4 mechanics, one second each.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
server="$root/build/bin/velmo-server"
if [ -n "${BENCH_QUICK:-}" ]; then
  lifts=${BENCH_LIFTS:-200}; mechanics=${BENCH_MECHANICS:-4}; duration=${BENCH_SECONDS:-1}
else
  lifts=${BENCH_LIFTS:-2000}; mechanics=${BENCH_MECHANICS:-20}; duration=${BENCH_SECONDS:-5}
fi

if [ ! -x "$server" ]; then echo "plan_layout: build/bin/velmo-server is not built"; exit 1; fi
command -v wrk >/dev/null || { echo "plan_layout: wrk is missing (scripts/bootstrap installs it)"; exit 1; }

data=$(mktemp -d)
pid=
cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  rm -rf "$data"
}
trap cleanup EXIT

"$server" --host 127.0.0.1 --port 0 --data "$data/db" --test-control --access-ttl 3600 >"$data/stdout" 2>/dev/null &
pid=$!
for _ in $(seq 100); do grep -q "listening on " "$data/stdout" 2>/dev/null && break; sleep 0.1; done
base=$(grep -o 'http://[0-9.:]*' "$data/stdout" | head -1)
[ -n "$base" ] || { echo "plan_layout: the server did not start"; exit 1; }

password=bench-planner-pass
made=$(curl -fs -X POST "$base/api/v1/_test/maintenance/fleet" -H 'Content-Type: application/json' \
  -d "{\"company\":\"bench\",\"lifts\":$lifts,\"mechanics\":$mechanics,\"password\":\"$password\"}")
login=$(echo "$made" | grep -o '"login":"[^"]*"' | cut -d'"' -f4)
token=$(curl -fs -X POST "$base/api/v1/auth/login" -H 'Content-Type: application/json' \
  -d "{\"login\":\"$login\",\"password\":\"$password\"}" | grep -o '"access_token":"[^"]*"' | cut -d'"' -f4)
[ -n "$token" ] || { echo "plan_layout: sign-in failed"; exit 1; }

# The next month: every working day is ahead, so each lay-out places every lift.
period=$(date -u -d "$(date -u +%Y-%m-15) +1 month" +%Y-%m)
curl -fs -o /dev/null -X POST "$base/api/v1/maintenance/plan/layout" -H "Authorization: Bearer $token" \
  -H 'Content-Type: application/json' -d "{\"period\":\"$period\"}"
visits=$(curl -fs "$base/api/v1/maintenance/visits?period=$period" -H "Authorization: Bearer $token" | grep -o '"works":[0-9][0-9]*' | head -1)
echo "generated: $lifts lifts, $mechanics mechanics; $period laid out ($visits)"

cat >"$data/layout.lua" <<LUA
wrk.method = "POST"
wrk.body = '{"period":"$period"}'
wrk.headers["Content-Type"] = "application/json"
LUA

# Prints "<requests per second> <p99 in ms>"; one connection, as a planner presses the button.
measure() {
  local url=$1 script=${2:-} out rps p99
  out=$(wrk -t1 -c1 -d"${duration}s" --latency -H "Authorization: Bearer $token" ${script:+-s "$script"} "$url")
  if echo "$out" | grep -q "Non-2xx"; then echo "plan_layout: errors under load for $url" >&2; exit 1; fi
  rps=$(echo "$out" | awk '/^Requests\/sec:/ {print $2}')
  p99=$(echo "$out" | awk '$1 == "99%" {v = $2; if (v ~ /us$/) {sub(/us$/, "", v); v /= 1000} else if (v ~ /ms$/) {sub(/ms$/, "", v)} else if (v ~ /s$/) {sub(/s$/, "", v); v *= 1000} print v}')
  echo "$rps $p99"
}

wrk -t1 -c1 -d1s "$base/healthz" >/dev/null  # warm-up
read -r base_rps base_p99 < <(measure "$base/healthz")
read -r visits_rps visits_p99 < <(measure "$base/api/v1/maintenance/visits?period=$period")
read -r layout_rps layout_p99 < <(measure "$base/api/v1/maintenance/plan/layout" "$data/layout.lua")

awk -v br="$base_rps" -v bp="$base_p99" -v vr="$visits_rps" -v vp="$visits_p99" -v lr="$layout_rps" -v lp="$layout_p99" \
    -v d="$duration" 'BEGIN {
  printf "loopback, one connection, %ds each\n", d
  printf "  %-40s %10.1f req/s   p99 %9.2f ms\n", "GET /healthz (fixed answer)", br, bp
  printf "  %-40s %10.1f req/s   p99 %9.2f ms\n", "GET /api/v1/maintenance/visits", vr, vp
  printf "  %-40s %10.1f req/s   p99 %9.2f ms\n", "POST /api/v1/maintenance/plan/layout", lr, lp
  printf "ratio visits/baseline: throughput %.4f, p99 latency %.1f\n", vr / br, (bp > 0 ? vp / bp : 0)
  printf "ratio layout/baseline: throughput %.4f, p99 latency %.1f\n", lr / br, (bp > 0 ? lp / bp : 0)
}'
