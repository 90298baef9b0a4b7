// The dialogue in the page: typed key by key, its transcript byte for byte
// the desktop's, type-ahead before the run, a bad answer's report.
"use strict";
const test = require("node:test");
const assert = require("node:assert");
const web = require("./lib");

const ANSWERS = ["2", "3", "4", "2", "3", "4", "60"];
const { FIRST_PROMPT } = web;
let context;
test.before(async () => { context = await web.launch(); });
test.after(async () => { await context.cleanUp(); });

test("the whole dialogue typed gives the desktop's transcript, byte for byte", async () => {
  const page = await web.open(context);
  await web.waitForPrompt(page, FIRST_PROMPT);
  for (const a of ANSWERS) await web.typeLine(page, a);
  await web.waitForRow(page, " STOP  ");
  await web.screenshot(page, "dialogue");
  const saved = await web.saveAsDownload(page, "run.txt");
  assert.strictEqual(saved.name, "run.txt");
  assert.ok(saved.bytes.equals(web.desktopTranscript(0, ANSWERS)), "the download differs from the desktop's transcript");
  // The caption is the file's name, as after the desktop's Save As.
  assert.strictEqual(await page.locator(".sub-caption").first().textContent(), "run.txt");
  // Saved now: Exit asks nothing and ends with status 0.
  await web.menu(page, "File", "Exit");
  assert.strictEqual(await web.waitForEnd(page), 0);
  assert.match(await page.locator("#ended-text").textContent(), /exit status 0/);
  assert.deepStrictEqual(page.requests, [page.url()], "the page asked for more than itself");
  assert.deepStrictEqual(page.errors, []);
});

test("lines typed before the run began go where the desktop puts them", async () => {
  const page = await web.open(context, { hold: true });
  // The module is held: these keys wait in the page's queue.
  for (const a of ["2", "3", "4"]) await web.typeLine(page, a);
  await page.release();
  await web.waitForPrompt(page, FIRST_PROMPT);
  for (const a of ANSWERS) await web.typeLine(page, a);
  await web.waitForRow(page, " STOP  ");
  const saved = await web.saveAsDownload(page, "ahead.txt");
  assert.ok(saved.bytes.equals(web.desktopTranscript(3, ["2", "3", "4", ...ANSWERS])),
            "type-ahead reached other reads than on the desktop");
});

test("a bad answer shows the run-time error report and Exit ends with -1", async () => {
  const page = await web.open(context);
  await web.waitForPrompt(page, FIRST_PROMPT);
  await web.typeLine(page, "2");
  await web.typeLine(page, "x");
  await web.waitForRow(page, "? READ(UNIT=*,...");
  const shown = await web.rows(page);
  const at = shown.indexOf("? MOLVANE Runtime Error:");
  assert.ok(at >= 0, "no report in " + JSON.stringify(shown));
  assert.deepStrictEqual(shown.slice(at, at + 3),
                         ["? MOLVANE Runtime Error:", "? Illegal character in numeric input", "? READ(UNIT=*,..."]);
  // The console stays usable: typing still goes in.
  await page.keyboard.type("ok");
  await web.waitForRow(page, "ok");
  await web.menu(page, "File", "Exit");
  const question = await web.waitForBox(page);
  assert.deepStrictEqual(question, { caption: "VORL", text: "Save the Input/Output window?", buttons: ["Yes", "No", "Cancel"] });
  await web.boxButton(page, "No");
  assert.strictEqual(await web.waitForEnd(page), -1);
  // And a new run starts from the first prompt.
  await page.locator("#new-run").click();
  await web.waitForPrompt(page, FIRST_PROMPT);
  assert.deepStrictEqual((await web.rows(page)).filter((r) => r), [FIRST_PROMPT]);
});

test("from a static web server the page asks for nothing but itself", async () => {
  const http = require("node:http");
  const fs = require("node:fs");
  const bytes = fs.readFileSync(process.env.HERD_PAGE);
  const asked = [];
  const server = http.createServer((req, res) => {
    asked.push(req.url);
    if (req.url.replace(/[?].*/, "") !== "/herd.html") { res.writeHead(404); res.end(); return; }
    res.writeHead(200, { "Content-Type": "text/html" });
    res.end(bytes);
  });
  await new Promise((r) => server.listen(0, "127.0.0.1", r));
  try {
    const page = await web.open(context, { url: `http://127.0.0.1:${server.address().port}/herd.html` });
    await web.waitForPrompt(page, FIRST_PROMPT);
    for (const a of ANSWERS) await web.typeLine(page, a);
    await web.waitForRow(page, " STOP  ");
    const saved = await web.saveAsDownload(page, "served.txt");
    assert.ok(saved.bytes.equals(web.desktopTranscript(0, ANSWERS)));
    assert.deepStrictEqual(asked, ["/herd.html?download"]);
    assert.deepStrictEqual(page.errors, []);
  } finally {
    server.close();
  }
});
