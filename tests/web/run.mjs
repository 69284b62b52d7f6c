// The page in a real browser: Debian's Chromium, driven by playwright-core,
// against the page's folder served on a free port of 127.0.0.1, with the
// headless host as the reference.
//
//   node tests/web/run.mjs [--page DIR] [--velnox PROGRAM] [--bot PROGRAM] [--data DIR]
//                          [--keep DIR] [--figures FILE]
//
// --page: the page's folder (build-web/); --velnox: the program, run
// headless for the reference shots; --bot: record_bot, which writes the
// scoring game; --data: the folder with VELNOX.BMP (the program's build
// folder); --keep: where shots that differ are written as PNG files;
// --figures: a file that gets the figures printed (weight, tempo, sound),
// one a line.
// Exits with 77 (skipped) when the page, Chromium or playwright-core is
// missing; with VELNOX_WEB_REQUIRED=1 (./setup.sh test) that is a failure.
// The game runs in real time in the page, so this takes about two and a half
// minutes: the pages play side by side, those that need only play skip the
// intro, and the README's one-game script, which plays it (nearly two
// minutes), takes longest. Every wait is on a state the page shows (a key
// read, a frame of the trace, the sound's counts, a file asked for), with a
// deadline only as a failsafe.
// The page as a player finds it (the pause, the volume, the settings, the
// layout) is tested by player.mjs, run beside these.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { request } from 'node:http';
import { appendFileSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { parseArgs } from 'node:util';
import { gzipSync } from 'node:zlib';

import { findChromium, launchChromium, loadPlaywright } from './lib/browser.mjs';
import { HeadlessProgram, parseTrace, readmeOneGameScript } from './lib/headless.mjs';
import { fakeGamepad } from './lib/gamepad.mjs';
import { GamePage } from './lib/page.mjs';
import { compareShots, writeIndexedPng } from './lib/png.mjs';
import { playerTests } from './player.mjs';
import { serveFolder } from './lib/server.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const source = path.resolve(here, '../..');
const { values: opts } = parseArgs({
  options: {
    page: { type: 'string', default: path.join(source, 'build-web') },
    velnox: { type: 'string', default: path.join(source, 'build/velnox') },
    bot: { type: 'string', default: path.join(source, 'build/tests/velnox_record_bot') },
    data: { type: 'string' },
    keep: { type: 'string' },
    figures: { type: 'string' },
  },
});
// VELNOX.BMP is built beside the program.
const data = opts.data ?? path.dirname(path.resolve(opts.velnox));
if (opts.figures) writeFileSync(opts.figures, '');

function skip(why) {
  const required = process.env.VELNOX_WEB_REQUIRED === '1';
  console.log(`web tests ${required ? 'cannot run' : 'skipped'}: ${why}`);
  process.exit(required ? 1 : 77);
}
if (!existsSync(path.join(opts.page, 'index.html'))) skip(`no page at ${opts.page} (./setup.sh web-build makes it)`);
const chromiumPath = findChromium();
if (!chromiumPath) skip('no Chromium (Debian package chromium, or $VELNOX_CHROMIUM)');
const playwright = await loadPlaywright();
if (!playwright) skip('playwright-core is not installed (npm ci in tests/web)');
for (const [what, file] of [['program', opts.velnox], ['record_bot', opts.bot]]) {
  if (!existsSync(file)) skip(`no ${what} at ${file}`);
}

const MINUTE = 60000;
// The page keeps time with the browser's own clock: it can never be early by
// more than the display refresh it may run ahead, but a loaded machine makes
// it late (a stall of the page is forgotten, not made up). A tempo may be
// this many times its ideal here; the goals (1 % for the intro's first scene,
// 2 % for the delays) are the figures printed.
const LOADED = 1.5;
const headless = new HeadlessProgram(opts.velnox, data);
let browser, server;

before(async () => {
  server = await serveFolder(opts.page);
  browser = await launchChromium(playwright, chromiumPath);
});
after(async () => {
  await browser?.close();
  await server?.close();
});

// Compares the page's shots with the reference's, one by one; on a
// difference both are kept as PNG files when --keep is given.
function assertSameShots(name, page, reference) {
  const problems = [];
  const count = Math.max(page.length, reference.length);
  for (let k = 0; k < count; ++k) {
    if (!page[k] || !reference[k]) continue;
    const d = compareShots(page[k], reference[k]);
    if (!d) continue;
    const n = String(k + 1).padStart(3, '0');
    problems.push(d.size ? `shot ${n}: ${d.size}`
      : `shot ${n}: ${d.count} pixels differ within (${d.box.join(', ')})`);
    if (opts.keep) {
      mkdirSync(opts.keep, { recursive: true });
      writeFileSync(path.join(opts.keep, `${name}-${n}-page.png`), writeIndexedPng(page[k]));
      writeFileSync(path.join(opts.keep, `${name}-${n}-headless.png`), writeIndexedPng(reference[k]));
    }
  }
  if (page.length !== reference.length) {
    problems.unshift(`the page took ${page.length} shots, the headless host ${reference.length}`);
  }
  assert.deepEqual(problems, [], `${name}: the page's screens differ from the headless host's`);
}

// Waits until cond() holds, looking every 50 ms; fails with what() after
// timeout ms.
async function until(cond, timeout, what) {
  const end = performance.now() + timeout;
  while (!cond()) {
    if (performance.now() > end) assert.fail(`not within ${timeout} ms: ${what()}`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

function figure(text) {
  console.log(`web figure: ${text}`);
  if (opts.figures) appendFileSync(opts.figures, `${text}\n`);
}

// --- The npm packages -------------------------------------------------------

test('the npm lock takes every package from the npm registry, with its checksum', () => {
  const lock = JSON.parse(readFileSync(path.join(here, 'package-lock.json'), 'utf8'));
  const packages = Object.entries(lock.packages).filter(([name]) => name !== '');
  assert.ok(packages.length > 0, 'the lock names packages');
  for (const [name, entry] of packages) {
    if (entry.resolved !== undefined) {
      assert.ok(entry.resolved.startsWith('https://registry.npmjs.org/'), `${name} from ${entry.resolved}`);
    }
    assert.match(entry.integrity ?? '', /^sha512-/, `${name} has a checksum`);
  }
});

// --- The test server ------------------------------------------------------

test('the test server serves the page\'s folder and nothing outside it', async () => {
  const get = (rawPath, method = 'GET') => new Promise((resolve, reject) => {
    const url = new URL(server.url);
    const req = request({ host: url.hostname, port: url.port, path: rawPath, method }, (res) => {
      res.resume();
      res.on('end', () => resolve(res.statusCode));
    });
    req.on('error', reject);
    req.end();
  });
  // Dot segments are taken out of the path as a browser does (so
  // /../index.html is the folder's own); a '..' hidden by encoded slashes
  // is refused.
  const cases = [
    ['/index.html', 'GET', 200],
    ['/', 'GET', 200],
    ['/../index.html', 'GET', 200],
    ['/%2e%2e/%2e%2e/etc/passwd', 'GET', 404],
    ['/..%2f..%2fetc%2fpasswd', 'GET', 403],
    ['/x/..%5c..%5c..%5cetc%5cpasswd', 'GET', 403],
    ['/no-such-file.js', 'GET', 404],
    ['/index.html', 'POST', 405],
  ];
  try {
    for (const [p, method, status] of cases) {
      assert.equal(await get(p, method), status, `${method} ${p}`);
    }
  } finally {
    server.served.length = 0;  // the pages' own requests are checked later
  }
});

// --- The page's weight ------------------------------------------------------

// What the page may weigh, all the files a player's page loads (the sound's
// too, and what its service worker caches) counted once: as served, and
// gzipped one by one. The kept games and replays take some 40 KB of it as
// served (12 KB gzipped); gzipped, the whole stays within 150 KB.
const WEIGHT_BUDGET_KB = 450;
const GZIPPED_BUDGET_KB = 150;

test(`the page a player opens weighs under ${WEIGHT_BUDGET_KB} KB, ${GZIPPED_BUDGET_KB} KB gzipped`, async () => {
  // What the server gives this page, from its own log: the audio worklet's
  // module is fetched where the browser's page events do not see it.
  const from = server.served.length;
  const asked = () => server.served.slice(from).filter((s) => s.status === 200).map((s) => s.path);
  const context = await browser.newContext({ viewport: { width: 960, height: 720 } });
  const page = await context.newPage();
  try {
    await page.goto(`${server.url}index.html`);
    // Its first picture, drawn before any key; then a key starts the sound,
    // which loads the audio worklet and its synthesiser.
    await page.waitForFunction(() => performance.getEntriesByName('velnox-first-picture').length > 0,
      null, { timeout: MINUTE, polling: 50 });
    await page.keyboard.press('Space');
    await until(() => ['/speaker-worklet.js', '/synth.wasm'].every((f) => asked().includes(f)), MINUTE,
      () => `the sound's files were asked for (${asked().join(', ')})`);
  } finally {
    await context.close();
  }
  const files = [...new Set(asked().map((p) => (p === '/' ? '/index.html' : p)))];
  let raw = 0, gz = 0;
  for (const file of files) {
    const body = readFileSync(path.join(opts.page, file));
    const z = gzipSync(body, { level: 9 }).length;
    raw += body.length;
    gz += z;
    figure(`  ${file}: ${(body.length / 1024).toFixed(1)} KB, gzipped ${(z / 1024).toFixed(1)} KB`);
  }
  figure(`page weight: ${files.length} files, ${(raw / 1024).toFixed(1)} KB as served, ` +
    `${(gz / 1024).toFixed(1)} KB gzipped (budget: ${WEIGHT_BUDGET_KB} KB and ${GZIPPED_BUDGET_KB} KB)`);
  for (const file of ['/index.html', '/main.js', '/velnox.js', '/velnox.wasm']) {
    assert.ok(files.includes(file), `${file} was loaded (${files.join(', ')})`);
  }
  assert.ok(!files.includes('/test-hook.js'), 'a player\'s page does not load the test hook');
  assert.ok(raw <= WEIGHT_BUDGET_KB * 1024, `${(raw / 1024).toFixed(1)} KB as served`);
  assert.ok(gz <= GZIPPED_BUDGET_KB * 1024, `${(gz / 1024).toFixed(1)} KB gzipped`);
});

// --- The pages, side by side --------------------------------------------------

// The screens to play at speed n (1 slow, 2 medium, 3 fast) with no key
// given: the loading, the values, the speed, its wait, easy, its wait, the
// instructions.
const speedScript = (n) => `key space\nkey space\nkey ${n}\nkey space\nkey 1\nkey space\nkey space\n`;
const PACES = [
  { name: 'the slow speed (a frame of 60 ms)', speed: 1 },
  { name: 'the fast speed (a frame of 10 ms)', speed: 3 },
];

describe('the page in Chromium', { concurrency: true }, () => {
  test('the README\'s one-game script gives the headless host\'s screens, the intro\'s first scene ' +
       'lasts 14.454 s, no error and no request outside the folder',
  { timeout: 8 * MINUTE }, async (t) => {
    // The record of a headless run is the README's script with every clock
    // reading written out, so that the waves are seeded alike whatever the
    // page's clock says.
    const readme = readmeOneGameScript(path.join(source, 'README.md'));
    const first = headless.run(readme, { record: true });
    const script = first.record;
    const reference = headless.run(script);
    assert.equal(reference.shots.length, first.shots.length, 'the record replays headless');

    const gp = await GamePage.open(browser, server.url);
    try {
      // The intro's first scene paints capture column i of the name at screen
      // columns 47 + i and 48 + i (rows 10 to 34) once its beam's 66
      // one-millisecond tones are over; the next step paints 48 + i again.
      // So screen column x shows what it shows at the intro's end (the
      // headless host's shot at the curtain's wait) from the end of step
      // x - 47 on, and not before when its picture differs from its left
      // neighbour's and from a beam's. The time each column first shows it is
      // taken at every frame.
      const curtain = reference.shots[1];
      const pattern = (x) => Array.from({ length: 25 }, (_, r) => curtain.pixels[(10 + r) * 320 + x]).join('');
      let last = 265;
      const beamLike = (p) => !p.slice(1).includes('0');
      while (last > 48 && (!/[1-3]/.test(pattern(last)) || pattern(last) === pattern(last - 1) ||
                           beamLike(pattern(last)))) --last;
      await gp.eval(([x, want]) => {
        window.__painted = null;
        const look = () => {
          const s = window.velnoxTest.screen();
          if (s.width === 320) {
            let p = '';
            for (let r = 0; r < 25; ++r) p += s.pixels[(10 + r) * 320 + x];
            if (p === want) {
              window.__painted = performance.now();
              return;
            }
          }
          if (window.velnoxTest.status === null) requestAnimationFrame(look);
        };
        requestAnimationFrame(look);
      }, [last, pattern(last)]);
      await gp.start({ script, trace: true });
      const status = await gp.ended(6 * MINUTE);
      const [reads, painted, shots] = [await gp.keyReads(), await gp.eval(() => window.__painted),
        await gp.shots()];
      await t.test('every shot equals the headless host\'s', () => {
        assert.equal(status, reference.status, 'exit status');
        assertSameShots('readme', shots, reference.shots);
      });
      await t.test('the intro\'s first scene: 219 columns of 66 one-millisecond tones, 14.454 s, ' +
                   'never 1 % shorter', () => {
        assert.ok(painted !== null, `screen column ${last} was seen painted`);
        // Column x is done 66 (x - 46) ms of game time into the scene.
        const steps = last - 46;
        const scene = (painted - reads[0].realMs) * 219 / steps;
        const intro = reads[1].realMs - reads[0].realMs;
        const introGame = reads[1].gameMs - reads[0].gameMs;
        figure(`intro's first scene: ${(scene / 1000).toFixed(3)} s (ideal 14.454 s, goal within 1 %; ` +
          `from its first ${steps} columns)`);
        figure(`whole intro: ${(intro / 1000).toFixed(3)} s for ${(introGame / 1000).toFixed(3)} s ` +
          `of game time (${(intro / introGame).toFixed(4)} of it)`);
        assert.ok(scene >= 14454 * 0.99 && scene <= 14454 * LOADED, `the first scene lasted ${scene.toFixed(0)} ms`);
      });
      await t.test('no console error and no request outside the page\'s folder over the whole game', () => {
        assert.deepEqual(gp.errors, []);
        assert.deepEqual(gp.outsideRequests(), []);
        const missing = server.served.filter((s) => s.status !== 200);
        assert.deepEqual(missing, [], 'every file the pages asked for was there');
      });
    } finally {
      await gp.close();
    }
  });

  test('a recorded game that scores gives the headless host\'s screens, and the record holder\'s ' +
       'name typed on the page shows in the next game\'s panel',
  { timeout: 10 * MINUTE }, async (t) => {
    const work = mkdtempSync(path.join(tmpdir(), 'velnox-bot-'));
    let script;
    try {
      const file = path.join(work, 'game.txt');
      execFileSync(opts.bot, ['--skip-intro', file, 'ABC'],
        { cwd: data, stdio: ['ignore', 'inherit', 'inherit'] });
      script = readFileSync(file, 'utf8');
    } finally {
      rmSync(work, { recursive: true, force: true });
    }
    const reference = headless.run(script, { trace: true, args: ['--skip-intro'] });
    const frames = parseTrace(reference.trace);
    assert.ok(frames.some((f) => f.game === 1 && f.score > 5000), 'the recorded game beats the record');
    // The page gets the same script without the name: that is typed on the
    // page. Keys and lines are one stream, so the others keep their order.
    const lines = script.split('\n');
    const pageScript = lines.filter((l) => !l.startsWith('line ')).join('\n');
    // The keys read before the name prompt.
    const keysBeforeName = lines.slice(0, lines.findIndex((l) => l.startsWith('line '))).filter((l) => l.startsWith('key ')).length;

    const gp = await GamePage.open(browser, server.url);
    try {
      await gp.start({ script: pageScript, trace: true, skipIntro: true });
      // Once the game has begun, no key is read until the name prompt: the
      // name typed now waits in the keyboard buffer, as a player's keys typed
      // ahead do. (With a script the run would end at a key wait that finds
      // the buffer empty and the script's keys used up.)
      await gp.keyReadsReach(keysBeforeName, 4 * MINUTE);
      await typeName(gp, 'ABC');
      const status = await gp.ended(8 * MINUTE);
      const shots = await gp.shots();
      const reads = await gp.keyReads();
      // The shots up to the name prompt (the first game), then the rest.
      const split = keysBeforeName + 1;
      await t.test('the scoring game\'s shots equal the headless host\'s', () => {
        assertSameShots('scoring', shots.slice(0, split), reference.shots.slice(0, split));
      });
      await t.test('the name shows in the next game\'s panel', () => {
        assert.equal(status, reference.status, 'exit status');
        assert.ok(reads.length >= split + 4, `the name's keys were read (${reads.length} key reads)`);
        assertSameShots('name', shots.slice(split), reference.shots.slice(split));
        const last = shots[shots.length - 1];
        const expected = panelName(reference.shots[reference.shots.length - 1]);
        assert.ok(/[1-3]/.test(expected), 'the headless host\'s panel shows a name');
        assert.ok(last && panelName(last) === expected, 'the panel shows the name');
      });
      await t.test('no console error and no request outside the folder in the two games', () => {
        assert.deepEqual(gp.errors, []);
        assert.deepEqual(gp.outsideRequests(), []);
      });
    } finally {
      await gp.close();
    }
  });

  test('real keys, touch buttons and a gamepad move the ship and fire', { timeout: 8 * MINUTE }, async (t) => {
    // Past the intro, through every screen to the game, at the slowest speed
    // (60 ms a frame, so that the five waves last long enough); then nothing
    // scripted: the real keys, touches and gamepad play.
    const waits = 2;  // the loading and the values
    const script = 'key space\n'.repeat(waits) + 'key 1\nkey space\nkey 1\nkey space\nkey space\n';
    const gp = await GamePage.open(browser, server.url, { touch: true, init: fakeGamepad });
    try {
      await gp.start({ script, trace: true, skipIntro: true });
      await gp.keyReadsReach(waits + 5, 4 * MINUTE);
      await gp.waitFor(() => window.velnoxTest.trace.length > 5, undefined, MINUTE);
      const cdp = await gp.context.newCDPSession(gp.page);
      for (const input of INPUTS) {
        await t.test(input.name, async () => {
          assert.equal(await gp.status(), null, 'the game still runs');
          const before = parseTrace(await gp.trace()).pop();
          const from = (await gp.trace()).length;
          const sound = (await gp.audio()).nonzero;
          // Held until three frames have read it (a frame that fires lasts
          // as long as its beam), then let go until a frame reads nothing.
          await input.press(gp, cdp);
          const readsOf = (cd) => gp.waitFor(([k, want]) => {
            const column = window.velnoxTest.trace[0].split('\t').indexOf('cd');
            let n = 0;
            for (const line of window.velnoxTest.trace.slice(k)) {
              if (Number(line.split('\t')[column]) === want) ++n;
            }
            return n >= (want === 0 ? 1 : 3);
          }, [from, cd], 10000).catch(() => {});
          await readsOf(input.cd);
          const heldUntil = (await gp.trace()).length;
          await input.release(gp, cdp);
          await gp.waitFor((k) => {
            const column = window.velnoxTest.trace[0].split('\t').indexOf('cd');
            return window.velnoxTest.trace.slice(k).some((l) => Number(l.split('\t')[column]) === 0);
          }, heldUntil, 10000).catch(() => {});
          const lines = await gp.trace();
          const frames = parseTrace([lines[0], ...lines.slice(from)]);
          const held = frames.filter((f) => f.cd === input.cd);
          assert.ok(held.length >= 3, `frames that read flags ${input.cd}: ${held.length} ` +
            `(read: ${[...new Set(frames.map((f) => f.cd))].join(', ')})`);
          const after = frames[frames.length - 1];
          if (input.moves) {
            const dx = held[held.length - 1].xa - before.xa;
            assert.ok(Math.sign(dx) === input.moves, `the ship moved ${dx} pixels`);
          } else {
            assert.equal(held[held.length - 1].xa, before.xa, 'the ship stood');
          }
          if (input.cd & 8) {
            assert.ok((await gp.audio()).nonzero > sound, 'the beam crackled');
          }
          assert.ok(after.cd === 0, 'released: no flag held any more');
        });
      }
    } finally {
      await gp.close();
    }
  });

  test('119 delays of 10 ms last 1.19 s and 1000 of 1 ms 1 s, never less', { timeout: MINUTE }, async () => {
    const gp = await GamePage.open(browser, server.url);
    try {
      // A load spike makes one timing late, a fault of the pacing every one:
      // the best of up to three is taken.
      const best = async (n, each) => {
        let took = Infinity;
        for (let k = 0; k < 3 && !(took <= n * each * LOADED); ++k) {
          took = Math.min(took, await gp.eval(([a, b]) => window.velnoxTest.delays(a, b), [n, each]));
        }
        return took;
      };
      const ms = await best(119, 10);
      const ones = await best(1000, 1);
      figure(`119 delays of 10 ms: ${ms.toFixed(1)} ms (ideal 1190, goal within 2 %); ` +
        `1000 delays of 1 ms: ${ones.toFixed(1)} ms (ideal 1000)`);
      // The game's clock moves on by each delay and real time catches up with
      // it at the end, so they never take less (a millisecond for rounding).
      assert.ok(ms >= 1189 && ms <= 1190 * LOADED, `119 delays of 10 ms: ${ms.toFixed(1)} ms`);
      assert.ok(ones >= 999 && ones <= 1000 * LOADED, `1000 delays of 1 ms: ${ones.toFixed(1)} ms`);
    } finally {
      await gp.close();
    }
  });

  test('the page skips the intro when asked, as --skip-intro does', { timeout: 3 * MINUTE }, async () => {
    // Skipped, the values screen's key read follows the loading's at once
    // and the speed menu's ends the run; played, the intro lies between them
    // (two minutes of game time).
    const script = 'key space\nkey space\n';
    const reference = headless.run(script, { args: ['--skip-intro'] });
    const gp = await GamePage.open(browser, server.url);
    try {
      await gp.start({ script, skipIntro: true });
      await gp.keyReadsReach(2, 2 * MINUTE);
      const reads = await gp.keyReads();
      const intro = reads[1].gameMs - reads[0].gameMs;
      assert.ok(intro < 1000, `${intro.toFixed(0)} ms of game time from the loading's key read to the next`);
      const status = await gp.ended(MINUTE);
      assert.equal(status, reference.status, 'exit status');
      assertSameShots('skip-intro', await gp.shots(), reference.shots);
      assert.deepEqual(gp.errors, []);
    } finally {
      await gp.close();
    }
  });

  test('sound: silence before the first key, tones in the intro', { timeout: 2 * MINUTE }, async () => {
    const gp = await GamePage.open(browser, server.url);
    try {
      await gp.start({});
      // The loading waits for a key: no sound has been started.
      await gp.keyReadsReach(1, MINUTE);
      const waiting = await gp.audio();
      assert.equal(await gp.status(), null, 'the loading wait waits');
      assert.deepEqual(waiting, { running: false, samples: 0, nonzero: 0, peak: 0 }, 'no sound at the loading wait');
      await gp.page.keyboard.press('Space');
      // The intro's first scene beeps: its tones are counted as they play.
      const tones = 48000 / 10;  // a tenth of a second's samples
      await gp.waitFor((n) => window.velnoxTest.audio().nonzero > n, tones, MINUTE)
        .catch(() => {});
      const intro = await gp.audio();
      assert.ok(intro.running, `the audio side runs after the key: ${JSON.stringify(intro)}`);
      assert.ok(intro.nonzero > tones, `tones: ${JSON.stringify(intro)}`);
      await gp.waitFor((n) => window.velnoxTest.audio().samples > n, intro.samples, MINUTE)
        .catch(() => {});
      assert.ok((await gp.audio()).samples > intro.samples, 'samples are played on');
      figure(`sound in the intro: ${intro.nonzero} of ${intro.samples} samples not silent when first counted`);
      assert.deepEqual(gp.errors, []);
    } finally {
      await gp.close();
    }
  });

  test('at a key wait the canvas is presented once and then nothing runs: no present, no animation ' +
       'frame asked for; a key brings the pictures back', { timeout: 2 * MINUTE }, async () => {
    const gp = await GamePage.open(browser, server.url, { init: watchFrames });
    try {
      await gp.start({});
      await gp.keyReadsReach(1, MINUTE);
      // The loading waits for a key; a few display frames settle it.
      await gp.eval(() => window.__displayFrames(30));
      const count = () => gp.eval(() => ({ presents: window.velnoxTest.presents(), asked: window.__framesAsked }));
      const waiting = await count();
      await gp.eval(() => window.__displayFrames(60));
      const later = await count();
      assert.ok(waiting.presents >= 1, 'the loading screen was presented');
      assert.equal(later.presents, waiting.presents, 'presents in 60 display frames of the key wait');
      assert.equal(later.asked, waiting.asked, 'animation frames the page asked for in the key wait');
      await gp.page.keyboard.press('Space');
      await gp.waitFor((n) => window.velnoxTest.presents() > n, later.presents, MINUTE);
      assert.deepEqual(gp.errors, []);
    } finally {
      await gp.close();
    }
  });

  for (const pace of PACES) {
    test(`in play at ${pace.name}, the canvas is presented at most once a game frame and once a display ` +
         'refresh', { timeout: 3 * MINUTE }, async () => {
      const gp = await GamePage.open(browser, server.url, { init: watchFrames });
      try {
        await gp.start({ script: speedScript(pace.speed), skipIntro: true, trace: true });
        await gp.keyReadsReach(7, 2 * MINUTE);
        await gp.waitFor(() => window.velnoxTest.trace.length > 5, undefined, MINUTE);
        const count = () => gp.eval(() => ({
          presents: window.__presentedAt.length, frames: window.velnoxTest.trace.length, shown: window.__shown,
        }));
        const from = await count();
        // The display's refresh the page presents by, as it measured it at its
        // start (animation frames measured now would slow with the machine's load).
        const refresh = await gp.eval(() => window.velnoxTest.refresh());
        await gp.waitFor((n) => window.velnoxTest.trace.length >= n, from.frames + 120, 2 * MINUTE);
        const to = await count();
        const times = await gp.eval((k) => window.__presentedAt.slice(k), from.presents);
        const presents = to.presents - from.presents;
        const frames = to.frames - from.frames;
        const shown = to.shown - from.shown;
        figure(`presents in play at ${pace.name}: ${presents} in ${frames} game frames and ${shown} display ` +
          `frames, at least ${Math.min(...times.slice(1).map((t, k) => t - times[k])).toFixed(1)} ms apart`);
        assert.equal(await gp.status(), null, 'the game still runs');
        // A frame's present may fall either side of its trace line.
        assert.ok(presents <= frames + 2, `${presents} presents in ${frames} game frames`);
        const gaps = times.slice(1).map((t, k) => t - times[k]);
        const shortest = Math.min(...gaps);
        assert.ok(shortest >= refresh - 1, `presents ${shortest.toFixed(1)} ms apart, ` +
          `the display refreshes every ${refresh.toFixed(1)} ms`);
        // The enemy sways every frame: the picture changes all the time.
        assert.ok(presents >= Math.min(frames, shown) / 3, `${presents} presents in ${frames} game frames ` +
          `and ${shown} display frames`);
        assert.deepEqual(gp.errors, []);
      } finally {
        await gp.close();
      }
    });
  }
});

playerTests({ browser: () => browser, server: () => server, headless, figure });

// --- Presents ------------------------------------------------------------------

// Run in the page before its own scripts: the animation frames the page asks
// for are counted (window.__framesAsked), the pictures put on the canvas
// stamped (window.__presentedAt) and the display frames counted
// (window.__shown); window.__frame(f) and window.__displayFrames(n) wait on
// display frames without counting as the page's.
function watchFrames() {
  const raf = window.requestAnimationFrame.bind(window);
  window.__framesAsked = 0;
  window.requestAnimationFrame = (f) => {
    ++window.__framesAsked;
    return raf(f);
  };
  window.__frame = raf;
  window.__displayFrames = (n) => new Promise((resolve) => {
    const step = () => (--n <= 0 ? resolve() : raf(step));
    raf(step);
  });
  window.__presentedAt = [];
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function present(...args) {
    put.apply(this, args);
    if (this.canvas.id === 'screen') window.__presentedAt.push(performance.now());
  };
  window.__shown = 0;
  const shown = () => {
    ++window.__shown;
    raf(shown);
  };
  raf(shown);
}

// --- Input helpers ------------------------------------------------------------

// Types the name into the page's name field (#name): its input events give
// the characters, its Enter ends the line.
async function typeName(gp, name) {
  await gp.page.locator('#name').focus();
  await gp.page.keyboard.type(name);
  await gp.page.keyboard.press('Enter');
}

// The record holder's name's place on the panel: (190, 191) to (218, 199).
function panelName(shot) {
  let s = '';
  for (let y = 191; y < 200; ++y) s += shot.pixels.slice(y * 320 + 190, y * 320 + 219);
  return s;
}

// The standard gamepad mapping's buttons that play.
const BUTTON = { SOUTH: 0, EAST: 1, DPAD_LEFT: 14, DPAD_RIGHT: 15 };

// Holds touches on the given on-screen buttons (real touch events through
// the DevTools protocol), or lets them all go.
async function touch(gp, cdp, ids) {
  const points = [];
  for (const [k, id] of ids.entries()) {
    const box = await gp.page.locator(id).boundingBox();
    assert.ok(box, `${id} is shown`);
    points.push({ x: box.x + box.width / 2, y: box.y + box.height / 2, id: k + 1 });
  }
  await cdp.send('Input.dispatchTouchEvent', { type: points.length ? 'touchStart' : 'touchEnd', touchPoints: points });
}

const key = (code) => ({
  press: (gp) => gp.page.keyboard.down(code),
  release: (gp) => gp.page.keyboard.up(code),
});
const touches = (...ids) => ({
  press: (gp, cdp) => touch(gp, cdp, ids),
  release: (gp, cdp) => touch(gp, cdp, []),
});
const pad = (button, axis) => ({
  press: (gp) => gp.eval(([b, a]) => window.__setPad(b, true, a), [button, axis]),
  release: (gp) => gp.eval(([b, a]) => window.__setPad(b, false, a === undefined ? undefined : 0), [button, axis]),
});

// cd: the flags the frames read (1 right SHIFT, 2 left SHIFT, 8 ALT); moves:
// the way the ship goes (0: it stands).
const INPUTS = [
  { name: 'key ShiftRight moves right', cd: 1, moves: 1, ...key('ShiftRight') },
  { name: 'key ShiftLeft moves left', cd: 2, moves: -1, ...key('ShiftLeft') },
  { name: 'key AltLeft fires', cd: 8, moves: 0, ...key('AltLeft') },
  { name: 'key AltRight fires', cd: 8, moves: 0, ...key('AltRight') },
  { name: 'touch #touch-right moves right', cd: 1, moves: 1, ...touches('#touch-right') },
  { name: 'touch #touch-left moves left', cd: 2, moves: -1, ...touches('#touch-left') },
  { name: 'touch #touch-fire fires', cd: 8, moves: 0, ...touches('#touch-fire') },
  { name: 'two fingers on #touch-right and #touch-fire fire standing', cd: 9, moves: 0,
    ...touches('#touch-right', '#touch-fire') },
  { name: 'gamepad D-pad right moves right', cd: 1, moves: 1, ...pad(BUTTON.DPAD_RIGHT) },
  { name: 'gamepad D-pad left moves left', cd: 2, moves: -1, ...pad(BUTTON.DPAD_LEFT) },
  { name: 'gamepad stick left moves left', cd: 2, moves: -1, ...pad(null, -1) },
  { name: 'gamepad south button fires', cd: 8, moves: 0, ...pad(BUTTON.SOUTH) },
  { name: 'gamepad east button fires', cd: 8, moves: 0, ...pad(BUTTON.EAST) },
];
