// The page's CPU while paused, beside its CPU at a key wait, in Debian's
// Chromium: the share of one core taken by the page's renderer (and the
// whole browser), and its main thread's busy share, at the loading's key
// wait, paused at that wait, paused in the intro's first scene, at the values
// screen's wait once the sound has started and paused there, and paused in
// play (goal: paused at or under the key wait). Figures, not checks.
//
//   node tests/web/bench_pause.mjs [--page DIR] [--seconds N]
import { execFileSync } from 'node:child_process';
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { parseArgs } from 'node:util';

import { findChromium, launchChromium, loadPlaywright } from './lib/browser.mjs';
import { GamePage, sleep } from './lib/page.mjs';
import { serveFolder } from './lib/server.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const { values: opts } = parseArgs({
  options: {
    page: { type: 'string', default: path.join(here, '../../build-web') },
    seconds: { type: 'string', default: '10' },
  },
});
const seconds = Number(opts.seconds);
function fail(why) {
  console.error(`cpu_pause_web: ${why}`);
  process.exit(2);
}
if (!existsSync(path.join(opts.page, 'index.html'))) fail(`no page at ${opts.page} (./setup.sh web-build)`);
const chromiumPath = findChromium() ?? fail('no Chromium (Debian package chromium)');
const playwright = (await loadPlaywright()) ?? fail('no playwright-core (npm ci in tests/web)');
const HZ = Number(execFileSync('getconf', ['CLK_TCK']).toString().trim());

// CPU ticks of the renderers and of every process under root.
function ticks(root) {
  const all = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'latin1');
      const f = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      const renderer = readFileSync(`/proc/${name}/cmdline`, 'latin1').includes('--type=renderer');
      all.set(Number(name), { ppid: Number(f[1]), ticks: Number(f[11]) + Number(f[12]), renderer });
    } catch { /* gone meanwhile */ }
  }
  const under = new Set([root]);
  for (let grew = true; grew;) {
    grew = false;
    for (const [pid, p] of all) {
      if (!under.has(pid) && under.has(p.ppid)) {
        under.add(pid);
        grew = true;
      }
    }
  }
  let renderers = 0, total = 0;
  for (const pid of under) {
    const p = all.get(pid);
    if (!p) continue;
    total += p.ticks;
    if (p.renderer) renderers += p.ticks;
  }
  return { renderers, total };
}

async function busy(cdp) {
  const { metrics } = await cdp.send('Performance.getMetrics');
  return metrics.find((m) => m.name === 'TaskDuration')?.value ?? 0;
}

async function measure(what, root, cdp) {
  const a = ticks(root), ta = await busy(cdp), t0 = performance.now();
  await sleep(seconds * 1000);
  const b = ticks(root), tb = await busy(cdp), s = (performance.now() - t0) / 1000;
  const share = (x) => (100 * x / (HZ * s)).toFixed(2);
  console.log(`${`web page, ${what}`.padEnd(36)} ${share(b.renderers - a.renderers).padStart(6)} % of a core ` +
    `(renderer), whole browser ${share(b.total - a.total)} %; main thread ${(100 * (tb - ta) / s).toFixed(2)} % busy`);
}

const server = await serveFolder(opts.page);
const before = new Set(readdirSync('/proc').filter((n) => /^\d+$/.test(n)).map(Number));
const browser = await launchChromium(playwright, chromiumPath);
const root = [...readdirSync('/proc')].filter((n) => /^\d+$/.test(n)).map(Number)
  .find((pid) => !before.has(pid) && readFileSync(`/proc/${pid}/stat`, 'latin1').split(') ')[1]?.split(' ')[1] ===
    String(process.pid));
try {
  const gp = await GamePage.open(browser, server.url);
  const cdp = await gp.context.newCDPSession(gp.page);
  await cdp.send('Performance.enable', { timeDomain: 'timeTicks' });
  const paused = () => gp.waitFor(() => window.velnoxTest.paused(), undefined, 10000);
  const held = () => gp.waitFor(() => window.velnoxTest.held(), undefined, 10000);
  const resume = async () => {
    await gp.page.keyboard.press('KeyX');
    await gp.waitFor(() => !window.velnoxTest.paused(), undefined, 10000);
  };
  await gp.start({});
  await gp.waitFor(() => window.velnoxTest.keyWait(), undefined, 60000);
  await sleep(2000);
  await measure('loading key wait', root, cdp);
  await gp.page.keyboard.press('Pause');
  await paused();
  await sleep(1000);
  await measure('paused at the key wait', root, cdp);
  await resume();
  await gp.page.keyboard.press('Space');
  await sleep(1500);
  await measure('intro, first scene', root, cdp);
  await gp.page.keyboard.press('Pause');
  await held();
  await sleep(1000);
  await measure('paused in the intro', root, cdp);
  // The values screen's wait, the sound started (and suspended after its
  // idle time, as at every key wait), then paused there.
  await resume();
  await gp.page.locator('#skip-intro').click();
  await gp.waitFor(() => window.velnoxTest.keyWait(), undefined, 60000);
  await sleep(3000);
  await measure('key wait, the sound started', root, cdp);
  await gp.page.keyboard.press('Pause');
  await paused();
  await sleep(1000);
  await measure('paused there', root, cdp);
  await gp.close();

  // In play: past the menus at the slowest speed, the intro skipped.
  const player = await GamePage.open(browser, server.url);
  const tools = await player.context.newCDPSession(player.page);
  await tools.send('Performance.enable', { timeDomain: 'timeTicks' });
  await player.start({ script: 'key space\nkey space\nkey 1\nkey space\nkey 1\nkey space\nkey space\n', skipIntro: true });
  await player.keyReadsReach(7, 60000);
  await sleep(1000);
  await measure('play', root, tools);
  await player.page.keyboard.press('Pause');
  await player.waitFor(() => window.velnoxTest.held(), undefined, 10000);
  await sleep(1000);
  await measure('paused in play', root, tools);
  await player.close();
} finally {
  await browser.close();
  await server.close();
}
