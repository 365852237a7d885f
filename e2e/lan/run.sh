#!/usr/bin/env bash
# Runs the Chromium end-to-end test of the waiter app and the kitchen display.
# usage: run.sh <lumvaro binary> <work dir>
# Exits 77 (skipped) when node, npm or Debian's Chromium is missing.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
binary="$1"
work="$2"

skip() {
  echo "SKIPPED: $*"
  exit 77
}
command -v node >/dev/null 2>&1 || skip "node is not installed"
command -v npm >/dev/null 2>&1 || skip "npm is not installed"
[ -x /usr/bin/chromium ] || skip "Debian's chromium package is not installed (/usr/bin/chromium)"

# The packages go to the build tree, never into the sources.
mkdir -p "$work"
cp "$here/package.json" "$here/package-lock.json" "$here/lan.e2e.test.mjs" "$work/"
cd "$work"
stamp=node_modules/.installed-lock
if ! cmp -s package-lock.json "$stamp"; then
  npm ci --no-audit --no-fund --loglevel=error
  cp package-lock.json "$stamp"
fi
LUMVARO_BINARY="$binary" exec node --test lan.e2e.test.mjs
