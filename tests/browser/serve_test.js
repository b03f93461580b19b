// Browser tests of `workbench serve` and `workbench snapshot`: Playwright's
// library drives Debian's chromium as a person at the page would, on a copy
// of the sample workbench. Every wait is bounded; a failure ends the run with
// a message naming the step.
"use strict";
const assert = require("node:assert/strict");
const { spawn, spawnSync } = require("node:child_process");
const fs = require("node:fs");
const http = require("node:http");
const os = require("node:os");
const path = require("node:path");
let chromium;
try {
  ({ chromium } = require("playwright-core"));
} catch (e) {
  console.error("playwright-core is not installed: scripts/test.sh installs it with npm ci into <build>/browser");
  process.exit(1);
}

const program = process.env.ZT_WORKBENCH_PROGRAM;
const sampleDir = process.env.ZT_SAMPLE_DIR;
const browserPath = process.env.ZT_CHROMIUM || "/usr/bin/chromium";
const scratch = process.env.ZT_TEST_TMP || os.tmpdir();
const WAIT = 30000;   // the longest wait of one step, ms

function step(name) { console.log("-- " + name); }

function run(args, options = {}) {
  const r = spawnSync(program, args, { encoding: "utf8", timeout: 120000, ...options });
  if (r.status !== 0) throw new Error(`workbench ${args.join(" ")} ended with ${r.status}:\n${r.stdout}\n${r.stderr}`);
  return r.stdout;
}

// A copy of the sample workbench with the sample application built from its text.
function sampleCopy() {
  const dir = fs.mkdtempSync(path.join(scratch, "zt-browser-"));
  fs.cpSync(sampleDir, dir, { recursive: true });
  fs.rmSync(path.join(dir, "app"), { recursive: true, force: true });
  const app = path.join(sampleDir, "app");
  for (const text of fs.readdirSync(app).filter(f => f.endsWith(".json")))
    run(["--workbench", dir, "import", path.join(app, text), "W:\\OBJECTS\\" + path.basename(text, ".json")]);
  for (const icon of fs.readdirSync(path.join(app, "icons")))
    fs.copyFileSync(path.join(app, "icons", icon), path.join(dir, "WORK", icon));
  return dir;
}

// Starts the server and reads the start URL from its first line.
function serve(dir) {
  const child = spawn(program, ["--workbench", dir, "serve", "--for", "300"], { stdio: ["ignore", "pipe", "pipe"] });
  let err = "";
  child.stderr.on("data", d => { err += d; });
  return new Promise((resolve, reject) => {
    let out = "";
    const timer = setTimeout(() => reject(new Error("no start URL within 30 s: " + out + err)), WAIT);
    child.stdout.on("data", d => {
      out += d;
      const m = /serving the workbench at (http:\/\/\S+)/.exec(out);
      if (m) { clearTimeout(timer); resolve({ child, url: new URL(m[1]), stderr: () => err }); }
    });
    child.on("exit", code => { clearTimeout(timer); reject(new Error("the server ended with " + code + ": " + err)); });
  });
}

// A raw request, with the headers exactly as given (Host included).
function request(url, { method = "GET", headers = {}, body } = {}) {
  return new Promise((resolve, reject) => {
    const req = http.request({ host: url.hostname, port: url.port, path: url.pathname + url.search, method, headers, timeout: 10000 },
      res => { let data = ""; res.on("data", d => { data += d; }); res.on("end", () => resolve({ status: res.statusCode, body: data })); });
    req.on("timeout", () => req.destroy(new Error("no answer within 10 s")));
    req.on("error", reject);
    if (body !== undefined) req.write(body);
    req.end();
  });
}

async function refusedRequests(server) {
  step("requests without the token, from another origin or host, and junk input are refused");
  const token = server.url.searchParams.get("token");
  const host = server.url.host;
  const at = (p, withToken = true) => new URL(p + (withToken ? "?token=" + token : ""), server.url);
  assert.equal((await request(at("/scene", false), { headers: { Host: host } })).status, 403, "no token");
  assert.equal((await request(at("/scene"), { headers: { Host: host, Origin: "http://evil.example" } })).status, 403, "foreign Origin");
  assert.equal((await request(at("/scene"), { headers: { Host: "evil.example:" + server.url.port } })).status, 403, "rebound Host");
  assert.equal((await request(at("/../etc/passwd"), { headers: { Host: host } })).status, 404, "only the page's paths");
  const scene = JSON.parse((await request(at("/scene"), { headers: { Host: host } })).body);
  const main = scene.windows[0];
  const post = body => request(at("/input"), { method: "POST", headers: { Host: host, "Content-Type": "application/json" }, body });
  for (const [what, body] of [
    ["no JSON", "{click"],
    ["unknown kind", JSON.stringify({ kind: "explode", window: main.hwnd })],
    ["unknown window", JSON.stringify({ kind: "click", window: 4660, x: 1, y: 1 })],
    ["out of range", JSON.stringify({ kind: "click", window: main.hwnd, x: 5000, y: 1 })],
    ["oversized text", JSON.stringify({ kind: "type", window: main.hwnd, text: "x".repeat(5000) })],
    ["unknown key", JSON.stringify({ kind: "key", window: main.hwnd, key: "Enter\ndialog 1" })],
  ]) assert.equal((await post(body)).status, 400, what);
  const command = await request(at("/command"), { method: "POST", headers: { Host: host }, body: JSON.stringify({ command: "rm", object: "x" }) });
  assert.equal(command.status, 400, "unknown command");
  assert.equal((await request(at("/scene"), { headers: { Host: host } })).status, 200, "the server keeps serving");
}

async function runCommand(page, command, fields = {}) {
  await page.selectOption("#command", command);
  if (fields.object !== undefined) await page.fill("#object", fields.object);
  if (fields.dialog) await page.selectOption("#dialog", fields.dialog);
  await page.click("#run");
}

async function generateWithRefresh(page, dir) {
  step("generate with refreshed user code through the generation dialog");
  const before = fs.readFileSync(path.join(dir, "OBJECTS", "MAIN.CPP"), "latin1");
  const end = "    //$$UDC:ONORDER.UDC: END $$";
  const edited = before.replace(end, () => "    Beep(); // added by the browser test\n" + end);
  assert.notEqual(edited, before, "the generated source holds the user-code block");
  fs.writeFileSync(path.join(dir, "OBJECTS", "MAIN.CPP"), edited, "latin1");
  await runCommand(page, "generate", { object: "W:\\OBJECTS\\MAIN.CNR" });
  const dialog = page.locator(".titlebar.caption", { hasText: "Generate - W:\\OBJECTS\\MAIN.CNR" });
  await dialog.waitFor({ timeout: WAIT });
  // The refresh is offered and checked; the person presses Generate with the mouse.
  await page.locator(".check", { hasText: "Refresh user code" }).locator(".glyph", { hasText: "\u2713" }).waitFor({ timeout: WAIT });
  await page.locator(".btn", { hasText: "Generate" }).click();
  await page.locator("#output", { hasText: "generator finished" }).waitFor({ timeout: 60000 });
  await page.locator("#output", { hasText: "(exit status 0)" }).waitFor({ timeout: WAIT });
  const after = fs.readFileSync(path.join(dir, "OBJECTS", "MAIN.CPP"), "latin1");
  assert.match(after, /Beep\(\); \/\/ added by the browser test/, "the edit survived the generation");
  const udc = run(["--workbench", dir, "export", "W:\\OBJECTS\\ONORDER.UDC"]);
  assert.match(udc, /added by the browser test/, "the edit is stored in its user-code object");
  await page.locator("#journal li", { hasText: "PMGENDY" }).first().waitFor({ timeout: WAIT });
}

async function filePicker(browser, page, server, dir) {
  step("the file picker with mouse and keyboard; a lost page leaves it as it was");
  const objectFile = path.join(dir, "OBJECTS", "MAIN.CNR");
  const objectBytes = fs.readFileSync(objectFile);
  await runCommand(page, "dialog", { object: "", dialog: "picker" });
  const title = page.locator(".titlebar.caption", { hasText: "Open" });
  await title.waitFor({ timeout: WAIT });
  // The tab closes; the next page shows the same desktop.
  await page.close();
  page = await browser.newPage();
  shown = () => page;
  await page.goto(server.url.href);
  await page.locator(".titlebar.caption", { hasText: "Open" }).waitFor({ timeout: WAIT });
  // F1 asks for help: the page names the help library and panel.
  await page.locator("#desk").click({ position: { x: 5, y: 5 } });
  await page.keyboard.press("F1");
  await page.locator("#help", { hasText: "ZTCMN.HLP, panel 8010" }).waitFor({ timeout: WAIT });
  // Mouse: the file in the list; keyboard: the name typed over and Enter.
  await page.locator(".list .row", { hasText: "ORDERS.ICO" }).click();
  await page.locator(".list .row.sel", { hasText: "ORDERS.ICO" }).waitFor({ timeout: WAIT });
  const name = page.locator('.entry[data-id="1351"]');
  await name.click();
  await page.locator('.entry.focus[data-id="1351"]').waitFor({ timeout: WAIT });
  await page.keyboard.press("End");
  for (let i = 0; i < 12; i++) await page.keyboard.press("Backspace");
  await page.keyboard.type("MAIN.ICO");
  await page.locator('.entry.focus[data-id="1351"]', { hasText: /^MAIN\.ICO$/ }).waitFor({ timeout: WAIT });
  await page.keyboard.press("Enter");
  await page.locator("#output", { hasText: '"result.szFileName": "MAIN.ICO"' }).waitFor({ timeout: WAIT });
  assert.ok(objectBytes.equals(fs.readFileSync(objectFile)), "the object file is as it was");
  return page;
}

// The exact text of an entry field of the page, once it is what is expected.
async function fieldShows(page, id, text) {
  await page.waitForFunction(([id, text]) => {
    const e = document.querySelector('.entry[data-id="' + id + '"]');
    return e !== null && e.textContent === text;
  }, [id, text], { timeout: WAIT });
}

async function maskedField(page, server) {
  step("the runtime panel's masked field: accepted keys land in it, a refused key flashes the alarm");
  await runCommand(page, "dialog", { object: "", dialog: "customer-panel" });
  const frame = page.locator('.w[data-cls="FRAME"]', { has: page.locator(".titlebar", { hasText: "Customer" }) });
  await frame.waitFor({ timeout: WAIT });
  await frame.locator('.entry[data-id="107"]').click();
  await page.locator('.entry.focus[data-id="107"]').waitFor({ timeout: WAIT });
  await page.keyboard.type("5");
  await fieldShows(page, 107, "(5  )    -    ");
  // The page flashes the desktop once the refused key's alarm is in the journal.
  const flashed = page.evaluate(wait => new Promise((resolve, reject) => {
    const desk = document.getElementById("desk");
    const timer = setTimeout(() => reject(new Error("no alarm flash within " + wait + " ms")), wait);
    desk.addEventListener("animationstart", ev => {
      if (ev.animationName === "flash") { clearTimeout(timer); resolve(desk.classList.contains("flash")); }
    });
  }), WAIT);
  await page.keyboard.type("x");
  assert.equal(await flashed, true, "the desktop flashed");
  await page.locator("#journal li", { hasText: "alarm" }).first().waitFor({ timeout: WAIT });
  await page.keyboard.type("55-1");
  await fieldShows(page, 107, "(555) 1  -    ");
  const token = server.url.searchParams.get("token");
  const scene = JSON.parse((await request(new URL("/scene?token=" + token, server.url), { headers: { Host: server.url.host } })).body);
  const find = w => (w.class === "ENTRYFIELD" && w.id === 107 ? w : w.children.map(find).find(Boolean));
  const field = scene.windows.map(find).find(Boolean);
  assert.equal(field && field.text, "(555) 1  -    ", "the scene holds the accepted keys only");
  // The frame's close box ends the panel.
  await frame.locator(".closebox").click();
  await page.locator("#output", { hasText: '"result": 1' }).waitFor({ timeout: WAIT });
  await frame.waitFor({ state: "detached", timeout: WAIT });
}

async function designer(page, dir) {
  step("design: the Container Designer's window, on a thread of its own, takes the page's clicks and keys");
  const objectFile = path.join(dir, "OBJECTS", "MAIN.CNR");
  const objectBytes = fs.readFileSync(objectFile);
  await runCommand(page, "design", { object: "W:\\OBJECTS\\MAIN.CNR" });
  const caption = page.locator(".titlebar.caption", { hasText: "Container Designer - (MAIN.CNR)" });
  await caption.waitFor({ timeout: WAIT });
  for (const tab of ["General", "Profile"]) {
    await page.locator(".book .tab", { hasText: tab }).click();
    await page.locator(".book .tab.top", { hasText: tab }).waitFor({ timeout: WAIT });
  }
  const description = page.locator('.entry[data-id="905"]');
  const before = await description.textContent();
  await description.click();
  await page.locator('.entry.focus[data-id="905"]').waitFor({ timeout: WAIT });
  await page.keyboard.press("End");
  await page.keyboard.type(" edited");
  await fieldShows(page, 905, before + " edited");
  // Closed by its close box, the changed object asks; Discard leaves the file alone.
  await caption.locator(".closebox").click();
  await page.locator(".titlebar.caption", { hasText: "Closing Container Designer" }).waitFor({ timeout: WAIT });
  await page.locator(".btn", { hasText: "Discard" }).click();
  await page.locator("#output", { hasText: "the designer ended" }).waitFor({ timeout: WAIT });
  assert.ok(objectBytes.equals(fs.readFileSync(objectFile)), "the object file is as it was");
}

// A module file of the platform (32-bit, one object) whose resources are
// `count` monochrome 32 by 32 icons, ids 1 to count.
function iconModule(count) {
  const icon = Buffer.alloc(14 + 12 + 6 + 4 * 64, 0x0f);
  icon.fill(0, 0, 32);
  icon.write("IC", 0, "latin1");
  icon.writeUInt32LE(26, 2);           // the file header's size field
  icon.writeUInt32LE(32, 10);          // where the bits begin
  icon.writeUInt32LE(12, 14);          // an old-style info header: 32 wide, twice 32 high (the two masks), 1 bit
  icon.writeUInt16LE(32, 18);
  icon.writeUInt16LE(64, 20);
  icon.writeUInt16LE(1, 22);
  icon.writeUInt16LE(1, 24);
  const PAGE = 4096, lx = 0x80, objtab = 0xc4;
  const object = Buffer.concat(Array.from({ length: count }, () => icon));
  const npages = Math.max(1, Math.ceil(object.length / PAGE));
  const pagetab = objtab + 24, restab = pagetab + 8 * npages;
  const dataPages = Math.ceil((lx + restab + 14 * count) / 16) * 16;
  const b = Buffer.alloc(dataPages, 0);
  b.write("MZ", 0, "latin1");
  b.writeUInt32LE(lx, 0x3c);
  b.write("LX", lx, "latin1");
  b.writeUInt32LE(npages, lx + 0x14);
  b.writeUInt32LE(PAGE, lx + 0x28);
  b.writeUInt32LE(objtab, lx + 0x40);
  b.writeUInt32LE(1, lx + 0x44);
  b.writeUInt32LE(pagetab, lx + 0x48);
  b.writeUInt32LE(restab, lx + 0x50);
  b.writeUInt32LE(count, lx + 0x54);
  b.writeUInt32LE(dataPages, lx + 0x80);
  b.writeUInt32LE(npages * PAGE, lx + objtab);
  b.writeUInt32LE(1, lx + objtab + 12);
  b.writeUInt32LE(npages, lx + objtab + 16);
  for (let i = 0; i < count; i++) {
    const e = lx + restab + 14 * i;
    b.writeUInt16LE(1, e);             // RT_POINTER: icons and pointers
    b.writeUInt16LE(i + 1, e + 2);
    b.writeUInt32LE(icon.length, e + 4);
    b.writeUInt16LE(1, e + 8);
    b.writeUInt32LE(i * icon.length, e + 10);
  }
  for (let p = 0; p < npages; p++) {
    const e = lx + pagetab + 8 * p;
    b.writeUInt32LE(p * PAGE, e);
    b.writeUInt16LE(Math.min(PAGE, object.length - p * PAGE), e + 4);
  }
  return Buffer.concat([b, object]);
}

async function iconView(page, dir) {
  step("an icon view: icons in rows, scrolled with the scroll bar, one chosen where it is drawn");
  fs.writeFileSync(path.join(dir, "WORK", "ICONS.DLL"), iconModule(50));
  await runCommand(page, "dialog", { object: "W:\\WORK\\ICONS.DLL", dialog: "extract-icon" });
  await page.locator(".titlebar.caption", { hasText: "Select an Icon For Extraction" }).waitFor({ timeout: WAIT });
  const cnr = page.locator(".cnr");
  const last = cnr.locator(".tile", { hasText: /^50$/ });
  await last.waitFor({ state: "attached", timeout: WAIT });
  // Fifty icons need more rows than the container shows: the last lies below its work area.
  const work = await cnr.locator(".cnrwork").boundingBox();
  assert.ok((await last.boundingBox()).y >= work.y + work.height, "the last icon starts out of view");
  const firstRow = await cnr.locator(".tile", { hasText: /^1$/ }).boundingBox();
  const second = await cnr.locator(".tile", { hasText: /^2$/ }).boundingBox();
  assert.equal(firstRow.y, second.y, "the first icons stand side by side in a row");
  for (let i = 0; i < 2; i++) await cnr.locator(".sbar.v .arrow.last").click();
  await page.waitForFunction(() => {
    const t = [...document.querySelectorAll(".cnr .tile")].find(e => e.textContent === "50");
    const w = document.querySelector(".cnr .cnrwork").getBoundingClientRect();
    return t && t.getBoundingClientRect().bottom <= w.bottom;
  }, null, { timeout: WAIT });
  await last.click();
  await cnr.locator(".tile .tiletext.sel", { hasText: /^50$/ }).waitFor({ timeout: WAIT });
  assert.equal(await cnr.locator(".tiletext.sel").count(), 1, "one icon is selected");
  await page.locator(".btn", { hasText: "Cancel" }).click();
  await page.locator("#output", { hasText: "extract-icon" }).waitFor({ timeout: WAIT });
}

// The message browser on a copy of the main container with more messages
// than its details view shows: the columns stand at their widths either side
// of the split bar; the wheel and a drag of the thumb scroll it.
async function detailsView(page, dir) {
  step("a details view: columns either side of a split bar, scrolled with the wheel and the thumb");
  const main = JSON.parse(fs.readFileSync(path.join(sampleDir, "app", "MAIN.CNR.json"), "utf8"));
  let list = null;
  const walk = o => {
    if (list || !o || typeof o !== "object") return;
    if (Array.isArray(o.lMessageList) && o.lMessageList.some(m => m.szMessage === "WM_CREATE")) list = o.lMessageList;
    Object.values(o).forEach(walk);
  };
  walk(main);
  const names = ["WM_ACTIVATE", "WM_BUTTON1DOWN", "WM_BUTTON2DOWN", "WM_CHAR", "WM_COMMAND", "WM_CONTROL", "WM_DESTROY",
    "WM_ENABLE", "WM_HELP", "WM_INITMENU", "WM_MENUSELECT", "WM_MOUSEMOVE", "WM_PAINT", "WM_SETFOCUS", "WM_SIZE", "WM_TIMER"];
  names.forEach((n, i) => list.push({ type: "Browser", lRecID: 9000 + i, szStructureVersion: "1.000.000", szMessage: n,
    nLinkType: 0, nMessageType: 0, lChildList: [] }));
  const text = path.join(dir, "WORK", "MANY.json");
  fs.writeFileSync(text, JSON.stringify(main));
  run(["--workbench", dir, "import", text, "W:\\WORK\\MANY.CNR"]);
  await runCommand(page, "dialog", { object: "W:\\WORK\\MANY.CNR", dialog: "browser" });
  const cnr = page.locator(".cnr");
  await cnr.locator(".splitbar").waitFor({ timeout: WAIT });
  const box = l => l.boundingBox();
  const split = await box(cnr.locator(".splitbar"));
  const left = await box(cnr.locator(".pane.cnrwork.left"));
  const right = await box(cnr.locator(".pane.cnrwork.right"));
  assert.equal(left.x + left.width, split.x, "the left pane ends at the split bar");
  assert.equal(right.x, split.x + split.width, "the right pane starts behind it");
  const events = await box(cnr.locator(".pane.left .cell.head", { hasText: "Events" }));
  const action = await box(cnr.locator(".pane .cell.head", { hasText: "Action" }));
  assert.equal(events.x, left.x, "the first column starts the left pane");
  assert.equal(action.x, right.x, "the first column right of the bar starts the right pane");
  assert.equal(events.width, 16 * 8, "a column as wide as its widest text (WM_BUTTON1DOWN) and a character either side");
  assert.ok(await cnr.locator(".pane.right .cell.head", { hasText: "Query?" }).count() === 1, "Query? lies right of the bar");

  // Rows by their text: where each pane draws them.
  const rowTop = name => page.evaluate(n => {
    const row = [...document.querySelectorAll(".cnr .pane.cnrwork.left .cnrline")].find(r => r.textContent === n);
    const pane = document.querySelector(".cnr .pane.cnrwork.left").getBoundingClientRect();
    return row ? row.getBoundingClientRect().top - pane.top : null;
  }, name);
  assert.equal(await rowTop("WM_CLOSE"), 0, "the first row at the top");
  await page.mouse.move(left.x + 20, left.y + 20);
  await page.mouse.wheel(0, 300);  // three notches: three lines
  await page.waitForFunction(() => {
    const row = [...document.querySelectorAll(".cnr .pane.cnrwork.left .cnrline")].find(r => r.textContent === "WM_CLOSE");
    const pane = document.querySelector(".cnr .pane.cnrwork.left").getBoundingClientRect();
    return row && row.getBoundingClientRect().top - pane.top === -48;
  }, null, { timeout: WAIT });
  assert.equal(await rowTop("WM_BUTTON1DOWN"), 0, "the fourth record is now at the top");

  // The thumb dragged to the shaft's end shows the last record at the bottom.
  const thumb = await box(cnr.locator(".sbar.v .thumb"));
  await page.mouse.move(thumb.x + thumb.width / 2, thumb.y + thumb.height / 2);
  await page.mouse.down();
  for (let i = 1; i <= 5; i++) await page.mouse.move(thumb.x + thumb.width / 2, thumb.y + thumb.height / 2 + 60 * i);
  await page.mouse.up();
  await page.waitForFunction(() => {
    const rows = [...document.querySelectorAll(".cnr .pane.cnrwork.left .cnrline")];
    const pane = document.querySelector(".cnr .pane.cnrwork.left").getBoundingClientRect();
    return rows.length && rows[rows.length - 1].getBoundingClientRect().bottom === pane.bottom;
  }, null, { timeout: WAIT });
  await page.locator(".btn", { hasText: "Cancel" }).click();
  await page.locator("#output", { hasText: "browser" }).waitFor({ timeout: WAIT });
}

// A PNG's size and the colour of a few points, read through the browser.
async function probe(browser, file, points) {
  const page = await browser.newPage();
  const data = "data:image/png;base64," + fs.readFileSync(file).toString("base64");
  const result = await page.evaluate(async ({ data, points }) => {
    const img = new Image();
    img.src = data;
    await img.decode();
    const c = document.createElement("canvas");
    c.width = img.width; c.height = img.height;
    const g = c.getContext("2d");
    g.drawImage(img, 0, 0);
    return { width: img.width, height: img.height, colours: points.map(([x, y]) => Array.from(g.getImageData(x, y, 1, 1).data.slice(0, 3))) };
  }, { data, points });
  await page.close();
  return result;
}

async function snapshots(browser, dir) {
  step("snapshots of the generation dialog and the file picker");
  const out = fs.mkdtempSync(path.join(scratch, "zt-snap-"));
  fs.writeFileSync(path.join(out, "GEN.TXT"), 'dialog 1000\nsnapshot "generate"\nclick 1006\n');
  fs.writeFileSync(path.join(out, "PICK.TXT"), 'dialog 1350\nsnapshot "picker"\npick cancel\n');
  const cancelled = spawnSync(program, ["--workbench", dir, "snapshot", "--png", path.join(out, "gen.png"), "generate",
    "W:\\OBJECTS\\MAIN.CNR", "--script", path.join(out, "GEN.TXT"), "--journal", path.join(out, "J1")], { encoding: "utf8", timeout: 120000 });
  assert.ok(fs.existsSync(path.join(out, "generate.png")), "the generation dialog's picture: " + cancelled.stderr);
  run(["--workbench", dir, "snapshot", "--png", path.join(out, "pick.png"), "dialog", "picker", "--script",
    path.join(out, "PICK.TXT"), "--journal", path.join(out, "J2")]);
  // The generation dialog: its active title bar, and the default button's dark frame.
  const gen = await probe(browser, path.join(out, "gen.png"), [[350, 331], [243, 548], [300, 533], [300, 470]]);
  assert.deepEqual([gen.width, gen.height], [1400, 740]);
  assert.deepEqual(gen.colours[0], [0, 0, 128], "the title bar of the active dialog");
  assert.ok(gen.colours[1].every(v => v < 64), "the default button's frame, left: " + gen.colours[1]);
  assert.ok(gen.colours[2].every(v => v < 64), "the default button's frame, above: " + gen.colours[2]);
  assert.deepEqual(gen.colours[3], [192, 192, 192], "the dialog's face");
  const pick = await probe(browser, path.join(out, "pick.png"), [[350, 252], [400, 403]]);
  assert.deepEqual([pick.width, pick.height], [1400, 740]);
  assert.deepEqual(pick.colours[0], [0, 0, 128], "the title bar of the file picker");
  assert.deepEqual(pick.colours[1], [0, 0, 128], "the selected directory");
  // The customer panel is up on its own, not modal: its active title bar and its value set's colour items.
  fs.writeFileSync(path.join(out, "PANEL.TXT"), 'type 107 "555"\nsnapshot "panel"\nclose\n');
  run(["--workbench", dir, "snapshot", "--png", path.join(out, "panel.png"), "dialog", "customer-panel", "--script",
    path.join(out, "PANEL.TXT"), "--journal", path.join(out, "J3")]);
  const panel = await probe(browser, path.join(out, "panel.png"), [[200, 381], [246, 421], [246, 461]]);
  assert.deepEqual([panel.width, panel.height], [1400, 740]);
  assert.deepEqual(panel.colours[0], [0, 0, 128], "the title bar of the customer panel");
  assert.deepEqual(panel.colours[1], [255, 0, 0], "the value set's red, a colour index");
  assert.deepEqual(panel.colours[2], [0, 0, 255], "the value set's blue, a colour index");
}

let shown = () => null;   // the page in use, for a picture when a step fails
let serverErr = () => "";  // what the server wrote to stderr, told when a step fails

async function main() {
  assert.ok(program && sampleDir, "ZT_WORKBENCH_PROGRAM and ZT_SAMPLE_DIR must be set");
  const dir = sampleCopy();
  run(["--workbench", dir, "generate", "W:\\OBJECTS\\MAIN.CNR"]);
  const browser = await chromium.launch({ executablePath: browserPath, headless: true,
    args: process.getuid && process.getuid() === 0 ? ["--no-sandbox"] : [] });
  const server = await serve(dir);
  serverErr = server.stderr;
  try {
    await refusedRequests(server);
    let page = await browser.newPage();
    shown = () => page;
    await page.goto(server.url.href);
    await page.locator("body[data-ready='1']").waitFor({ timeout: WAIT });
    await page.locator(".titlebar", { hasText: "Workbench" }).waitFor({ timeout: WAIT });
    await generateWithRefresh(page, dir);
    page = await filePicker(browser, page, server, dir);
    await maskedField(page, server);
    await designer(page, dir);
    await iconView(page, dir);
    await detailsView(page, dir);
    await refusedRequests(server);
    await page.close();
  } catch (e) {
    await pictureOfFailure();  // while the server still shows what went wrong
    throw e;
  } finally {
    server.child.kill("SIGTERM");
    await new Promise(resolve => { if (server.child.exitCode !== null) resolve(); else server.child.on("exit", resolve); });
  }
  assert.equal(server.child.exitCode, 0, "the server stops cleanly: " + server.stderr());
  await snapshots(browser, dir);
  await browser.close();
  fs.rmSync(dir, { recursive: true, force: true });
  console.log("all browser tests passed");
}

// A picture of the page in use and its output, once, when a step fails.
let pictured = false;
async function pictureOfFailure() {
  const page = shown();
  if (pictured || !page || page.isClosed()) return;
  pictured = true;
  const file = path.join(scratch, "zt-browser-failure.png");
  await page.screenshot({ path: file }).then(() => console.error("the page at the failure: " + file), () => {});
  console.error("output: " + await page.textContent("#output").catch(() => ""));
}

main().catch(async e => {
  console.error(e);
  await pictureOfFailure();
  if (serverErr()) console.error("the server's errors:\n" + serverErr());
  process.exit(1);
});
