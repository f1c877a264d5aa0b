#!/usr/bin/env bash
# The program with the sign-in page open against a bare web view window over the same export:
# proportional set size of all their processes, and exec to the page's load event, as ratios.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cmake --build "$root/build/cmake" --target velmo-desktop-test velmo_bench_bare_window >/dev/null
python3 "$root/shell/bench/footprint.py" "$root/build/bin/velmo-desktop-test" \
  "$root/build/cmake/shell/velmo_bench_bare_window" "$root/build/cmake/shell/web-desktop-test"
