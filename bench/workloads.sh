# The workloads that bench/compare.sh and bench/web_compare.sh measure, written as demo folders
# below $dir: for demohost, boxes, text, lines, script_compute, script_drawn and start, each with
# the default font; for LOVE, the same as love-NAME. Sourced; $root and $dir are set.
text="The quick brown fox jumps over the lazy"

# demohost: one folder a workload, each with the default font. $2 is the frame's drawing, $3 code
# run before the first frame.
demohost_workload() {
  mkdir -p "$dir/$1/res"
  cp -r "$root/res/font" "$dir/$1/res/"
  cat > "$dir/$1/res/main.lua" <<LUA
local frames, first, font
function initialize() OpenWindow(640, 480, "$1") font = LoadFont("res/font/mono-20.fnt", "res/font/") end
$3
function update(time, dt)
  $2
  if not first then first, frames = time, 0 return end
  frames = frames + 1
  if time - first >= 3 then print(string.format("$1_ms %.2f", (time - first) * 1000 / frames)) Quit() end
end
LUA
}
demohost_workload boxes 'for i = 1, 20000 do DrawBoxWithColor(i % 640, (i * 7) % 480, 2, 2, 0, 0, (i % 256) / 255, 0.5, 1, 1) end'
demohost_workload text "for i = 0, 999 do DrawText(font, \"$text\", (i * 37) % 200, (i * 13) % 460, -1, false, 1, 1, 1, 1) end"
demohost_workload lines 'for i = 0, 19999 do local x, y, s = i % 640, (i * 7) % 480, (i % 256) / 255 DrawLine(x, y, x + 18, y + 13, 1, s, 0.5, 1, 1, 1, 0.5, s, 1) end'
# The script workload: N particles in four arrays moved by v * dt, bounced at 640 x 480, each given
# a colour, the first D drawn as 2 x 2 boxes by the draw call $3 (of px, py, c).
particles() {
  cat <<LUA
local N, D = $1, $2
local x, y, vx, vy, colour = {}, {}, {}, {}, {}
for i = 1, N do
  x[i], y[i] = (i * 7) % 640, (i * 13) % 480
  vx[i], vy[i] = (i % 17 - 8) * 10, (i % 13 - 6) * 10
end
local sin = math.sin
function step(dt)
  for i = 1, N do
    local px, py = x[i] + vx[i] * dt, y[i] + vy[i] * dt
    if px < 0 or px > 640 then vx[i] = -vx[i] end
    if py < 0 or py > 480 then vy[i] = -vy[i] end
    x[i], y[i] = px, py
    colour[i] = 0.5 + 0.5 * sin(px * 0.01 + py * 0.02)
  end
  for i = 1, D do
    local px, py, c = x[i], y[i], colour[i]
    $3
  end
end
LUA
}
demohost_draw='DrawBoxWithColor(px, py, 2, 2, 0, 0, c, 0.5, 1, 1)'
demohost_workload script_compute 'step(dt)' "$(particles 200000 0 "$demohost_draw")"
demohost_workload script_drawn 'step(dt)' "$(particles 20000 20000 "$demohost_draw")"
mkdir -p "$dir/start/res"
cp -r "$root/res/font" "$dir/start/res/"
cat > "$dir/start/res/main.lua" <<'LUA'
function initialize() OpenWindow(640, 480, "start") end
function update() print("ready") Quit() end
LUA

# LOVE: the same workloads. Lines take one colour each: LOVE draws no gradient lines.
love_workload() {
  mkdir -p "$dir/love-$1"
  cat > "$dir/love-$1/conf.lua" <<'LUA'
function love.conf(t)
  t.window.width, t.window.height, t.window.vsync = 640, 480, 0
  t.modules.audio, t.modules.sound, t.modules.joystick, t.modules.physics = false, false, false, false
end
LUA
  cat > "$dir/love-$1/main.lua" <<LUA
io.stdout:setvbuf("no")
$3
local frames, elapsed, font = -1, 0
function love.load() font = love.graphics.newFont(20) love.graphics.setFont(font) love.graphics.setLineStyle("rough") end
function love.update(dt)
  frames = frames + 1
  if frames > 0 then elapsed = elapsed + dt end
  if elapsed >= 3 then print(string.format("$1_ms %.2f", elapsed * 1000 / frames)) love.event.quit() end
end
function love.draw()
  $2
end
LUA
}
love_workload boxes 'for i = 1, 20000 do love.graphics.setColor((i % 256) / 255, 0.5, 1, 1) love.graphics.rectangle("fill", i % 640 - 1, (i * 7) % 480 - 1, 2, 2) end'
love_workload text "love.graphics.setColor(1, 1, 1, 1) for i = 0, 999 do love.graphics.print(\"$text\", (i * 37) % 200, (i * 13) % 460) end"
love_workload lines 'for i = 0, 19999 do local x, y = i % 640, (i * 7) % 480 love.graphics.setColor((i % 256) / 255, 0.5, 1, 1) love.graphics.line(x, y, x + 18, y + 13) end'
love_draw='love.graphics.setColor(c, 0.5, 1, 1) love.graphics.rectangle("fill", px - 1, py - 1, 2, 2)'
love_workload script_compute 'step(love.timer.getDelta())' "$(particles 200000 0 "$love_draw")"
love_workload script_drawn 'step(love.timer.getDelta())' "$(particles 20000 20000 "$love_draw")"
mkdir -p "$dir/love-start"
cat "$dir/love-boxes/conf.lua" > "$dir/love-start/conf.lua"
cat > "$dir/love-start/main.lua" <<'LUA'
io.stdout:setvbuf("no")
function love.update() print("ready") love.event.quit() end
LUA
