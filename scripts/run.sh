#!/usr/bin/env bash
# Installs what is missing, builds, and starts Tarnwick. Arguments are passed
# on to the application (files to open).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$ROOT/scripts/setup.sh"
BUILD_DIR="${TW_BUILD_DIR:-$ROOT/build}"
exec "$BUILD_DIR/Tarnwick/bin/tarnwick" "$@"
