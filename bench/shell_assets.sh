#!/usr/bin/env bash
# The app scheme serving the largest file of the embedded export (resolution + decompression into
# the answer) against plain brotli decoding of the same bytes.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cmake --build "$root/build/cmake" --target velmo_bench_assets >/dev/null
"$root/build/cmake/shell/velmo_bench_assets"
