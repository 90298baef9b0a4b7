// The browser edition against herd-term on this machine: a 1,000,000-year
// run (and a 5,000-year one) in the page and on standard streams, the ratio
// of medians; how long a menu click waits during the long run; and the
// time from the page's start to its first prompt on screen.
//
//   node bench/web_timing.js [PAGE [HERD_TERM]]   (default: build/web/herd.html, build/herd-term)
//   HERD_TIMING_RUNS=N   runs of each per case (3)
//   HERD_TIMING_STEPS="5000 1000000"   the cases
//
// herd-term: the seven answers piped in, output to /dev/null, the whole
// process timed. The page: headless Chromium; the clock starts as Enter goes
// to the page on the last answer and stops at the paint that shows the stop
// line, both read from the page's own clock; each run's last row is checked
// against herd-term's.
"use strict";
const path = require("node:path");
const { spawnSync, execFileSync } = require("node:child_process");
const root = path.resolve(__dirname, "..");
process.env.HERD_PAGE = path.resolve(process.argv[2] || path.join(root, "build/web/herd.html"));
const herdTerm = path.resolve(process.argv[3] || path.join(root, "build/herd-term"));
const web = require(path.join(root, "tests/web/lib"));

const runs = Number(process.env.HERD_TIMING_RUNS || 3);
const cases = (process.env.HERD_TIMING_STEPS || "5000 1000000").split(/\s+/).filter(Boolean).map(Number);
const median = (xs) => { const s = [...xs].sort((a, b) => a - b); return s[Math.floor(s.length / 2)]; };
const ANSWERS = ["2", "3", "4", "2", "3", "4"];

function termRun(steps) {
  const input = [...ANSWERS, String(steps)].join("\n") + "\n";
  const t0 = process.hrtime.bigint();
  const r = spawnSync(herdTerm, [], { input, stdio: ["pipe", "ignore", "ignore"] });
  const ms = Number(process.hrtime.bigint() - t0) / 1e6;
  if (r.status !== 0) throw new Error(`herd-term ended with ${r.status}`);
  return ms;
}
function termLastRow(steps) {
  const out = execFileSync(herdTerm, [], { input: [...ANSWERS, String(steps)].join("\n") + "\n", maxBuffer: 1 << 30, stdio: ["pipe", "pipe", "ignore"] }).toString("latin1");
  const lines = out.split("\n").filter((l) => l);
  return lines[lines.length - 1];
}

async function pageRun(context, steps, clickDuringRun) {
  const page = await web.open(context);
  await web.waitForPrompt(page, "  MOTHERS AGE WHEN FEMALE CALF   1  IS BORN");
  for (const a of ANSWERS) await web.typeLine(page, a);
  await page.keyboard.type(String(steps));
  await web.waitForPrompt(page, "  ENTER No. OF TIME STEPS");
  const t0 = await page.evaluate(() => performance.now());
  await page.keyboard.press("Enter");
  let latency = null;
  if (clickDuringRun) {
    await web.waitFor(page, () => herdPage.view.lines > 1000);
    await page.locator(".menu-title", { hasText: "File" }).click();
    latency = await page.evaluate(() => herdPage.menuLatency);
    const open = await page.evaluate(() => document.querySelector(".menu.open") !== null);
    if (!open) throw new Error("the File menu did not open during the run");
    await page.keyboard.press("Escape");
  }
  await web.waitFor(page, () => herdPage.view && herdPage.view.rows.some((r) => String.fromCharCode(...r) === " STOP  "),
                    null, 600000);
  const t1 = await page.evaluate(() => herdPage.paintedAt);
  const rows = await web.rows(page);
  const last = rows[rows.indexOf(" STOP  ") - 1];
  await page.close();
  return { ms: t1 - t0, last, latency };
}

(async () => {
  const context = await web.launch();
  console.log(`herd-term: ${herdTerm}`);
  console.log(`page:      ${process.env.HERD_PAGE}`);
  for (const steps of cases) {
    const term = [], pageMs = [];
    const lastRow = termLastRow(steps);
    let latency = null;
    for (let i = 0; i < runs; ++i) {
      term.push(termRun(steps));
      const r = await pageRun(context, steps, i === 0 && steps >= 100000);
      if (r.last !== lastRow) throw new Error(`the page's last row ${JSON.stringify(r.last)} is not herd-term's ${JSON.stringify(lastRow)}`);
      if (r.latency !== null) latency = r.latency;
      pageMs.push(r.ms);
    }
    const ratio = median(pageMs) / median(term);
    console.log(`${steps} years: herd-term ${median(term).toFixed(0)} ms, page ${median(pageMs).toFixed(0)} ms ` +
                `(runs: ${pageMs.map((x) => x.toFixed(0)).join(", ")}), page/herd-term ${ratio.toFixed(2)}`);
    if (latency !== null) console.log(`  a click on File during the run waited ${latency.toFixed(1)} ms for the page`);
  }
  const starts = [];
  for (let i = 0; i < Math.max(5, runs); ++i) {
    const page = await web.open(context);
    await web.waitForPrompt(page, "  MOTHERS AGE WHEN FEMALE CALF   1  IS BORN");
    starts.push(await page.evaluate(() => herdPage.firstPromptAt));
    await page.close();
  }
  console.log(`start to first prompt on screen: median ${median(starts).toFixed(0)} ms ` +
              `(${starts.map((x) => x.toFixed(0)).join(", ")}), from the page's navigation`);
  await context.cleanUp();
})().catch((e) => { console.error(e); process.exit(1); });
