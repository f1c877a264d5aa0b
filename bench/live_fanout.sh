#!/usr/bin/env bash
# The live hub on loopback: time from a change on the server (an update appended to a person's stream)
# to its arrival in each of 100 open sockets, median and p99, against one plain request round trip
# measured in the same run; and the server's resident memory per idle socket.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
server="$root/build/bin/velmo-server"

if [ ! -x "$server" ]; then echo "live_fanout: build/bin/velmo-server is not built"; exit 1; fi
node --experimental-websocket -e 'if (typeof WebSocket !== "function") process.exit(1)' 2>/dev/null ||
  { echo "live_fanout: this node has no WebSocket client"; exit 1; }
# Two sockets per idle connection (server and client side) in this one machine.
ulimit -n "$(ulimit -Hn)" 2>/dev/null || true

data=$(mktemp -d)
pid=
cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  rm -rf "$data"
}
trap cleanup EXIT

"$server" --host 127.0.0.1 --port 0 --data "$data/db" --seed demo --access-ttl 3600 --test-control \
  >"$data/stdout" 2>/dev/null &
pid=$!
for _ in $(seq 100); do grep -q "listening on " "$data/stdout" 2>/dev/null && break; sleep 0.1; done
base=$(grep -o 'http://[0-9.:]*' "$data/stdout" | head -1)
[ -n "$base" ] || { echo "live_fanout: the server did not start"; exit 1; }

login=$(curl -fs --noproxy '*' -X POST "$base/api/v1/auth/login" -H 'Content-Type: application/json' \
  -d '{"login":"admin@demo.velmo.test","password":"velmo-demo"}')
token=$(echo "$login" | grep -o '"access_token":"[^"]*"' | cut -d'"' -f4)
company=$(echo "$login" | grep -o '"company":"[^"]*"' | head -1 | cut -d'"' -f4)
[ -n "$token" ] && [ -n "$company" ] || { echo "live_fanout: sign-in failed"; exit 1; }

node --experimental-websocket --no-warnings "$root/bench/live_fanout.mjs" "$base" "$token" "$company" "$pid"
