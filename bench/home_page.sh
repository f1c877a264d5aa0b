#!/usr/bin/env bash
# The cabinet home in Chromium: time to its last block ready with 10,000 more tickets against the demo
# data, with and without the tickets cache, and the JavaScript it fetches before its first block against
# the whole export, measured in one run. BENCH_QUICK=1: 500 tickets, one round.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ ! -x "$root/build/bin/velmo-server" ] || [ ! -f "$root/build/web/index.html" ]; then
  echo "home_page: build/bin/velmo-server or build/web is missing (make build)" >&2
  exit 1
fi
cd "$root/web"
npx playwright test -c e2e/bench/playwright.config.ts --reporter=list homePage
