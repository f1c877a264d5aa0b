#!/usr/bin/env bash
# The app scheme serving the largest and a median-size file of the embedded export (resolution, the
# head for the content type, the body through the answer's stream) against plain brotli decoding of
# the same bytes, both as ratios in one run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cmake --build "$root/build/cmake" --target velmo_bench_assets >/dev/null
"$root/build/cmake/shell/velmo_bench_assets"
