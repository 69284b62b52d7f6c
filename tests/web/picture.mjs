// The README's picture of the page (docs/web.png): the page as a player
// opens it in Chromium, played with real keys to the playfield. The keys
// for the waits after the intro are typed ahead during it, as a player
// may; the intro's two minutes cannot be cut short.
//
//   node tests/web/picture.mjs [--page DIR] [--out FILE]
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { parseArgs } from 'node:util';

import { findChromium, launchChromium, loadPlaywright } from './lib/browser.mjs';
import { sleep } from './lib/page.mjs';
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
const server = await serveFolder(opts.page);
const browser = await launchChromium(playwright, chromium);
try {
  const page = await browser.newPage({ viewport: { width: 720, height: 560 } });
  await page.goto(`${server.url}index.html`);
  await sleep(1000);
  await page.keyboard.press('Space');  // the loading's wait: the intro begins
  await sleep(2000);
  // The curtain, the credits, the title, the values; speed 2 and its wait,
  // difficulty 1 and its wait; the instructions.
  for (const key of ['Space', 'Space', 'Space', 'Space', 'Digit2', 'Space', 'Digit1', 'Space', 'Space']) {
    await page.keyboard.press(key);
  }
  await sleep(118000);  // the intro plays out, the waits answer at once
  await page.keyboard.down('ShiftRight');
  await sleep(1200);
  await page.keyboard.up('ShiftRight');
  await page.keyboard.down('AltLeft');
  await sleep(150);
  await page.screenshot({ path: opts.out });
  await page.keyboard.up('AltLeft');
  console.log(`picture: ${opts.out}`);
} finally {
  await browser.close();
  await server.close();
}
