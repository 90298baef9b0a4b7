// The page's frame: the menus as the desktop has them, the "Input/Output"
// window's place, the About box, the Window menu, printing and the tab's
// leave-page question.
"use strict";
const test = require("node:test");
const assert = require("node:assert");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { execFileSync } = require("node:child_process");
const web = require("./lib");

const { FIRST_PROMPT } = web;
let context;
test.before(async () => { context = await web.launch(); });
test.after(async () => { await context.cleanUp(); });

async function menuTexts(page, title) {
  await page.locator(".menu-title", { hasText: title }).click();
  const items = await page.$$eval(".menu.open .menu-items > *", (els) => els.map((e) =>
    e.classList.contains("separator") ? "-" : [...e.children].map((c) => c.textContent).join("\t") +
      (e.querySelector("u") ? " &" + e.querySelector("u").textContent : "")));
  await page.keyboard.press("Escape");
  return items;
}

test("menus, shortcuts and mnemonics; the text window at 15,15, 600 x 300", async () => {
  const page = await web.open(context);
  await web.waitForPrompt(page, FIRST_PROMPT);
  assert.deepStrictEqual(await menuTexts(page, "File"),
                         ["Save &S", "Save As...", "-", "Print...", "-", "About... &A", "-", "Exit &x"]);
  assert.deepStrictEqual(await menuTexts(page, "Edit"),
                         ["Undo\tCtrl+Z &U", "-", "Cut\tCtrl+X &t", "Copy\tCtrl+C &C", "Paste\tCtrl+V &P", "Delete &l"]);
  assert.deepStrictEqual(await menuTexts(page, "Window"),
                         ["Cascade\tShift+F5 &C", "Tile\tShift+F4 &T", "Arrange Icons &A", "-", "1 Input/Output &1"]);
  const box = await page.evaluate(() => {
    const c = document.getElementById("client").getBoundingClientRect();
    const w = document.querySelector(".sub").getBoundingClientRect();
    return [w.left - c.left, w.top - c.top, w.width, w.height];
  });
  assert.deepStrictEqual(box, [15, 15, 600, 300]);
  // Alt+F opens File by its mnemonic, and A chooses About...
  await page.keyboard.press("Alt+f");
  await page.keyboard.press("a");
  const about = await web.waitForBox(page);
  assert.strictEqual(about.caption, "About VORL");
  assert.strictEqual(about.text, "VORL Application Framework");
  assert.deepStrictEqual(about.buttons, ["Continue"]);
  // The heading stands in the middle of the box, as the desktop's does.
  const [heading, whole] = await page.evaluate(() => {
    const range = document.createRange();
    range.selectNodeContents(document.getElementById("box-text"));
    const r = range.getBoundingClientRect();
    const b = document.querySelector("#modal-layer .box").getBoundingClientRect();
    return [(r.left + r.right) / 2, (b.left + b.right) / 2];
  });
  assert.ok(Math.abs(heading - whole) <= 1.5, `heading centred at ${heading}, the box at ${whole}`);
  const values = await page.$$eval("#modal-layer [data-label]", (els) => Object.fromEntries(els.map((e) => [e.dataset.label, e.textContent])));
  const memory = await page.evaluate(() => herdPage.m.HEAPU8.buffer.byteLength);
  assert.deepStrictEqual(values, {
    "Page Size": "65536",
    "Minimum Address": "0x00000000",
    "Maximum Address": "0x" + (memory - 1).toString(16).padStart(8, "0"),
    "Processor Type": "0",
    "Number of Processors": String(await page.evaluate(() => navigator.hardwareConcurrency)),
  });
  await web.boxButton(page, "Continue");
  assert.strictEqual(await page.locator("#modal-layer").isHidden(), true);
});

test("Tile and Cascade size the window, and the console's view follows", async () => {
  const page = await web.open(context, { query: "chart&download" });
  await web.waitForPrompt(page, FIRST_PROMPT);
  const fit = () => page.evaluate(() => [herdPage.view.rowsFit, herdPage.view.colsFit]);
  const before = await fit();
  await page.keyboard.press("Shift+F4");
  await web.waitFor(page, (b) => herdPage.view.rowsFit !== b[0] || herdPage.view.colsFit !== b[1], before);
  const tiled = await page.$$eval(".sub", (els) => els.map((e) => [e.offsetLeft, e.offsetTop, e.offsetWidth]));
  assert.strictEqual(tiled[0][0], 0);
  assert.strictEqual(tiled[1][0], tiled[0][2], "the chart sits beside the console");
  await web.menu(page, "Window", "Cascade");
  const cascaded = await page.$$eval(".sub", (els) => els.map((e) => [e.offsetLeft, e.offsetTop]));
  assert.deepStrictEqual(cascaded, [[0, 0], [24, 24]]);
  // The list of windows: the active one checked, a click makes the other active.
  await page.locator(".menu-title", { hasText: "Window" }).click();
  assert.deepStrictEqual(await page.$$eval(".menu.open .menu-item.checked", (els) => els.map((e) => e.textContent)), ["2 Chart"]);
  await page.locator(".menu.open .menu-item", { hasText: "Input/Output" }).click();
  assert.strictEqual(await page.evaluate(() => document.querySelector(".sub.active .sub-caption").textContent), "Input/Output");
  // Typing still reaches the console.
  await page.keyboard.type("7");
  await web.waitForRow(page, "7");
});

test("Print lays out 63 rows a page, long lines wrapped, as many pages as the browser prints", async () => {
  const page = await web.open(context);
  await page.evaluate(() => { window.print = () => { window.printed = (window.printed || 0) + 1; }; });
  await web.waitForPrompt(page, FIRST_PROMPT);
  for (const a of ["2", "3", "4", "2", "3", "4", "60"]) await web.typeLine(page, a);
  await web.waitForRow(page, " STOP  ");
  // A line longer than a printed row.
  await page.keyboard.type("1".repeat(100));
  await web.menu(page, "File", "Print...");
  await web.waitFor(page, () => window.printed === 1);
  const layout = await page.evaluate(() => herdPage.printLayout);
  assert.strictEqual(layout.linesPerPage, 63);
  const pages = await page.$$eval("#print-area pre", (els) => els.map((e) => e.textContent.split("\n")));
  // 76 stored lines and one of 100 characters: 78 rows, two pages.
  assert.deepStrictEqual(pages.map((p) => p.length), [63, 15]);
  assert.strictEqual(pages[1][13], "1".repeat(layout.columns));
  assert.strictEqual(pages[1][14], "1".repeat(100 - layout.columns));
  assert.strictEqual(pages[0][0], FIRST_PROMPT);
  // The browser's own print of the layout: two A4 pages.
  const pdf = path.join(fs.mkdtempSync(path.join(os.tmpdir(), "herd-print-")), "print.pdf");
  await page.emulateMedia({ media: "print" });
  await page.pdf({ path: pdf, preferCSSPageSize: true });
  const info = execFileSync("pdfinfo", [pdf]).toString();
  assert.match(info, /^Pages:\s+2$/m);
  assert.match(info, /^Page size:\s+59[45]\.\d+ x 841\.\d+ pts \(A4\)/m);
});

test("closing the tab with unsaved text asks the browser's leave-page question; saved text does not", async () => {
  for (const saved of [false, true]) {
    const page = await web.open(context);
    await web.waitForPrompt(page, FIRST_PROMPT);
    if (saved) await web.saveAsDownload(page, "kept.txt");
    // A person's click makes the page eligible for the question.
    await page.mouse.click(300, 200);
    // Leaving is chosen, so the tab closes either way.
    const asked = [];
    const closed = new Promise((resolve) => page.on("close", resolve));
    page.on("dialog", async (d) => { asked.push(d.type()); await d.accept(); });
    await page.close({ runBeforeUnload: true });
    await closed;
    assert.deepStrictEqual(asked, saved ? [] : ["beforeunload"]);
  }
});
