// The page as a player finds it: the pause (its keys, its buttons, the page
// hidden or losing the focus) holding the game and its sound, the resuming
// key kept from the game, the volume slider, the settings panel's keys, the
// intro's skip button, the controls in fullscreen, whole-number scaling, the
// screenshot's size, and what a screen reader and a phone's player are
// given. Every wait is on a state the page shows, with a deadline only as a
// failsafe. run.mjs runs these beside its own.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';

import { fakeGamepad } from './lib/gamepad.mjs';
import { parseTrace } from './lib/headless.mjs';
import { GamePage } from './lib/page.mjs';
import { readIndexedPng } from './lib/png.mjs';

const MINUTE = 60000;

// Ways to pause the game in play, and to go on.
const showPage = (gp, hidden) => gp.eval((h) => {
  Object.defineProperty(document, 'hidden', { value: h, configurable: true });
  Object.defineProperty(document, 'visibilityState', { value: h ? 'hidden' : 'visible', configurable: true });
  document.dispatchEvent(new Event('visibilitychange'));
}, hidden);
const PAUSES = [
  { name: 'the Pause key', pause: (gp) => gp.page.keyboard.press('Pause') },
  { name: 'P in play', pause: (gp) => gp.page.keyboard.press('KeyP') },
  { name: 'the touch pause button', pause: (gp) => gp.page.locator('#touch-pause').dispatchEvent('pointerdown') },
  { name: 'the bar\'s pause button', pause: (gp) => gp.page.locator('#pause').click() },
  { name: 'the page hidden (visibilitychange)', pause: (gp) => showPage(gp, true),
    back: (gp) => showPage(gp, false) },
  { name: 'the page losing the focus (blur)', pause: (gp) => gp.eval(() => window.dispatchEvent(new Event('blur'))) },
  { name: 'a gamepad\'s Start, and its south button goes on', pause: (gp) => padPress(gp, PAD_START),
    back: (gp) => padRelease(gp, PAD_START), resume: (gp) => padPress(gp, PAD_SOUTH),
    resumed: (gp) => padRelease(gp, PAD_SOUTH) },
];
const PAD_SOUTH = 0, PAD_START = 9;
const padPress = (gp, button) => gp.eval((b) => window.__setPad(b, true), button);
const padRelease = (gp, button) => gp.eval((b) => window.__setPad(b, false), button);

// The frames' column of the held flags and the ship's place, from the trace.
async function frames(gp, from) {
  const lines = await gp.trace();
  return parseTrace([lines[0], ...lines.slice(from)]);
}

// Holds a key until three frames have read flags `cd`, then lets it go:
// the frames that read them.
async function holdKey(gp, code, cd) {
  const from = (await gp.trace()).length;
  await gp.page.keyboard.down(code);
  await gp.waitFor(([k, want]) => {
    const column = window.velnoxTest.trace[0].split('\t').indexOf('cd');
    return window.velnoxTest.trace.slice(k).filter((l) => Number(l.split('\t')[column]) === want).length >= 3;
  }, [from, cd], 10000).catch(() => {});
  await gp.page.keyboard.up(code);
  return (await frames(gp, from)).filter((f) => f.cd === cd);
}

export function playerTests({ browser, server, headless, figure }) {
  describe('the page as a player finds it', { concurrency: true }, () => {
    test('in play: every way to pause holds the game and its sound, a key goes on at the same tempo; ' +
         'the shot shows the game alone, small; rebound keys move and fire, bad ones are refused',
    { timeout: 6 * MINUTE }, async (t) => {
      const waits = 2;  // the loading and the values
      const script = 'key space\n'.repeat(waits) + 'key 1\nkey space\nkey 1\nkey space\nkey space\n';
      const gp = await GamePage.open(browser(), server().url, { touch: true, init: fakeGamepad });
      try {
        await gp.start({ script, trace: true, skipIntro: true });
        await gp.keyReadsReach(waits + 5, 4 * MINUTE);
        await gp.waitFor(() => window.velnoxTest.trace.length > 25, undefined, MINUTE);
        for (const way of PAUSES) {
          await t.test(way.name, async () => {
            assert.equal(await gp.status(), null, 'the game still runs');
            const before = await gp.eval(() => window.velnoxTest.traceTimes.slice(-21));
            const pushed = await gp.eval(() => window.velnoxTest.keysPushed());
            await way.pause(gp);
            // The game stops at its next wait, where the host sleeps.
            await gp.waitFor(() => window.velnoxTest.held(), undefined, 10000);
            assert.ok(await gp.page.locator('#paused').isVisible(), 'PAUSA is shown');
            const held = (await gp.trace()).length;
            if (way.back) await way.back(gp);
            assert.equal(await gp.eval(() => window.velnoxTest.paused()), true, 'still paused once back');
            assert.equal((await gp.trace()).length, held, 'no frame while paused');
            await (way.resume ? way.resume(gp) : gp.page.keyboard.press('KeyX'));
            await gp.waitFor(() => !window.velnoxTest.paused(), undefined, 10000);
            if (way.resumed) await way.resumed(gp);
            assert.ok(!(await gp.page.locator('#paused').isVisible()), 'PAUSA is gone');
            assert.equal(await gp.eval(() => window.velnoxTest.keysPushed()), pushed,
              'neither the key that paused nor the one that went on is the game\'s');
            // Twenty frames after the pause take as long as twenty before it:
            // the game's clock has moved on by the pause, not raced after it.
            await gp.waitFor((n) => window.velnoxTest.trace.length > n + 21, held, 20000);
            const after = await gp.eval((n) => window.velnoxTest.traceTimes.slice(n, n + 21), held);
            const span = (ts) => ts[ts.length - 1] - ts[0];
            figure(`tempo across a pause by ${way.name}: 20 frames in ${span(before).toFixed(0)} ms before, ` +
              `${span(after).toFixed(0)} ms after`);
            assert.ok(span(after) >= 0.95 * span(before),
              `20 frames took ${span(after).toFixed(0)} ms after the pause, ${span(before).toFixed(0)} ms before`);
          });
        }

        await t.test('paused, the sound is suspended and the shot is the game\'s screen alone, compressed',
          async () => {
            await gp.page.keyboard.press('Pause');
            await gp.waitFor(() => window.velnoxTest.held(), undefined, 10000);
            assert.equal((await gp.audio()).running, false, 'the audio is suspended');
            const screen = await gp.screen();
            const [download] = await Promise.all([gp.page.waitForEvent('download'),
              gp.page.locator('#screenshot').click()]);
            const bytes = readFileSync(await download.path());
            figure(`screenshot: ${bytes.length} bytes (${screen.width} x ${screen.height}, indexed PNG)`);
            assert.ok(bytes.length < 8 * 1024, `the shot is ${bytes.length} bytes`);
            const shot = readIndexedPng(bytes);
            assert.equal(shot.pixels, screen.pixels, 'the shot shows the game\'s screen, without PAUSA');
            await gp.page.keyboard.press('KeyX');
            await gp.waitFor(() => !window.velnoxTest.paused(), undefined, 10000);
          });

        const settings = async (values) => {
          await gp.page.locator('#open-settings').click();
          for (const [id, v] of Object.entries(values)) await gp.page.locator(`#${id}`).fill(v);
          await gp.page.locator('#save-settings').click();
          const message = await gp.page.locator('#settings-message').textContent();
          await gp.page.locator('#close-settings').click();
          await gp.page.keyboard.press('KeyX');  // the settings paused the game
          await gp.waitFor(() => !window.velnoxTest.paused(), undefined, 10000);
          return message;
        };
        await t.test('keys bound in the settings panel move and fire as SHIFT and ALT, and are kept', async () => {
          const message = await settings({ 'key-left': 'a', 'key-right': 'd', 'key-fire': 'space' });
          assert.match(message, /salvas/);
          const right = await holdKey(gp, 'KeyD', 1);
          assert.ok(right.length >= 3, `frames that read right SHIFT from D: ${right.length}`);
          assert.ok(right[right.length - 1].xa > right[0].xa, 'D moves the ship right');
          const fire = await holdKey(gp, 'Space', 8);
          assert.ok(fire.length >= 3, `frames that read ALT from the space bar: ${fire.length}`);
          // In play a bound key is no key of the game's; another key is.
          const pushed = await gp.eval(() => window.velnoxTest.keysPushed());
          await gp.page.keyboard.press('KeyD');
          await gp.page.keyboard.press('Space');
          assert.equal(await gp.eval(() => window.velnoxTest.keysPushed()), pushed, 'D and the space bar gave no key');
          await gp.page.keyboard.press('KeyQ');
          assert.equal(await gp.eval(() => window.velnoxTest.keysPushed()), pushed + 1, 'Q gave its key');
          assert.deepEqual(await gp.eval(() => ['key-left', 'key-right', 'key-fire']
            .map((k) => localStorage.getItem(`velnox:${k}`))), ['a', 'd', 'space']);
        });
        const BAD = [
          { name: 'an unknown key name', values: { 'key-fire': 'foo' }, says: /key-fire: 'foo' não é o nome de uma tecla/ },
          { name: 'one key for two actions', values: { 'key-left': 'd', 'key-fire': 'space' },
            says: /'d' está em key-left e em key-right/ },
          { name: 'a key of the page\'s own', values: { 'key-pause': 'f12' }, says: /key-pause: 'f12' é uma tecla da própria página/ },
          { name: 'Pause for firing', values: { 'key-fire': 'pause' }, says: /key-fire: 'pause' é a tecla de pausa/ },
        ];
        for (const bad of BAD) {
          await t.test(`refused: ${bad.name}; the keys in force stay`, async () => {
            const message = await settings({ 'key-left': 'a', 'key-right': 'd', 'key-fire': 'space', ...bad.values });
            assert.match(message, /Recusado/);
            assert.match(message, bad.says);
            assert.equal(await gp.eval(() => localStorage.getItem('velnox:key-left')), 'a', 'nothing was kept');
            const left = await holdKey(gp, 'KeyA', 2);
            assert.ok(left.length >= 3, `A still moves left: ${left.length} frames`);
          });
        }
        assert.deepEqual(gp.errors, []);
      } finally {
        await gp.close();
      }
    });

    test('at a key wait and in the intro: Pause pauses and its resuming key is not the game\'s, P is the ' +
         'game\'s key at a wait; the volume scales the sound, 0 is silence; the skip button leaves the ' +
         'intro with no key pressed in it for the waits after; the text screen is read out',
    { timeout: 4 * MINUTE }, async (t) => {
      const reference = headless.run('key space\nkey space\n', { args: ['--skip-intro'] });
      const gp = await GamePage.open(browser(), server().url);
      try {
        await gp.start({});
        await gp.keyReadsReach(1, MINUTE);
        await gp.waitFor(() => window.velnoxTest.keyWait(), undefined, MINUTE);
        await t.test('the canvas has a text alternative and the text screen is in a live region', async () => {
          assert.ok((await gp.page.locator('#screen').getAttribute('aria-label')).length > 10);
          assert.equal(await gp.page.locator('#screen-text').getAttribute('aria-live'), 'polite');
          await gp.waitFor(() => document.getElementById('screen-text').textContent.trim().length > 0,
            undefined, 10000);
        });
        await t.test('at the loading wait Pause pauses, and the key that goes on is not the game\'s', async () => {
          await gp.page.keyboard.press('Pause');
          await gp.waitFor(() => window.velnoxTest.paused(), undefined, 10000);
          assert.ok(await gp.page.locator('#paused').isVisible(), 'PAUSA is shown');
          await gp.page.keyboard.press('Space');
          await gp.waitFor(() => !window.velnoxTest.paused(), undefined, 10000);
          assert.equal(await gp.eval(() => window.velnoxTest.keyWait()), true, 'the loading still waits');
          assert.equal((await gp.keyReads()).length, 1, 'no key was read');
        });
        await t.test('at a wait P is the game\'s key: the intro begins', async () => {
          await gp.page.keyboard.press('KeyP');
          await gp.waitFor(() => !window.velnoxTest.keyWait(), undefined, 10000);
          assert.equal(await gp.eval(() => window.velnoxTest.paused()), false, 'P did not pause');
          assert.ok(await gp.page.locator('#skip-intro').isVisible(), 'the intro\'s skip button shows');
        });
        const tones = 48000 / 10;
        await gp.waitFor((n) => window.velnoxTest.audio().nonzero > n, tones, MINUTE);
        // The largest sample over half a second of the intro's tones.
        const peak = async () => {
          const s = (await gp.audio()).samples;
          await gp.waitFor((n) => window.velnoxTest.audio().samples > n, s + 4800, 10000);
          await gp.eval(() => window.velnoxTest.resetPeak());
          const from = (await gp.audio()).samples;
          await gp.waitFor((n) => window.velnoxTest.audio().samples > n, from + 24000, 10000);
          return (await gp.audio()).peak;
        };
        await t.test('the volume slider scales the sound; 0 is silence; the volume is kept', async () => {
          const full = await peak();
          await gp.page.locator('#volume').fill('35');
          const half = await peak();
          figure(`volume: peak ${full.toFixed(3)} at 70, ${half.toFixed(3)} at 35`);
          assert.ok(full > 0.05, `the intro sounds at 70: peak ${full}`);
          assert.ok(half > 0.35 * full && half < 0.65 * full, `peak ${half} at 35 against ${full} at 70`);
          await gp.page.locator('#volume').fill('0');
          assert.equal(await peak(), 0, 'silence at 0');
          assert.equal(await gp.eval(() => localStorage.getItem('velnox:volume')), '0');
          await gp.page.locator('#volume').fill('70');
        });
        await t.test('in the intro Pause holds the game and suspends the sound; a key goes on', async () => {
          await gp.page.keyboard.press('Pause');
          await gp.waitFor(() => window.velnoxTest.held(), undefined, 10000);
          await gp.waitFor(() => !window.velnoxTest.audio().running, undefined, 10000);
          await gp.page.keyboard.press('KeyX');
          await gp.waitFor(() => !window.velnoxTest.paused() && window.velnoxTest.audio().running,
            undefined, 10000);
        });
        await t.test('the skip button goes to the values screen, and a key pressed in the intro does not ' +
                     'answer its wait', async () => {
          await gp.page.keyboard.press('Escape');
          await gp.page.locator('#skip-intro').click();
          await gp.waitFor((want) => {
            const s = window.velnoxTest.screen();
            return window.velnoxTest.keyWait() && s.pixels === want;
          }, reference.shots[1].pixels, 30000);
          assert.equal(await gp.status(), null, 'the run goes on');
          assert.ok(!(await gp.page.locator('#skip-intro').isVisible()), 'the skip button is gone');
        });
        await t.test('paused at a key wait once the sound has started, the sound is suspended', async () => {
          // The wait has suspended the sound after its idle time; the key that
          // pauses asks for it to go on, as every key does.
          await gp.waitFor(() => !window.velnoxTest.audio().running, undefined, 10000);
          await gp.page.keyboard.press('Pause');
          await gp.waitFor(() => window.velnoxTest.paused(), undefined, 10000);
          await gp.eval(() => window.velnoxTest.audioSettled());
          assert.equal((await gp.audio()).running, false, 'the audio is suspended once its changes are done');
          await gp.page.keyboard.press('KeyX');
          await gp.waitFor(() => !window.velnoxTest.paused(), undefined, 10000);
          assert.equal(await gp.eval(() => window.velnoxTest.keyWait()), true, 'the wait still waits');
        });
        assert.deepEqual(gp.errors, []);
      } finally {
        await gp.close();
      }
    });

    test('the kept setting skips the intro of a player\'s run, and a kept mute shows on its button',
    { timeout: 2 * MINUTE }, async () => {
      const gp = await GamePage.open(browser(), server().url);
      try {
        await gp.eval(() => {
          localStorage.setItem('velnox:skip-intro', 'yes');
          localStorage.setItem('velnox:mute', 'yes');
        });
        await gp.page.reload();
        await gp.waitFor(() => window.velnoxTest && window.velnoxTest.ready, undefined, MINUTE);
        assert.equal(await gp.page.locator('#mute').textContent(), 'Som: desligado');
        // A script that has no key ends the run at its first key wait; the
        // end's button then starts a player's run.
        await gp.start({ script: '' });
        await gp.ended(MINUTE);
        await gp.eval(() => { window.velnoxTest.keyReads = []; });
        await gp.page.locator('#again').click();
        await gp.keyReadsReach(1, MINUTE);
        await gp.page.keyboard.press('Space');
        await gp.keyReadsReach(2, MINUTE);
        const reads = await gp.keyReads();
        const intro = reads[1].gameMs - reads[0].gameMs;
        assert.ok(intro < 1000, `${intro.toFixed(0)} ms of game time from the loading's key read to the next`);
        assert.deepEqual(gp.errors, []);
      } finally {
        await gp.close();
      }
    });

    // Whole-number scaling where it keeps three quarters of the largest
    // picture: at 1280 x 800 three times 320 x 240, at 390 x 844 once.
    const LAYOUTS = [
      { name: 'a 1280 x 800 desktop', viewport: { width: 1280, height: 800 }, touch: false, scale: 3 },
      { name: 'a 390 x 844 phone', viewport: { width: 390, height: 844 }, touch: true, scale: 1 },
    ];
    for (const l of LAYOUTS) {
      test(`on ${l.name} the picture is ${l.scale} x 320 x 240, the hints are whole, and fullscreen keeps the ` +
           'controls', { timeout: 2 * MINUTE }, async () => {
        const context = await browser().newContext({ viewport: l.viewport, hasTouch: l.touch, isMobile: l.touch });
        try {
          const page = await context.newPage();
          await page.goto(`${server().url}index.html?test`);
          await page.waitForFunction(() => window.velnoxTest && window.velnoxTest.ready, null, { timeout: MINUTE });
          const box = await page.locator('#screen').boundingBox();
          figure(`picture on ${l.name}: ${box.width} x ${box.height} CSS pixels`);
          assert.deepEqual([box.width, box.height], [320 * l.scale, 240 * l.scale]);
          for (const id of ['#hint', '#sound-hint']) {
            const cut = await page.locator(id).evaluate((e) => {
              const r = e.getBoundingClientRect();
              return e.scrollWidth > e.clientWidth + 1 || r.right > window.innerWidth + 1 || r.width === 0;
            });
            assert.equal(cut, false, `${id} is shown whole`);
          }
          // Off in the settings: the largest 4:3 picture, kept.
          await page.locator('#open-settings').click();
          await page.locator('#whole-scale').uncheck();
          await page.locator('#close-settings').click();
          const free = await page.locator('#screen').boundingBox();
          assert.ok(free.width > box.width, `${free.width} CSS pixels wide with whole-number scaling off`);
          assert.equal(await page.evaluate(() => localStorage.getItem('velnox:whole-scale')), 'no');
          // Fullscreen takes the game area with its bar.
          await page.locator('#fullscreen').click();
          await page.waitForFunction(() => document.fullscreenElement?.id === 'game-area', null, { timeout: 10000 });
          const ids = ['#mute', '#pause', '#fullscreen', '#volume', ...(l.touch ? ['#touch-left', '#touch-fire'] : [])];
          for (const id of ids) {
            const inside = await page.locator(id).evaluate((e) => {
              const r = e.getBoundingClientRect();
              return document.fullscreenElement.contains(e) && r.width > 0 && r.bottom <= window.innerHeight + 1 &&
                r.right <= window.innerWidth + 1;
            });
            assert.ok(inside, `${id} is reachable in fullscreen`);
          }
          await page.locator('#fullscreen').click();
          await page.waitForFunction(() => document.fullscreenElement === null, null, { timeout: 10000 });
          // Kept: the scaling, a volume and keys set before; kept keys that are
          // bad leave the default keys, and the panel says why.
          await page.evaluate(() => {
            localStorage.setItem('velnox:volume', '40');
            localStorage.setItem('velnox:key-fire', 'space');
          });
          await page.reload();
          await page.waitForFunction(() => window.velnoxTest && window.velnoxTest.ready, null, { timeout: MINUTE });
          assert.equal(await page.evaluate(() => window.velnoxTest.layout().whole), false, 'the scaling is kept');
          assert.equal(await page.locator('#volume').inputValue(), '40', 'the volume is kept');
          assert.match(await page.locator('#hint').textContent(), /space atira/, 'the fire key is kept');
          await page.evaluate(() => localStorage.setItem('velnox:key-left', 'space'));
          await page.reload();
          await page.waitForFunction(() => window.velnoxTest && window.velnoxTest.ready, null, { timeout: MINUTE });
          assert.match(await page.locator('#settings-message').textContent(), /padrão/);
          assert.doesNotMatch(await page.locator('#hint').textContent(), /space/, 'the default keys stand');
        } finally {
          await context.close();
        }
      });
    }
  });
}
