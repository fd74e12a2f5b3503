// What the browser tests and benchmarks share: a demo packed by build-web/demohost-pack from files
// given as text, a folder served from 127.0.0.1, a page opened in headless Chromium with its
// console lines and requests kept, the browser's audio clock read in the page, and the pixels of
// a screenshot.
import { chromium } from "playwright-core";
import { execFileSync } from "node:child_process";
import { mkdtempSync, mkdirSync, readFileSync, writeFileSync, rmSync } from "node:fs";
import { createServer } from "node:http";
import { tmpdir } from "node:os";
import { dirname, extname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { inflateSync } from "node:zlib";

const here = dirname(fileURLToPath(import.meta.url));
export const webBuild = resolve(process.env.DEMOHOST_WEB_BUILD || join(here, "../../build-web"));

// A fresh folder, removed when the process ends.
const folders = [];
process.on("exit", () => folders.forEach((f) => rmSync(f, { recursive: true, force: true })));
export function freshFolder() {
  const folder = mkdtempSync(join(tmpdir(), "demohost-web-"));
  folders.push(folder);
  return folder;
}

// Writes `files` (path -> text or bytes) below a fresh demo folder; returns the folder.
export function writeDemo(files) {
  const demo = freshFolder();
  for (const [path, content] of Object.entries(files)) {
    mkdirSync(dirname(join(demo, path)), { recursive: true });
    writeFileSync(join(demo, path), content);
  }
  return demo;
}

// Runs the packer in `demo` with `args`; its status and what it printed.
export function pack(demo, args) {
  try {
    const out = execFileSync(join(webBuild, "demohost-pack"), args, { cwd: demo, stdio: "pipe" });
    return { status: 0, out: out.toString(), err: "" };
  } catch (e) {
    return { status: e.status, out: e.stdout.toString(), err: e.stderr.toString() };
  }
}

// Packs `files` into one page; returns its path.
export function packPage(files, name = "demo") {
  const demo = writeDemo(files);
  const page = join(freshFolder(), `${name}.html`);
  const result = pack(demo, ["--name", name, page]);
  if (result.status !== 0) throw new Error(`demohost-pack failed: ${result.err}`);
  return page;
}

// A WAV of `seconds` of 16-bit stereo at 44,100 Hz: a sine of `bin` (of 44,100 / 1,024 Hz) at
// half scale during the first 0.1 s of each half second, silence between.
export function burstsWav(seconds, bin) {
  const frames = Math.round(seconds * 44100);
  const wav = Buffer.alloc(44 + frames * 4);
  wav.write("RIFF", 0, "latin1");
  wav.writeUInt32LE(36 + frames * 4, 4);
  wav.write("WAVEfmt ", 8, "latin1");
  wav.writeUInt32LE(16, 16);
  wav.writeUInt16LE(1, 20);
  wav.writeUInt16LE(2, 22);
  wav.writeUInt32LE(44100, 24);
  wav.writeUInt32LE(44100 * 4, 28);
  wav.writeUInt16LE(4, 32);
  wav.writeUInt16LE(16, 34);
  wav.write("data", 36, "latin1");
  wav.writeUInt32LE(frames * 4, 40);
  for (let i = 0; i < frames; i++) {
    const t = i / 44100;
    const v = t % 0.5 < 0.1 ? 0.5 * Math.sin(2 * Math.PI * (44100 / 1024) * bin * t) : 0;
    const s = Math.round(v * 32767);
    wav.writeInt16LE(s, 44 + i * 4);
    wav.writeInt16LE(s, 46 + i * 4);
  }
  return wav;
}

// Serves `folder` over HTTP on 127.0.0.1; resolves to { url, close }.
export async function serveFolder(folder) {
  const types = { ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm" };
  const server = createServer((request, response) => {
    const path = join(folder, decodeURIComponent(new URL(request.url, "http://x").pathname));
    try {
      const body = readFileSync(path);
      response.writeHead(200, { "Content-Type": types[extname(path)] || "application/octet-stream" });
      response.end(body);
    } catch {
      response.writeHead(404);
      response.end();
    }
  });
  await new Promise((done) => server.listen(0, "127.0.0.1", done));
  return { url: `http://127.0.0.1:${server.address().port}`, close: () => server.close() };
}

// Runs in the page before its own scripts. Every buffer of sound the page starts is scanned for
// onsets (a sample above 1% after 50 ms below it), each dated on the browser's audio clock by
// when the buffer starts; each console line is dated on the same clock. So what was played when
// is read off the browser's own schedule, not from the program.
export function audioClockProbe() {
  const probe = { onsets: [], lines: [], context: null, lastSound: -1 };
  window.audioClockProbe = probe;
  const start = AudioBufferSourceNode.prototype.start;
  AudioBufferSourceNode.prototype.start = function (when = 0, offset = 0, ...rest) {
    probe.context = this.context;
    const buffer = this.buffer;
    if (buffer) {
      const begins = Math.max(when, this.context.currentTime);
      const samples = buffer.getChannelData(0);
      const first = Math.floor(offset * buffer.sampleRate);
      for (let i = first; i < samples.length; i++) {
        if (Math.abs(samples[i]) < 0.01) continue;
        const at = begins + (i - first) / buffer.sampleRate;
        if (at - probe.lastSound > 0.05) probe.onsets.push(at);
        probe.lastSound = at;
      }
    }
    return start.call(this, when, offset, ...rest);
  };
  const log = console.log;
  console.log = function (...args) {
    if (probe.context) probe.lines.push({ text: args.join(" "), at: probe.context.currentTime });
    return log.apply(this, args);
  };
}

// Opens `url` in headless Chromium (sound allowed at once unless `gesture` is asked for, `args`
// added to the browser's, `initScript` run in the page before its own); the page's console lines,
// errors and requests are kept.
export async function openPage(url, { gesture = false, viewport = { width: 640, height: 480 },
                                      args = [], initScript = null } = {}) {
  const flags = ["--headless=new", "--enable-unsafe-swiftshader", "--use-angle=swiftshader",
    "--no-sandbox", ...args];
  if (!gesture) flags.push("--autoplay-policy=no-user-gesture-required");
  const browser = await chromium.launch({ executablePath: "/usr/bin/chromium", args: flags });
  const page = await browser.newPage({ viewport });
  if (initScript) await page.addInitScript(initScript);
  const run = { browser, page, lines: [], errors: [], requests: [] };
  page.on("console", (message) => run.lines.push(message.text()));
  page.on("pageerror", (error) => run.errors.push(error.message));
  page.on("request", (request) => run.requests.push(request.url()));
  await page.goto(url);
  run.waitFor = (pattern, seconds = 20, count = 1) => waitForLine(run, pattern, seconds, count);
  run.close = () => browser.close();
  return run;
}

// Waits until `count` console lines match `pattern`; the last of them, or an error naming what
// came.
export async function waitForLine(run, pattern, seconds, count = 1) {
  const deadline = Date.now() + seconds * 1000;
  for (;;) {
    const found = run.lines.filter((l) => pattern.test(l));
    if (found.length >= count) return found[count - 1];
    if (Date.now() > deadline)
      throw new Error(`no line like ${pattern} in ${seconds} s; the page said:\n${run.lines.join("\n")}`);
    await new Promise((r) => setTimeout(r, 50));
  }
}

// The page's pixels as a screenshot shows them: pixel(x, y) gives [r, g, b].
export async function screenshotPixels(page) {
  return decodePng(await page.screenshot());
}

// Decodes an 8-bit RGB or RGBA PNG that is not interlaced, as Chromium writes screenshots.
function decodePng(png) {
  let offset = 8, width = 0, height = 0, channels = 0;
  const data = [];
  while (offset < png.length) {
    const length = png.readUInt32BE(offset);
    const type = png.toString("latin1", offset + 4, offset + 8);
    const body = png.subarray(offset + 8, offset + 8 + length);
    if (type === "IHDR") {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      channels = { 2: 3, 6: 4 }[body[9]];
      if (body[8] !== 8 || !channels || body[12] !== 0) throw new Error("unexpected PNG format");
    } else if (type === "IDAT") {
      data.push(body);
    }
    offset += 12 + length;
  }
  const raw = inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const pixels = Buffer.alloc(height * stride);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; x++) {
      const left = x >= channels ? pixels[y * stride + x - channels] : 0;
      const up = y > 0 ? pixels[(y - 1) * stride + x] : 0;
      const corner = y > 0 && x >= channels ? pixels[(y - 1) * stride + x - channels] : 0;
      let value = line[x];
      if (filter === 1) value += left;
      else if (filter === 2) value += up;
      else if (filter === 3) value += (left + up) >> 1;
      else if (filter === 4) {
        const p = left + up - corner;
        const pa = Math.abs(p - left), pb = Math.abs(p - up), pc = Math.abs(p - corner);
        value += pa <= pb && pa <= pc ? left : pb <= pc ? up : corner;
      }
      pixels[y * stride + x] = value & 255;
    }
  }
  return {
    width,
    height,
    pixel: (x, y) => Array.from(pixels.subarray(y * stride + x * channels, y * stride + x * channels + 3)),
  };
}
