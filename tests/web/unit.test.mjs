// The unit tests that need no window nor sound device, built with Emscripten (build-web's
// web_unit_tests.js) and run under Node, each in a process of its own as on the desktop: the
// engine's tables are process-wide.
import { test } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { join } from "node:path";
import { webBuild } from "./support.mjs";

const program = join(webBuild, "web_unit_tests.js");

// GoogleTest's capture of the standard output redirects it with dup2, which Emscripten's files
// do not carry out: the tests that capture it run on the desktop only.
const capturingOutput = new Set([
  "TrackFiles.WrittenAndReadBackWithoutALeftover",
  "Report.OutputWritesBothReportsToAFileOrStandardOutput",
  "Report.ErrorTextsBeforeUpdateAndBeforeAnyZone",
]);

const listing = spawnSync("node", [program, "--gtest_list_tests"], { encoding: "utf8" });
assert.equal(listing.status, 0, listing.stderr);
let suite = "";
const names = [];
for (const line of listing.stdout.split("\n")) {
  if (/^\S/.test(line)) suite = line.trim();
  else if (line.trim()) names.push(suite + line.trim().split(" ")[0]);
}

for (const name of names) {
  test(name, { skip: capturingOutput.has(name) && "captures the standard output" }, () => {
    const run = spawnSync("node", [program, `--gtest_filter=${name}`], {
      encoding: "utf8",
      timeout: 60000,
    });
    assert.equal(run.status, 0, run.stdout + run.stderr);
    assert.match(run.stdout, /\[  PASSED  \] 1 test/);
  });
}
