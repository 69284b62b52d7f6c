// The page's figures in Debian's Chromium: the time from the navigation's
// start to its first picture (goal: within 500 ms), the host's pacing of
// delays (goal: within 2 %), and the CPU share of one
// core taken by its renderer processes (and, for comparison, the whole
// browser), at the first key wait, in the intro's first scene, and in play
// (a scoring game, replayed by the test hook; it begins after the intro's
// two minutes). Figures, not checks.
//
//   node tests/web/bench.mjs [--page DIR] [--bot PROGRAM] [--data DIR]
//
// Two browsers run side by side, one for the key wait and the intro, one
// for play; each one's processes are told apart by their parent.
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
  },
});
const seconds = Number(opts.seconds);

function fail(why) {
  console.error(`cpu_web: ${why}`);
  process.exit(2);
}
if (!existsSync(path.join(opts.page, 'index.html'))) fail(`no page at ${opts.page} (./setup.sh web-build)`);
const chromiumPath = findChromium() ?? fail('no Chromium (Debian package chromium)');
const playwright = (await loadPlaywright()) ?? fail('no playwright-core (npm ci in tests/web)');
if (!existsSync(opts.bot)) fail(`no record_bot at ${opts.bot}`);

const HZ = Number(execFileSync('getconf', ['CLK_TCK']).toString().trim());

// Every process: pid -> {ppid, ticks, renderer}.
function processes() {
  const all = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'latin1');
      const f = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      const cmd = readFileSync(`/proc/${name}/cmdline`, 'latin1');
      all.set(Number(name), {
        ppid: Number(f[1]), ticks: Number(f[11]) + Number(f[12]), renderer: cmd.includes('--type=renderer'),
      });
    } catch { /* gone meanwhile */ }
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

// Ticks of the renderers and of all processes under root.
function ticks(root) {
  const all = processes();
  let renderers = 0, total = 0;
  for (const pid of tree(all, root)) {
    const p = all.get(pid);
    if (!p) continue;
    total += p.ticks;
    if (p.renderer) renderers += p.ticks;
  }
  return { renderers, total };
}

// Our own children that are browsers, each new one after a launch.
function browserRoots() {
  return [...processes()].filter(([, p]) => p.ppid === process.pid).map(([pid]) => pid);
}

// The page's main thread as Chrome counts it (DevTools' Performance
// metrics, in seconds): all its tasks, and the script among them.
async function mainThread(cdp) {
  const { metrics } = await cdp.send('Performance.getMetrics');
  const get = (name) => metrics.find((m) => m.name === name)?.value ?? 0;
  return { task: get('TaskDuration'), script: get('ScriptDuration') };
}

async function measure(what, root, goal, cdp) {
  const a = ticks(root);
  const ma = await mainThread(cdp);
  const t0 = performance.now();
  await sleep(seconds * 1000);
  const b = ticks(root);
  const mb = await mainThread(cdp);
  const s = (performance.now() - t0) / 1000;
  const share = (x) => (100 * x / (HZ * s)).toFixed(2);
  const main = (x) => (100 * x / s).toFixed(2);
  console.log(`${`web page, ${what}`.padEnd(34)} ${share(b.renderers - a.renderers).padStart(6)} % of a core ` +
    `(renderer${goal ? `; goal under ${goal} %` : ''}), whole browser ${share(b.total - a.total)} %; ` +
    `main thread ${main(mb.task - ma.task)} % busy, ${main(mb.script - ma.script)} % in script`);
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

async function devtools(context, page) {
  const cdp = await context.newCDPSession(page);
  await cdp.send('Performance.enable', { timeDomain: 'timeTicks' });
  return cdp;
}

const server = await serveFolder(opts.page);
const before = new Set(browserRoots());
const waits = await launchChromium(playwright, chromiumPath);
const waitsRoot = browserRoots().find((p) => !before.has(p));
before.add(waitsRoot);
const plays = await launchChromium(playwright, chromiumPath);
const playsRoot = browserRoots().find((p) => !before.has(p));
try {
  // Play: the scoring game, from its first frames on.
  const work = mkdtempSync(path.join(tmpdir(), 'velnox-bench-'));
  execFileSync(opts.bot, [path.join(work, 'game.txt')], { cwd: opts.data, stdio: 'ignore' });
  const script = readFileSync(path.join(work, 'game.txt'), 'utf8');
  rmSync(work, { recursive: true, force: true });
  const player = await GamePage.open(plays, server.url);
  const playerTools = await devtools(player.context, player.page);
  await player.start({ script });

  // The key wait of the page as a player opens it, then the intro after a key.
  const context = await waits.newContext({ viewport: { width: 960, height: 720 } });
  const page = await context.newPage();
  const tools = await devtools(context, page);
  await page.addInitScript(watchFirstPicture);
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
  await sleep(2000);
  await measure('first key wait', waitsRoot, 2, tools);
  await page.keyboard.press('Space');
  await sleep(1000);
  await measure('intro, first scene', waitsRoot, null, tools);
  await context.close();

  // The host's pacing, by the test hook (goal: within 2 % of the ideal).
  const pacer = await GamePage.open(waits, server.url);
  for (const [n, ms] of [[119, 10], [1000, 1]]) {
    const took = await pacer.eval(([a, b]) => window.velnoxTest.delays(a, b), [n, ms]);
    const off = (100 * (took - n * ms)) / (n * ms);
    console.log(`${`web page, ${n} delays of ${ms} ms`.padEnd(34)} ${took.toFixed(1)} ms ` +
      `(ideal ${n * ms}; ${off >= 0 ? '+' : ''}${off.toFixed(2)} %; goal within 2 %)`);
  }
  await pacer.close();

  await player.keyReadsReach(10, 5 * 60000);
  await sleep(1000);
  await measure('play (a scoring game)', playsRoot, 5, playerTools);
  await player.close();
} finally {
  await waits.close();
  await plays.close();
  await server.close();
}
