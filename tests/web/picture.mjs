// The README's picture of the page (docs/web.png): the page in Chromium,
// played with real keys to the playfield. It runs through the test hook
// (?test), which tells when each key is awaited and what each frame read,
// so that every key is pressed at its wait and the picture is taken once
// the ship has moved and fires; the intro is skipped (as --skip-intro). The
// touch buttons that the test mode shows are taken away first: the picture
// is the page as a player's desktop shows it.
//
//   node tests/web/picture.mjs [--page DIR] [--out FILE]
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { parseArgs } from 'node:util';

import { findChromium, launchChromium, loadPlaywright } from './lib/browser.mjs';
import { serveFolder } from './lib/server.mjs';

const source = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const { values: opts } = parseArgs({
  options: {
    page: { type: 'string', default: path.join(source, 'build-web') },
    out: { type: 'string', default: path.join(source, 'docs/web.png') },
  },
});
const playwright = await loadPlaywright();
const chromium = findChromium();
if (!playwright || !chromium) {
  console.error('picture: needs playwright-core (npm ci in tests/web) and Chromium');
  process.exit(2);
}
// A failsafe for each wait: the states come in seconds.
const TIMEOUT = 60000;
// The loading's wait, the values; speed 2 and its wait, difficulty 1 and its
// wait; the instructions.
const KEYS = ['Space', 'Space', 'Digit2', 'Space', 'Digit1', 'Space', 'Space'];
// Frames the ship moves right before the picture.
const MOVING_FRAMES = 20;

const server = await serveFolder(opts.page);
const browser = await launchChromium(playwright, chromium);
try {
  const page = await browser.newPage({ viewport: { width: 720, height: 560 } });
  await page.goto(`${server.url}index.html?test`);
  await page.waitForFunction(() => window.velnoxTest?.ready === true, null, { timeout: TIMEOUT });
  await page.evaluate(() => {
    document.documentElement.classList.remove('touch');
    window.velnoxTest.start({ trace: true, skipIntro: true });
  });
  for (const [k, key] of KEYS.entries()) {
    await page.waitForFunction((n) => window.velnoxTest.keyReads.length > n, k, { timeout: TIMEOUT });
    await page.keyboard.press(key);
  }
  // Frames that read the flags f, from the trace's line `from` on.
  const framesReading = (from, f, n) => page.waitForFunction(([k, want, count]) => {
    const { trace } = window.velnoxTest;
    if (trace.length === 0) return false;
    const column = trace[0].split('\t').indexOf('cd');
    return trace.slice(Math.max(1, k)).filter((l) => Number(l.split('\t')[column]) === want).length >= count;
  }, [from, f, n], { timeout: TIMEOUT });
  const traced = () => page.evaluate(() => window.velnoxTest.trace.length);
  await page.waitForFunction(() => window.velnoxTest.trace.length > 5, null, { timeout: TIMEOUT });
  let from = await traced();
  await page.keyboard.down('ShiftRight');
  await framesReading(from, 1, MOVING_FRAMES);
  await page.keyboard.up('ShiftRight');
  from = await traced();
  await page.keyboard.down('AltLeft');
  await framesReading(from, 8, 1);
  // The frame that fired is on the canvas at the next animation frame.
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
  await page.screenshot({ path: opts.out });
  await page.keyboard.up('AltLeft');
  console.log(`picture: ${opts.out}`);
} finally {
  await browser.close();
  await server.close();
}
