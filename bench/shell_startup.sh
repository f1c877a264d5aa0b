#!/usr/bin/env bash
# Cold start of the desktop program under Xvfb to the cabinet page's load event, and its resident
# memory after load.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cmake --build "$root/build/cmake" --target velmo-desktop-test >/dev/null
python3 "$root/shell/bench/startup.py" "$root/build/bin/velmo-desktop-test"
