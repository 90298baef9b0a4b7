// What the page's end-to-end tests share: the system's Chromium, headless,
// driven over the DevTools protocol with real key and mouse events, and the
// page's own state read where a person would see it.
"use strict";
const { chromium } = require("playwright-core");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { pathToFileURL } = require("node:url");

const PAGE = process.env.HERD_PAGE || path.resolve(__dirname, "../../build/web/herd.html");
// The dialogue's first prompt, as the console shows it.
const FIRST_PROMPT = "  MOTHERS AGE WHEN FEMALE CALF   1  IS BORN";

// Chromium as Debian installs it, found on PATH; never a download.
function chromiumPath() {
  for (const name of ["chromium", "chromium-browser", "google-chrome"]) {
    for (const dir of (process.env.PATH || "").split(path.delimiter)) {
      const p = path.join(dir, name);
      try { fs.accessSync(p, fs.constants.X_OK); return p; } catch { /* next */ }
    }
  }
  throw new Error("no chromium on PATH");
}

// A browser of its own for each test file, with a fresh profile (Playwright
// gives it a new user data folder), and one context in it.
async function launch() {
  const browser = await chromium.launch({
    executablePath: chromiumPath(),
    headless: true,
    // The sandbox needs user namespaces that root in a container lacks.
    chromiumSandbox: !(process.getuid && process.getuid() === 0),
    // Scroll bars shown, as a person sees them.
    ignoreDefaultArgs: ["--hide-scrollbars"],
    args: ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
           "--disable-component-update", "--disable-sync"],
  });
  const context = await browser.newContext({ acceptDownloads: true, viewport: { width: 1000, height: 640 } });
  context.cleanUp = () => browser.close();
  return context;
}

// The page opened from disk. `query`: the page's options ("chart",
// "download"); `hold`: the module is not started until release() is called.
async function open(context, { query = "download", hold = false, url = null } = {}) {
  const page = await context.newPage();
  const errors = [];
  page.on("pageerror", (e) => errors.push(e.message));
  page.errors = errors;
  const requests = [];
  page.on("request", (r) => { if (!/^(data|blob):/.test(r.url())) requests.push(r.url()); });
  page.requests = requests;
  if (hold) {
    await page.addInitScript(() => {
      let release;
      window.__herdHeld = new Promise((r) => { release = r; });
      window.__herdRelease = release;
      const wrap = (name) => {
        const real = WebAssembly[name];
        WebAssembly[name] = async (...args) => { await window.__herdHeld; return real.apply(WebAssembly, args); };
      };
      wrap("instantiate");
      wrap("instantiateStreaming");
    });
  }
  await page.goto((url || pathToFileURL(PAGE).href) + (query ? "?" + query : ""));
  page.release = () => page.evaluate(() => window.__herdRelease());
  return page;
}

// Lines the console shows, as rows in view.
const rows = (page) => page.evaluate(() => (herdPage.view ? herdPage.view.rows.map((r) => String.fromCharCode(...r)) : []));

// Until fn(arg) holds in the page, looked at once a frame. (Playwright's own
// waitForFunction compiles its predicate in the page, which the page's
// content security policy forbids.)
async function waitFor(page, fn, arg, timeout = 20000) {
  const until = Date.now() + timeout;
  for (;;) {
    if (await page.evaluate(fn, arg)) return;
    if (Date.now() > until) throw new Error("timed out waiting for " + fn.toString());
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => r())));
  }
}
// Until the console waits for a typed line and shows `text` on a row.
async function waitForRow(page, text) {
  await waitFor(page, (t) => herdPage.view && herdPage.view.rows.some((r) => String.fromCharCode(...r).includes(t)), text);
}
async function waitForPrompt(page, text) {
  await waitFor(page, (t) => herdPage.view && herdPage.view.rows.some((r) => String.fromCharCode(...r) === t) &&
    herdPage.waiter !== null, text);
}

async function typeLine(page, text) {
  await page.keyboard.type(text);
  await page.keyboard.press("Enter");
}

// `text` typed at the first prompt, chosen with a double click and copied,
// so that Paste is enabled; the caret then at the end of the typed line.
async function copyTypedAnswer(page, text) {
  await page.keyboard.type(text);
  const p = await page.evaluate(() => herdPage.cellCentre(1, 0));
  await page.mouse.dblclick(p.x, p.y);
  await page.keyboard.press("Control+c");
  await waitFor(page, () => herdPage.copies === 1);
  await page.keyboard.press("End");
}

// A menu item chosen with the mouse, as a person does.
async function menu(page, title, item) {
  await page.locator(".menu-title", { hasText: title }).click();
  await page.locator(".menu.open .menu-item", { hasText: item }).first().click();
}
async function menuStates(page, title) {
  await page.locator(".menu-title", { hasText: title }).click();
  const states = await page.$$eval(".menu.open .menu-item", (els) => els.map((e) => [e.textContent, e.getAttribute("aria-disabled") === "false"]));
  await page.keyboard.press("Escape");
  return states;
}
async function boxButton(page, label) {
  await page.locator("#modal-layer .box-buttons button", { hasText: label }).click();
}
const boxText = (page) => page.evaluate(() => {
  const b = document.querySelector("#modal-layer .box");
  return b ? { caption: b.querySelector(".box-caption").textContent, text: b.querySelector(".box-text").textContent,
               buttons: [...b.querySelectorAll(".box-buttons button")].map((x) => x.textContent) } : null;
});
async function waitForBox(page) {
  await page.locator("#modal-layer .box").waitFor({ timeout: 20000 });
  return boxText(page);
}

// Save As with the page's own name box; the download's bytes.
async function saveAsDownload(page, name, how = () => menu(page, "File", "Save As...")) {
  const download = page.waitForEvent("download", { timeout: 20000 });
  await how();
  await page.locator("#modal-layer input").fill(name);
  await boxButton(page, "Save");
  const d = await download;
  return { name: d.suggestedFilename(), bytes: fs.readFileSync(await d.path()) };
}

async function waitForEnd(page) {
  await page.locator("#ended").waitFor({ state: "visible", timeout: 20000 });
  return page.evaluate(() => herdPage.status);
}

function desktopTranscript(ahead, answers) {
  const out = path.join(fs.mkdtempSync(path.join(os.tmpdir(), "herd-desktop-")), "run.txt");
  const helper = process.env.HERD_DESKTOP_TRANSCRIPT;
  if (!helper) throw new Error("HERD_DESKTOP_TRANSCRIPT names no program");
  require("node:child_process").execFileSync(helper, [out, String(ahead), ...answers]);
  return fs.readFileSync(out);
}

async function screenshot(page, name) {
  const dir = process.env.HERD_WEB_SHOTS;
  if (dir) { fs.mkdirSync(dir, { recursive: true }); await page.screenshot({ path: path.join(dir, name + ".png") }); }
}

module.exports = { FIRST_PROMPT, launch, open, rows, waitFor, waitForRow, waitForPrompt, typeLine,
                   copyTypedAnswer, menu, menuStates, boxButton, boxText, waitForBox, saveAsDownload,
                   waitForEnd, desktopTranscript, screenshot };
