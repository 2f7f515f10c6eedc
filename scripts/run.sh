#!/usr/bin/env bash
# Sets up and builds (scripts/setup.sh), then starts the program.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/setup.sh"
exec "$root/build/app/veletlen"
