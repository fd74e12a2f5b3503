// The browser's figures for bench/web_compare.sh, which packs and builds the pages into the folder
// given first; the second argument is the number of rounds.
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { gzipSync } from "node:zlib";
import { audioClockProbe, burstsWav, openPage, packPage, serveFolder } from "../tests/web/support.mjs";

const [dir, rounds] = [process.argv[2], Number(process.argv[3] || 5)];
const unlimited = ["--disable-gpu-vsync", "--disable-frame-rate-limit"];

// Runs in the page: each console line with the page's clock (milliseconds since it was opened).
function stampLines() {
  window.stampedLines = [];
  const log = console.log;
  console.log = function (...args) {
    window.stampedLines.push([args.join(" "), performance.now()]);
    return log.apply(this, args);
  };
}

// The number on the page's console line that starts with `name`, or with `name` "ready" the
// page's clock at that line.
async function figure(url, name) {
  const run = await openPage(url, { args: unlimited, initScript: stampLines });
  try {
    const line = await run.waitFor(new RegExp(`^${name}\\b`), 60);
    if (name !== "ready") return Number(line.split(" ")[1]);
    const stamped = await run.page.evaluate(() => window.stampedLines);
    return stamped.find(([text]) => text === "ready")[1];
  } finally {
    await run.close();
  }
}

// A track of ten seconds with a tone burst every half second and a sync point at each: how long
// after its sound was played each point was delivered, on the browser's audio clock, in ms.
const syncPage = packPage({
  "res/main.lua": `
    function initialize()
        OpenWindow(160, 120, "syncs")
        local points = {}
        for i = 1, 19 do points[#points + 1], points[#points + 2] = i * 0.5, tostring(i) end
        PlayMusicWithSync("res/bursts.wav", points)
    end
    function update() end
    function MusicSync(name) print("sync " .. name) end
    function MusicEnd() print("end") end`,
  "res/bursts.wav": burstsWav(10, 40),
});
async function syncLateness() {
  const run = await openPage(`file://${syncPage}`, { initScript: audioClockProbe });
  try {
    await run.waitFor(/^end$/, 30);
    const { onsets, lines, latency } = await run.page.evaluate(() => ({
      ...window.audioClockProbe, latency: window.audioClockProbe.context.outputLatency }));
    const late = lines.filter((l) => /^sync \d+$/.test(l.text))
      .map((l) => (l.at - onsets[Number(l.text.split(" ")[1])]) * 1000);
    if (late.length !== 19) throw new Error(`19 syncs expected, the page said:\n${run.lines.join("\n")}`);
    return { late, latency };
  } finally {
    await run.close();
  }
}

const median = (values) => {
  const v = [...values].sort((a, b) => a - b);
  return v.length % 2 ? v[(v.length - 1) / 2] : (v[v.length / 2 - 1] + v[v.length / 2]) / 2;
};
const row = (label, values, unit = "ms") =>
  console.log(`  ${label.padEnd(24)} ${median(values).toFixed(2).padStart(9)} ${unit.padEnd(3)} rounds: ${values.map((v) => v.toFixed(2)).join(" ")}`);

const server = await serveFolder(dir);
const results = {};
const workloads = { boxes: "boxes_ms", text: "text_ms", lines: "lines_ms", start: "ready" };
const syncs = [];
for (let round = 0; round < rounds; round++) {
  for (const [w, name] of Object.entries(workloads)) {
    (results[`demohost ${w}`] ||= []).push(await figure(`${server.url}/web/${w}.html`, name));
    (results[`love.js ${w}`] ||= []).push(await figure(`${server.url}/love.js/${w}/index.html`, name));
  }
  syncs.push(await syncLateness());
}
server.close();

console.log(`${rounds} rounds in headless Chromium (SwiftShader), 640 x 480, frame rate unlimited; medians, then every round`);
const titles = {
  boxes: "20,000 coloured 2 x 2 boxes a frame",
  text: "1,000 texts of 39 characters a frame (mono-20; LOVE: its 20-pixel font)",
  lines: "20,000 lines of 22 pixels a frame (gradients; LOVE: one colour a line)",
  start: "opening the page to its first frame, served from 127.0.0.1",
};
for (const w of Object.keys(workloads)) {
  console.log(titles[w]);
  const ours = results[`demohost ${w}`], theirs = results[`love.js ${w}`];
  row("demohost", ours);
  row("love.js", theirs);
  row("love.js / demohost", theirs.map((t, i) => t / ours[i]), "x");
}
const demo = readFileSync(join(dir, "web/demo.html"));
console.log(`the repository's demo as one page: ${demo.length} bytes, ${gzipSync(demo, { level: 9 }).length} gzipped`);
console.log("sync points after their sound was played, on the browser's audio clock (19 a round)");
row("median", syncs.map((s) => median(s.late)));
row("max", syncs.map((s) => Math.max(...s.late)));
row("min", syncs.map((s) => Math.min(...s.late)));
row("output latency", syncs.map((s) => s.latency * 1000));
