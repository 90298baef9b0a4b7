// Saving from the page: Save As and its Cancel, the save prompt's three
// answers on File, Exit, and the browser's file picker where it has one.
"use strict";
const test = require("node:test");
const assert = require("node:assert");
const web = require("./lib");

const ANSWERS = ["2", "3", "4", "2", "3", "4", "5"];
const { FIRST_PROMPT } = web;
let context;
test.before(async () => { context = await web.launch(); });
test.after(async () => { await context.cleanUp(); });

async function finishedRun(options) {
  const page = await web.open(context, options);
  await web.waitForPrompt(page, FIRST_PROMPT);
  for (const a of ANSWERS) await web.typeLine(page, a);
  await web.waitForRow(page, " STOP  ");
  return page;
}
const downloads = (page) => { const seen = []; page.on("download", (d) => seen.push(d)); return seen; };

test("Save As cancelled writes nothing and keeps the caption; Save then asks for no name again", async () => {
  const page = await finishedRun();
  const seen = downloads(page);
  await web.menu(page, "File", "Save As...");
  await page.locator("#modal-layer input").waitFor();
  await web.boxButton(page, "Cancel");
  // File, Save with no name yet is Save As: its box comes, and Escape cancels it.
  await web.menu(page, "File", "Save");
  await page.locator("#modal-layer input").waitFor();
  await page.keyboard.press("Escape");
  assert.strictEqual(await page.locator("#modal-layer").isHidden(), true);
  assert.strictEqual(await page.locator(".sub-caption").first().textContent(), "Input/Output");
  const first = await web.saveAsDownload(page, "first");
  assert.strictEqual(first.name, "first.txt", "a name without an extension gets .txt");
  // A second Save goes to the same name without a box.
  const again = page.waitForEvent("download");
  await web.menu(page, "File", "Save");
  const d = await again;
  assert.strictEqual(d.suggestedFilename(), "first.txt");
  assert.strictEqual(seen.length, 2);
});

test("the save prompt: Cancel stays, No ends unsaved, Yes saves and ends", async () => {
  for (const [answer, expectDownload] of [["Cancel", false], ["No", false], ["Yes", true]]) {
    const page = await finishedRun();
    const seen = downloads(page);
    await web.menu(page, "File", "Exit");
    assert.deepStrictEqual(await web.waitForBox(page),
                           { caption: "VORL", text: "Save the Input/Output window?", buttons: ["Yes", "No", "Cancel"] });
    if (answer === "Yes") {
      const saved = await web.saveAsDownload(page, "closing.txt", () => web.boxButton(page, "Yes"));
      assert.match(saved.bytes.toString("latin1"), / STOP  \r\n$/);
    } else {
      await web.boxButton(page, answer);
    }
    if (answer === "Cancel") {
      // Still running: the console takes keys, and asks again on the next Exit.
      await page.keyboard.type("z");
      await web.waitForRow(page, "z");
      assert.strictEqual(await page.locator("#ended").isHidden(), true);
      await web.menu(page, "File", "Exit");
      await web.waitForBox(page);
      await web.boxButton(page, "No");
    }
    assert.strictEqual(await web.waitForEnd(page), 0, answer);
    assert.strictEqual(seen.length, expectDownload ? 1 : 0, answer);
    await page.close();
  }
});

test("with the browser's file picker the transcript is written into the file picked", async () => {
  const page = await web.open(context, { query: "" });
  // A picker that hands out a file whose writes the test can read back.
  await page.evaluate(() => {
    window.pickedWrites = [];
    window.showSaveFilePicker = async (opts) => ({
      name: "picked.txt",
      suggested: opts.suggestedName,
      async createWritable() {
        const parts = [];
        return { async write(b) { parts.push(...b); }, async close() { window.pickedWrites.push(parts); } };
      },
    });
  });
  await web.waitForPrompt(page, FIRST_PROMPT);
  for (const a of ANSWERS) await web.typeLine(page, a);
  await web.waitForRow(page, " STOP  ");
  const seen = downloads(page);
  await web.menu(page, "File", "Save As...");
  await web.waitFor(page, () => window.pickedWrites.length === 1);
  assert.strictEqual(await page.locator(".sub-caption").first().textContent(), "picked.txt");
  const bytes = Buffer.from(await page.evaluate(() => window.pickedWrites[0]));
  assert.ok(bytes.equals(web.desktopTranscript(0, ANSWERS)));
  assert.strictEqual(seen.length, 0, "a picked file is no download");
});

test("a picked file that cannot be written is a failed save: the console says so and the text stays unsaved", async () => {
  const page = await web.open(context, { query: "" });
  await page.evaluate(() => {
    window.showSaveFilePicker = async () => ({
      name: "locked.txt",
      async createWritable() { throw new DOMException("not allowed", "NotAllowedError"); },
    });
  });
  await web.waitForPrompt(page, FIRST_PROMPT);
  for (const a of ANSWERS) await web.typeLine(page, a);
  await web.waitForRow(page, " STOP  ");
  await web.menu(page, "File", "Save As...");
  assert.deepStrictEqual(await web.waitForBox(page),
                         { caption: "VORL", text: "I/O error while writing file", buttons: ["OK"] });
  await web.boxButton(page, "OK");
  // Unsaved still: Exit asks first.
  await web.menu(page, "File", "Exit");
  assert.strictEqual((await web.waitForBox(page)).text, "Save the Input/Output window?");
  await web.boxButton(page, "No");
  assert.strictEqual(await web.waitForEnd(page), 0);
});
