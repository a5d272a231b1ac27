// The page's script: the PC-9801 screen on the canvas, the page's events
// handed to the machine's host in the WebAssembly module, and the calls it
// makes back (Module.page): sleeping until the clock or an event wakes it,
// frames, the bell, the status line, files to keep.
import { decodePicture, readPictureFile, PictureError } from "./pictures.js";

const WIDTH = 640;
const HEIGHT = 400;

const canvas = document.getElementById("screen");
const screenBox = document.getElementById("screen-box");
const keys = document.getElementById("keys");
const status = document.getElementById("status");
const dosOutput = document.getElementById("dos-output");
// Desynchronized, the canvas's frames go to the display compositor as they
// are drawn, not through the page's own compositor and its commit: a blink
// at rest costs the browser about half as much, and a frame is on the
// display sooner.
const context = canvas.getContext("2d", { alpha: false, desynchronized: true });
const frame = context.createImageData(WIDTH, HEIGHT);

// What the tests and the benchmarks look at: frames shown and when, the
// files offered.
const watch = { frames: 0, lastFrameAt: 0, offered: [], ready: false, module: null };
// Machine time as fast as the page can go, or held to the clock again.
watch.runFree = (free) => call("page_run_free", ["number"], [free ? 1 : 0]);
window.mojistamp = watch;

let module = null;
let wakeSleeper = null; // ends the machine's present sleep, when it sleeps

function wakeMachine() {
  if (wakeSleeper) queueMicrotask(wakeSleeper);
}

// The audio context runs a stream of its own while it is not suspended,
// so it is woken for each tone and suspended again once the tone is over.
let audio = null;
let silence = 0;
function ringBell() {
  if (!audio) return;
  audio.resume();
  const tone = audio.createOscillator();
  const level = audio.createGain();
  tone.type = "square";
  tone.frequency.value = 2000;
  level.gain.value = 0.08;
  tone.connect(level).connect(audio.destination);
  tone.start();
  tone.stop(audio.currentTime + 0.1);
  clearTimeout(silence);
  silence = setTimeout(() => audio.suspend(), 300);
}
// A browser lets a page make sound only after the person has done something.
function allowSound() {
  if (!audio && window.AudioContext) {
    audio = new AudioContext();
    audio.suspend();
  }
}

const pageCalls = {
  sleep(ms, wakeUp) {
    let timer = 0;
    const done = () => {
      if (wakeSleeper !== done) return;
      wakeSleeper = null;
      clearTimeout(timer);
      wakeUp();
    };
    wakeSleeper = done;
    // A timer's delay counts whole milliseconds, the fraction dropped: the
    // sleep would end before its time.
    if (ms >= 0) timer = setTimeout(done, Math.ceil(ms));
  },
  // Only the rows of the changed rectangle are copied, and only the
  // rectangle is drawn.
  showFrame(pointer, x, y, width, height) {
    const from = y * WIDTH * 4;
    const to = (y + height) * WIDTH * 4;
    frame.data.set(module.HEAPU8.subarray(pointer + from, pointer + to), from);
    context.putImageData(frame, 0, 0, x, y, width, height);
    if (watch.frames++ === 0) watch.firstFrameAt = performance.now();
    watch.lastFrameAt = performance.now();
  },
  ringBell,
  say(text) {
    status.textContent = text;
  },
  showDosOutput(text) {
    dosOutput.textContent = text.trim();
    dosOutput.hidden = dosOutput.textContent === "";
  },
  offerFile(name, type, bytes) {
    watch.offered.push({ name, bytes });
    const link = document.createElement("a");
    link.href = URL.createObjectURL(new Blob([bytes], { type }));
    link.download = name;
    link.click();
    setTimeout(() => URL.revokeObjectURL(link.href), 60_000);
  },
};

function call(name, types, args) {
  module.ccall(name, null, types, args);
  wakeMachine();
}

// ---- The screen at a whole-number scale of device pixels ----

function fitScreen() {
  const ratio = window.devicePixelRatio || 1;
  const full = document.fullscreenElement === screenBox;
  const roomX = full ? window.innerWidth : document.body.clientWidth - 40;
  const roomY = full ? window.innerHeight : window.innerHeight * 0.78;
  const scale = Math.max(1, Math.floor(Math.min((roomX * ratio) / WIDTH, (roomY * ratio) / HEIGHT)));
  canvas.style.width = `${(WIDTH * scale) / ratio}px`;
  canvas.style.height = `${(HEIGHT * scale) / ratio}px`;
}
window.addEventListener("resize", fitScreen);
document.addEventListener("fullscreenchange", () => {
  fitScreen();
  // In full screen a browser takes ESC to leave it; locked, ESC reaches the
  // machine and a long press leaves full screen.
  if (document.fullscreenElement && navigator.keyboard?.lock) {
    navigator.keyboard.lock(["Escape"]).catch(() => {});
  }
  keys.focus();
});

// ---- Keys and text ----

// A key that types one printable character names it in `key`; the named
// keys (Enter, Shift, F1 …) have longer names.
function typedCharacter(event) {
  return [...event.key].length === 1 && event.key >= " " ? event.key : "";
}

function handOverKey(event, down) {
  if (event.isComposing || event.keyCode === 229) return; // the input method's
  allowSound();
  if (!event.repeat) {
    const numLock = event.getModifierState("NumLock") ? 1 : 0;
    const modified = event.ctrlKey || event.altKey ? 1 : 0;
    call("page_key", ["string", "string", "number", "number", "number"],
      [event.code, typedCharacter(event), down ? 1 : 0, numLock, modified]);
  }
  // The PC-9801 has these keys: the browser must not act on them (Tab,
  // Backspace, F5 …), and a typed character arrives here, not as input.
  if (event.code !== "F11" && event.code !== "F12") event.preventDefault();
}

// The text box holds one character the person never types, selected, so
// that what an input method commits or a paste puts in replaces it. A
// collapsed selection would be a caret, and a caret blinks: twice a second
// the browser would make a frame for it, though nothing shows it.
const PLACEHOLDER = "\u200b";

function selectPlaceholder() {
  keys.value = PLACEHOLDER;
  keys.select();
}

function handOverText() {
  const text = keys.value.replace(PLACEHOLDER, "");
  selectPlaceholder();
  if (text) call("page_text", ["string"], [text]);
}

keys.addEventListener("keydown", (event) => handOverKey(event, true));
keys.addEventListener("keyup", (event) => handOverKey(event, false));
keys.addEventListener("focus", selectPlaceholder);
keys.addEventListener("compositionend", handOverText);
keys.addEventListener("input", (event) => {
  if (!event.isComposing) handOverText();
});
window.addEventListener("blur", () => call("page_blur", [], []));

// ---- The pointer and its buttons ----

function screenPixel(event) {
  const box = canvas.getBoundingClientRect();
  return [
    Math.min(WIDTH - 1, Math.max(0, Math.floor(((event.clientX - box.left) / box.width) * WIDTH))),
    Math.min(HEIGHT - 1, Math.max(0, Math.floor(((event.clientY - box.top) / box.height) * HEIGHT))),
  ];
}

// A browser hands a pointer motion to "pointermove" listeners at its next
// display frame, up to a refresh after the motion; "pointerrawupdate"
// comes as soon as the motion does (only on a secure origin such as
// 127.0.0.1; elsewhere the page takes "pointermove").
const POINTER_MOTION = "onpointerrawupdate" in window ? "pointerrawupdate" : "pointermove";
canvas.addEventListener(POINTER_MOTION, (event) => call("page_pointer", ["number", "number"], screenPixel(event)));
canvas.addEventListener("pointerdown", (event) => {
  if (event.button !== 0 && event.button !== 2) return;
  event.preventDefault();
  allowSound();
  keys.focus();
  canvas.setPointerCapture(event.pointerId);
  call("page_pointer", ["number", "number"], screenPixel(event));
  call("page_button", ["number", "number"], [event.button === 2 ? 1 : 0, 1]);
});
canvas.addEventListener("pointerup", (event) => {
  if (event.button !== 0 && event.button !== 2) return;
  call("page_button", ["number", "number"], [event.button === 2 ? 1 : 0, 0]);
});
canvas.addEventListener("contextmenu", (event) => event.preventDefault());

// ---- The tools ----

// A file of a kind the module reads itself, with the command's own readers,
// opened there (or refused there, in the command's words); false for a
// file of any other kind. Called straight, not by ccall, which hands back
// a promise instead of the result while the machine sleeps.
function openInModule(name, bytes) {
  const room = module._page_file_room(bytes.length);
  module.HEAPU8.set(bytes, room);
  const nameBytes = module.lengthBytesUTF8(name) + 1;
  const namePointer = module._malloc(nameBytes);
  module.stringToUTF8(name, namePointer, nameBytes);
  const result = module._page_open_file(namePointer);
  module._free(namePointer);
  wakeMachine();
  return result !== 1;
}

// A picture decoded here: its indices and palette, or its colours.
function openDecoded(name, picture) {
  const palette = picture.palette ? picture.palette.flat() : [];
  const palettePointer = module._malloc(Math.max(1, palette.length));
  module.HEAPU8.set(palette, palettePointer);
  const pixelsPointer = module._malloc(picture.pixels.length);
  module.HEAPU8.set(picture.pixels, pixelsPointer);
  call("page_open_picture", ["string", "number", "number", "number", "number", "number"],
    [name, picture.width, picture.height, palettePointer, palette.length / 3, pixelsPointer]);
  module._free(palettePointer);
  module._free(pixelsPointer);
}

async function openPicture(file) {
  status.textContent = `opening ${file.name}…`;
  try {
    const bytes = await readPictureFile(file);
    if (!openInModule(file.name, bytes)) openDecoded(file.name, await decodePicture(bytes));
  } catch (error) {
    status.textContent = `${file.name}: ${error instanceof PictureError ? error.message : error}`;
  }
  keys.focus();
}

document.getElementById("open").addEventListener("change", (event) => {
  if (event.target.files[0]) openPicture(event.target.files[0]);
  event.target.value = "";
});
document.addEventListener("dragover", (event) => event.preventDefault());
document.addEventListener("drop", (event) => {
  event.preventDefault();
  const file = event.dataTransfer.files[0];
  if (file) openPicture(file);
});
document.getElementById("save-picture").addEventListener("click", () => {
  call("page_save", ["string", "number"], [document.getElementById("picture-kind").value, 0]);
  keys.focus();
});
document.getElementById("save-session").addEventListener("click", () => {
  call("page_save", ["string", "number"], ["", 1]);
  keys.focus();
});
document.getElementById("demo").addEventListener("click", async () => {
  const script = await (await fetch("demo.script")).text();
  module.ccall("page_play_demo", "number", ["string"], [script]);
  wakeMachine();
  keys.focus();
});
document.getElementById("fullscreen").addEventListener("click", () => {
  screenBox.requestFullscreen().catch(() => {});
});

// ---- Start ----

fitScreen();
createMojistamp({ page: pageCalls }).then((loaded) => {
  module = loaded;
  watch.module = loaded;
  watch.ready = true;
  keys.focus();
  module.ccall("page_main", null, [], [], { async: true });
});
