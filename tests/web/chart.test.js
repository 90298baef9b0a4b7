// The page's "Chart" window (?chart): the same numbers as herd --chart's,
// its mark at the first untrue year and its legend.
"use strict";
const test = require("node:test");
const assert = require("node:assert");
const web = require("./lib");

let context;
test.before(async () => { context = await web.launch(); });
test.after(async () => { await context.cleanUp(); });

test("2 3 4 / 2 3 4 over 60 years: the mark at year 49, the legend's growth and last row", async () => {
  const page = await web.open(context, { query: "chart&download" });
  await web.waitForPrompt(page, web.FIRST_PROMPT);
  assert.deepStrictEqual(await page.$$eval(".sub-caption", (els) => els.map((e) => e.textContent)), ["Input/Output", "Chart"]);
  for (const a of ["2", "3", "4", "2", "3", "4", "60"]) await web.typeLine(page, a);
  await web.waitForRow(page, " STOP  ");
  await web.waitFor(page, () => herdPage.chartShown && herdPage.chartShown.legend.includes("year 60"));
  await web.screenshot(page, "chart");
  const shown = await page.evaluate(() => herdPage.chartShown);
  assert.strictEqual(shown.mark && shown.mark.year, 49);
  assert.strictEqual(shown.mark.text, "untrue counts from year 49");
  assert.deepStrictEqual(shown.legend, ["females 116582479", "males 10208941", "total 126791420", "year 60",
                                        "\u00d71.4656 a year,", "doubles every 1.81 years"]);
  // The keyboard stays with the console, as on the desktop.
  assert.strictEqual(await page.evaluate(() => document.activeElement.id), "io-text");
  // Without the option there is no chart window.
  const plain = await web.open(context);
  await web.waitForPrompt(plain, web.FIRST_PROMPT);
  assert.deepStrictEqual(await plain.$$eval(".sub-caption", (els) => els.map((e) => e.textContent)), ["Input/Output"]);
});

test("on a page too narrow for both, the chart stands whole below the console", async () => {
  for (const [width, below] of [[1200, false], [900, true]]) {
    const page = await context.newPage();
    await page.setViewportSize({ width, height: 800 });
    const file = process.env.HERD_PAGE || require("node:path").resolve(__dirname, "../../build/web/herd.html");
    await page.goto(require("node:url").pathToFileURL(file).href + "?chart");
    await page.locator("section.sub", { hasText: "Chart" }).waitFor();
    const [io, chart, client] = await page.evaluate(() => {
      const box = (el) => { const r = el.getBoundingClientRect(); return { left: r.left, right: r.right, top: r.top, bottom: r.bottom }; };
      const subs = [...document.querySelectorAll("section.sub")];
      return [box(subs.find((s) => s.getAttribute("aria-label") === "Input/Output")),
              box(subs.find((s) => s.getAttribute("aria-label") === "Chart")), box(document.getElementById("client"))];
    });
    assert.ok(chart.right <= client.right, `chart cut at ${width} px: ${chart.right} > ${client.right}`);
    assert.strictEqual(chart.top >= io.bottom, below, `at ${width} px`);
    await page.close();
  }
});
