#!/usr/bin/env bash
# The tickets list in Chromium: its first render from 10,000 cached tickets and a search keystroke,
# each as a ratio to the same with 100 tickets, measured in one run. BENCH_QUICK=1: 500 tickets, one round.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ ! -x "$root/build/bin/velmo-server" ] || [ ! -f "$root/build/web/index.html" ]; then
  echo "ticket_list: build/bin/velmo-server or build/web is missing (make build)" >&2
  exit 1
fi
cd "$root/web"
npx playwright test -c e2e/bench/playwright.config.ts --reporter=list ticketList
