// The Edit menu's states, and Copy and Paste through the browser's clipboard
// by Paste's rules: Latin-1 (anything else "?"), at most 1,024 characters.
"use strict";
const test = require("node:test");
const assert = require("node:assert");
const web = require("./lib");

const { FIRST_PROMPT } = web;
let context;
test.before(async () => {
  context = await web.launch();
  await context.grantPermissions(["clipboard-read", "clipboard-write"]);
});
test.after(async () => { await context.cleanUp(); });

const enabled = async (page) => Object.fromEntries((await web.menuStates(page, "Edit")).map(([t, on]) => [t.replace(/Ctrl\+.$/, ""), on]));
// The line being typed, whole, as the screen reader's text holds it.
const typedLine = (page) => page.evaluate(() => { const r = document.querySelectorAll("#io-text > div"); return r[1] ? r[1].textContent : ""; });

test("Edit's states follow the selection, and Copy then Paste goes through the clipboard", async () => {
  const page = await web.open(context);
  await web.waitForPrompt(page, FIRST_PROMPT);
  assert.deepStrictEqual(await enabled(page), { Undo: false, Cut: false, Copy: false, Paste: false, Delete: false });
  await page.keyboard.type("12 34");
  // Ctrl+Z changes nothing and types nothing.
  await page.keyboard.press("Control+z");
  const p = await page.evaluate(() => herdPage.cellCentre(1, 4));
  await page.mouse.dblclick(p.x, p.y);
  await web.waitFor(page, () => herdPage.view.selLine === 1);
  assert.deepStrictEqual(await enabled(page), { Undo: false, Cut: true, Copy: true, Paste: false, Delete: true });
  await web.menu(page, "Edit", "Copy");
  await web.waitFor(page, () => herdPage.copies === 1);
  assert.strictEqual(await page.evaluate(() => navigator.clipboard.readText()), "34");
  assert.deepStrictEqual(await enabled(page), { Undo: false, Cut: true, Copy: true, Paste: true, Delete: true });
  // Typing replaces nothing here: the selection just goes; the paste lands at the caret.
  await page.keyboard.press("End");
  await page.keyboard.press("Control+v");
  await web.waitFor(page, () => document.querySelectorAll("#io-text > div")[1].textContent === "12 3434");
});

test("Paste takes Latin-1 with '?' for the rest, and its first 1,024 characters", async () => {
  const page = await web.open(context);
  await web.waitForPrompt(page, FIRST_PROMPT);
  await web.copyTypedAnswer(page, "5");
  // Another program's text, put there after the Copy.
  await page.evaluate(() => navigator.clipboard.writeText("\u00e9\u20ac" + "x".repeat(1100)));
  for (const how of ["keys", "menu"]) {
    if (how === "keys") await page.keyboard.press("Control+v");
    else await web.menu(page, "Edit", "Paste");
    await web.waitFor(page, (n) => document.querySelectorAll("#io-text > div")[1].textContent ===
      "5" + ("\u00e9?" + "x".repeat(1022)).repeat(n), how === "keys" ? 1 : 2);
  }
  assert.strictEqual((await typedLine(page)).length, 1 + 2 * 1024);
});
