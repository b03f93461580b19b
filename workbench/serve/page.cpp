// The page of `workbench serve` and `workbench snapshot`: draws the scene in
// a classic desktop look of its own and sends a person's pointer and keys
// back. Plain HTML, CSS and JavaScript; nothing is fetched from elsewhere.
// With a scene written into it (window.ZT_SCENE) it only draws, for pictures.
#include "serve/page_server.h"

namespace wb::serve {

// Gives out a reference to one string, built on the first call and kept until the program ends, so
// callers need not copy it. The script loads the whole scene once, then listens for scene and
// status events. applyScene puts the changed windows into wins, drops those that order no longer
// names, and render rebuilds the whole desk. Because no element outlives a render, what must last,
// such as an open menu or an opened combo box, is kept in script variables instead.
const std::string& pageHtml() {
  static const std::string page = R"ZTPAGE(<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8"><title>Workbench</title>
<style>
*{box-sizing:border-box}
body{margin:0;font:12px Helvetica,Arial,sans-serif;background:#606060;display:flex;gap:8px;padding:8px}
#desk{position:relative;width:1024px;height:720px;background:#008080;overflow:hidden;flex:none;border:2px inset #c0c0c0}
#desk.flash{animation:flash .25s 2}
@keyframes flash{50%{background:#ff4040}}
.w{position:absolute;overflow:hidden}
.frame{background:#c0c0c0;border:2px outset #e0e0e0}
.titlebar{background:#808080;color:#fff;font-weight:bold;padding:2px 4px;white-space:nowrap;line-height:16px}
.titlebar.active{background:#000080}
.titlebar.caption{position:absolute;left:-2px;right:-2px;top:-22px;height:22px;border:2px outset #e0e0e0;border-bottom:none}
.closebox{position:absolute;right:2px;top:2px;width:14px;height:14px;line-height:12px;text-align:center;background:#c0c0c0;color:#000;border:1px outset #fff;font-size:11px;cursor:default}
.btn{background:#c0c0c0;border:2px outset #f0f0f0;display:flex;align-items:center;justify-content:center;cursor:default}
.btn.default{outline:1px solid #000}
.btn:active{border-style:inset}
.focus{outline:1px dotted #000;outline-offset:-4px}
.btn.default.focus{outline:2px solid #000;outline-offset:-1px}
.disabled{color:#808080}
.check{display:flex;align-items:center;gap:4px;white-space:nowrap}
.glyph{width:12px;height:12px;border:2px inset #f0f0f0;background:#fff;display:inline-flex;align-items:center;justify-content:center;font-size:10px;flex:none}
.glyph.radio{border-radius:50%}
.label{white-space:nowrap;line-height:16px}
.group{border:2px groove #f0f0f0}
.group>.legend{position:absolute;top:-2px;left:8px;background:#c0c0c0;padding:0 2px}
.entry,.list,.mle,.cnr,.combo .face{background:#fff;border:2px inset #e0e0e0}
.entry{white-space:pre;padding:0 2px;line-height:16px}
.sel{background:#000080;color:#fff}
.caret{border-left:1px solid #000;margin-left:-1px}
.row{height:16px;line-height:16px;padding:0 3px;white-space:pre;cursor:default}
.mle{white-space:pre-wrap;padding:2px;font-family:monospace}
.combo{pointer-events:none}
.combo>*{pointer-events:auto}
.combo .face{position:absolute;left:0;right:0;top:0;height:20px;line-height:16px;padding:0 20px 0 3px}
.combo .arrow{position:absolute;right:0;top:0;width:18px;height:20px;border:2px outset #f0f0f0;background:#c0c0c0;text-align:center;font-size:9px;line-height:16px}
.drop{position:absolute;left:0;right:0;top:20px;background:#fff;border:1px solid #000;z-index:5}
.book{background:#c0c0c0;border:2px outset #e0e0e0}
.tabs{position:absolute;left:0;right:0;top:0;display:flex;gap:2px;z-index:3}
.tab{border:2px outset #f0f0f0;border-bottom:none;padding:1px 6px;background:#b0b0b0;white-space:nowrap;cursor:default}
.tab.top{background:#c0c0c0;font-weight:bold}
.status{position:absolute;left:4px;bottom:2px;z-index:3;color:#000080}
.menubar{background:#c0c0c0;display:flex;gap:10px;padding:2px 6px;border-bottom:1px solid #808080}
.menu{position:absolute;background:#c0c0c0;border:2px outset #f0f0f0;z-index:10;min-width:120px}
.menu .item{padding:2px 12px;white-space:nowrap}
.menu .item:hover{background:#000080;color:#fff}
.menu .sep{border-top:1px solid #808080;margin:2px 0}
.w.cnr{border:none;box-shadow:inset 1px 1px #808080,inset -1px -1px #e0e0e0}
.cnr>div,.cnrwork>div,.tile>*,.cnrline{position:absolute}
.cnrwork,.cnrheads{overflow:hidden}
.cnrtitle{text-align:center;padding:2px 0}
.cnrheads{background:#c0c0c0}
.cnrline{height:16px;line-height:16px;white-space:pre;display:flex;cursor:default}
.cnrline.sel{background:#000080;color:#fff}
.cell{flex:1;padding:0 3px;overflow:hidden}
.cell.head{border:1px outset #f0f0f0;line-height:14px}
.pane{position:absolute;overflow:hidden}
.pane>.cnrline{display:block}
.pane .cell{position:absolute;top:0;height:100%;box-sizing:border-box;white-space:pre;display:flex}
.pane .cell.center{justify-content:center}.pane .cell.right{justify-content:flex-end}
.pane .cell.top{align-items:flex-start}.pane .cell.middle{align-items:center}.pane .cell.bottom{align-items:flex-end}
.pane .cell.sep{border-right:1px solid #808080}
.pane .cell.head.hsep{border-bottom:2px solid #808080}
.splitbar{position:absolute;background:#808080;border-left:1px solid #e0e0e0;box-sizing:border-box}
.tile{cursor:default}
.icon{border:1px solid #404040;background:linear-gradient(135deg,#ffff80,#c0a000)}
.picture img{width:100%;height:100%;image-rendering:pixelated}
.tiletext{left:0;right:0;height:16px;line-height:16px;text-align:center;white-space:pre;overflow:hidden}
.sbar{background:#d8d8d8}
.sbar .arrow{position:absolute;width:16px;height:16px;background:#c0c0c0;border:2px outset #f0f0f0;font-size:8px;line-height:12px;text-align:center}
.sbar.v .arrow.first{top:0}.sbar.v .arrow.last{bottom:0}
.sbar.h .arrow.first{left:0}.sbar.h .arrow.last{right:0}
.sbar .thumb{position:absolute;background:#c0c0c0;border:2px outset #f0f0f0}
.sbar.v .thumb{left:0;width:16px}.sbar.h .thumb{top:0;height:16px}
.vs{display:grid;gap:2px;padding:2px;background:#c0c0c0}
.vs div{border:1px solid #808080;background:#fff;text-align:center;overflow:hidden}
.vs div.sel{outline:2px solid #000;color:#000}
.spin{background:#fff;border:2px inset #e0e0e0;padding:0 22px 0 3px;line-height:16px}
.spin .up,.spin .down{position:absolute;right:0;width:18px;height:50%;background:#c0c0c0;border:1px outset #f0f0f0;font-size:8px;text-align:center}
.spin .up{top:0}.spin .down{bottom:0}
.shaft{position:absolute;left:4px;right:4px;top:45%;height:4px;border:1px inset #e0e0e0;background:#808080}
.arm{position:absolute;top:15%;width:10px;height:70%;background:#c0c0c0;border:2px outset #f0f0f0}
.image{background:repeating-linear-gradient(45deg,#a0a0a0 0 4px,#d0d0d0 4px 8px);border:1px solid #404040}
.box .text{position:absolute;left:56px;right:12px;top:32px;bottom:40px;white-space:pre-wrap;overflow:auto}
.box .boxicon{position:absolute;left:14px;top:34px;width:32px;height:32px;border-radius:50%;background:#c00000;color:#fff;font:bold 20px serif;text-align:center;line-height:32px}
.box .buttons{position:absolute;left:0;right:0;bottom:8px;display:flex;gap:8px;justify-content:center}
.box .buttons .btn{position:static;width:72px;height:24px}
#side{flex:1;min-width:300px;display:flex;flex-direction:column;gap:8px;color:#000}
#side section{background:#e0e0e0;border:2px outset #f0f0f0;padding:6px}
#side h2{font-size:12px;margin:0 0 4px}
#output,#journal{max-height:220px;overflow:auto;white-space:pre;font-family:monospace;font-size:11px;margin:0}
#journal li{white-space:pre-wrap}
#help{display:none;background:#ffffe0}
.tree div{white-space:pre;font-family:monospace}
</style></head>
<body>
<div id="desk" tabindex="0"></div>
<div id="side">
<section id="commands"><h2>Commands</h2>
<select id="command"><option>tree</option><option>generate</option><option>refresh</option><option>export</option><option>dialog</option><option>animate</option><option>design</option></select>
<input id="object" size="28" value="W:\OBJECTS\MAIN.CNR" aria-label="object">
<select id="dialog" aria-label="dialog"><option>picker</option></select>
<button id="run">Run</button>
<div id="busy"></div></section>
<section><h2>Output</h2><pre id="output"></pre></section>
<section id="help"><h2>Help</h2><div id="helptext"></div></section>
<section><h2>Journal</h2><ol id="journal"></ol></section>
</div>
<script>
"use strict";
const DESK_H = 720;
const token = new URLSearchParams(location.search).get("token") || "";
const wins = new Map();
let scene = {order: [], focus: 0, modal: 0};
const openCombos = new Set();
let openMenu = null;   // {menu: hwnd, item: id}
let alarms = -1, helps = -1;

function el(tag, cls, text) {
  const e = document.createElement(tag);
  if (cls) e.className = cls;
  if (text !== undefined) e.textContent = text;
  return e;
}
// A text with its mnemonic ("~File") underlined.
function label(text, cls) {
  const e = el("span", cls || "label");
  const at = text.indexOf("~");
  if (at < 0 || at + 1 >= text.length) { e.textContent = text; return e; }
  e.append(text.slice(0, at));
  e.append(el("u", "", text[at + 1]));
  e.append(text.slice(at + 2));
  return e;
}
function post(path, body) {
  return fetch(path + "?token=" + encodeURIComponent(token), {
    method: "POST", headers: {"Content-Type": "application/json", "X-Token": token}, body: JSON.stringify(body)});
}
// One event at a time, so that the server queues them in the order they were made.
let inputs = Promise.resolve();
function input(body) {
  if (window.ZT_SCENE) return;
  inputs = inputs.then(() => post("/input", body)).catch(() => {});
}
// A click at the point of the mouse, in the window's own coordinates (origin bottom left).
function clickAt(w, ev, kind) {
  const r = ev.currentTarget.getBoundingClientRect();
  const x = Math.max(0, Math.min(w.rect.cx - 1, Math.floor(ev.clientX - r.left)));
  const y = Math.max(0, Math.min(w.rect.cy - 1, Math.floor(r.bottom - ev.clientY)));
  input({kind: kind || "click", window: w.hwnd, x, y});
}
function place(e, w, parentCy) {
  e.style.left = w.rect.x + "px";
  e.style.top = (parentCy - w.rect.y - w.rect.cy) + "px";
  e.style.width = w.rect.cx + "px";
  e.style.height = w.rect.cy + "px";
}
function pp(e, w) {
  const p = w.presentation || {};
  if (p.foreground) e.style.color = p.foreground;
  if (p.background) e.style.background = p.background;
  if (p.font) { const m = /^(\d+)\.(.*)$/.exec(p.font); if (m) { e.style.fontSize = m[1] * 1.5 + "px"; e.style.fontFamily = m[2]; } }
}
function clickable(e, w, kind) {
  e.addEventListener("mousedown", ev => { ev.stopPropagation(); ev.preventDefault(); clickAt(w, ev, kind); });
}

function drawButton(e, w) {
  if (w.kind === "push" || w.kind === "user") {
    e.classList.add("btn");
    if (w.default) e.classList.add("default");
    e.append(label(w.text));
  } else {
    e.classList.add("check");
    const radio = w.kind === "radio";
    e.append(el("span", "glyph" + (radio ? " radio" : ""), w.checked ? (radio ? "\u25cf" : "\u2713") : ""));
    e.append(label(w.text));
  }
  clickable(e, w);
}
function drawStatic(e, w) {
  if (w.kind === "groupbox") { e.classList.add("group"); e.style.overflow = "visible"; e.append(label(w.text, "legend")); return; }
  if (w.kind === "icon" || w.kind === "bitmap" || w.kind === "sysicon") {
    if (!w.image) { e.classList.add("image"); return; }
    const img = el("img");
    img.src = w.image;
    img.alt = "";
    e.append(img);
    return;
  }
  if (/Rect|Frame/.test(w.kind)) { e.style.border = "1px solid #404040"; return; }
  const t = label(w.text); t.style.display = "block"; t.style.textAlign = w.align; e.append(t);
}
function drawEntry(e, w) {
  e.classList.add("entry");
  const text = w.unreadable ? "*".repeat(w.text.length) : w.text;
  const [a, b] = w.selection || [0, 0];
  if (w.focus && a !== b) {
    e.append(text.slice(0, a)); e.append(el("span", "sel", text.slice(a, b))); e.append(text.slice(b));
  } else if (w.focus) {
    e.append(text.slice(0, w.cursor)); e.append(el("span", "caret", "")); e.append(text.slice(w.cursor));
  } else e.textContent = text;
  clickable(e, w);
}
function drawList(e, w) {
  e.classList.add("list");
  w.items.slice(w.top).forEach((item, i) => {
    const index = i + w.top;
    const r = el("div", "row" + (w.selected.includes(index) ? " sel" : ""), item);
    r.addEventListener("mousedown", ev => { ev.stopPropagation(); ev.preventDefault(); input({kind: "choose", window: w.hwnd, index}); });
    r.addEventListener("dblclick", ev => { ev.stopPropagation(); input({kind: "enter", window: w.hwnd, index}); });
    e.append(r);
  });
}
function drawCombo(e, w) {
  e.classList.add("combo");
  e.style.overflow = "visible";
  const shown = w.selected.length ? w.items[w.selected[0]] : w.text;
  const face = el("div", "face", shown);
  const arrow = el("div", "arrow", "\u25bc");
  arrow.addEventListener("mousedown", ev => {
    ev.stopPropagation(); ev.preventDefault();
    if (openCombos.has(w.hwnd)) openCombos.delete(w.hwnd); else openCombos.add(w.hwnd);
    render();
  });
  e.append(face, arrow);
  if (openCombos.has(w.hwnd)) {
    const drop = el("div", "drop");
    w.items.forEach((item, index) => {
      const r = el("div", "row" + (w.selected.includes(index) ? " sel" : ""), item);
      r.addEventListener("mousedown", ev => { ev.stopPropagation(); ev.preventDefault(); openCombos.delete(w.hwnd); input({kind: "choose", window: w.hwnd, index}); });
      drop.append(r);
    });
    e.append(drop);
  }
}
function drawBook(e, w) {
  e.classList.add("book");
  const tabs = el("div", "tabs");
  for (const p of w.pages) {
    if (!p.tab) continue;
    const t = label(p.tab, "tab" + (p.id === w.top ? " top" : ""));
    t.addEventListener("mousedown", ev => { ev.stopPropagation(); ev.preventDefault(); input({kind: "page", window: w.hwnd, index: p.id}); });
    tabs.append(t);
  }
  e.append(tabs);
  const top = w.pages.find(p => p.id === w.top);
  if (top && top.status) e.append(el("div", "status", top.status));
}
function drawMenu(e, w) {
  if (!w.actionBar) return;
  e.classList.add("menubar");
  e.style.overflow = "visible";
  for (const item of w.items.filter(i => i.parent === 0)) {
    const t = label(item.text, "label" + (item.disabled ? " disabled" : ""));
    t.style.position = "relative";
    t.addEventListener("mousedown", ev => {
      ev.stopPropagation(); ev.preventDefault();
      const subs = w.items.filter(i => i.parent === item.id);
      if (!subs.length) { input({kind: "menu", window: w.hwnd, index: item.id}); return; }
      openMenu = openMenu && openMenu.item === item.id ? null : {menu: w.hwnd, item: item.id};
      render();
    });
    if (openMenu && openMenu.menu === w.hwnd && openMenu.item === item.id) t.append(menuList(w.items.filter(i => i.parent === item.id), id => input({kind: "menu", window: w.hwnd, index: id})));
    e.append(t);
  }
}
function menuList(items, choose) {
  const m = el("div", "menu");
  m.style.left = "0"; m.style.top = "18px";
  for (const item of items) {
    if (item.separator) { m.append(el("div", "sep")); continue; }
    const r = label((item.checked ? "\u2713 " : "") + item.text, "item" + (item.disabled ? " disabled" : ""));
    r.style.display = "block";
    r.addEventListener("mousedown", ev => { ev.stopPropagation(); ev.preventDefault(); openMenu = null; if (!item.disabled) choose(item.id); });
    m.append(r);
  }
  return m;
}
// Records stand where the scene puts them (window coordinates, already
// scrolled); the work area clips them. A click anywhere, scroll bars too, goes
// to the container at its point, which finds what lies there.
function drawContainer(e, w) {
  e.classList.add("cnr");
  const emph = r => (r.selected ? " sel" : "") + (r.cursored && w.focus ? " focus" : "");
  const cy = w.rect.cy;
  const box = (node, r, within) => {
    const top = within ? within.y + within.cy : cy, left = within ? within.x : 0;
    node.style.left = (r.x - left) + "px"; node.style.top = (top - r.y - r.cy) + "px";
    node.style.width = r.cx + "px"; node.style.height = r.cy + "px";
    return node;
  };
  const work = w.work || {x: 0, y: 0, cx: w.rect.cx, cy: Math.max(0, cy - (w.title ? 20 : 0))};
  if (w.title) e.append(box(el("div", "titlebar cnrtitle", w.title), {x: 0, y: work.y + work.cy + (w.view === "details" && w.detailTitles ? 20 : 0), cx: w.rect.cx, cy: 20}));
  const area = box(el("div", "cnrwork"), work);
  if (w.view === "details") {
    if (w.details) drawDetails(e, w, work, box, emph);
  } else w.records.forEach(r => {
    if (!r.rect) return;
    if (w.view === "icon") {
      const t = box(el("div", "tile"), r.rect, work);
      const icon = box(el("div", r.image ? "picture" : "icon"), r.iconRect, r.rect);
      if (r.image) { const img = el("img"); img.src = r.image; img.alt = ""; icon.append(img); }
      t.append(icon);
      const text = el("span", "tiletext" + emph(r), r.text);
      text.style.top = (r.rect.cy - 16) + "px";
      t.append(text);
      area.append(t);
    } else {
      const row = box(el("div", "cnrline"), r.rect, work);
      row.style.paddingLeft = 3 + r.depth * 16 + "px";
      row.append(el("span", emph(r), (w.view === "tree" ? "\u25b8 " : "") + r.text));
      area.append(row);
    }
  });
  if (w.view !== "details") e.append(area);
  const bars = w.scrollBars || {};
  if (bars.vertical && bars.vertical.shown) e.append(scrollBar(box(el("div", "sbar"), {x: work.x + work.cx, y: work.y, cx: 16, cy: work.cy}), bars.vertical, true, w));
  if (bars.horizontal && bars.horizontal.shown) e.append(scrollBar(box(el("div", "sbar"), {x: work.x, y: work.y - 16, cx: work.cx, cy: 16}), bars.horizontal, false, w));
  e.addEventListener("mousedown", ev => { ev.stopPropagation(); ev.preventDefault(); clickAt(w, ev); });
  e.addEventListener("dblclick", ev => { ev.stopPropagation(); clickAt(w, ev, "double-click"); });
  // Each notch of the wheel is a line.
  e.addEventListener("wheel", ev => {
    ev.preventDefault(); ev.stopPropagation();
    if (!ev.deltaY) return;
    const notches = Math.sign(ev.deltaY) * Math.min(32, Math.max(1, Math.round(Math.abs(ev.deltaY) / 100)));
    input({kind: "wheel", window: w.hwnd, notches});
  }, {passive: false});
}
// The details view: each pane clips its columns, drawn at the scene's widths
// and places; the split bar stands between the panes.
function drawDetails(e, w, work, box, emph) {
  const d = w.details;
  const panes = d.split ? ["left", "right"] : ["right"];
  for (const name of panes) {
    const p = d.panes[name];
    const cols = d.columns.filter(c => c.pane === name && c.width > 0);
    const cell = (c, text, head) => {
      const n = el("span", "cell " + (head ? c.titleAlign + " " + c.titleValign : c.align + " " + c.valign) + (c.separator ? " sep" : "") + (head ? " head" + (c.titleSeparator ? " hsep" : "") : ""), text);
      n.style.left = (c.x - p.x) + "px"; n.style.width = c.width + "px";
      return n;
    };
    if (w.detailTitles) {
      const heads = box(el("div", "pane cnrheads " + name), {x: p.x, y: work.y + work.cy, cx: p.cx, cy: 20});
      for (const c of cols) heads.append(cell(c, c.title, true));
      e.append(heads);
    }
    const area = box(el("div", "pane cnrwork " + name), {x: p.x, y: work.y, cx: p.cx, cy: work.cy});
    for (const r of w.records) {
      if (!r.rect) continue;
      const row = box(el("div", "cnrline" + emph(r)), {x: p.x, y: r.rect.y, cx: p.cx, cy: r.rect.cy}, {x: p.x, y: work.y, cy: work.cy});
      for (const c of cols) row.append(cell(c, r.columns[d.columns.indexOf(c)] || ""));
      area.append(row);
    }
    e.append(area);
  }
  if (d.split) e.append(box(el("div", "splitbar"), {x: d.split.x, y: work.y, cx: d.split.cx, cy: work.cy + (w.detailTitles ? 20 : 0)}));
}
// A scroll bar; its thumb is dragged as a person drags it, and the container
// is told where it was let go.
function scrollBar(bar, b, vertical, w) {
  bar.classList.add(vertical ? "v" : "h");
  bar.append(el("div", "arrow first", vertical ? "\u25b2" : "\u25c0"), el("div", "arrow last", vertical ? "\u25bc" : "\u25b6"));
  const thumb = el("div", "thumb");
  const side = vertical ? "top" : "left";
  thumb.style[side] = 16 + b.thumb.offset + "px";
  thumb.style[vertical ? "height" : "width"] = b.thumb.length + "px";
  thumb.addEventListener("mousedown", ev => {
    ev.stopPropagation(); ev.preventDefault();
    const start = vertical ? ev.clientY : ev.clientX;
    const shaft = (vertical ? bar.clientHeight : bar.clientWidth) - 32;
    const room = Math.max(0, shaft - b.thumb.length);
    let offset = b.thumb.offset;
    const move = m => {
      offset = Math.max(0, Math.min(room, b.thumb.offset + Math.round((vertical ? m.clientY : m.clientX) - start)));
      thumb.style[side] = 16 + offset + "px";
    };
    const up = m => {
      move(m);
      document.removeEventListener("mousemove", move);
      document.removeEventListener("mouseup", up);
      input({kind: "thumb", window: w.hwnd, vertical, offset});
    };
    document.addEventListener("mousemove", move);
    document.addEventListener("mouseup", up);
  });
  bar.append(thumb);
  return bar;
}
// A colour item: an RGB value, or an index of the system colour table (CLR_BLACK -1 to CLR_PALEGRAY 15).
const COLOUR_INDEXES = ["#fff", "#000", "#fff", "#00f", "#f00", "#f0f", "#0f0", "#0ff", "#ff0", "#000",
  "#808080", "#000080", "#800000", "#800080", "#008000", "#008080", "#808000", "#c0c0c0"];
function itemColour(item) {
  if (item.attributes & 0x10) return COLOUR_INDEXES[item.value + 2] || "#000";
  return "#" + (item.value & 0xffffff).toString(16).padStart(6, "0");
}
function drawValueSet(e, w) {
  e.classList.add("vs");
  e.style.gridTemplateColumns = "repeat(" + Math.max(1, w.columns) + ", 1fr)";
  for (const item of w.items) {
    const sel = w.selected[0] === item.row && w.selected[1] === item.column;
    const c = el("div", sel ? "sel" : "", item.text !== undefined ? item.text : "");
    if (item.text === undefined && item.value !== undefined) c.style.background = itemColour(item);
    e.append(c);
  }
  clickable(e, w);
}
function drawSpin(e, w) {
  e.classList.add("spin");
  e.append(String(w.value));
  for (const [cls, key, glyph] of [["up", "Up", "\u25b2"], ["down", "Down", "\u25bc"]]) {
    const b = el("div", cls, glyph);
    b.addEventListener("mousedown", ev => { ev.stopPropagation(); ev.preventDefault(); clickAt(w, ev); input({kind: "key", window: w.hwnd, key}); });
    e.append(b);
  }
}
function drawSlider(e, w) {
  e.append(el("div", "shaft"));
  const arm = el("div", "arm");
  arm.style.left = Math.min(w.rect.cx - 14, 4 + w.value * 8) + "px";
  e.append(arm);
  clickable(e, w);
}
const ANSWERS = {1: "OK", 2: "Cancel", 3: "Abort", 4: "Retry", 5: "Ignore", 6: "Yes", 7: "No", 8: "Help", 9: "Enter"};
function drawBox(e, w) {
  e.classList.add("frame", "box");
  const bar = el("div", "titlebar active", w.caption);
  e.append(bar);
  const icon = el("div", "boxicon", (w.boxStyle & 0xf0) === 0x40 ? "!" : (w.boxStyle & 0xf0) === 0x10 ? "?" : "i");
  e.append(icon, el("div", "text", w.text));
  const buttons = el("div", "buttons");
  w.answers.forEach((a, i) => {
    const b = el("div", "btn" + (i === 0 ? " default focus" : ""), ANSWERS[a] || String(a));
    b.addEventListener("mousedown", ev => { ev.stopPropagation(); ev.preventDefault(); input({kind: "box", window: w.hwnd, index: a}); });
    buttons.append(b);
  });
  e.append(buttons);
}

function hasFocusInside(w) { return w.focus || w.children.some(hasFocusInside); }
// The system menu's Close of a top-level frame.
function closeBox(top) {
  const b = el("div", "closebox", "\u00d7");
  b.title = "Close";
  b.addEventListener("mousedown", ev => { ev.stopPropagation(); ev.preventDefault(); input({kind: "close", window: top.hwnd}); });
  return b;
}
function draw(w, parentCy, top) {
  const e = el("div", "w");
  e.dataset.hwnd = w.hwnd;
  e.dataset.cls = w.class;
  e.dataset.id = w.id;
  place(e, w, parentCy);
  if (!w.enabled) e.classList.add("disabled");
  if (w.focus) e.classList.add("focus");
  if (w.answers) drawBox(e, w);
  else switch (w.class) {
    case "FRAME":
      e.classList.add("frame");
      // A dialog without a title bar window of its own shows its title above.
      if (w === top && w.text && !w.children.some(c => c.class === "TITLEBAR")) {
        e.style.overflow = "visible";
        const bar = el("div", "titlebar caption", w.text);
        if (hasFocusInside(w) || scene.modal === w.hwnd) bar.classList.add("active");
        bar.append(closeBox(w));
        e.append(bar);
      }
      break;
    case "TITLEBAR": e.classList.add("titlebar"); if (hasFocusInside(top) || scene.modal === top.hwnd) e.classList.add("active"); e.textContent = w.text; e.append(closeBox(top)); break;
    case "BUTTON": drawButton(e, w); break;
    case "STATIC": drawStatic(e, w); break;
    case "ENTRYFIELD": drawEntry(e, w); break;
    case "LISTBOX": drawList(e, w); break;
    case "COMBOBOX": drawCombo(e, w); break;
    case "MLE": e.classList.add("mle"); e.textContent = w.text; clickable(e, w); break;
    case "NOTEBOOK": drawBook(e, w); break;
    case "MENU": drawMenu(e, w); break;
    case "CONTAINER": drawContainer(e, w); break;
    case "VALUESET": drawValueSet(e, w); break;
    case "SPINBUTTON": drawSpin(e, w); break;
    case "SLIDER": drawSlider(e, w); break;
    default: break;
  }
  pp(e, w);
  for (const c of w.children) e.append(draw(c, w.rect.cy, top));
  return e;
}
function drawPopup() {
  if (!scene.popup) return null;
  const m = menuList(scene.popup.items.filter(i => i.parent === 0), id => input({kind: "popup", index: id}));
  m.style.left = "40%"; m.style.top = "40%";
  return m;
}
function render() {
  const desk = document.getElementById("desk");
  desk.replaceChildren();
  for (const hwnd of scene.order) {
    const w = wins.get(hwnd);
    if (w) desk.append(draw(w, DESK_H, w));
  }
  const popup = drawPopup();
  if (popup) desk.append(popup);
}
function applyScene(update) {
  for (const w of update.windows) wins.set(w.hwnd, w);
  for (const k of [...wins.keys()]) if (!update.order.includes(k)) wins.delete(k);
  scene = update;
  render();
}
function fullScene(doc) { return Object.assign({}, doc, {order: doc.windows.map(w => w.hwnd)}); }

function summary(entry) {
  const rest = Object.assign({}, entry); delete rest.kind;
  return entry.kind + " " + JSON.stringify(rest);
}
function applyStatus(s) {
  document.getElementById("busy").textContent = s.busy ? "running: " + s.busy : "";
  document.getElementById("run").disabled = !!s.busy;
  const select = document.getElementById("dialog");
  const names = s.dialogs || [];
  if (names.length && names.join() !== [...select.options].map(o => o.value).join()) {
    const chosen = select.value;
    select.replaceChildren(...names.map(n => el("option", "", n)));
    if (names.includes(chosen)) select.value = chosen;
  }
  const out = document.getElementById("output");
  out.replaceChildren();
  if (s.command) {
    out.append((s.command + " (exit status " + s.status + ")\n"));
    if (s.command.startsWith("tree")) {
      const tree = el("div", "tree");
      for (const line of s.output.split("\n")) tree.append(el("div", "", line.replace(/^ +/, m => "\u2502 ".repeat(m.length / 2))));
      out.append(tree);
    } else out.append(s.output);
  }
  const entries = s.journal.split("\n").filter(l => l).map(l => { try { return JSON.parse(l); } catch (e) { return {kind: "?", line: l}; } });
  const list = document.getElementById("journal");
  list.replaceChildren(...entries.map(e => el("li", "", summary(e))));
  const nAlarms = entries.filter(e => e.kind === "alarm").length;
  if (alarms >= 0 && nAlarms > alarms) {
    const desk = document.getElementById("desk");
    desk.classList.remove("flash"); void desk.offsetWidth; desk.classList.add("flash");
  }
  alarms = nAlarms;
  const helpEntries = entries.filter(e => e.kind === "help");
  if (helpEntries.length > Math.max(helps, 0) && helps >= 0) {
    const h = helpEntries[helpEntries.length - 1];
    document.getElementById("help").style.display = "block";
    document.getElementById("helptext").textContent = "Help library " + h.library + ", panel " + h.panel + (h.title ? " (" + h.title + ")" : "") + ": " + h.request;
  }
  helps = helpEntries.length;
}

const KEYS = {Enter: "Enter", Escape: "Esc", Tab: "Tab", ArrowUp: "Up", ArrowDown: "Down", ArrowLeft: "Left", ArrowRight: "Right",
  Home: "Home", End: "End", PageUp: "PageUp", PageDown: "PageDown", Insert: "Insert", Delete: "Delete", Backspace: "Backspace"};
function keyTarget() {
  if (scene.focus && findShown(scene.focus)) return scene.focus;
  return scene.modal || scene.order[scene.order.length - 1] || 0;
}
function findShown(hwnd) {
  const walk = w => w.hwnd === hwnd || w.children.some(walk);
  for (const w of wins.values()) if (walk(w)) return true;
  return false;
}
document.addEventListener("keydown", ev => {
  if (ev.target.closest && ev.target.closest("#side")) return;
  const window_ = keyTarget();
  if (!window_) return;
  let name = KEYS[ev.key] || (/^F([1-9]|1[0-2])$/.test(ev.key) ? ev.key : null);
  if (ev.key === "Tab" && ev.shiftKey) name = "Backtab";
  const mods = (ev.ctrlKey ? "Ctrl+" : "") + (ev.altKey ? "Alt+" : "");
  if (name) {
    ev.preventDefault();
    input({kind: "key", window: window_, key: mods + (ev.shiftKey && name !== "Backtab" ? "Shift+" : "") + name});
  } else if (ev.key.length === 1) {
    ev.preventDefault();
    if (mods) input({kind: "key", window: window_, key: mods + ev.key.toUpperCase()});
    else input({kind: "type", window: window_, text: ev.key});
  }
});
document.getElementById("desk").addEventListener("mousedown", () => { openMenu = null; openCombos.clear(); });
document.getElementById("run").addEventListener("click", () => {
  const command = document.getElementById("command").value;
  const body = {command, object: document.getElementById("object").value};
  if (command === "dialog") { body.name = document.getElementById("dialog").value; if (!body.object) delete body.object; }
  post("/command", body).then(r => r.json()).then(j => { if (j.error) document.getElementById("busy").textContent = j.error; });
});

if (window.ZT_SCENE) {
  document.getElementById("commands").style.display = "none";
  applyScene(fullScene(window.ZT_SCENE));
  if (window.ZT_STATUS) applyStatus(window.ZT_STATUS);
  document.body.dataset.ready = "1";
} else {
  fetch("/scene?token=" + encodeURIComponent(token)).then(r => r.json()).then(doc => { if (doc.windows) applyScene(fullScene(doc)); });
  const events = new EventSource("/events?token=" + encodeURIComponent(token));
  events.addEventListener("scene", ev => { applyScene(JSON.parse(ev.data)); document.body.dataset.ready = "1"; });
  events.addEventListener("status", ev => applyStatus(JSON.parse(ev.data)));
}
</script></body></html>
)ZTPAGE";
  // Every caller gets the same text; the token comes from the page's address and a picture's scene
  // from window.ZT_SCENE. Some limits in the script mirror Desktop::validate and must change with
  // it: a wheel delta of -250 is rounded to 3 notches, held between 1 and 32, and sent as -3.
  // Inputs run through one promise chain, and a failed post is swallowed so that later ones still
  // go out. The alarm count starts at -1, so the first status only sets the baseline and old
  // alarms do not flash the desk.
  return page;
}

}  // namespace wb::serve
