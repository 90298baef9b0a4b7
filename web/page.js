// The page's half of herd's browser edition: the frame, its menus, the
// sub-windows, the dialogs and the event queue that the console (compiled to
// WebAssembly, web/web_host.cpp) takes its events from.
//
// Event handlers never call into the console: they queue what happened, and
// the console takes it when it attends to its events, one event at a time,
// as the desktop's does. The console hands the page what to draw before it
// gives the browser a turn.
"use strict";

const herdPage = (() => {
  const FONT = '16px "DejaVu Sans Mono", "Liberation Mono", "Noto Sans Mono", monospace';
  const PRINT_FONT = '10pt "DejaVu Sans Mono", "Liberation Mono", "Noto Sans Mono", monospace';
  const CAPTION = "VORL";
  const PASTE_LIMIT = 1024;
  const WASM_PAGE = 65536;
  // Console's Command, in its order.
  const CMD = { save: 0, save_as: 1, exit: 2, undo: 3, cut: 4, copy: 5, paste: 6, del: 7 };
  // PageEvent of web_host.h.
  const EV = { character: 1, key: 2, command: 3, press: 4, drag: 5, double_click: 6, view_size: 7,
               scroll: 8, close: 9, print: 10 };
  // Console's Key, in its order.
  const KEYS = { ArrowLeft: 0, ArrowRight: 1, Insert: 2, Delete: 3, Home: 4, End: 5, PageUp: 6,
                 PageDown: 7, ArrowUp: 8, ArrowDown: 9 };
  const SHORTCUTS = { z: CMD.undo, x: CMD.cut, c: CMD.copy, v: CMD.paste };

  const page = {
    m: null,               // the running instance's module
    queue: [],             // events the console has not taken yet
    waiter: null,          // resolves the console's wait for an event
    commands: 0b111,       // enabled Commands, as bits
    modal: null,           // the open box, if any
    running: false,
    isEnded: false,
    handles: new Map(),    // file name -> the file picked for it
    clipboard: "",         // the last text Copy or Cut gave, for a page without clipboard access
    copies: 0,             // Copy and Cut carried out so far
    firstPromptAt: null,   // ms since the page's start when the first prompt was drawn
    view: null,
    wantChart: false,
  };
  const $ = (id) => document.getElementById(id);

  // ---- text as the console holds it: one byte a Latin-1 character --------
  function latin1(bytes) {
    let s = "";
    for (let i = 0; i < bytes.length; i += 8192)
      s += String.fromCharCode.apply(null, bytes.subarray(i, i + 8192));
    return s;
  }
  function toLatin1Bytes(text, limit) {
    const out = [];
    for (const ch of text) {
      if (out.length >= limit) break;
      const c = ch.codePointAt(0);
      out.push(c > 255 ? 63 : c);
    }
    return Uint8Array.from(out);
  }
  const heap8 = () => page.m.HEAPU8;
  const heap32 = (ptr, n) => page.m.HEAP32.subarray(ptr >> 2, (ptr >> 2) + n);
  const bytesAt = (ptr, n) => heap8().subarray(ptr, ptr + n);
  const utf16 = new TextDecoder("utf-16le");
  const textAt = (ptr, n) => utf16.decode(bytesAt(ptr, 2 * n));

  // ---- the queue ----------------------------------------------------------
  function post(kind, a = 0, b = 0, text = null) {
    if (page.isEnded) return;
    const ev = { kind, a, b, text };
    page.queue.push(ev);
    wake();
    return ev;
  }
  function wake() {
    if (page.waiter && page.queue.length && !page.queue[0].pending) {
      const w = page.waiter;
      page.waiter = null;
      w();
    }
  }
  // The browser's turn without a timer's delay: a message comes back as the
  // next task, after what the browser has queued meanwhile.
  const channel = new MessageChannel();
  const turns = [];
  channel.port1.onmessage = () => { const r = turns.shift(); if (r) r(); };

  Object.assign(page, {
    at(module) { page.m = module; return page; },
    queued() { return page.queue.length && !page.queue[0].pending ? page.queue.length : 0; },
    takeEvent(out) {
      if (!page.queued()) return 0;
      const ev = page.queue.shift();
      page.current = ev;
      const o = heap32(out, 2);
      o[0] = ev.a; o[1] = ev.b;
      return ev.kind;
    },
    // The text of the event just taken: -1 when the page could not read
    // the clipboard.
    takeText(out, room) {
      const ev = page.current;
      if (!ev) return -1;
      // A Copy or Cut handled after the paste was asked for is what the
      // clipboard holds when the paste is carried out.
      const text = ev.copies !== undefined && ev.copies !== page.copies ? toLatin1Bytes(page.clipboard, PASTE_LIMIT) : ev.text;
      if (text === null) return -1;
      const bytes = text.subarray(0, room);
      heap8().set(bytes, out);
      return bytes.length;
    },
    turn() { return new Promise((r) => { turns.push(r); channel.port2.postMessage(0); }); },
    waitForEvent() {
      if (page.queued()) return page.turn();
      return new Promise((r) => { page.waiter = r; });
    },
  });

  // ---- the frame and its menus ---------------------------------------------
  const MENUS = [
    { title: "&File", items: [
      { text: "&Save", run: () => post(EV.command, CMD.save) },
      { text: "Save As...", run: () => post(EV.command, CMD.save_as) },
      null,
      { text: "Print...", run: () => post(EV.print) },
      null,
      { text: "&About...", run: () => showAbout() },
      null,
      { text: "E&xit", run: () => post(EV.command, CMD.exit) },
    ] },
    { title: "&Edit", items: [
      { text: "&Undo", keys: "Ctrl+Z", cmd: CMD.undo, run: () => post(EV.command, CMD.undo) },
      null,
      { text: "Cu&t", keys: "Ctrl+X", cmd: CMD.cut, run: () => post(EV.command, CMD.cut) },
      { text: "&Copy", keys: "Ctrl+C", cmd: CMD.copy, run: () => post(EV.command, CMD.copy) },
      { text: "&Paste", keys: "Ctrl+V", cmd: CMD.paste, run: () => pasteFromClipboard() },
      { text: "De&lete", cmd: CMD.del, run: () => post(EV.command, CMD.del) },
    ] },
    { title: "&Window", windowList: true, items: [
      { text: "&Cascade", keys: "Shift+F5", run: () => cascade() },
      { text: "&Tile", keys: "Shift+F4", run: () => tile() },
      { text: "&Arrange Icons", run: () => arrangeIcons() },
    ] },
  ];

  // "&File" as its text with the mnemonic underlined.
  function labelled(el, text) {
    const at = text.indexOf("&");
    const plain = text.replace("&", "");
    if (at < 0) { el.textContent = plain; return null; }
    el.append(plain.slice(0, at));
    const u = document.createElement("u");
    u.textContent = plain[at];
    el.append(u, plain.slice(at + 1));
    return plain[at].toLowerCase();
  }

  let openMenu = null;
  function buildMenus() {
    const bar = $("menubar");
    for (const def of MENUS) {
      const menu = document.createElement("div");
      menu.className = "menu";
      const title = document.createElement("div");
      title.className = "menu-title";
      title.setAttribute("role", "menuitem");
      title.setAttribute("aria-haspopup", "true");
      def.mnemonic = labelled(title, def.title);
      const items = document.createElement("div");
      items.className = "menu-items";
      items.setAttribute("role", "menu");
      menu.append(title, items);
      bar.append(menu);
      def.el = menu;
      def.itemsEl = items;
      title.addEventListener("mousedown", (e) => {
        e.preventDefault();
        // How long the click waited for the page: the run's share of it.
        page.menuLatency = performance.now() - e.timeStamp;
        if (openMenu === def) closeMenus(); else showMenu(def);
      });
      title.addEventListener("mouseenter", () => { if (openMenu && openMenu !== def) showMenu(def); });
    }
    document.addEventListener("mousedown", (e) => {
      if (openMenu && !openMenu.el.contains(e.target)) closeMenus();
    }, true);
  }
  function fillMenu(def) {
    const items = def.itemsEl;
    items.textContent = "";
    def.entries = [];
    const all = def.items.slice();
    if (def.windowList) {
      all.push(null);
      windows.forEach((w, i) => all.push({ text: `&${i + 1} ${w.caption}`, checked: w === active,
                                           run: () => activate(w, true) }));
    }
    for (const it of all) {
      if (!it) {
        const s = document.createElement("div");
        s.className = "separator";
        s.setAttribute("role", "separator");
        items.append(s);
        continue;
      }
      const row = document.createElement("div");
      row.className = "menu-item" + (it.checked ? " checked" : "");
      row.setAttribute("role", "menuitem");
      const label = document.createElement("span");
      const mnemonic = labelled(label, it.text);
      row.append(label);
      if (it.keys) {
        const k = document.createElement("span");
        k.className = "shortcut";
        k.textContent = it.keys;
        row.append(k);
      }
      const enabled = it.cmd === undefined || (page.commands >> it.cmd) & 1;
      row.setAttribute("aria-disabled", enabled ? "false" : "true");
      row.addEventListener("mouseup", (e) => { e.preventDefault(); choose(it, enabled); });
      row.addEventListener("click", (e) => e.preventDefault());
      items.append(row);
      def.entries.push({ it, row, mnemonic, enabled });
    }
  }
  function choose(it, enabled) {
    if (!enabled) return;
    closeMenus();
    it.run();
  }
  function showMenu(def) {
    closeMenus();
    fillMenu(def);
    def.el.classList.add("open");
    openMenu = def;
  }
  function closeMenus() {
    for (const d of MENUS) d.el && d.el.classList.remove("open");
    openMenu = null;
  }
  function menuKey(e) {
    const def = openMenu;
    if (e.key === "Escape") { closeMenus(); return true; }
    const k = e.key.toLowerCase();
    const entry = def.entries.find((x) => x.mnemonic === k);
    if (entry) { choose(entry.it, entry.enabled); return true; }
    if (e.key === "ArrowRight" || e.key === "ArrowLeft") {
      const i = MENUS.indexOf(def) + (e.key === "ArrowRight" ? 1 : MENUS.length - 1);
      showMenu(MENUS[i % MENUS.length]);
      return true;
    }
    if (e.key === "ArrowDown" || e.key === "ArrowUp" || e.key === "Enter") {
      const live = def.entries.filter((x) => x.enabled);
      let i = live.findIndex((x) => x.row.classList.contains("active"));
      if (e.key === "Enter") { if (i >= 0) choose(live[i].it, true); return true; }
      if (i >= 0) live[i].row.classList.remove("active");
      i = e.key === "ArrowDown" ? (i + 1) % live.length : (i + live.length - 1) % live.length;
      if (live[i]) live[i].row.classList.add("active");
      return true;
    }
    return true;
  }
  page.setCommands = (bits) => { page.commands = bits; if (openMenu) fillMenu(openMenu); };

  // ---- sub-windows ---------------------------------------------------------
  const windows = [];
  let active = null;
  function makeSubWindow(caption, x, y, w, h) {
    const el = document.createElement("section");
    el.className = "sub";
    el.style.left = x + "px"; el.style.top = y + "px";
    el.style.width = w + "px"; el.style.height = h + "px";
    el.setAttribute("aria-label", caption);
    const title = document.createElement("div");
    title.className = "sub-title";
    const cap = document.createElement("span");
    cap.className = "sub-caption";
    cap.textContent = caption;
    const min = document.createElement("button");
    min.type = "button"; min.textContent = "_"; min.title = "Minimize"; min.tabIndex = -1;
    const max = document.createElement("button");
    max.type = "button"; max.textContent = "\u25a1"; max.title = "Maximize"; max.tabIndex = -1;
    // No close button: the window closes only with the frame.
    title.append(cap, min, max);
    const body = document.createElement("div");
    body.className = "sub-body";
    el.append(title, body);
    $("client").append(el);
    const win = { el, body, caption, capEl: cap, focus: () => {} };
    windows.push(win);
    el.addEventListener("mousedown", () => activate(win, false), true);
    min.addEventListener("click", () => { el.classList.toggle("minimized"); if (el.classList.contains("minimized")) arrangeIcons(); });
    max.addEventListener("click", () => {
      el.classList.remove("minimized");
      const c = $("client");
      place(win, 0, 0, c.clientWidth, c.clientHeight);
    });
    title.addEventListener("mousedown", (e) => {
      if (e.target.tagName === "BUTTON") return;
      e.preventDefault();
      const sx = e.clientX - el.offsetLeft, sy = e.clientY - el.offsetTop;
      const move = (m) => { el.style.left = (m.clientX - sx) + "px"; el.style.top = Math.max(0, m.clientY - sy) + "px"; };
      const up = () => { document.removeEventListener("mousemove", move); document.removeEventListener("mouseup", up); };
      document.addEventListener("mousemove", move);
      document.addEventListener("mouseup", up);
    });
    return win;
  }
  function activate(win, focus) {
    if (active) active.el.classList.remove("active");
    active = win;
    win.el.classList.add("active");
    win.el.style.zIndex = String(windows.reduce((z, w) => Math.max(z, +w.el.style.zIndex || 0), 0) + 1);
    if (focus) { win.el.classList.remove("minimized"); win.focus(); }
  }
  function place(win, x, y, w, h) {
    Object.assign(win.el.style, { left: x + "px", top: y + "px", width: w + "px", height: h + "px" });
  }
  function cascade() {
    const c = $("client");
    const w = Math.max(200, Math.round(c.clientWidth * 0.6)), h = Math.max(120, Math.round(c.clientHeight * 0.6));
    windows.filter((x) => !x.el.classList.contains("minimized")).forEach((win, i) => {
      place(win, i * 24, i * 24, w, h);
      activate(win, false);
    });
  }
  function tile() {
    const c = $("client");
    const open = windows.filter((x) => !x.el.classList.contains("minimized"));
    const cols = Math.ceil(Math.sqrt(open.length)), rows = Math.ceil(open.length / cols);
    const w = Math.floor(c.clientWidth / cols), h = Math.floor(c.clientHeight / rows);
    open.forEach((win, i) => place(win, (i % cols) * w, Math.floor(i / cols) * h, w, h));
  }
  function arrangeIcons() {
    const c = $("client");
    let x = 0;
    for (const win of windows.filter((w) => w.el.classList.contains("minimized"))) {
      win.el.style.left = x + "px";
      win.el.style.top = (c.clientHeight - win.el.offsetHeight) + "px";
      x += win.el.offsetWidth;
    }
  }

  // ---- the "Input/Output" window -------------------------------------------
  const io = {};
  function makeTextWindow() {
    const win = makeSubWindow("Input/Output", 15, 15, 600, 300);
    io.win = win;
    const scroller = document.createElement("div");
    scroller.className = "scroller";
    const spacer = document.createElement("div");
    spacer.className = "spacer";
    scroller.append(spacer);
    const canvas = document.createElement("canvas");
    canvas.className = "text-canvas";
    // What a screen reader is given: the rows in view as text, and what
    // changes in them as it happens.
    const mirror = document.createElement("div");
    mirror.className = "sr-only";
    mirror.id = "io-text";
    mirror.setAttribute("role", "textbox");
    mirror.setAttribute("aria-multiline", "true");
    mirror.setAttribute("aria-readonly", "true");
    mirror.setAttribute("aria-label", "Input/Output");
    // The keyboard's place: what has the focus is what a reader reads.
    mirror.tabIndex = 0;
    const live = document.createElement("div");
    live.className = "sr-only";
    live.id = "io-live";
    live.setAttribute("role", "log");
    live.setAttribute("aria-live", "polite");
    live.setAttribute("aria-label", "Input/Output output");
    win.body.append(scroller, canvas, mirror, live);
    Object.assign(io, { scroller, spacer, canvas, mirror, live, ctx: canvas.getContext("2d", { alpha: false }) });
    canvas.setAttribute("aria-hidden", "true");
    win.focus = () => mirror.focus({ preventScroll: true });
    const ctx = io.ctx;
    ctx.font = FONT;
    io.cw = ctx.measureText("M").width;
    const m = ctx.measureText("Mg");
    io.ascent = Math.ceil(m.fontBoundingBoxAscent || 13);
    io.lh = Math.ceil((m.fontBoundingBoxAscent || 13) + (m.fontBoundingBoxDescent || 4));
    new ResizeObserver(() => measureTextWindow()).observe(win.body);
    measureTextWindow();

    const cell = (e, nearest) => {
      const r = canvas.getBoundingClientRect();
      const y = Math.max(0, e.clientY - r.top), x = Math.max(0, e.clientX - r.left + (nearest ? io.cw / 2 : 0));
      return [Math.floor(y / io.lh), Math.floor(x / io.cw)];
    };
    canvas.addEventListener("mousedown", (e) => {
      win.focus();
      if (e.button !== 0) return;
      e.preventDefault();
      if (e.detail === 2) { post(EV.double_click, ...cell(e, false)); return; }
      post(EV.press, ...cell(e, true));
      const move = (m) => { if (m.buttons & 1) post(EV.drag, ...cell(m, true)); };
      const up = () => { document.removeEventListener("mousemove", move); document.removeEventListener("mouseup", up); };
      document.addEventListener("mousemove", move);
      document.addEventListener("mouseup", up);
    });
    canvas.addEventListener("wheel", (e) => { e.preventDefault(); scroller.scrollBy(e.deltaX, e.deltaY); }, { passive: false });
    scroller.addEventListener("scroll", () => {
      const row = Math.round(scroller.scrollTop / io.lh), col = Math.round(scroller.scrollLeft / io.cw);
      if (row === io.shownRow && col === io.shownCol) return;
      io.shownRow = row; io.shownCol = col;
      post(EV.scroll, row, col);
    });
    activate(win, true);
  }
  function measureTextWindow() {
    const s = io.scroller;
    const w = s.clientWidth, h = s.clientHeight;
    const dpr = window.devicePixelRatio || 1;
    io.canvas.style.width = w + "px"; io.canvas.style.height = h + "px";
    io.canvas.width = Math.round(w * dpr); io.canvas.height = Math.round(h * dpr);
    io.ctx.setTransform(dpr, 0, 0, dpr, 0, 0);
    const rows = Math.max(1, Math.floor(h / io.lh)), cols = Math.max(1, Math.floor(w / io.cw));
    if (rows !== io.rows || cols !== io.cols) {
      io.rows = rows; io.cols = cols;
      post(EV.view_size, rows, cols);
    }
    if (page.view) drawText();
  }
  const drawable = (c) => (c >= 0x20 && c < 0x7f) || c >= 0xa0;
  function shown(bytes) {
    let s = "";
    for (const c of bytes) s += drawable(c) ? String.fromCharCode(c) : " ";
    return s;
  }

  // meta: first row, first column, max first row, max first column, rows
  // and columns that fit, caret row and position, selected line, begin and
  // end, lines, rows sent; then each row's length.
  page.paint = (metaPtr, metaLen, bytesPtr, bytesLen) => {
    const meta = Array.from(heap32(metaPtr, metaLen));
    const bytes = bytesAt(bytesPtr, bytesLen);
    const rows = [];
    let at = 0;
    for (let r = 0; r < meta[12]; ++r) {
      rows.push(bytes.slice(at, at + meta[13 + r]));
      at += meta[13 + r];
    }
    page.view = { firstRow: meta[0], firstCol: meta[1], maxRow: meta[2], maxCol: meta[3], rowsFit: meta[4],
                  colsFit: meta[5], caretRow: meta[6], caretPos: meta[7], selLine: meta[8], selBegin: meta[9],
                  selEnd: meta[10], lines: meta[11], rows };
    drawText();
    page.paintedAt = performance.now();
    if (page.firstPromptAt === null && meta[11] > 0) page.firstPromptAt = page.paintedAt;
  };
  function drawText() {
    const v = page.view, ctx = io.ctx, cw = io.cw, lh = io.lh;
    const w = io.canvas.clientWidth, h = io.canvas.clientHeight;
    ctx.fillStyle = "#fff";
    ctx.fillRect(0, 0, w, h);
    ctx.font = FONT;
    ctx.textBaseline = "alphabetic";
    v.rows.forEach((bytes, r) => {
      const line = v.firstRow + r, y = r * lh;
      const text = shown(bytes);
      let b = 0, e = 0;
      if (line === v.selLine) {
        b = Math.max(0, v.selBegin - v.firstCol);
        e = Math.max(b, v.selEnd - v.firstCol);
      }
      ctx.fillStyle = "#000";
      ctx.fillText(text.slice(0, b), 0, y + io.ascent);
      if (e > b) {
        ctx.fillStyle = "#00f";
        ctx.fillRect(b * cw, y, (e - b) * cw, lh);
        ctx.fillStyle = "#fff";
        ctx.fillText(text.slice(b, e).padEnd(e - b), b * cw, y + io.ascent);
      }
      ctx.fillStyle = "#000";
      ctx.fillText(text.slice(Math.max(b, e)), Math.max(b, e) * cw, y + io.ascent);
    });
    const cr = v.caretRow - v.firstRow, cc = v.caretPos - v.firstCol;
    if (cr >= 0 && cr < v.rows.length && cc >= 0) {
      ctx.fillStyle = "#000";
      ctx.fillRect(cc * cw, cr * lh, Math.max(1, cw), lh);
      const under = v.rows[cr][cc];
      if (under !== undefined && drawable(under)) {
        ctx.fillStyle = "#fff";
        ctx.fillText(String.fromCharCode(under), cc * cw, cr * lh + io.ascent);
      }
    }
    // The scroll bars: their ranges are the view's, a step a row or a column.
    const s = io.scroller;
    io.spacer.style.height = (s.clientHeight + v.maxRow * lh) + "px";
    io.spacer.style.width = (s.clientWidth + v.maxCol * cw) + "px";
    io.shownRow = v.firstRow; io.shownCol = v.firstCol;
    if (Math.round(s.scrollTop / lh) !== v.firstRow) s.scrollTop = v.firstRow * lh;
    if (Math.round(s.scrollLeft / cw) !== v.firstCol) s.scrollLeft = v.firstCol * cw;
  }
  // Where a character cell of the view is on the screen, for what drives
  // the page as a person would.
  page.cellCentre = (row, col) => {
    const r = io.canvas.getBoundingClientRect();
    return { x: r.left + (col + 0.5) * io.cw, y: r.top + (row + 0.5) * io.lh };
  };
  page.setCaption = (text) => { io.win.caption = text; io.win.capEl.textContent = text; io.win.el.setAttribute("aria-label", text); };

  // ---- the screen reader's text ----------------------------------------------
  page.setAccessibleText = (ptr, len, caret, selBegin, selEnd) => {
    const text = textAt(ptr, len);
    const mirror = io.mirror;
    const rows = text.split("\n");
    while (mirror.childNodes.length > rows.length) mirror.lastChild.remove();
    rows.forEach((row, i) => {
      let el = mirror.childNodes[i];
      if (!el) { el = document.createElement("div"); mirror.append(el); }
      if (el.textContent !== row) el.textContent = row;
    });
    mirror.dataset.caret = String(caret);
    mirror.dataset.selection = selEnd > selBegin ? `${selBegin},${selEnd}` : "";
  };
  page.tell = (ptr, len) => {
    const piece = document.createElement("div");
    piece.textContent = textAt(ptr, len);
    io.live.append(piece);
    while (io.live.childNodes.length > 16) io.live.firstChild.remove();
  };

  // ---- keys ---------------------------------------------------------------
  function onKey(e) {
    if (page.modal) return page.modal.key(e);
    if (openMenu) { if (menuKey(e)) e.preventDefault(); return; }
    if (page.isEnded || e.isComposing || e.key === "Dead" || e.key === "Process") return;
    const ctrl = e.ctrlKey && !e.altKey, alt = e.altKey && !e.ctrlKey;
    if (alt && !e.shiftKey) {
      const def = MENUS.find((d) => d.mnemonic === e.key.toLowerCase());
      if (def) { e.preventDefault(); showMenu(def); }
      return;
    }
    if (e.shiftKey && !e.ctrlKey && !e.altKey && (e.key === "F5" || e.key === "F4")) {
      e.preventDefault();
      (e.key === "F5" ? cascade : tile)();
      return;
    }
    if (e.key === "F10" && !e.shiftKey && !e.ctrlKey) { e.preventDefault(); showMenu(MENUS[0]); return; }
    // The shortcuts come before the text window; one whose command is
    // disabled does nothing and types nothing (the console decides).
    if (ctrl && !e.shiftKey && SHORTCUTS[e.key.toLowerCase()] !== undefined) {
      const cmd = SHORTCUTS[e.key.toLowerCase()];
      if (cmd === CMD.paste) { keyboardPaste(e); return; }
      e.preventDefault();
      post(EV.command, cmd);
      return;
    }
    if (KEYS[e.key] !== undefined && !e.ctrlKey && !e.altKey) { e.preventDefault(); post(EV.key, KEYS[e.key]); return; }
    let code = -1;
    switch (e.key) {
    case "Enter": code = e.ctrlKey ? 10 : 13; break;
    case "Backspace": code = 8; break;
    case "Tab": code = 9; break;
    case "Escape": code = 27; break;
    default:
      if (ctrl && /^[a-z]$/i.test(e.key)) code = e.key.toLowerCase().charCodeAt(0) - 96;
      else if ([...e.key].length === 1 && !alt && !ctrl) code = e.key.codePointAt(0) > 255 ? 63 : e.key.codePointAt(0);
    }
    if (code < 0) return;
    e.preventDefault();
    post(EV.character, code);
  }

  // ---- the clipboard ----------------------------------------------------------
  // Ctrl+V: the browser's own paste event carries the clipboard's text with
  // no permission asked; where none comes, the clipboard is asked.
  function keyboardPaste(e) {
    const ev = post(EV.command, CMD.paste);
    if (!ev) return;
    ev.copies = page.copies;
    ev.pending = true;
    page.pasteWaiting = ev;
    setTimeout(() => { if (page.pasteWaiting === ev) readClipboardInto(ev); }, 0);
  }
  document.addEventListener("paste", (e) => {
    const ev = page.pasteWaiting;
    if (!ev) return;
    e.preventDefault();
    page.pasteWaiting = null;
    resolvePaste(ev, e.clipboardData ? e.clipboardData.getData("text/plain") : null);
  });
  function pasteFromClipboard() {
    const ev = post(EV.command, CMD.paste);
    if (!ev) return;
    ev.copies = page.copies;
    ev.pending = true;
    readClipboardInto(ev);
  }
  function readClipboardInto(ev) {
    if (page.pasteWaiting === ev) page.pasteWaiting = null;
    const read = navigator.clipboard && navigator.clipboard.readText ? navigator.clipboard.readText() : Promise.reject();
    read.then((t) => resolvePaste(ev, t), () => resolvePaste(ev, null));
  }
  // Paste's rules: Latin-1 (anything else "?"), its first 1,024 characters.
  function resolvePaste(ev, text) {
    ev.text = text === null ? (page.clipboard ? toLatin1Bytes(page.clipboard, PASTE_LIMIT) : null)
                            : toLatin1Bytes(text, PASTE_LIMIT);
    ev.pending = false;
    wake();
  }
  page.setClipboard = (ptr, len) => {
    const text = latin1(bytesAt(ptr, len));
    page.clipboard = text;
    page.copies += 1;
    if (navigator.clipboard && navigator.clipboard.writeText) navigator.clipboard.writeText(text).catch(() => {});
  };

  // ---- boxes ---------------------------------------------------------------------
  // A modal box of the page: buttons [label, value], the first the default,
  // `escape` the value of Escape. Resolves with the value chosen.
  function box({ caption, text, icon = true, buttons, escape, input = null, grid = null }) {
    return new Promise((resolve) => {
      const layer = $("modal-layer");
      layer.textContent = "";
      const el = document.createElement("div");
      el.className = "box";
      el.setAttribute("role", "alertdialog");
      el.setAttribute("aria-modal", "true");
      const cap = document.createElement("div");
      cap.className = "box-caption";
      cap.id = "box-caption";
      cap.textContent = caption;
      el.setAttribute("aria-labelledby", "box-caption");
      const body = document.createElement("div");
      body.className = "box-body";
      if (icon) {
        const i = document.createElement("div");
        i.className = "box-icon"; i.textContent = "\u26a0"; i.setAttribute("aria-hidden", "true");
        body.append(i);
      }
      const main = document.createElement("div");
      const t = document.createElement("div");
      t.className = "box-text"; t.id = "box-text"; t.textContent = text;
      el.setAttribute("aria-describedby", "box-text");
      main.append(t);
      let field = null;
      if (input !== null) {
        field = document.createElement("input");
        field.type = "text"; field.value = input; field.setAttribute("aria-label", "File name");
        main.append(field);
      }
      if (grid) {
        // The heading centred in the box, as on the desktop.
        main.classList.add("box-main");
        t.classList.add("box-heading");
        const g = document.createElement("div");
        g.className = "box-grid";
        for (const [label, value] of grid) {
          const l = document.createElement("span"); l.textContent = label;
          const v = document.createElement("span"); v.textContent = value; v.dataset.label = label;
          g.append(l, v);
        }
        main.append(g);
      }
      body.append(main);
      const row = document.createElement("div");
      row.className = "box-buttons";
      const done = (value) => {
        layer.hidden = true;
        layer.textContent = "";
        page.modal = null;
        if (io.win) io.win.focus();
        resolve(field && value !== escape ? { value, text: field.value } : value);
      };
      const els = buttons.map(([label, value]) => {
        const b = document.createElement("button");
        b.type = "button"; b.textContent = label;
        b.addEventListener("click", () => done(value));
        row.append(b);
        return b;
      });
      el.append(cap, body, row);
      layer.append(el);
      layer.hidden = false;
      page.modal = {
        key(e) {
          if (e.key === "Escape") { e.preventDefault(); done(escape); }
          else if (e.key === "Enter" && (document.activeElement === field || !els.includes(document.activeElement))) {
            e.preventDefault(); done(buttons[0][1]);
          } else if (e.key === "Tab") {
            e.preventDefault();
            const ring = field ? [field, ...els] : els;
            const i = ring.indexOf(document.activeElement);
            ring[(i + (e.shiftKey ? ring.length - 1 : 1)) % ring.length].focus();
          } else if (e.altKey || (!field && e.key.length === 1)) {
            const k = e.key.toLowerCase();
            const i = buttons.findIndex(([label]) => label[0].toLowerCase() === k);
            if (i >= 0) { e.preventDefault(); done(buttons[i][1]); }
          }
        },
      };
      (field || els[0]).focus();
      if (field) field.select();
    });
  }

  page.askSave = () => box({ caption: CAPTION, text: "Save the Input/Output window?",
                             buttons: [["Yes", 0], ["No", 1], ["Cancel", 2]], escape: 2 });
  page.notice = (text) => box({ caption: CAPTION, text, buttons: [["OK", 0]], escape: 0 });

  // The file-save dialog: the browser's own picker where it has one (the
  // transcript is then written into the file picked), else a box asking for
  // the name of the download. A name without an extension gets ".txt".
  page.askName = async (initial, out, room) => {
    let name = null;
    if (typeof window.showSaveFilePicker === "function" && !page.noPicker) {
      try {
        const handle = await window.showSaveFilePicker({
          suggestedName: initial || "herd.txt",
          types: [{ description: "Text Files", accept: { "text/plain": [".txt"] } }],
        });
        page.handles.set(handle.name, handle);
        name = handle.name;
      } catch (err) {
        if (err && err.name === "AbortError") return -1;
        name = null;  // no picker after all (no user gesture left): the box
      }
    }
    if (name === null) {
      const answer = await box({ caption: "Save As", text: "Save the transcript as:", icon: false,
                                 input: initial || "herd.txt", buttons: [["Save", 0], ["Cancel", 1]], escape: 1 });
      if (answer === 1) return -1;
      name = answer.text.trim().replace(/^.*[\/\\]/, "");
      if (!name) return -1;
      if (!/\.[^.]*$/.test(name)) name += ".txt";
      page.handles.delete(name);
    }
    const bytes = toLatin1Bytes(name, room);
    heap8().set(bytes, out);
    return bytes.length;
  };

  // True once the bytes are written into the file picked, or offered as a
  // download; false when the file picked could not be written, which the
  // console reports as the failed save it is.
  page.deliver = async (name, ptr, len) => {
    const bytes = bytesAt(ptr, len).slice();
    const handle = page.handles.get(name);
    if (handle) {
      try {
        const w = await handle.createWritable();
        await w.write(bytes);
        await w.close();
        return true;
      } catch (err) {
        return false;
      }
    }
    const url = URL.createObjectURL(new Blob([bytes], { type: "application/octet-stream" }));
    const a = document.createElement("a");
    a.href = url; a.download = name; a.style.display = "none";
    document.body.append(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(url), 60000);
    return true;
  };

  // ---- the About box ---------------------------------------------------------
  function hex8(n) { return "0x" + n.toString(16).padStart(8, "0"); }
  function showAbout() {
    const bytes = page.m ? page.m.HEAPU8.buffer.byteLength : 0;
    box({ caption: "About " + CAPTION, text: CAPTION + " Application Framework", icon: false,
          grid: [["Page Size", String(WASM_PAGE)], ["Minimum Address", hex8(0)],
                 ["Maximum Address", hex8(Math.max(0, bytes - 1))], ["Processor Type", "0"],
                 ["Number of Processors", String(navigator.hardwareConcurrency || 1)]],
          buttons: [["Continue", 0]], escape: 0 });
  }

  // ---- printing ------------------------------------------------------------------
  // Pages as the desktop prints them: L rows a page, a stored line longer
  // than a row goes on over the rows below it, a new page after every L
  // rows. L and the columns come from the print style: A4 less 15 mm
  // margins, 10 pt type on 12 pt lines, a blank column at either side.
  page.print = (lengthsPtr, count, bytesPtr) => {
    const lengths = heap32(lengthsPtr, count);
    const ctx = document.createElement("canvas").getContext("2d");
    ctx.font = PRINT_FONT;
    const ptPerPx = 0.75;
    const advancePt = ctx.measureText("M").width * ptPerPx;
    const mmPt = 72 / 25.4;
    const L = Math.max(1, Math.floor((297 - 30) * mmPt / 12));
    const C = Math.max(1, Math.floor((210 - 30) * mmPt / advancePt) - 2);
    const rows = [];
    let at = bytesPtr;
    for (let i = 0; i < count; ++i) {
      const text = shown(bytesAt(at, lengths[i]));
      at += lengths[i];
      if (text.length === 0) rows.push("");
      for (let c = 0; c < text.length; c += C) rows.push(text.slice(c, c + C));
    }
    const area = $("print-area");
    area.textContent = "";
    for (let p = 0; p * L <= rows.length; ++p) {
      const pre = document.createElement("pre");
      pre.className = "print-page";
      pre.textContent = rows.slice(p * L, (p + 1) * L).join("\n");
      area.append(pre);
    }
    page.printLayout = { linesPerPage: L, columns: C, pages: area.childNodes.length };
    setTimeout(() => window.print(), 0);
  };

  // ---- the chart window ------------------------------------------------------------
  page.wantsChart = () => page.wantChart;
  page.chart = (metaPtr, metaLen, spansPtr, buckets, growth, description) => {
    page.chartData = { meta: Array.from(heap32(metaPtr, metaLen)), spans: heap32(spansPtr, buckets * 12).slice(),
                       growth, description };
    if (page.drawChart) page.drawChart(page.chartData);
  };

  // The "Chart" window beside the console, drawn as herd --chart draws it:
  // females, males and total per year on a logarithmic axis, the untrue
  // years shaded behind a dashed mark, a legend above the plot.
  const SERIES = [["females", "#c02020", 4], ["males", "#2050d0", 2], ["total", "#109030", 2]];
  const SUPERSCRIPT = "\u2070\u00b9\u00b2\u00b3\u2074\u2075\u2076\u2077\u2078\u2079";
  const MAX_DECADES = 9, MIN_YEAR_AXIS = 10, PAD = 6, SWATCH = 16;
  const decadeLabel = (k) => (k === 0 ? "1" : k === 1 ? "10" : "10" + SUPERSCRIPT[k]);
  function niceStep(least) {
    let unit = 1;
    while (unit * 10 <= least) unit *= 10;
    for (const m of [1, 2, 5, 10]) if (m * unit >= least) return m * unit;
    return 10 * unit;
  }
  const chartWin = {};
  page.makeChartWindow = (make) => {
    // Beside the console where the page is wide enough for both, else below
    // it, whole, as the desktop places it on a small screen.
    const client = document.getElementById("client");
    const beside = 15 + 600 + 15;
    const win = !client || client.clientWidth >= beside + 420 + 15
      ? make("Chart", beside, 15, 420, 300)
      : make("Chart", 15, 15 + 300 + 15, 420, 300);
    const canvas = document.createElement("canvas");
    canvas.className = "chart-canvas";
    canvas.setAttribute("role", "img");
    canvas.setAttribute("aria-label", "Chart");
    win.body.append(canvas);
    win.focus = () => io.win && io.win.focus();
    Object.assign(chartWin, { win, canvas });
    new ResizeObserver(() => { if (page.chartData) page.drawChart(page.chartData); }).observe(win.body);
  };
  page.drawChart = (d) => {
    const canvas = chartWin.canvas;
    if (!canvas) return;
    const W = canvas.clientWidth, H = canvas.clientHeight, dpr = window.devicePixelRatio || 1;
    if (canvas.width !== Math.round(W * dpr) || canvas.height !== Math.round(H * dpr)) {
      canvas.width = Math.round(W * dpr); canvas.height = Math.round(H * dpr);
    }
    const ctx = canvas.getContext("2d");
    ctx.setTransform(dpr, 0, 0, dpr, 0, 0);
    ctx.font = "12px sans-serif";
    const [lastYear, untrue, shownLast, cut, perBucket, highest, , , ...rest] = d.meta;
    const latest = d.meta.slice(7, 11), ended = d.meta.slice(11, 14);
    const lh = 15;
    const legend = { left: PAD, top: 4, width: Math.max(1, W - 2 * PAD), height: 3 * lh + 4 };
    const valueColumn = legend.left + 4 + SWATCH + 6 + ctx.measureText("females").width + 8 + ctx.measureText("-2147483648").width;
    const left = 2 + lh + 4 + ctx.measureText(decadeLabel(MAX_DECADES)).width + 6;
    const top = legend.top + legend.height + lh / 2 + 4;
    const bottom = 3 + lh + 2 + lh + 3;
    const plot = { left, top, width: Math.max(1, W - left - 10), height: Math.max(1, H - top - bottom) };
    plot.right = plot.left + plot.width; plot.bottom = plot.top + plot.height;
    const end = Math.max(MIN_YEAR_AXIS, shownLast);
    const xOf = (year) => plot.left + (year - 1) / (end - 1) * plot.width;
    let k = 1;
    while (k < MAX_DECADES && 10 ** k < highest) ++k;
    const bits = k < MAX_DECADES || 10 ** k >= highest ? k * Math.log2(10) : 31;
    const yOf = (count) => plot.bottom - Math.log2(Math.max(1, count)) / bits * plot.height;

    ctx.fillStyle = "#fff"; ctx.fillRect(0, 0, W, H);
    const markX = untrue ? xOf(untrue) : null;
    if (markX !== null) { ctx.fillStyle = "#f0f0f0"; ctx.fillRect(markX, plot.top, plot.right - markX, plot.height); }
    // Axes, grid and labels.
    ctx.lineWidth = 1;
    ctx.textBaseline = "middle";
    for (let i = 0; i <= k; ++i) {
      const y = yOf(10 ** i);
      ctx.strokeStyle = "#e0e0e0"; ctx.beginPath(); ctx.moveTo(plot.left, y); ctx.lineTo(plot.right, y); ctx.stroke();
      ctx.fillStyle = "#404040"; ctx.textAlign = "right"; ctx.fillText(decadeLabel(i), plot.left - 5, y);
    }
    const step = niceStep(Math.max(1, (ctx.measureText(String(end)).width + 16) * (end - 1) / plot.width));
    let lastRight = -1e9;
    ctx.textAlign = "center";
    for (let year = step; year <= end; year += step) {
      const x = xOf(year);
      ctx.strokeStyle = "#e0e0e0"; ctx.beginPath(); ctx.moveTo(x, plot.top); ctx.lineTo(x, plot.bottom); ctx.stroke();
      const w = ctx.measureText(String(year)).width + 4;
      const l = Math.min(x - w / 2, W - 1 - w);
      if (l < lastRight + 4) continue;
      ctx.fillStyle = "#404040"; ctx.fillText(String(year), l + w / 2, plot.bottom + 3 + lh / 2);
      lastRight = l + w;
    }
    const yearTitle = cut ? `year (1\u2013${shownLast} of ${lastYear} shown: later counts untrue)` : "year";
    ctx.fillText(yearTitle, plot.left + plot.width / 2, plot.bottom + 3 + lh + 2 + lh / 2);
    ctx.save(); ctx.translate(2 + lh / 2, plot.top + plot.height / 2); ctx.rotate(-Math.PI / 2);
    ctx.fillText("animals (log scale)", 0, 0); ctx.restore();
    ctx.strokeStyle = "#404040"; ctx.strokeRect(plot.left, plot.top, plot.width, plot.height);
    // The series: a bucket's first, lowest, highest and last count in its
    // column; a year that cannot be drawn breaks the line.
    ctx.save();
    ctx.beginPath(); ctx.rect(plot.left - 2, plot.top - 2, plot.width + 4, plot.height + 4); ctx.clip();
    const buckets = d.spans.length / 12;
    SERIES.forEach(([, colour, width], s) => {
      ctx.strokeStyle = colour; ctx.lineWidth = width; ctx.lineJoin = "round";
      ctx.beginPath();
      let open = false;
      for (let b = 0; b < buckets; ++b) {
        const [low, high, first, last] = d.spans.subarray((b * 3 + s) * 4, (b * 3 + s) * 4 + 4);
        const firstYear = b * perBucket + 1, lastOf = Math.min(firstYear + perBucket - 1, lastYear);
        const x = Math.max(plot.left, xOf((firstYear + lastOf) / 2));
        if (first === 0) open = false;
        if (low !== 0) {
          const rising = first <= last;
          for (const c of [first, rising ? low : high, rising ? high : low, last]) {
            if (c <= 0) continue;
            if (open) ctx.lineTo(x, yOf(c)); else { ctx.moveTo(x, yOf(c)); open = true; }
          }
        }
        if (last === 0) open = false;
      }
      ctx.stroke();
    });
    ctx.restore();
    // The mark, labelled at the foot of the plot.
    page.chartShown = { mark: null, legend: [] };
    if (markX !== null) {
      ctx.strokeStyle = "#505050"; ctx.lineWidth = 1; ctx.setLineDash([4, 3]);
      ctx.beginPath(); ctx.moveTo(markX, plot.top); ctx.lineTo(markX, plot.bottom); ctx.stroke(); ctx.setLineDash([]);
      const text = `untrue counts from year ${untrue}`;
      const w = ctx.measureText(text).width + 8;
      const l = markX + 4 + w <= plot.right ? markX + 4 : Math.max(plot.left + 1, markX - 4 - w);
      ctx.fillStyle = "rgba(255,255,255,0.86)"; ctx.fillRect(l, plot.bottom - lh - 6, w, lh + 2);
      ctx.fillStyle = "#303030"; ctx.textAlign = "center"; ctx.fillText(text, l + w / 2, plot.bottom - lh / 2 - 5);
      page.chartShown.mark = { year: untrue, x: markX, text };
    }
    // The legend: a series a line with the latest row's count, then the year
    // and the growth.
    ctx.textAlign = "left";
    SERIES.forEach(([name, colour, width], s) => {
      const y = legend.top + 2 + s * lh;
      ctx.fillStyle = colour; ctx.fillRect(legend.left + 4, y + lh / 2 - width / 2, SWATCH, width);
      ctx.fillStyle = "#000"; ctx.textAlign = "left"; ctx.fillText(name, legend.left + 4 + SWATCH + 6, y + lh / 2);
      if (lastYear > 0) {
        ctx.fillStyle = ended[s] ? "#909090" : "#000"; ctx.textAlign = "right";
        ctx.fillText(String(latest[s + 1]), valueColumn, y + lh / 2);
      }
      page.chartShown.legend.push(`${name} ${lastYear > 0 ? latest[s + 1] : ""}`.trim());
    });
    const lines = [lastYear > 0 ? `year ${lastYear}` : "year"];
    if (d.growth) {
      const comma = d.growth.indexOf(", ");
      lines.push(comma < 0 ? d.growth : d.growth.slice(0, comma + 1));
      if (comma >= 0) lines.push(d.growth.slice(comma + 2));
    }
    ctx.fillStyle = "#000"; ctx.textAlign = "left";
    lines.forEach((t, i) => ctx.fillText(t, valueColumn + 16, legend.top + 2 + i * lh + lh / 2));
    page.chartShown.legend.push(...lines);
    canvas.setAttribute("aria-description", d.description);
  };

  // ---- the end of a run, and the next -------------------------------------------------
  page.ended = (status) => {
    page.isEnded = true;
    page.running = false;
    page.status = status;
    $("frame").classList.add("ended");
    $("ended-text").textContent = `The run has ended with exit status ${status}.`;
    $("ended").hidden = false;
    $("new-run").focus();
  };

  function newRun() {
    $("ended").hidden = true;
    $("frame").classList.remove("ended");
    $("client").textContent = "";
    windows.length = 0;
    active = null;
    Object.assign(page, { queue: [], waiter: null, commands: 0b111, handles: new Map(), view: null,
                          isEnded: false, chartData: null });
    io.rows = io.cols = undefined;
    makeWindows();
    launch();
  }

  function makeWindows() {
    makeTextWindow();
    if (page.wantChart && page.makeChartWindow) page.makeChartWindow(makeSubWindow);
    activate(io.win, true);
  }
  function launch() {
    page.running = true;
    page.isEnded = false;
    createHerd({ print: () => {}, printErr: (t) => console.error(t) });
  }

  page.start = () => {
    const params = new URLSearchParams(location.search);
    page.wantChart = params.has("chart");
    page.noPicker = params.has("download");
    const name = decodeURIComponent(location.pathname.replace(/^.*\//, "")) || "herd.html";
    $("frame-caption").textContent = name;
    document.title = name;
    buildMenus();
    makeWindows();
    document.addEventListener("keydown", onKey, true);
    $("new-run").addEventListener("click", newRun);
    window.addEventListener("beforeunload", (e) => {
      if (!page.running || !page.m || page.m._herd_text_saved()) return;
      e.preventDefault();
      e.returnValue = "";
    });
    launch();
  };
  return page;
})();
