#!/usr/bin/env bash
# Upload throughput of a 64 MiB file over loopback through the web client in Chromium, resumable (in
# parts) against plain (one request) and both against dd writing as much into the server's data folder,
# printed as ratios measured in one run. BENCH_QUICK=1: one small round.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ ! -x "$root/build/bin/velmo-server" ]; then
  echo "uploads: build/bin/velmo-server is missing (make build)" >&2
  exit 1
fi
cd "$root/web"
npx playwright test -c e2e/bench/playwright.config.ts --reporter=list uploadThroughput
