#!/usr/bin/env bash
# demohost beside the machine's floor (bench/bare: GLFW + GLEW alone, every vertex of a frame in
# one buffer) and LOVE 11.4, the Lua 2D framework users compare it with, on one display at
# 640 x 480: 20,000 coloured 2 x 2 boxes a frame, 1,000 texts of 39 characters in a 20-pixel font,
# 20,000 gradient lines of 22 pixels (mean frame time over 3 s each), the boxes again with glibc
# told to keep freed memory, the script's own work (particles moved in Lua: 200,000 and none
# drawn, then 20,000 and all drawn), and process start to the first update. demohost runs on both
# script engines (build/ with Lua 5.1, build-luajit/ with LuaJIT, which ./test builds). Every
# program prints its figure on a line that names it; a run without that line stops the script with
# its output. ROUNDS rounds (default 5), every round shown beside the median. Installs LOVE when it
# is missing. When the Windows build is there (./test --windows), demohost.exe under Wine draws the
# boxes, texts and lines and starts too. Run from the repository root after building.
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
if ! command -v love >/dev/null; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get install -y -qq love >/dev/null
fi
if [ ! -x "$root/build-luajit/demohost" ]; then
  cmake -S "$root" -B "$root/build-luajit" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDEMOHOST_LUA=luajit >/dev/null
  cmake --build "$root/build-luajit" -j "$(nproc)" --target demohost >/dev/null
fi
[ -n "$DISPLAY" ] || exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
rounds=${ROUNDS:-5}
wine=""
if [ -x "$root/build-windows/demohost.exe" ]; then
  wine=/usr/lib/wine/wine64
  cd "$root" && . scripts/windows/wine && cd - >/dev/null
fi
keep="glibc.malloc.trim_threshold=268435456:glibc.malloc.mmap_threshold=268435456:glibc.malloc.top_pad=67108864"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
export SDL_AUDIODRIVER=dummy

. "$root/bench/workloads.sh"

# The value on the line of `output` that starts with `name`; stops the script when there is none.
figure() {
  local output=$1 name=$2 what=$3 value
  value=$(printf '%s\n' "$output" | awk -v n="$name" '$1 == n { print $2; exit }')
  if [ -z "$value" ]; then
    printf 'compare.sh: %s printed no "%s" line; its output:\n%s\n' "$what" "$name" "$output" >&2
    exit 1
  fi
  printf '%s\n' "$value"
}

# Milliseconds from the start of the command to its line "ready" (printed in the first update, or
# after the bare program's first frame): the teardown is not counted. Other lines are shown.
to_ready() {
  local start=$(date +%s%N)
  "$@" 2>/dev/null | {
    while read -r line; do
      if [ "$line" = ready ]; then
        awk -v a="$start" -v b="$(date +%s%N)" 'BEGIN { printf "start_ms %.1f\n", (b - a) / 1e6 }'
        break
      fi
      printf '%s\n' "$line"
    done
    cat >/dev/null
  }
}

declare -A results
record() { results[$1]+="$(figure "$2" "$3" "$1") "; }
for round in $(seq "$rounds"); do
  for w in boxes text lines script_compute script_drawn; do
    record "demohost $w" "$(cd "$dir/$w" && "$root/build/demohost" 2>&1)" "${w}_ms"
    record "demohost-jit $w" "$(cd "$dir/$w" && "$root/build-luajit/demohost" 2>&1)" "${w}_ms"
    case $w in
      script_*) ;;
      *)
        record "bare $w" "$(cd "$root" && "$root/build/bare_window" "$w" 2>&1)" "${w}_ms"
        [ -z "$wine" ] ||
          record "demohost-wine $w" "$(cd "$dir/$w" && $wine "$root/build-windows/demohost.exe" 2>&1)" "${w}_ms"
        ;;
    esac
    record "LOVE $w" "$(love "$dir/love-$w" 2>/dev/null)" "${w}_ms"
  done
  record "demohost boxes, keeping" "$(cd "$dir/boxes" && GLIBC_TUNABLES=$keep "$root/build/demohost" 2>&1)" boxes_ms
  record "LOVE boxes, keeping" "$(GLIBC_TUNABLES=$keep love "$dir/love-boxes" 2>/dev/null)" boxes_ms
  record "demohost start" "$(cd "$dir/start" && to_ready "$root/build/demohost")" start_ms
  record "demohost-jit start" "$(cd "$dir/start" && to_ready "$root/build-luajit/demohost")" start_ms
  record "bare start" "$(to_ready "$root/build/bare_window" startup)" start_ms
  [ -z "$wine" ] ||
    record "demohost-wine start" "$(cd "$dir/start" && to_ready $wine "$root/build-windows/demohost.exe")" start_ms
  record "LOVE start" "$(to_ready love "$dir/love-start")" start_ms
done

median() { tr ' ' '\n' | grep -v '^$' | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
m() { printf '%s' "${results[$1]}" | median; }
# Per round, demohost's figure over another's: "LOVE / demohost" reads as "times faster".
ratios() { paste -d' ' <(printf '%s' "${results[$1]}" | tr ' ' '\n' | grep -v '^$') <(printf '%s' "${results[$2]}" | tr ' ' '\n' | grep -v '^$') | awk '{ printf "%.2f ", $2 / $1 }'; }
row() { printf '  %-26s %9s ms   rounds: %s\n' "$1" "$(m "$1")" "${results[$1]}"; }
ratio_row() { local r; r=$(ratios "$2" "$3"); printf '  %-26s %9s      rounds: %s\n' "$1" "$(printf '%s' "$r" | median)" "$r"; }

echo "$rounds rounds on one display; medians, then every round"
for w in boxes text lines script_compute script_drawn; do
  case $w in
    boxes) echo "20,000 coloured 2 x 2 boxes a frame, 640 x 480" ;;
    text) echo "1,000 texts of 39 characters a frame (mono-20; LOVE: its 20-pixel font)" ;;
    lines) echo "20,000 lines of 22 pixels a frame (gradients; LOVE: one colour a line)" ;;
    script_compute) echo "script: 200,000 particles moved in Lua, none drawn" ;;
    script_drawn) echo "script: 20,000 particles moved in Lua, all drawn as 2 x 2 boxes" ;;
  esac
  row "demohost $w"; row "demohost-jit $w"
  [ -n "${results["bare $w"]}" ] && row "bare $w"
  if [ -n "${results["demohost-wine $w"]}" ]; then
    row "demohost-wine $w"
    ratio_row "Wine / Linux" "demohost $w" "demohost-wine $w"
  fi
  row "LOVE $w"
  ratio_row "LOVE / demohost" "demohost $w" "LOVE $w"
  ratio_row "LOVE / demohost-jit" "demohost-jit $w" "LOVE $w"
  if [ -n "${results["bare $w"]}" ]; then
    ratio_row "demohost / bare" "bare $w" "demohost $w"
  fi
done
echo "the boxes, glibc keeping freed memory"
row "demohost boxes, keeping"; row "LOVE boxes, keeping"
ratio_row "LOVE / demohost" "demohost boxes, keeping" "LOVE boxes, keeping"
echo "process start to the first update"
row "demohost start"; row "demohost-jit start"; row "bare start"; row "LOVE start"
[ -z "$wine" ] || row "demohost-wine start"
