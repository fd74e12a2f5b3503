// demohost in headless Chromium: demos packed into one page, opened from disk (and a zip's
// index.html served from 127.0.0.1), read back from screenshots and from the console.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { deflateSync } from "node:zlib";
import { audioClockProbe, burstsWav, freshFolder, openPage, pack, packPage, screenshotPixels, serveFolder,
  writeDemo } from "./support.mjs";

// A PNG of `width` x `height` pixels of one colour [r, g, b, a].
function solidPng(width, height, colour) {
  const crcTable = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });
  const crc = (bytes) => {
    let c = 0xffffffff;
    for (const b of bytes) c = crcTable[(c ^ b) & 255] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
  };
  const chunk = (type, body) => {
    const out = Buffer.alloc(12 + body.length);
    out.writeUInt32BE(body.length, 0);
    out.write(type, 4, "latin1");
    body.copy(out, 8);
    out.writeUInt32BE(crc(out.subarray(4, 8 + body.length)), 8 + body.length);
    return out;
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header[8] = 8;
  header[9] = 6;
  const rows = Buffer.alloc(height * (1 + width * 4));
  for (let y = 0; y < height; y++)
    for (let x = 0; x < width; x++) Buffer.from(colour).copy(rows, y * (1 + width * 4) + 1 + x * 4);
  return Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), chunk("IHDR", header),
    chunk("IDAT", deflateSync(rows)), chunk("IEND", Buffer.alloc(0))]);
}

const near = (pixel, colour, tolerance = 40) =>
  pixel.every((value, i) => Math.abs(value - colour[i]) <= tolerance);

test("boxes, lines, default-font text, an image, a target through a legacy shader and additive blending", async () => {
  const page = packPage({
    "res/main.lua": `
      local host = require "demohost"
      local font, image, target, shader
      function initialize()
          OpenWindow(320, 240, "draw")
          font = host.font()
          image = LoadImage("res/green.png")
          target = MakeRenderTarget(320, 240, 1)
          shader = LoadShader("res/swap.shader")
          print("ready", font, image, target, shader)
      end
      function update()
          BindRenderTarget(target, 0)
          DrawBoxWithColor(40, 40, 40, 40, 0, 0, 1, 0, 0, 1)
          UnbindRenderTarget()
          SetShader(shader)
          DrawRenderTarget(target, 0)
          SetShader(0)
          for i = 0, 3 do DrawBoxWithColor(120 + i * 30, 40, 20, 20, 0, 0, 1, 1, 0, 1) end
          DrawLine(0, 100, 320, 100, 2, 0, 1, 1, 1, 0, 1, 1, 1)
          DrawBoxWithColor(40, 160, 40, 40, 0, image, 1, 1, 1, 1)
          SetAdditiveBlend(true)
          DrawBoxWithColor(120, 160, 40, 40, 0, 0, 1, 0, 0, 1)
          DrawBoxWithColor(120, 160, 40, 40, 0, 0, 0, 0, 1, 1)
          SetAdditiveBlend(false)
          DrawText(font, "WWWW", 200, 140, -1, false, 1, 1, 1, 1)
      end`,
    // Sides that are not powers of two, which WebGL 1 samples only with clamped edges.
    "res/green.png": solidPng(10, 6, [0, 255, 0, 255]),
    "res/swap.shader": `[vertex]
void main() {
    gl_TexCoord[0] = gl_MultiTexCoord0;
    gl_Position = ftransform();
}
[fragment]
uniform sampler2D scene;
void main() {
    gl_FragColor = texture2D(scene, gl_TexCoord[0].xy).bgra;
}
`,
  });
  const run = await openPage(`file://${page}`);
  try {
    assert.match(await run.waitFor(/^ready/), /^ready\t1\t\d+\t1\t1$/);
    await run.page.waitForTimeout(500);
    const shot = await screenshotPixels(run.page);
    // 320 x 240 scaled twice onto 640 x 480.
    const at = (x, y) => shot.pixel(2 * x, 2 * y);
    assert.ok(near(at(40, 40), [0, 0, 255]), `red through the shader reads blue: ${at(40, 40)}`);
    for (let i = 0; i < 4; i++) assert.ok(near(at(120 + i * 30, 40), [255, 255, 0]), `box ${i}`);
    assert.ok(near(at(135, 40), [0, 0, 0]), "between boxes");
    // WebGL draws lines one pixel wide, which the page's scaling softens.
    const line = [196, 197, 198, 199, 200, 201, 202, 203].map((y) => shot.pixel(320, y));
    assert.ok(line.some((pixel) => near(pixel, [0, 255, 255], 70)), `line: ${line.join(" ")}`);
    assert.ok(near(at(40, 160), [0, 255, 0]), `image: ${at(40, 160)}`);
    assert.ok(near(at(120, 160), [255, 0, 255]), `added: ${at(120, 160)}`);
    let lit = 0;
    for (let x = 200; x < 250; x++) for (let y = 140; y < 165; y++) lit += at(x, y)[0] > 128;
    assert.ok(lit > 40, `text pixels: ${lit}`);
    assert.deepEqual(run.errors, []);
  } finally {
    await run.close();
  }
});

test("arguments from the query string, an error printed and survived, keys, the mouse and the wheel", async () => {
  const page = packPage({
    "res/main.lua": `
      local host = require "demohost"
      local frames = 0
      function initialize(args)
          print("args " .. #args .. " [" .. table.concat(args, "|") .. "]")
          OpenWindow(320, 240, "input")
      end
      function update()
          frames = frames + 1
          if frames == 3 then error("boom") end
          if frames == 10 then print("alive") end
          if host.pressed("a") then print("pressed a") end
          local x, y, left = GetMouse()
          if left then print("click " .. x .. " " .. y) end
          local dx, dy = host.wheel()
          if dy ~= 0 then print(string.format("wheel %.1f", dy)) end
      end`,
  });
  const run = await openPage(`file://${page}?fast&seed=3&two%20words`);
  try {
    assert.equal(await run.waitFor(/^args/), "args 3 [fast|seed=3|two words]");
    assert.match(await run.waitFor(/boom/), /^Error: .*boom/);
    await run.waitFor(/^alive$/);
    assert.equal(run.lines.filter((l) => /boom/.test(l)).length, 1);
    await run.page.keyboard.press("a");
    await run.waitFor(/^pressed a$/);
    await run.page.mouse.move(200, 100);
    await run.page.mouse.down();
    assert.equal(await run.waitFor(/^click/), "click 100 50");
    await run.page.mouse.up();
    await run.page.mouse.wheel(0, -120);
    // One step up (Chrome's 120 pixels) reads as about one step, up positive, as on the desktop.
    assert.equal(await run.waitFor(/^wheel/), "wheel 1.2");
    // The page shows the error over the picture.
    assert.match(await run.page.textContent("#error"), /boom/);
  } finally {
    await run.close();
  }
});

const musicScript = `
  local clock = 0
  function initialize()
      OpenWindow(160, 120, "music")
      PlayMusicWithSync("res/bursts.wav", {0.5, "a", 1.0, "b", 1.5, "c"})
      print("init")
  end
  function update(time) clock = time end
  function MusicSync(name)
      local s, best, bin = GetSpectrum(), 0, 0
      for i = 1, 512 do if s[i] > best then best, bin = s[i], i - 1 end end
      local position = require("demohost").music()
      print(string.format("sync %s bin %d at %.3f music %.3f", name, bin, clock, position))
  end
  function MusicEnd() print("end") end`;

test("music: syncs in order with the tone at its bin, the end after a loop, nothing fetched", async () => {
  const page = packPage({ "res/main.lua": musicScript, "res/bursts.wav": burstsWav(2, 40) });
  const run = await openPage(`file://${page}`, { initScript: audioClockProbe });
  try {
    await run.waitFor(/^end$/, 30);
    await run.waitFor(/^sync a .*/, 30, 2);
    const events = run.lines.filter((l) => /^(sync|end)/.test(l));
    assert.deepEqual(events.slice(0, 5).map((l) => l.split(" ").slice(0, 2).join(" ")),
      ["sync a", "sync b", "sync c", "end", "sync a"]);
    for (const line of events.filter((l) => l.startsWith("sync")))
      assert.match(line, / bin 40 /, line);
    // Each sync comes after the sound at its point was played, as the browser's audio clock
    // dates both, and by at most a block of the output (23 ms) and a frame or two later.
    const { onsets, lines } = await run.page.evaluate(() => window.audioClockProbe);
    const syncs = lines.filter((l) => l.text.startsWith("sync")).slice(0, 3);
    syncs.forEach((sync, i) => {
      const late = sync.at - onsets[i + 1];
      assert.ok(late >= 0 && late < 0.08, `${sync.text}: ${late} s after its sound; onsets ${onsets}`);
    });
    assert.deepEqual(run.requests.filter((url) => !url.startsWith(`file://${page}`)), []);
  } finally {
    await run.close();
  }
});

test("where sound waits for a gesture, so does the program; after it both start", async () => {
  const page = packPage({ "res/main.lua": musicScript, "res/bursts.wav": burstsWav(2, 40) });
  const run = await openPage(`file://${page}`, { gesture: true });
  try {
    await run.page.waitForTimeout(1500);
    assert.equal(run.lines.filter((l) => l === "init").length, 0, run.lines.join("\n"));
    assert.equal(await run.page.isVisible("#prompt"), true);
    await run.page.mouse.click(100, 100);
    await run.waitFor(/^init$/);
    assert.equal(await run.page.isVisible("#prompt"), false);
    // The sound plays: its first point is heard within its time and a little more.
    const sync = await run.waitFor(/^sync a/, 5);
    const [, clock] = sync.match(/ at ([\d.]+) /);
    assert.ok(Number(clock) >= 0.5 && Number(clock) < 1.2, sync);
  } finally {
    await run.close();
  }
});

// A track file: each key a row, a value and a type (0 step), after their count.
function trackFile(keys) {
  const bytes = Buffer.alloc(4 + keys.length * 9);
  bytes.writeUInt32LE(keys.length, 0);
  keys.forEach(([row, value, type], i) => {
    bytes.writeUInt32LE(row, 4 + i * 9);
    bytes.writeFloatLE(value, 8 + i * 9);
    bytes[12 + i * 9] = type;
  });
  return bytes;
}

test("the module: seek, pause, resume and stop, tracks from a file and the script, a uniform, text size; a \\ path, a file written", async () => {
  const page = packPage({
    "res/main.lua": `
      local host = require "demohost"
      local shader, step, mark, held = 0, "start", 0, 0
      function initialize()
          OpenWindow(160, 120, "module")
          shader = LoadShader("res\\\\tint.shader")
          local notes = io.open("notes.txt", "w")
          notes:write("kept in memory")
          notes:close()
          print("notes: " .. io.open("notes.txt"):read("*a"))
          host.tracks{bpm = 120, rows_per_beat = 8, prefix = "res/sync"}
          host.keys("ramp", {{0, 0, "linear"}, {32, 1}})
          local w1, h1 = host.text_size(host.font(), "ab")
          local w2, h2 = host.text_size(host.font(), "ab\\ncd")
          print(string.format("size %d %d %d %d", w1, h1, w2, h2))
          PlayMusic("res/bursts.wav")
      end
      function update(time)
          local position = host.music()
          if step == "start" and position and position > 0.2 then
              host.seek(1.5)
              step = "seeking"
          elseif step == "seeking" and position >= 1.5 then
              print(string.format("seeked %.3f fade %.2f ramp %.3f row %.2f", position,
                                  host.track("fade"), host.track("ramp"), host.row()))
              host.pause()
              step, mark, held = "paused", time, position
          elseif step == "paused" and time - mark > 0.3 then
              print(string.format("held %.3f %.3f", held, position))
              host.resume()
              step, mark = "resumed", time
          elseif step == "resumed" and time - mark > 0.3 then
              print(string.format("moved %.3f %.3f", held, position))
              host.stop()
              step = "stopped"
          elseif step == "stopped" then
              print("stopped " .. tostring(host.music()))
              step = "done"
          end
          SetShader(shader)
          host.uniform("tint", 0, 1, 0)
          DrawBoxWithColor(80, 60, 160, 120, 0, 0, 1, 1, 1, 1)
          SetShader(0)
      end`,
    "res/bursts.wav": burstsWav(4, 40),
    "res/sync_fade.track": trackFile([[0, 0, 0], [20, 1, 0]]),
    "res/tint.shader": "[vertex]\nvoid main() { gl_Position = ftransform(); }\n" +
      "[fragment]\nuniform vec3 tint;\nvoid main() { gl_FragColor = vec4(tint, 1.0); }\n",
  });
  const run = await openPage(`file://${page}`);
  try {
    await run.waitFor(/^notes: kept in memory$/);
    const [w1, h1, w2, h2] = (await run.waitFor(/^size/)).split(" ").slice(1).map(Number);
    assert.ok(w1 > 0 && w2 === w1 && h2 === 2 * h1, `${w1} ${h1} ${w2} ${h2}`);
    const [, position, fade, ramp, row] = (await run.waitFor(/^seeked/, 20)).split(/ \w+ | /).map(Number);
    assert.ok(position >= 1.5 && position < 1.7, `seeked to ${position}`);
    assert.equal(fade, 1, "the file's step key at row 20 is passed at row 24");
    assert.ok(Math.abs(row - position * 16) < 0.05 && Math.abs(ramp - row / 32) < 0.002, `${ramp} ${row}`);
    const [held, pausedAt] = (await run.waitFor(/^held/, 10)).split(" ").slice(1);
    assert.equal(pausedAt, held);
    const [from, to] = (await run.waitFor(/^moved/, 10)).split(" ").slice(1).map(Number);
    assert.ok(to > from + 0.1, `resumed from ${from} to ${to}`);
    await run.waitFor(/^stopped nil$/, 5);
    const centre = (await screenshotPixels(run.page)).pixel(320, 240);
    assert.ok(near(centre, [0, 255, 0]), `the uniform's green: ${centre} ${run.lines.join("\n")}`);
    assert.deepEqual(run.errors, []);
  } finally {
    await run.close();
  }
});

test("the zip's index.html, served from 127.0.0.1", async () => {
  const demo = writeDemo({
    "res/main.lua": `function initialize() OpenWindow(100, 100, "zip") print("served") end
                     function update() DrawBoxWithColor(50, 50, 100, 100, 0, 0, 1, 1, 1, 1) end`,
  });
  const zip = join(freshFolder(), "demo.zip");
  assert.equal(pack(demo, [zip]).status, 0);
  const site = freshFolder();
  execFileSync("unzip", ["-q", zip, "-d", site]);
  const files = execFileSync("unzip", ["-Z1", zip]).toString().trim().split("\n");
  assert.ok(files.includes("index.html"), files.join(" "));
  assert.ok(files.length < 1000);
  const server = await serveFolder(site);
  const run = await openPage(`${server.url}/index.html`);
  try {
    await run.waitFor(/^served$/);
    await run.page.waitForTimeout(300);
    const shot = await screenshotPixels(run.page);
    assert.ok(near(shot.pixel(320, 240), [255, 255, 255]), `${shot.pixel(320, 240)}`);
  } finally {
    await run.close();
    server.close();
  }
});

test("bad input: one line each and the page goes on", async () => {
  // A desktop shader (its #version line is taken out) that GLSL ES refuses at the fragment
  // section's second line: no int divided by a float.
  const shader = "[vertex]\n#version 120\nvoid main() { gl_Position = ftransform(); }\n[fragment]\nvoid main() {\n  float h = 1 / 2.0;\n  gl_FragColor = vec4(h);\n}\n";
  const font = readFileSync(new URL("../../res/font/mono-20.fnt", import.meta.url));
  const page = packPage({
    "res/main.lua": `
      local frames = 0
      function initialize()
          OpenWindow(160, 120, "bad")
          print("image", LoadImage("res/cut.png"))
          print("font", LoadFont("res/cut.fnt", "res/"))
          print("shader", LoadShader("res/int.shader"))
          PlayMusicWithSync("res/cut.wav", {0.1, "x"})
          error("in initialize")
      end
      function update() frames = frames + 1
          if frames == 20 then print("still going") end
          error("in update")
      end`,
    "res/cut.png": solidPng(8, 8, [255, 0, 0, 255]).subarray(0, 40),
    // A font whose page image is cut short: the image is named, the font has no glyphs.
    "res/cut.fnt": font,
    "res/mono-20_0.png": solidPng(256, 256, [255, 255, 255, 255]).subarray(0, 100),
    "res/int.shader": shader,
    "res/cut.wav": burstsWav(1, 10).subarray(0, 30),
  });
  const run = await openPage(`file://${page}`);
  try {
    await run.waitFor(/^still going$/);
    assert.match(await run.waitFor(/^image\s/), /^image\t0$/);
    assert.match(await run.waitFor(/^font\s/), /^font\t1$/);
    assert.match(await run.waitFor(/^shader\s/), /^shader\t1$/);
    await run.waitFor(/^Image loading error: .*res\/cut\.png/);
    await run.waitFor(/^Image loading error: .*res\/mono-20_0\.png/);
    await run.waitFor(/^Music loading error: .*res\/cut\.wav/);
    // The compiler counts lines from the section's first, as on the desktop.
    await run.waitFor(/^Shader \(res\/int\.shader\), Pixel shader: ERROR: 0:2: /);
    await run.waitFor(/^Shader \(res\/int\.shader\), Vertex shader: $/);
    await run.waitFor(/^Error: .*in initialize/);
    await run.waitFor(/^Error: .*in update/);
    assert.deepEqual(run.errors, []);
  } finally {
    await run.close();
  }

  // Without res/main.lua the page says so in one line and stays.
  const html = readFileSync(page, "utf8").replace(/"res\/main\.lua":"[^"]*",?/, "");
  writeFileSync(page, html);
  const empty = await openPage(`file://${page}`);
  try {
    await empty.waitFor(/main\.lua/);
    await empty.page.waitForTimeout(500);
    assert.deepEqual(empty.errors, []);
  } finally {
    await empty.close();
  }
});

test("the profilers: the overlay, the zones module, and the script profiler's log in memory", async () => {
  const page = packPage({
    "res/main.lua": `
      local zones = package.loadlib("", "luaopen_ZoneLua")()
      local frames = 0
      local function work(n) local s = 0 for i = 1, n do s = s + i end return s end
      function initialize()
          OpenWindow(320, 240, "profilers")
          ShowProfiling(true)
          profiler.start("run.log")
          print("zones", type(zones), type(zones.update))
      end
      function update()
          frames = frames + 1
          work(1000)
          if frames == 20 then
              print("stopped", profiler.stop())
              local log = io.open("run.log"):read("*a")
              print("logged", select(2, log:gsub("\\n", "")) > 0, log:find("work") ~= nil)
          end
      end`,
  });
  const run = await openPage(`file://${page}`);
  try {
    assert.equal(await run.waitFor(/^zones/), "zones\ttable\tfunction");
    assert.equal(await run.waitFor(/^stopped/), "stopped\ttrue");
    assert.equal(await run.waitFor(/^logged/), "logged\ttrue\ttrue");
    // The log can be taken out of the page's memory from its console.
    const log = await run.page.evaluate(() => Module.FS.readFile("run.log", { encoding: "utf8" }));
    assert.match(log, /\twork\t/);
    const shot = await screenshotPixels(run.page);
    let lit = 0;
    for (let x = 0; x < 400; x++) for (let y = 40; y < 320; y++) lit += shot.pixel(x, y)[0] > 100;
    assert.ok(lit > 2000, `overlay pixels: ${lit}`);
  } finally {
    await run.close();
  }
});

test("the packer refuses as the others do and leaves nothing half-made", async () => {
  const out = freshFolder();
  const empty = writeDemo({ "res/readme.txt": "no script" });
  const refused = pack(empty, [join(out, "demo.html")]);
  assert.equal(refused.status, 1);
  assert.match(refused.err, /^demohost-pack: no res\/main\.lua in .*: run demohost-pack in the demo's folder\n$/);
  const demo = writeDemo({ "res/main.lua": "function initialize() end" });
  writeFileSync(join(out, "taken.html"), "keep");
  const kept = pack(demo, [join(out, "taken.html")]);
  assert.equal(kept.status, 1);
  assert.match(kept.err, /already exists \(--force replaces it\)/);
  assert.equal(readFileSync(join(out, "taken.html"), "utf8"), "keep");
  assert.equal(pack(demo, ["--force", join(out, "taken.html")]).status, 0);
  assert.match(readFileSync(join(out, "taken.html"), "utf8"), /^<!DOCTYPE html>/);
  // Only what was asked for is left beside it.
  assert.deepEqual(execFileSync("ls", ["-A", out]).toString().split("\n").filter(Boolean), ["taken.html"]);
});
