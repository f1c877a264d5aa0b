#!/usr/bin/env bash
# The ticket store in Chromium with 10,000 tickets: a full sync into an empty cache against fetching and
# parsing the same JSON in the same page, and reading the cached list on load, 10,000 against 100
# tickets, printed as ratios measured in one run. BENCH_QUICK=1: a few hundred tickets, one round.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ ! -x "$root/build/bin/velmo-server" ]; then
  echo "ticket_sync: build/bin/velmo-server is missing (make build)" >&2
  exit 1
fi
cd "$root/web"
npx playwright test -c e2e/bench/playwright.config.ts --reporter=list ticketSync
