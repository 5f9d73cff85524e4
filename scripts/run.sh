#!/usr/bin/env bash
# Installs what is missing, builds Varnix and starts it.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/deps.sh"
build="$root/build"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target varnix varnix_assets -j"$(nproc)"
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  echo "Varnix needs a desktop session (no DISPLAY is set)." >&2
  exit 1
fi
# The program finds its pictures and sounds in its working directory.
cd "$build/assets"
exec "$build/varnix"
