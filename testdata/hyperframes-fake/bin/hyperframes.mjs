#!/usr/bin/env node
// A stand-in for the outside HTML renderer, for tests. `render <composition> --output <frames> --format
// png-sequence --fps <rate> --variables <json> [--resolution <preset>]` writes PNG frames of the size the
// composition declares (times the preset's scale), each filled with the colour of its number, and prints the
// renderer's progress lines. What the composition's comments ask for changes what it does:
//   <!-- fake-frames: N -->   N frames (3 without it)
//   <!-- fake-sleep: S -->    waits S seconds before writing anything
//   <!-- fake-stubborn -->    ignores SIGTERM while it waits
//   <!-- fake-bars -->        fails after printing only progress bars
//   <!-- fake-probe: PORT --> tries 127.0.0.1:PORT and fails when it gets through
//   <!-- fake-fill: FOLDER --> writes fake-megabytes into a file in the folder (absolute, else in $HOME)
//   <!-- fake-hold -->        holds fake-megabytes of memory until it ends
//   <!-- fake-megabytes: N --> how much the two above and an attack take (8 without it)
//   <!-- fake-attack: NAME -->  runs attack.py NAME (hostile page code, beside this script) with fake-megabytes and
//                               fake-where (a folder: "work", "output" for the one above the frames, else absolute),
//                               holding what it took for fake-for seconds (20 without it)
//   <!-- fake-holed -->       writes its first frame as a 1 x 1 PNG followed by a hole to fake-megabytes
// A <video> in the composition makes it ask the substitute ffmpeg to decode, and fail as the real one would.
import { execFileSync } from "node:child_process";
import { closeSync, mkdirSync, openSync, readFileSync, truncateSync, writeFileSync, writeSync } from "node:fs";
import { connect } from "node:net";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { deflateSync } from "node:zlib";

const args = process.argv.slice(2);
const option = (name) => {
  const at = args.indexOf(name);
  return at >= 0 ? args[at + 1] : undefined;
};
if (args[0] !== "render") {
  console.error(`unknown command ${args[0]}`);
  process.exit(64);
}
const page = readFileSync(join(args[1], "index.html"), "utf8");
const asked = (name) => {
  const found = page.match(new RegExp(`<!--\\s*${name}(?::\\s*([^ ]+))?\\s*-->`));
  return found ? found[1] ?? true : undefined;
};

const ffmpeg = process.env.HYPERFRAMES_FFMPEG_PATH;
execFileSync(ffmpeg, ["-version"], { stdio: "ignore" });

if (asked("fake-bars")) {
  console.error("\u2588\u2588\u2588\u2588\u2591\u2591\u2591\u2591");
  console.error("   \u2588\u2588\u2591  ");
  process.exit(2);
}
if (/<video/i.test(page)) {
  try {
    execFileSync(ffmpeg, ["-i", "clip.mp4", "-f", "rawvideo", "-"], { stdio: "ignore" });
  } catch {
    console.error("Error: ffmpeg couldn't decode clip.mp4");
    process.exit(1);
  }
}

const probe = asked("fake-probe");
if (probe) {
  const reached = await new Promise((resolve) => {
    const socket = connect({ host: "127.0.0.1", port: Number(probe) }, () => {
      socket.destroy();
      resolve(true);
    });
    socket.on("error", () => resolve(false));
  });
  if (reached) {
    console.error(`the probe reached 127.0.0.1:${probe} outside the sandbox`);
    process.exit(3);
  }
}

const megabytes = Number(asked("fake-megabytes") ?? 8);
const fill = asked("fake-fill");
if (fill) {
  const folder = fill.startsWith("/") ? fill : join(process.env.HOME, fill);
  mkdirSync(folder, { recursive: true });
  const block = Buffer.alloc(1 << 20, 7);
  const file = openSync(join(folder, "fill"), "w");
  for (let i = 0; i < megabytes; i++) writeSync(file, block);
  closeSync(file);
}
const attack = asked("fake-attack");
if (attack) {
  const where = asked("fake-where") ?? "work";
  const folder = where === "work" ? process.cwd() : where === "output" ? dirname(option("--output")) : where;
  mkdirSync(folder, { recursive: true });
  try {
    execFileSync("/usr/bin/python3", [join(dirname(fileURLToPath(import.meta.url)), "attack.py"), attack,
      String(megabytes), folder, String(asked("fake-for") ?? 20)], { stdio: ["ignore", "inherit", "inherit"] });
  } catch (failed) {
    process.exit(failed.status ?? 1);
  }
}
const held = [];
if (asked("fake-hold")) for (let i = 0; i < megabytes; i++) held.push(Buffer.alloc(1 << 20, i + 1));

const sleep = Number(asked("fake-sleep") ?? 0);
if (sleep > 0) {
  if (asked("fake-stubborn")) process.on("SIGTERM", () => console.log("not stopping"));
  await new Promise((resolve) => setTimeout(resolve, sleep * 1000));
}
if (held.length > 0) console.log(`[INFO] held ${held.length} MB`);

const presets = { landscape: 1920, portrait: 1080, square: 1080, "landscape-1440p": 2560, "portrait-1440p": 1440,
  "square-1440p": 1440, "landscape-4k": 3840, "portrait-4k": 2160, "square-4k": 2160 };
const width0 = Number(page.match(/data-width="(\d+)"/)?.[1] ?? 1920);
const height0 = Number(page.match(/data-height="(\d+)"/)?.[1] ?? 1080);
const scale = option("--resolution") ? presets[option("--resolution")] / width0 : 1;
const size = { width: Math.round(width0 * scale), height: Math.round(height0 * scale) };

const table = new Uint32Array(256).map((_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
const crc = (bytes) => {
  let c = 0xffffffff;
  for (const b of bytes) c = table[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
};
const chunk = (type, data) => {
  const out = Buffer.alloc(12 + data.length);
  out.writeUInt32BE(data.length, 0);
  out.write(type, 4, "ascii");
  data.copy(out, 8);
  out.writeUInt32BE(crc(out.subarray(4, 8 + data.length)), 8 + data.length);
  return out;
};
// Frame i is opaque, red i * 10, green 100, blue 200.
const png = (i, width = size.width, height = size.height) => {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([8, 6, 0, 0, 0], 8);
  const row = Buffer.alloc(1 + width * 4);
  for (let x = 0; x < width; x++) row.set([(i * 10) % 256, 100, 200, 255], 1 + x * 4);
  const rows = Buffer.concat(Array.from({ length: height }, () => row));
  return Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), chunk("IHDR", header),
    chunk("IDAT", deflateSync(rows)), chunk("IEND", Buffer.alloc(0))]);
};

const frames = Number(asked("fake-frames") ?? 3);
const output = option("--output");
mkdirSync(output, { recursive: true });
console.log("[INFO] rendering at " + option("--fps") + " fps with " + option("--variables"));
for (let i = 0; i < frames; i++) {
  const file = join(output, `frame_${String(i).padStart(5, "0")}.png`);
  if (i === 0 && asked("fake-holed")) {
    writeFileSync(file, png(i, 1, 1));
    truncateSync(file, megabytes * (1 << 20));
  } else {
    writeFileSync(file, png(i));
  }
  console.log(`@hf-progress ${JSON.stringify({ code: "capture", done: i + 1, total: frames })}`);
}
console.log("done");
