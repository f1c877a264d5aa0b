#!/usr/bin/env bash
# Round trips of the desktop program's command bridge against a fetch of the app scheme.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cmake --build "$root/build/cmake" --target velmo-desktop-test >/dev/null
python3 "$root/shell/bench/bridge.py" "$root/build/bin/velmo-desktop-test"
