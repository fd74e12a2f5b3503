#!/usr/bin/env bash
# demohost in the browser beside LOVE's web build (love.js 11.4.1 from the npm registry, its
# compatibility build `love.js -c`), one page after another in the same headless Chromium at
# 640 x 480 with the frame rate unlimited: the boxes, texts and lines of bench/compare.sh (mean
# frame time over 3 s), and the time from opening the page to its first frame, both served from
# 127.0.0.1; the repository's demo as one page, raw and gzipped; and sync points against the
# browser's audio clock. ROUNDS rounds (default 5), every round shown beside the median. Builds
# the browser's program (./test --web's set-up) and installs love.js into build-web/love.js/
# when they are missing. Run from anywhere.
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
if [ ! -x build-web/demohost-pack ]; then
  . scripts/setup
  . scripts/web/setup
fi
lovejs=build-web/love.js/node_modules/.bin/love.js
[ -x "$lovejs" ] || npm install --prefix build-web/love.js --no-audit --no-fund --silent love.js@11.4.1
dir=$(mktemp -d)
mkdir -p "$dir/web"
trap 'rm -rf "$dir"' EXIT
. bench/workloads.sh
for w in boxes text lines start; do
  # love.js stops at start-up ("null function") when a module is left out: it keeps them all.
  sed -i '/t.modules/d' "$dir/love-$w/conf.lua"
  (cd "$dir/$w" && "$root/build-web/demohost-pack" --name "$w" "$dir/web/$w.html") >/dev/null
  "$lovejs" -c -t "$w" "$dir/love-$w" "$dir/love.js/$w" >/dev/null
done
build-web/demohost-pack --name demo "$dir/web/demo.html" >/dev/null
node bench/web_compare.mjs "$dir" "${ROUNDS:-5}"
