#!/usr/bin/env bash
# Runs the Chromium end-to-end test of the waiter app and the kitchen display
# with the launcher and packages that every browser run shares (e2e/).
# usage: run.sh <lumvaro binary> <work dir>
# Exits 77 (skipped) when node, npm or Debian's Chromium is missing.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
e2e="$(dirname "$here")"
binary="$1"
work="$2"

skip() {
  echo "SKIPPED: $*"
  exit 77
}
command -v node >/dev/null 2>&1 || skip "node is not installed"
command -v npm >/dev/null 2>&1 || skip "npm is not installed"
[ -x /usr/bin/chromium ] || skip "Debian's chromium package is not installed (/usr/bin/chromium)"

if [ ! -f "$e2e/node_modules/.package-lock.json" ] || [ "$e2e/package-lock.json" -nt "$e2e/node_modules/.package-lock.json" ]; then
  (cd "$e2e" && npm ci --no-audit --no-fund --loglevel=error)
fi
mkdir -p "$work"
LUMVARO_BINARY="$binary" LUMVARO_SCREENSHOTS="$work" exec node --test "$here/lan.e2e.test.mjs"
