#!/usr/bin/env bash
# Size of the desktop program with and without the embedded web export.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cmake --build "$root/build/cmake" --target velmo-desktop velmo-desktop-bare >/dev/null
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
strip -o "$tmp/with" "$root/build/bin/velmo-desktop"
strip -o "$tmp/without" "$root/build/cmake/shell/velmo-desktop-bare"
with=$(stat -c %s "$tmp/with")
without=$(stat -c %s "$tmp/without")
blob=$(stat -c %s "$root/build/cmake/shell/generated/desktop_assets.bin")
files=$(find "$root/build/cmake/shell/web-desktop" -type f | wc -l)
raw=$(du -sb "$root/build/cmake/shell/web-desktop" | cut -f1)
echo "embedded export: $files files, $raw bytes, $blob bytes compressed ($(awk "BEGIN{printf \"%.2f\", $blob/$raw}")x)"
echo "stripped program: $with bytes with the export, $without bytes without"
awk "BEGIN{printf \"with / without: %.2fx\n\", $with/$without}"
