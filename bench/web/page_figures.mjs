// The page's goals, measured in Debian's Chromium, headless, from a server
// on 127.0.0.1: the first frame after navigation, the files' sizes
// compressed, the whole browser's CPU while the panel waits and while the
// editor waits (and, in the same run, on a blank page: the browser's own
// floor), an input event to the frame that shows it, and the machine's
// speed when nothing holds it back.
//
//     node bench/web/page_figures.mjs [PAGE_DIR]    (default build/web/web)
import { readFileSync, readdirSync } from "node:fs";
import { join, resolve } from "node:path";
import { gzipSync } from "node:zlib";
import { launch, servePage } from "../../web/tests/browser.mjs";

const dir = resolve(process.argv[2] ?? "build/web/web");
const pause = (ms) => new Promise((r) => setTimeout(r, ms));

const { server, url } = await servePage(dir);

// ---- Sizes ----
const served = ["index.html", "page.js", "pictures.js", "style.css", "mojistamp.js", "mojistamp.wasm"];
let total = 0;
for (const name of served) {
  const size = gzipSync(readFileSync(join(dir, name)), { level: 9 }).length;
  total += size;
  console.log(`size ${name}: ${(size / 1024).toFixed(1)} KB gzip-compressed`);
}
console.log(`size, every file: ${(total / 1024).toFixed(1)} KB gzip-compressed (goal 600 KB)`);

// ---- CPU of every process of the browser, from /proc ----
function cpuSeconds(root) {
  const ticks = {};
  const parents = {};
  for (const pid of readdirSync("/proc").filter((p) => /^\d+$/.test(p))) {
    try {
      const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
      const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
      parents[pid] = fields[1];
      ticks[pid] = Number(fields[11]) + Number(fields[12]);
    } catch {}
  }
  const inTree = (pid) => pid === String(root) || (parents[pid] && parents[pid] !== "0" && inTree(parents[pid]));
  return Object.keys(ticks).filter(inTree).reduce((sum, pid) => sum + ticks[pid], 0) / 100;
}

const browser = await launch();
const root = browser.process().pid;
const page = await browser.newPage();
await page.setViewport({ width: 1400, height: 1000 });

// ---- First frame ----
const firsts = [];
for (let i = 0; i < 5; i++) {
  await page.goto(`${url}?${i}`);
  await page.waitForFunction(() => window.mojistamp?.firstFrameAt > 0);
  firsts.push(await page.evaluate(() => window.mojistamp.firstFrameAt));
}
firsts.sort((a, b) => a - b);
console.log(`first frame after navigation: median ${firsts[2].toFixed(0)} ms of ${firsts.map((f) => f.toFixed(0)).join(", ")} (goal 300 ms)`);

// The first frame shown after an input event: later frames (a blink) are
// not the event's. The bench's own listeners mark the event in the capture
// phase on the window, before the page's listener hands it over: the
// machine wakes on the microtask that listener queues and may show the
// frame before the event reaches any later listener. A motion is marked at
// whichever of its two events comes first: "pointerrawupdate" as it
// comes, "pointermove" at the browser's next display frame.
// The machine's wakes (its sleeps) and the frames are counted too.
await page.evaluate(() => {
  const watch = window.mojistamp;
  const calls = watch.module.page;
  const show = calls.showFrame;
  const sleep = calls.sleep;
  watch.counts = { wakes: 0, frames: 0 };
  calls.showFrame = (...args) => {
    if (watch.firstShownAfter === 0) watch.firstShownAfter = performance.now();
    watch.counts.frames++;
    show(...args);
  };
  calls.sleep = (...args) => {
    watch.counts.wakes++;
    sleep(...args);
  };
});

// ---- Idle CPU: the whole browser over a spell, in % of a core ----
const IDLE_SECONDS = 20;
const counts = () => page.evaluate(() => window.mojistamp?.counts ?? { wakes: 0, frames: 0 });
async function idleShare() {
  await pause(2000);
  const before = cpuSeconds(root);
  const counted = await counts();
  await pause(IDLE_SECONDS * 1000);
  const share = ((cpuSeconds(root) - before) / IDLE_SECONDS) * 100;
  const after = await counts();
  const rate = (name) => ((after[name] - counted[name]) / IDLE_SECONDS).toFixed(2);
  return `${share.toFixed(2)} % of a core (${rate("wakes")} wakes and ${rate("frames")} frames a second)`;
}
console.log(`the whole browser's CPU while the panel waits: ${await idleShare()} (goal 2 %)`);

// ---- Input to frame: pointer motions over the panel ----
const box = await (await page.$("#screen")).boundingBox();
const latencies = [];
for (let i = 0; i < 30; i++) {
  const x = box.x + box.width * (0.3 + 0.4 * ((i * 7) % 10) / 10);
  const y = box.y + box.height * (0.3 + 0.4 * ((i * 3) % 10) / 10);
  await page.evaluate(() => {
    window.mojistamp.lastMove = 0;
    const mark = (e) => {
      if (window.mojistamp.lastMove > 0) return;
      window.mojistamp.lastMove = e.timeStamp;
      window.mojistamp.firstShownAfter = 0;
    };
    for (const kind of ["pointerrawupdate", "pointermove"]) {
      window.addEventListener(kind, mark, { once: true, capture: true });
    }
  });
  await page.mouse.move(x, y);
  await pause(120);
  const [moved, shown] = await page.evaluate(() => [window.mojistamp.lastMove, window.mojistamp.firstShownAfter]);
  if (moved > 0 && shown > moved) latencies.push(shown - moved);
}
const quantiles = (list) => {
  list.sort((a, b) => a - b);
  const at = (q) => list[Math.min(list.length - 1, Math.floor(q * list.length))];
  return `median ${at(0.5).toFixed(1)} ms, 90th percentile ${at(0.9).toFixed(1)} ms, worst ${list[list.length - 1].toFixed(1)} ms, of ${list.length}`;
};
console.log(`pointer motion to the frame that shows it: ${quantiles(latencies)} (goal one refresh, 16.7 ms)`);

// ---- The editor: the panel's three OKs, then it waits for a line ----
const OK = [box.x + (376.5 * box.width) / 640, box.y + (184.5 * box.height) / 400];
for (const after of [500, 500, 900]) {
  await page.mouse.move(...OK, { steps: 4 });
  await page.mouse.down();
  await pause(80);
  await page.mouse.up();
  await pause(after);
}
console.log(`the whole browser's CPU while the editor waits: ${await idleShare()} (goal 2 %)`);

// A key typed into the editor to the frame that shows its character, over
// a line and a half of keys (each spell between two keys has its blink).
const keyLatencies = [];
for (const key of "abcdefghijklmnopqrstuvwxyz0123") {
  await page.evaluate(() => {
    window.mojistamp.lastKey = 0;
    window.addEventListener("keydown",
      (e) => { window.mojistamp.lastKey = e.timeStamp; window.mojistamp.firstShownAfter = 0; }, { once: true, capture: true });
  });
  await page.keyboard.press(key);
  await pause(300);
  const [typed, shown] = await page.evaluate(() => [window.mojistamp.lastKey, window.mojistamp.firstShownAfter]);
  if (typed > 0 && shown > typed) keyLatencies.push(shown - typed);
}
console.log(`a key in the editor to the frame that shows it: ${quantiles(keyLatencies)} (goal one refresh, 16.7 ms)`);

// ---- Machine time against the page's clock, in the editor ----
// Motions that come faster than the host's ticks, one a task for 2 s (a
// fast mouse's raw motions, sent by the page's own script, of both kinds
// for a page that takes either): held to the clock, the machine gains
// nothing on it from 0.2 s on.
const drift = await page.evaluate(() => new Promise((done) => {
  const canvas = document.getElementById("screen");
  const box = canvas.getBoundingClientRect();
  const ahead = () => window.mojistamp.module._page_machine_ms() - performance.now();
  const channel = new MessageChannel();
  const start = performance.now();
  let motions = 0;
  let first = null;
  channel.port1.onmessage = () => {
    motions++;
    for (const kind of ["pointerrawupdate", "pointermove"]) {
      canvas.dispatchEvent(new PointerEvent(kind, { clientX: box.x + 100 + (motions % 400), clientY: box.y + 200 }));
    }
    if (first === null && performance.now() - start > 200) first = ahead();
    if (performance.now() - start < 2000) channel.port2.postMessage(0);
    else done({ motions, drift: ahead() - first });
  };
  channel.port2.postMessage(0);
}));
console.log(`machine time against the page's clock over 1.8 s of ${drift.motions} motions, one a task: ${drift.drift.toFixed(1)} ms ahead at the end`);

// ---- Machine speed, held back by nothing ----
// (A page from before runFree wakes no sleeping machine, as it never sleeps.)
const runFree = (free) => page.evaluate((f) => window.mojistamp.runFree
  ? window.mojistamp.runFree(f) : window.mojistamp.module._page_run_free(f ? 1 : 0), free);
await runFree(true);
await pause(300);
const m0 = await page.evaluate(() => [window.mojistamp.module._page_machine_ms(), performance.now()]);
await pause(3000);
const m1 = await page.evaluate(() => [window.mojistamp.module._page_machine_ms(), performance.now()]);
console.log(`machine speed running free in the editor: ${((m1[0] - m0[0]) / (m1[1] - m0[1])).toFixed(0)} x real time (goal 50)`);
await runFree(false);

// ---- The browser's own floor: the same browser on a blank page ----
await page.goto("about:blank");
console.log(`the whole browser's CPU on a blank page: ${await idleShare()}`);

await browser.close();
server.close();
