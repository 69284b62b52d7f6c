// The page's figures in Debian's Chromium: the time from the navigation's
// start to its first picture (goal: within 500 ms), the host's pacing of
// delays (goal: within 2 %), the CPU share of one core and the wake-ups a
// second of its renderer processes and of the whole browser, at the first key
// wait, in the intro's first scene and in play (a scoring game, replayed by
// the test hook; it begins after the intro's two minutes), and the time from
// a key to the moved ship on the canvas at the three speeds. Figures, not
// checks.
//
//   node tests/web/bench.mjs [--page DIR] [--bot PROGRAM] [--data DIR] [--seconds S]
//                            [--presses N] [--phases cpu,latency]
//
// Each phase is measured side by side, over the same seconds, with a bare
// page in a browser of its own: a canvas of the game's size shown at the
// same CSS size, crisp, that changes (a small block moved on, drawn at the
// next animation frame) as often as the page presented its picture just
// before; at the key wait it stays still. The ratio of the page's figures to
// the bare page's is the goal: at most 1, the game's own share near nothing.
// With $DISPLAY set (bench/cpu_web.sh starts Xvfb) the browsers are headed,
// compositing in software; else headless.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { parseArgs } from 'node:util';

import { findChromium, launchChromium, loadPlaywright } from './lib/browser.mjs';
import { GamePage, sleep } from './lib/page.mjs';
import { serveFolder } from './lib/server.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const source = path.resolve(here, '../..');
const { values: opts } = parseArgs({
  options: {
    page: { type: 'string', default: path.join(source, 'build-web') },
    bot: { type: 'string', default: path.join(source, 'build/tests/velnox_record_bot') },
    data: { type: 'string', default: path.join(source, 'build') },
    seconds: { type: 'string', default: '10' },
    presses: { type: 'string', default: '25' },
    phases: { type: 'string', default: 'cpu,latency' },
  },
});
const seconds = Number(opts.seconds);
const headed = !!process.env.DISPLAY;

function fail(why) {
  console.error(`cpu_web: ${why}`);
  process.exit(2);
}
if (!existsSync(path.join(opts.page, 'index.html'))) fail(`no page at ${opts.page} (./setup.sh web-build)`);
const chromiumPath = findChromium() ?? fail('no Chromium (Debian package chromium)');
const playwright = (await loadPlaywright()) ?? fail('no playwright-core (npm ci in tests/web)');
if (!existsSync(opts.bot)) fail(`no record_bot at ${opts.bot}`);

const HZ = Number(execFileSync('getconf', ['CLK_TCK']).toString().trim());
const VIEWPORT = { width: 960, height: 720 };

// --- The processes ----------------------------------------------------------

function read(file) {
  try {
    return readFileSync(file, 'latin1');
  } catch {
    return '';
  }
}

// A process's threads: their names, CPU ticks and the times they went to
// sleep by themselves (their wake-ups).
function threads(pid) {
  let tasks = [];
  try {
    tasks = readdirSync(`/proc/${pid}/task`);
  } catch { /* gone meanwhile */ }
  return tasks.map((t) => {
    const stat = read(`/proc/${pid}/task/${t}/stat`);
    const f = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    const woke = /\nvoluntary_ctxt_switches:\s*(\d+)/.exec(read(`/proc/${pid}/task/${t}/status`));
    return {
      name: read(`/proc/${pid}/task/${t}/comm`).trim(),
      ticks: stat ? Number(f[11]) + Number(f[12]) : 0,
      wakes: woke ? Number(woke[1]) : 0,
    };
  });
}

// The threads that play sound (the audio worklet and the output device's in
// a renderer, all of the audio service) and the browser's polling of
// gamepads, which runs while a page listens for them: the page's costs that
// are not its picture's.
const SOUND_THREAD = /^(Realtime Audio|AudioOutputDevi)/;
const GAMEPAD_THREAD = /^Gamepad polling/;

// Every process: pid -> {ppid, ticks, type} (type: the --type of a
// Chromium process, '' for the browser's own).
function processes() {
  const all = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    const stat = read(`/proc/${name}/stat`);
    if (!stat) continue;
    const f = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    const cmdline = read(`/proc/${name}/cmdline`);
    const type = /--type=([a-z-]+)/.exec(cmdline)?.[1] ?? '';
    const audio = cmdline.includes('--utility-sub-type=audio.');
    all.set(Number(name), { ppid: Number(f[1]), ticks: Number(f[11]) + Number(f[12]), type, audio });
  }
  return all;
}

// The processes under root.
function tree(all, root) {
  const out = new Set([root]);
  for (let grew = true; grew;) {
    grew = false;
    for (const [pid, p] of all) {
      if (!out.has(pid) && out.has(p.ppid)) {
        out.add(pid);
        grew = true;
      }
    }
  }
  return out;
}

// CPU ticks and wake-ups of a browser's renderers, of its GPU process, of
// all its processes, and of its sound and gamepad threads among them.
function sample(root) {
  const all = processes();
  const s = {};
  for (const k of ['renderer', 'gpu', 'all', 'sound', 'gamepad']) s[k] = { ticks: 0, wakes: 0 };
  for (const pid of tree(all, root)) {
    const p = all.get(pid);
    if (!p) continue;
    for (const t of threads(pid)) {
      const parts = [s.all];
      if (p.type === 'renderer') parts.push(s.renderer);
      if (p.type === 'gpu-process') parts.push(s.gpu);
      if (p.audio || (p.type === 'renderer' && SOUND_THREAD.test(t.name))) parts.push(s.sound);
      if (GAMEPAD_THREAD.test(t.name)) parts.push(s.gamepad);
      for (const part of parts) {
        part.ticks += t.ticks;
        part.wakes += t.wakes;
      }
    }
  }
  return s;
}

// Our own children that are browsers, each new one after a launch.
function browserRoots() {
  return [...processes()].filter(([, p]) => p.ppid === process.pid).map(([pid]) => pid);
}

const roots = new Set(browserRoots());
// A browser and the pid of its process tree.
async function browser() {
  const b = await launchChromium(playwright, chromiumPath, [], { headless: !headed });
  const root = browserRoots().find((p) => !roots.has(p));
  roots.add(root);
  return { browser: b, root };
}

// --- The presents -------------------------------------------------------------

// Run in a page before its own scripts: every picture put on the canvas
// #screen is counted (window.__presents) and stamped (window.__presentedAt).
function countPresents() {
  window.__presents = 0;
  window.__presentedAt = 0;
  window.__onPresent = null;
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function present(...args) {
    put.apply(this, args);
    if (this.canvas.id !== 'screen') return;
    ++window.__presents;
    window.__presentedAt = performance.now();
    if (window.__onPresent) window.__onPresent(this);
  };
}

// Run in the page before its own scripts: the time of the canvas's first
// picture that is not all black, looked for at every animation frame.
function watchFirstPicture() {
  window.__firstPicture = null;
  const probe = document.createElement('canvas');
  const look = () => {
    const screen = document.getElementById('screen');
    if (screen && screen.width > 0 && screen.height > 0) {
      probe.width = screen.width;
      probe.height = screen.height;
      const g = probe.getContext('2d', { willReadFrequently: true });
      g.drawImage(screen, 0, 0);
      const px = g.getImageData(0, 0, probe.width, probe.height).data;
      for (let k = 0; k < px.length; k += 4) {
        if (px[k] || px[k + 1] || px[k + 2]) {
          window.__firstPicture = performance.now();
          return;
        }
      }
    }
    requestAnimationFrame(look);
  };
  requestAnimationFrame(look);
}

// The bare page: a canvas of the game's size at the page's CSS size, crisp,
// drawn as the page draws its own (an opaque, desynchronized 2D context);
// bare.rate(hz) moves a small block on hz times a second, each move drawn at
// the next animation frame (0: still).
function barePage(width, height) {
  return `<!doctype html><html><head><style>
    html, body { margin: 0; background: #000; height: 100vh; }
    body { display: flex; align-items: center; justify-content: center; }
    #screen { display: block; width: ${width}px; height: ${height}px; image-rendering: pixelated; }
  </style></head><body><canvas id="screen" width="320" height="200"></canvas><script>
    const g = document.getElementById('screen').getContext('2d', { alpha: false, desynchronized: true });
    const block = g.createImageData(16, 8);
    new Uint32Array(block.data.buffer).fill(0xFFFFFF55);
    const black = g.createImageData(16, 8);
    new Uint32Array(black.data.buffer).fill(0xFF000000);
    g.putImageData(black, 0, 0);
    let x = 0, timer = 0;
    const move = () => requestAnimationFrame(() => {
      g.putImageData(black, x, 100);
      x = (x + 1) % 304;
      g.putImageData(block, x, 100);
    });
    window.bare = { rate(hz) { clearInterval(timer); if (hz > 0) timer = setInterval(move, 1000 / hz); } };
  </script></body></html>`;
}

async function openBare(b, cssSize) {
  const context = await b.newContext({ viewport: VIEWPORT });
  const page = await context.newPage();
  await page.setContent(barePage(cssSize.width, cssSize.height));
  return { context, page };
}

// The CSS size of the page's canvas.
function cssSize(page) {
  return page.evaluate(() => {
    const r = document.getElementById('screen').getBoundingClientRect();
    return { width: Math.round(r.width), height: Math.round(r.height) };
  });
}

// The page's presents a second over the next ms.
async function presentRate(page, ms) {
  const a = await page.evaluate(() => window.__presents);
  const t0 = performance.now();
  await sleep(ms);
  const b = await page.evaluate(() => window.__presents);
  return (1000 * (b - a)) / (performance.now() - t0);
}

// --- The side-by-side measurement ---------------------------------------------

const pct = (ticks, s) => (100 * ticks) / (HZ * s);
const ratio = (a, b) => (b > 0 ? `x${(a / b).toFixed(2)}` : '-');

// Measures the game's page and the bare page over the same seconds; the bare
// page first changes as often as the game's page presented in the moment
// before (changing), or stays still.
async function sideBySide(what, game, bare, changing) {
  const bareRate = changing ? await presentRate(game.page, 1500) : 0;
  await bare.page.evaluate((hz) => window.bare.rate(hz), bareRate);
  await sleep(300);
  const [ga, ba] = [sample(game.root), sample(bare.root)];
  const pa = await game.page.evaluate(() => window.__presents);
  const t0 = performance.now();
  await sleep(seconds * 1000);
  const [gb, bb] = [sample(game.root), sample(bare.root)];
  const pb = await game.page.evaluate(() => window.__presents);
  const s = (performance.now() - t0) / 1000;
  await bare.page.evaluate(() => window.bare.rate(0));
  const figures = (b, a) => Object.fromEntries(Object.keys(b).map((k) => [k, {
    cpu: pct(b[k].ticks - a[k].ticks, s), wakes: (b[k].wakes - a[k].wakes) / s,
  }]));
  const g = figures(gb, ga), r = figures(bb, ba);
  // The picture's share: all but the sound and the gamepads' polling.
  const picture = (f) => ({ cpu: f.all.cpu - f.sound.cpu - f.gamepad.cpu, wakes: f.all.wakes - f.sound.wakes - f.gamepad.wakes });
  const [gp, rp] = [picture(g), picture(r)];
  const line = (f, p) => `${f.renderer.cpu.toFixed(2).padStart(6)} % renderer, ` +
    `${f.gpu.cpu.toFixed(2).padStart(5)} % GPU process, ${f.all.cpu.toFixed(2).padStart(6)} % whole browser ` +
    `(${f.sound.cpu.toFixed(2)} % sound, ${f.gamepad.cpu.toFixed(2)} % gamepad polling, ` +
    `${p.cpu.toFixed(2)} % the rest); ${f.all.wakes.toFixed(0).padStart(5)} wake-ups/s ` +
    `(${f.sound.wakes.toFixed(0)} sound, ${f.gamepad.wakes.toFixed(0)} gamepad polling, ${p.wakes.toFixed(0)} the rest)`;
  const rate = (pb - pa) / s;
  console.log(`web page, ${what}: ${rate.toFixed(1)} presents/s` +
    `${changing ? `, the bare page's canvas changing ${bareRate.toFixed(1)} times a second` : ', the bare page still'}`);
  console.log(`  page      ${line(g, gp)}`);
  console.log(`  bare page ${line(r, rp)}`);
  console.log(`  ratio     whole browser CPU ${ratio(g.all.cpu, r.all.cpu)}, wake-ups ${ratio(g.all.wakes, r.all.wakes)}; ` +
    `renderer CPU ${ratio(g.renderer.cpu, r.renderer.cpu)}; without the sound and the gamepad polling: ` +
    `CPU ${ratio(gp.cpu, rp.cpu)}, wake-ups ${ratio(gp.wakes, rp.wakes)} (goal: at most x1.00)`);
}

// --- The key to the moved ship --------------------------------------------------

// Run in the page: after every present, the ship's x as the canvas shows it
// (the start of the widest run of lit columns in its widest rows, inside the
// playfield's walls) goes to window.__ship with the present's time.
function watchShip() {
  const [left, right, top, rows] = [10, 245, 155, 4];
  window.__ship = [];
  window.__onPresent = (ctx) => {
    const w = right - left;
    const { data } = ctx.getImageData(left, top, w, rows);
    let best = -1, bestLength = 0;
    for (let x = 0, run = 0; x <= w; ++x) {
      let lit = false;
      for (let y = 0; x < w && y < rows && !lit; ++y) {
        const k = 4 * (y * w + x);
        lit = data[k] + data[k + 1] + data[k + 2] > 0;
      }
      if (lit) {
        ++run;
      } else {
        if (run > bestLength) [best, bestLength] = [left + x - run, run];
        run = 0;
      }
    }
    window.__ship.push({ t: performance.now(), x: best });
  };
  window.__keyAt = 0;
  window.addEventListener('keydown', (e) => { window.__keyAt = e.timeStamp; }, true);
}

// The screens to play at speed n (1 slow, 2 medium, 3 fast) with the real
// keys: the loading, the values, the speed, its wait, easy, its wait, the
// instructions.
const speedScript = (n) => `key space\nkey space\nkey ${n}\nkey space\nkey 1\nkey space\nkey space\n`;
const SPEEDS = [[1, 60], [2, 30], [3, 10]];

function median(list) {
  const s = [...list].sort((a, b) => a - b);
  return s.length ? s[s.length >> 1] : NaN;
}

// Presses SHIFT (right and left by turns) in play, each time until the
// canvas shows the ship moved, and gives the times from the keydown to that
// present.
async function keyToShip(b, speed) {
  const gp = await GamePage.open(b, server.url, { init: countPresents });
  const out = [];
  try {
    await gp.eval(watchShip);
    await gp.start({ script: speedScript(speed), skipIntro: true, trace: true });
    await gp.keyReadsReach(7, 60000);
    await gp.waitFor(() => window.velnoxTest.trace.length > 20, undefined, 60000);
    for (let k = 0; k < Number(opts.presses); ++k) {
      if (await gp.status() !== null) break;
      const start = await gp.eval(() => {
        const s = window.__ship;
        const x = s.length ? s[s.length - 1].x : -1;
        s.length = 0;
        return x;
      });
      const code = k % 2 ? 'ShiftLeft' : 'ShiftRight';
      await gp.page.keyboard.down(code);
      const moved = await gp.waitFor((x0) => window.__ship.some((s) => s.t > window.__keyAt && s.x >= 0 &&
        x0 >= 0 && s.x !== x0), start, 5000).then(() => true, () => false);
      if (moved) {
        out.push(await gp.eval((x0) => window.__ship.find((s) => s.t > window.__keyAt && s.x !== x0).t -
          window.__keyAt, start));
      }
      await gp.page.keyboard.up(code);
      // A few frames with no key before the next press.
      await gp.waitFor((n) => window.__presents > n, (await gp.eval(() => window.__presents)) + 3, 5000)
        .catch(() => {});
      await sleep(50 + 37 * (k % 3));
    }
  } finally {
    await gp.close();
  }
  return out;
}

// --- The run ----------------------------------------------------------------

// The first picture, the pacing of delays and the three phases side by side.
async function cpu() {
  const waits = await browser();
  const plays = await browser();
  const bareWaits = await browser();
  const barePlays = await browser();
  try {
    // Play: the scoring game, from its first frames on.
    const work = mkdtempSync(path.join(tmpdir(), 'velnox-bench-'));
    execFileSync(opts.bot, [path.join(work, 'game.txt')], { cwd: opts.data, stdio: 'ignore' });
    const script = readFileSync(path.join(work, 'game.txt'), 'utf8');
    rmSync(work, { recursive: true, force: true });
    const player = await GamePage.open(plays.browser, server.url, { init: countPresents });
    // As a desktop player's page: the test mode's touch buttons, which lie
    // over the picture, are taken away.
    await player.eval(() => document.documentElement.classList.remove('touch'));
    await player.start({ script });

    // The key wait of the page as a player opens it, then the intro after a key.
    const context = await waits.browser.newContext({ viewport: VIEWPORT });
    const page = await context.newPage();
    await page.addInitScript(watchFirstPicture);
    await page.addInitScript(countPresents);
    await page.goto(`${server.url}index.html`);
    await page.waitForFunction(() => window.__firstPicture !== null, null, { timeout: 60000 });
    const first = await page.evaluate(() => ({
      picture: window.__firstPicture,
      mark: performance.getEntriesByName('velnox-first-picture')[0]?.startTime ?? null,
      load: performance.getEntriesByType('navigation')[0]?.loadEventEnd ?? null,
    }));
    const ms = (t) => (t === null ? '?' : `${t.toFixed(0)} ms`);
    console.log(`${'web page, first picture'.padEnd(34)} ${ms(first.picture)} after the navigation began ` +
      `(goal: within 500 ms; the page's mark velnox-first-picture at ${ms(first.mark)}, ` +
      `load event at ${ms(first.load)})`);
    const size = await cssSize(page);
    const bareW = { ...await openBare(bareWaits.browser, size), root: bareWaits.root };
    const bareP = { ...await openBare(barePlays.browser, size), root: barePlays.root };
    console.log(`web page: the canvas ${await page.evaluate(() => {
      const c = document.getElementById('screen');
      return `${c.width} x ${c.height}`;
    })} shown at ${size.width} x ${size.height} CSS pixels, in a ${VIEWPORT.width} x ${VIEWPORT.height} viewport`);
    await sleep(2000);
    const game = { page, root: waits.root };
    await sideBySide('first key wait', game, bareW, false);
    await page.keyboard.press('Space');
    await sleep(500);
    await sideBySide('intro, first scene', game, bareW, true);
    await context.close();
    await bareW.context.close();

    // The host's pacing, by the test hook (goal: within 2 % of the ideal).
    const pacer = await GamePage.open(waits.browser, server.url);
    for (const [n, each] of [[119, 10], [1000, 1]]) {
      const took = await pacer.eval(([a, b]) => window.velnoxTest.delays(a, b), [n, each]);
      const off = (100 * (took - n * each)) / (n * each);
      console.log(`${`web page, ${n} delays of ${each} ms`.padEnd(34)} ${took.toFixed(1)} ms ` +
        `(ideal ${n * each}; ${off >= 0 ? '+' : ''}${off.toFixed(2)} %; goal within 2 %)`);
    }
    await pacer.close();

    await player.keyReadsReach(10, 5 * 60000);
    await sleep(1000);
    await sideBySide('play (a scoring game)', { page: player.page, root: plays.root }, bareP, true);
    await player.close();
    await bareP.context.close();
  } finally {
    for (const b of [waits, plays, bareWaits, barePlays]) await b.browser.close();
  }
}

// The key to the ship moved on the canvas, at each speed.
async function latency() {
  const b = await browser();
  try {
    for (const [speed, frameMs] of SPEEDS) {
      const times = await keyToShip(b.browser, speed);
      console.log(`${`web page, key to ship, speed ${speed}`.padEnd(34)} median ${median(times).toFixed(1)} ms, ` +
        `fastest ${Math.min(...times).toFixed(1)}, slowest ${Math.max(...times).toFixed(1)} ` +
        `(${times.length} presses; goal within a game frame of ${frameMs} ms and a display frame)`);
    }
  } finally {
    await b.browser.close();
  }
}

const phases = opts.phases.split(',');
const server = await serveFolder(opts.page);
try {
  console.log(`web page: Chromium ${headed ? `headed on ${process.env.DISPLAY}` : 'headless'}, ` +
    `software compositing (--disable-gpu); ${seconds} s a phase`);
  if (phases.includes('cpu')) await cpu();
  if (phases.includes('latency')) await latency();
} finally {
  await server.close();
}
