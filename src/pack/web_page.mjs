// Makes the single page of a demo packed for the browser: node web_page.mjs TEMPLATE PROGRAM
// FOLDER TITLE OUTPUT. The page holds the program (its WebAssembly inside), every file below
// FOLDER/res/ as res/..., and the licence texts of FOLDER/licenses/ in a comment at its end.
import { readFileSync, readdirSync, statSync, writeFileSync } from "node:fs";
import { join } from "node:path";

const [template, program, folder, title, output] = process.argv.slice(2);

// Every file below `dir`, by its path from `base`, in a stable order.
function filesBelow(dir, base) {
  const found = [];
  for (const name of readdirSync(dir).sort()) {
    const path = join(dir, name);
    const relative = base ? `${base}/${name}` : name;
    if (statSync(path).isDirectory()) found.push(...filesBelow(path, relative));
    else found.push(relative);
  }
  return found;
}

const files = {};
for (const path of filesBelow(join(folder, "res"), "res"))
  files[path] = readFileSync(join(folder, path)).toString("base64");

let licences = "";
try {
  for (const name of filesBelow(join(folder, "licenses"), ""))
    licences += `\n== ${name}\n${readFileSync(join(folder, "licenses", name), "utf8")}`;
} catch {
  // No licence folder: nothing to add.
}

const escapeHtml = (text) =>
  text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;");
const code = readFileSync(program, "utf8").replace(/<\/script/gi, "<\\/script");
const page = readFileSync(template, "utf8")
  .replace("%TITLE%", () => escapeHtml(title))
  .replace("%FILES%", () => JSON.stringify(files))
  .replace("%PROGRAM%", () => code)
  .replace("</html>", () =>
    `</html>\n<!-- Licences of the libraries built into the program:${licences.replace(/--/g, "- -")}\n-->\n`);
writeFileSync(output, page);
