#!/usr/bin/env bash
# First render of the plan board in Chromium for a month laid out over 2,000 lifts and 20 mechanics,
# as a ratio to the same board of a tiny company, measured in one run. BENCH_QUICK=1: a small fleet.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ ! -x "$root/build/bin/velmo-server" ]; then
  echo "plan_board: build/bin/velmo-server is missing (make build)" >&2
  exit 1
fi
cd "$root/web"
npx playwright test -c e2e/bench/playwright.config.ts --reporter=list planBoard
