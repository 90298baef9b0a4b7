// What a screen reader gets, read from Chromium's accessibility tree: the
// rows in view as the text of the "Input/Output" text box, and what changes
// told in pieces of at most 4,096 characters.
"use strict";
const test = require("node:test");
const assert = require("node:assert");
const web = require("./lib");

const { FIRST_PROMPT } = web;
let context;
test.before(async () => { context = await web.launch(); });
test.after(async () => { await context.cleanUp(); });

// The text of the accessible node `role` named `name`, its rows as the
// tree's static texts.
async function accessibleText(page, role, name) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send("Accessibility.enable");
  const { nodes } = await cdp.send("Accessibility.getFullAXTree");
  const byId = new Map(nodes.map((n) => [n.nodeId, n]));
  const node = nodes.find((n) => n.role && n.role.value === role && n.name && n.name.value === name);
  assert.ok(node, `no ${role} named ${name}`);
  const texts = [];
  const walk = (n) => {
    if (n.role && n.role.value === "StaticText") { texts.push(n.name.value); return; }
    for (const id of n.childIds || []) walk(byId.get(id));
  };
  walk(node);
  await cdp.detach();
  return texts;
}

test("the rows in view are the text box's text, and follow the view", async () => {
  const page = await web.open(context);
  await web.waitForPrompt(page, FIRST_PROMPT);
  assert.deepStrictEqual(await accessibleText(page, "textbox", "Input/Output"), [FIRST_PROMPT]);
  for (const a of ["2", "3", "4", "2", "3", "4", "60"]) await web.typeLine(page, a);
  await web.waitForRow(page, " STOP  ");
  const rows = await accessibleText(page, "textbox", "Input/Output");
  assert.ok(rows.includes(" STOP  ".trimEnd()) || rows.includes(" STOP  "), JSON.stringify(rows));
  assert.ok(rows.some((r) => /^\s+60\s+116582479\s+10208941\s+126791420$/.test(r)), JSON.stringify(rows));
  assert.ok(!rows.includes(FIRST_PROMPT), "a row scrolled out of view is still in the text");
  const told = await accessibleText(page, "log", "Input/Output output");
  assert.ok(told.some((t) => t.includes(" STOP")), "the stop line was not told");
});

test("a row longer than 4,096 characters is told in pieces", async () => {
  await context.grantPermissions(["clipboard-read", "clipboard-write"]);
  const page = await web.open(context);
  await web.waitForPrompt(page, FIRST_PROMPT);
  await web.copyTypedAnswer(page, "1");
  await page.evaluate(() => navigator.clipboard.writeText("7".repeat(1024)));
  for (let i = 0; i < 5; ++i) await page.keyboard.press("Control+v");
  await web.waitFor(page, () => document.querySelectorAll("#io-text > div")[1].textContent.length === 1 + 5 * 1024);
  const pieces = await page.evaluate(() => [...document.querySelectorAll("#io-live > div")].map((d) => d.textContent.length));
  assert.ok(pieces.length > 0 && pieces.every((n) => n <= 4096), JSON.stringify(pieces));
  const rows = await accessibleText(page, "textbox", "Input/Output");
  assert.strictEqual(rows[1], "1" + "7".repeat(5 * 1024));
});

test("a typed control character is told as its visible mark, as the desktop tells it", async () => {
  const page = await web.open(context);
  await web.waitForPrompt(page, FIRST_PROMPT);
  await page.keyboard.press("Escape");
  await page.keyboard.type("2");
  await web.waitFor(page, () => document.querySelector("[role=log]") &&
                                 document.querySelector("[role=log]").textContent.includes("\u241b"));
  const rows = await accessibleText(page, "textbox", "Input/Output");
  assert.strictEqual(rows[rows.length - 1], "\u241b2", JSON.stringify(rows));
});
