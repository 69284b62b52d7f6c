// The page's kept games, replays and links, and the page as an installed app
// that plays offline, in Debian's Chromium against the headless host.
//
//   node tests/web/kept.mjs [--page DIR] [--velnox PROGRAM] [--bot PROGRAM] [--data DIR]
//
// The options are run.mjs's. Exits with 77 (skipped) when the page, Chromium
// or playwright-core is missing; with VELNOX_WEB_REQUIRED=1 that is a
// failure. The games play in real time in the page; every wait is on a state
// the page shows (a run's status, a kept game, a message, a service worker
// activated), with a deadline only as a failsafe.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { cpSync, existsSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { parseArgs } from 'node:util';
import { deflateRawSync, deflateSync } from 'node:zlib';

import { CHROMIUM_FLAGS, findChromium, launchChromium, loadPlaywright } from './lib/browser.mjs';
import { HeadlessProgram, parseTrace } from './lib/headless.mjs';
import { GamePage } from './lib/page.mjs';
import { compareShots, readIndexedPng } from './lib/png.mjs';
import { serveFolder } from './lib/server.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const source = path.resolve(here, '../..');
const { values: opts } = parseArgs({
  options: {
    page: { type: 'string', default: path.join(source, 'build-web') },
    velnox: { type: 'string', default: path.join(source, 'build/velnox') },
    bot: { type: 'string', default: path.join(source, 'build/tests/velnox_record_bot') },
    data: { type: 'string' },
  },
});
const data = opts.data ?? path.dirname(path.resolve(opts.velnox));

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

// The intro skipped: the loading's key and the values screen's, speed 10 ms,
// easy, the instructions; nothing held, so that the five enemies land and
// the game is over in some six seconds; the key after its last screen.
const QUICK_GAME = 'key space\nkey space\nkey 3\nkey space\nkey 1\nkey space\nkey space\nkey space\n';

// The program run on its own with the given options (a script kept, a
// replay, a link, the kept games) in the folder `cwd`, or in one of its own
// when none is given; `replay` is written there as replay.txt first when
// given. Returns {status, stdout, stderr, played (the "name value" lines
// --headless --replay prints), shots (with shots: true), kept (with kept:
// true: the replays of the folder's kept/, oldest first)}.
function program(args, { cwd = null, replay = null, shots = false, kept = false } = {}) {
  const work = cwd ?? mkdtempSync(path.join(tmpdir(), 'velnox-program-'));
  try {
    if (replay !== null) writeFileSync(path.join(work, 'replay.txt'), replay);
    const shotsDir = mkdtempSync(path.join(work, 'shots-'));
    const all = shots ? [...args, '--shots', shotsDir] : args;
    const run = spawnSync(headless.program, all, {
      cwd: work, encoding: 'utf8', env: { ...process.env, VELNOX_DATA_DIR: headless.data },
    });
    const played = Object.fromEntries(run.stdout.split('\n').filter(Boolean)
      .map((l) => [l.split(' ', 1)[0], l.slice(l.indexOf(' ') + 1)]));
    const result = { status: run.status, stdout: run.stdout, stderr: run.stderr, played };
    if (shots) {
      result.shots = readdirSync(shotsDir).filter((f) => /^\d+\.png$/.test(f)).sort()
        .map((f) => readIndexedPng(readFileSync(path.join(shotsDir, f))));
    }
    rmSync(shotsDir, { recursive: true, force: true });
    if (kept) {
      const dir = path.join(work, 'kept');
      result.kept = readdirSync(dir).filter((f) => /^game-.*\.txt$/.test(f)).sort()
        .map((f) => readFileSync(path.join(dir, f), 'utf8'));
    }
    return result;
  } finally {
    if (cwd === null) rmSync(work, { recursive: true, force: true });
  }
}

// A replay's items without its comments (a kept file's notes).
const items = (replay) => replay.split('\n').filter((l) => l !== '' && !l.startsWith('#'));

// The headless host's shots of a replay's text, played as --replay plays a
// file: the replay's own start items set the run's start.
function headlessReplay(replay) {
  const run = program(['--headless', '--replay', 'replay.txt'], { replay, shots: true });
  assert.equal(run.status, 0, `the headless host plays the replay: ${run.stderr}`);
  return run;
}

// A page opened at the page's address with `query` ("test#r=..."), which
// watches the link's replay: its shots, its kept games and errors once the
// run has ended.
async function openLink(query) {
  const lp = await GamePage.open(browser, server.url, { query });
  try {
    await lp.waitFor(() => window.velnoxTest?.ready === true, undefined, MINUTE);
    await lp.ended(8 * MINUTE);
    return {
      shots: await lp.shots(),
      kept: await lp.eval(() => window.velnoxKept.keptGames()),
      banner: await lp.page.locator('#replay-banner').textContent(),
      errors: lp.errors,
    };
  } finally {
    await lp.close();
  }
}

function base64url(bytes) {
  return Buffer.from(bytes).toString('base64').replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}

// The page's shots of one run but the last (the run's end, where a replay
// stops as its game's round ends and the headless host goes on to the next
// menu), against the reference's.
function assertSameScreens(name, page, reference) {
  assert.ok(page.length >= 2, `${name}: the page took ${page.length} shots`);
  const problems = [];
  for (let k = 0; k < page.length - 1; ++k) {
    if (!reference[k]) {
      problems.push(`shot ${k + 1}: the headless host took none`);
      continue;
    }
    const d = compareShots(page[k], reference[k]);
    if (d) problems.push(d.size ? `shot ${k + 1}: ${d.size}` : `shot ${k + 1}: ${d.count} pixels differ`);
  }
  assert.deepEqual(problems, [], `${name}: the page's screens differ from the headless host's`);
}

// The bot's run, the intro skipped: its first game beats the record and types
// the name ABC, its second is lost, and the run ends at that one's
// "GAME OVER".
function botScript() {
  const work = mkdtempSync(path.join(tmpdir(), 'velnox-bot-'));
  try {
    const file = path.join(work, 'game.txt');
    execFileSync(opts.bot, ['--skip-intro', file, 'ABC'], { cwd: data, stdio: ['ignore', 'ignore', 'inherit'] });
    return readFileSync(file, 'utf8');
  } finally {
    rmSync(work, { recursive: true, force: true });
  }
}

// Plays a scripted run that keeps its games; resolves to what was kept.
async function keptRun(gp, script) {
  await gp.eval((s) => { window.velnoxTest.start({ script: s, skipIntro: true, keep: true }); }, script);
  await gp.ended(8 * MINUTE);
  return gp.eval(() => window.velnoxKept.settled());
}

// Watches a replay through the given call in the page (the list's button, a
// link, a file), waits for its run's end, and gives the shots it took.
async function watched(gp, open) {
  await gp.eval(() => { window.velnoxTest.shots = []; window.velnoxTest.status = null; });
  await open();
  await gp.waitFor(() => window.velnoxKept.watching() || window.velnoxKept.message() !== '', undefined, MINUTE);
  assert.equal(await gp.eval(() => window.velnoxKept.message()), '', 'the replay is watched without a message');
  await gp.ended(8 * MINUTE);
  return gp.shots();
}

describe('kept games and replays in the page', { concurrency: true }, () => {
  test('a kept game\'s replay reaches the score played and plays the headless host\'s screens, ' +
       'from the list, a link and a file', { timeout: 12 * MINUTE }, async (t) => {
    const script = botScript();
    const reference = headless.run(script, { shots: false, trace: true, args: ['--skip-intro'] });
    const trace = parseTrace(reference.trace);
    const last = (n) => trace.filter((f) => f.game === n).at(-1);
    const played = last(1);
    const second = last(2);
    assert.ok(played.score > 5000, 'the bot\'s first game beats the record');

    const gp = await GamePage.open(browser, server.url);
    try {
      // The bot's run: the run's end at the second game's "GAME OVER"
      // finishes that game, so both are kept, the second as the run ends.
      // The page's name field shows while the game reads the name, as the
      // page's root's class says (each change, also those a scripted run
      // makes within one task, from the records' old values).
      await gp.eval(() => {
        window.lineModes = [];
        const root = document.documentElement;
        const note = (on) => { if (window.lineModes.at(-1) !== on) window.lineModes.push(on); };
        new MutationObserver((records) => {
          for (const r of records) note(/(^|\s)line(\s|$)/.test(r.oldValue ?? ''));
          note(root.classList.contains('line'));
        }).observe(root, { attributes: true, attributeFilter: ['class'], attributeOldValue: true });
      });
      const kept = await keptRun(gp, script);
      assert.ok(kept?.game, `a game was kept (${JSON.stringify(kept)})`);
      const lineModes = await gp.eval(() => window.lineModes);
      const list = await gp.eval(() => window.velnoxKept.keptGames());
      const game = list.find((g) => g.name === 'ABC');
      await t.test('what is kept is what the replay reaches, and the game as played', async () => {
        assert.deepEqual(list.map((g) => g.score), [played.score, second.score], 'the list holds both, best first');
        assert.ok(game, 'the named game is kept');
        assert.equal(game.score, played.score, 'the score the replay reaches, as the headless host played it');
        assert.equal(kept.played.score, second.score, 'the score the page played in the game at the run\'s end');
        assert.deepEqual([game.enemies, game.waves, game.speed, game.difficulty, game.name],
          [played.die, played.wave, 3, 1, 'ABC'], 'enemies, waves, speed, difficulty and name');
        assert.match(game.replay, /^intro skip\nrecord 5000 QEV\ncarry xp -?\d+ yp \S+ xv -?\d+ yv \S+ xb -?\d+ yb \S+\n/);
        assert.match(list[1].replay, new RegExp(`^intro skip\nrecord ${Math.round(played.score)} ABC\ncarry `),
          'the second starts from the record the first set');
        assert.match(await gp.page.locator('#kept-list li').first().textContent(),
          new RegExp(`^1\\. ${Math.round(played.score)} pontos, ${played.die} inimigos, .*ABC`));
      });

      await t.test('the name field shows for the name\'s prompt alone, once', () => {
        assert.deepEqual(lineModes, [false, true, false]);
      });
      await t.test('the page keeps the replay the program keeps of the same run', () => {
        const desktop = program(['--headless', '--skip-intro', '--script', 'replay.txt', '--keep', 'kept'],
          { replay: script, kept: true });
        assert.equal(desktop.kept.length, 2, `the program kept both games: ${desktop.stderr}`);
        assert.deepEqual(list.map((g) => items(g.replay)), desktop.kept.map(items), 'the same replays');
      });

      const screens = headlessReplay(game.replay).shots;
      const fragment = await gp.eval((r) => window.velnoxKept.replayFragment(r), game.replay);
      // A link as one made outside the page: raw deflate, base64url.
      const outside = `#r=${base64url(deflateRawSync(game.replay))}`;
      // The list's replay, the page's link and the outside link play side
      // by side; the player's keys held meanwhile do not play.
      let banner = '';
      const inPage = (async () => {
        const shots = await watched(gp, async () => {
          await gp.page.locator('#kept-list li button', { hasText: 'assistir' }).first().click();
          await gp.waitFor(() => !document.getElementById('replay-banner').hidden, undefined, MINUTE);
          banner = await gp.page.locator('#replay-banner').textContent();
          await gp.page.keyboard.down('ShiftRight');
          await gp.page.keyboard.down('Alt');
          await gp.page.keyboard.press('Space');
        });
        await gp.page.keyboard.up('Alt');
        await gp.page.keyboard.up('ShiftRight');
        return shots;
      })();
      const linked = (f) => openLink(`test${f}`);
      const [mine, byPage, byOutside] = await Promise.all([inPage, linked(fragment), linked(outside)]);
      await t.test('"assistir" plays the headless host\'s screens, the page saying so, the keys held not playing', () => {
        assert.match(banner, new RegExp(`replay: ${Math.round(played.score)} pontos`));
        assertSameScreens('watched', mine, screens);
      });
      await t.test('its link, opened, plays the same screens and keeps nothing', () => {
        assert.ok(fragment.length < 4096, `the link's fragment is ${fragment.length} bytes`);
        assertSameScreens('link', byPage.shots, screens);
        assert.deepEqual(byPage.kept, [], 'nothing kept');
        assert.deepEqual(byPage.errors, []);
      });
      await t.test('its link, given to the program, reaches the score the page shows', () => {
        const shown = byPage.banner.match(/replay: (\d+) pontos/);
        assert.ok(shown, `the page shows the replay's score: ${byPage.banner}`);
        const checked = program(['--headless', '--replay', `${server.url}index.html${fragment}`]);
        assert.equal(checked.status, 0, checked.stderr);
        assert.equal(checked.played.score, shown[1]);
        assert.equal(Number(checked.played.score), Math.round(played.score));
        assert.equal(checked.played.name, 'ABC');
      });
      await t.test('a link made outside the page plays the same screens; a zlib one reaches the same score', async () => {
        assertSameScreens('outside link', byOutside.shots, screens);
        assert.deepEqual(byOutside.errors, []);
        const zlib = await gp.eval((f) => window.velnoxKept.checkFragment(f), `#r=${base64url(deflateSync(game.replay))}`);
        assert.equal(zlib.score, played.score);
      });
      await t.test('a chosen file is watched, and Esc ends it', async () => {
        await gp.eval(() => { window.velnoxTest.status = null; window.velnoxTest.keyReads = []; });
        await gp.page.locator('#replay-file').setInputFiles(
          { name: 'velnox.txt', mimeType: 'text/plain', buffer: Buffer.from(game.replay) });
        await gp.waitFor(() => window.velnoxKept.watching() && window.velnoxTest.keyReads.length > 2, undefined, MINUTE);
        await gp.page.keyboard.press('Escape');
        assert.equal(await gp.ended(MINUTE), 0);
        assert.equal(await gp.eval(() => window.velnoxKept.watching()), false);
        assert.equal(await gp.eval(() => document.getElementById('replay-banner').hidden), true);
        assert.equal((await gp.eval(() => window.velnoxKept.keptGames())).length, 2, 'nothing more is kept');
      });
      assert.deepEqual(gp.errors, []);
    } finally {
      await gp.close();
    }
  });

  test('a game a headless run keeps, linked by the program, plays in the page with the headless ' +
       'host\'s screens', { timeout: 10 * MINUTE }, async () => {
    const work = mkdtempSync(path.join(tmpdir(), 'velnox-linked-'));
    try {
      const run = program(['--headless', '--skip-intro', '--script', 'replay.txt', '--keep', 'kept'],
        { cwd: work, replay: botScript(), kept: true });
      assert.equal(run.status, 0, run.stderr);
      assert.equal(run.kept.length, 2, 'both games are kept');
      // The second game, rank 2: it starts from the record the first set and
      // the places it left, which its screens show.
      const [first, second] = run.kept.map((r) => items(r));
      const carry = (lines) => lines.find((l) => l.startsWith('carry '));
      assert.ok(second.includes(`record ${program(['--headless', '--replay', '1', '--keep', 'kept'],
        { cwd: work }).played.score} ABC`), 'the second game starts from the first one\'s record');
      assert.notEqual(carry(first), carry(second), 'and from the places the first left');
      const page = `${server.url}index.html?test`;
      const link = program(['--link', '2', '--keep', 'kept', '--page', page], { cwd: work });
      assert.equal(link.status, 0, link.stderr);
      assert.ok(link.stdout.startsWith(`${page}#r=`), `a link to the page: ${link.stdout}`);
      const reference = program(['--headless', '--replay', '2', '--keep', 'kept'], { cwd: work, shots: true });
      assert.equal(reference.status, 0, reference.stderr);
      const linked = await openLink(link.stdout.trim().slice(link.stdout.indexOf('?') + 1));
      assertSameScreens('the linked game', linked.shots, reference.shots);
      assert.match(linked.banner, new RegExp(`replay: ${reference.played.score} pontos`));
      assert.deepEqual(linked.kept, [], 'nothing kept');
      assert.deepEqual(linked.errors, []);
    } finally {
      rmSync(work, { recursive: true, force: true });
    }
  });

  test('broken or forged links and files give a message and keep nothing', { timeout: 4 * MINUTE }, async () => {
    const big = deflateRawSync(Buffer.from('key space\n'.repeat(120000)));
    const cases = [
      ['not base64url', { fragment: '#r=not*base64!' }, /não é base64url/],
      ['not deflate', { fragment: `#r=${base64url(Buffer.from('plain words, not deflated'))}` }, /não são deflate/],
      ['past 1 MiB', { fragment: `#r=${base64url(big)}` }, /passa de 1 MiB/],
      ['an item the script does not know', { text: 'intro skip\nkey space\njump 3\n' }, /Replay inválido: line 3: /],
      ['a record holder of four letters', { text: 'intro skip\nrecord 9000 ABCD\n' }, /Replay inválido: line 2: record's name has more than 3/],
      ['a carry of an unknown name', { text: 'carry zz 3\n' }, /Replay inválido: line 1: carry names no such variable/],
      ['a record after a key', { text: 'intro skip\nkey space\nrecord 9000 ABC\n' }, /Replay inválido: line 3: record comes before/],
      ['a game that never ends', { text: 'intro skip\nkey space\nkey space\nkey 3\n' }, /não chega ao fim/],
      ['a file past 1 MiB', { file: 'key space\n'.repeat(120000) }, /passa de 1 MiB/],
      ['a file that is no replay', { file: 'hello\n' }, /Replay inválido: line 1: /],
    ];
    const gp = await GamePage.open(browser, server.url);
    try {
      for (const [name, input, message] of cases) {
        await gp.eval(() => { document.getElementById('kept-message').hidden = true; });
        if (input.fragment) await gp.eval((f) => window.velnoxKept.openFragment(f), input.fragment);
        else if (input.text) await gp.eval((s) => window.velnoxKept.open(s), input.text);
        else {
          await gp.page.locator('#replay-file').setInputFiles(
            { name: 'replay.txt', mimeType: 'text/plain', buffer: Buffer.from(input.file) });
        }
        await gp.waitFor(() => window.velnoxKept.message() !== '', undefined, MINUTE);
        assert.match(await gp.eval(() => window.velnoxKept.message()), message, name);
        assert.equal(await gp.eval(() => window.velnoxKept.watching()), false, `${name}: not watched`);
      }
      assert.deepEqual(await gp.eval(() => window.velnoxKept.keptGames()), [], 'nothing is kept');
      assert.deepEqual(gp.errors, []);
    } finally {
      await gp.close();
    }
    // A player's page with a broken link: the message, and the normal game.
    const player = await GamePage.open(browser, server.url, { query: '#r=not*base64!' });
    try {
      await player.waitFor(() => !document.getElementById('kept-message').hidden &&
        performance.getEntriesByName('velnox-first-picture').length > 0, undefined, MINUTE);
      assert.match(await player.page.locator('#kept-message').textContent(), /não é base64url/);
      assert.deepEqual(player.errors, []);
    } finally {
      await player.close();
    }
  });

  test('the 20 best and the 20 most recent are kept, and a cut, broken or deleted index is rebuilt',
  { timeout: 2 * MINUTE }, async (t) => {
    const gp = await GamePage.open(browser, server.url);
    try {
      // 45 games a minute apart, their scores in a scrambled order.
      const games = Array.from({ length: 45 }, (_, k) => ({
        score: ((k * 17) % 45) * 100, enemies: k, waves: 1, speed: 2, difficulty: 1, name: '',
        date: new Date(Date.UTC(2026, 0, 1, 0, k)).toISOString(), replay: `# game ${k}\n`,
      }));
      await gp.eval(async (all) => { for (const g of all) await window.velnoxKept.keepGame(g); }, games);
      const best = [...games].sort((a, b) => b.score - a.score).slice(0, 20);
      const recent = games.slice(-20);
      const expected = [...new Set([...best, ...recent])].sort((a, b) => b.score - a.score).map((g) => g.replay);
      const list = () => gp.eval(() => window.velnoxKept.keptGames().then((l) => l.map((g) => g.replay)));
      assert.deepEqual(await list(), expected, 'the best and the most recent, best first');
      assert.ok(expected.length < 40 || expected.length === 40);

      const indexes = [
        ['cut to its first five', (i) => ({ best: i.best.slice(0, 5), recent: i.recent.slice(0, 5) })],
        ['deleted', () => null],
        ['not an index', () => 'garbage'],
        ['naming games that are gone', (i) => ({ best: [...i.best, 99999], recent: i.recent })],
      ];
      for (const [name, damage] of indexes) {
        await t.test(`an index ${name}`, async () => {
          const index = await gp.eval(() => window.velnoxKept.rawIndex());
          await gp.eval((v) => window.velnoxKept.rawIndex(v), damage(index));
          assert.deepEqual(await list(), expected, 'every game is listed');
          assert.deepEqual(await gp.eval(() => window.velnoxKept.rawIndex()), index, 'the index is whole again');
        });
      }
      // One more game keeps the bound with a rebuilt index.
      await gp.eval(() => window.velnoxKept.rawIndex(null));
      await gp.eval((g) => window.velnoxKept.keepGame(g),
        { ...games[0], score: 99999, date: new Date(Date.UTC(2027, 0, 1)).toISOString(), replay: '# new\n' });
      const now = await list();
      assert.equal(now[0], '# new\n', 'the new best comes first');
      assert.ok(now.length <= 40, `${now.length} games kept`);
    } finally {
      await gp.close();
    }
  });

  test('a full quota leaves the game playable, with one message', { timeout: 4 * MINUTE }, async () => {
    // A quota of a kilobyte, set before the page first opens its storage
    // (Chromium holds an origin's quota from then on; 0 would lift it).
    const context = await browser.newContext({ viewport: { width: 960, height: 720 } });
    const gp = new GamePage(context, server.url);
    gp.page = await context.newPage();
    gp.page.on('console', (m) => { if (m.type() === 'error') gp.errors.push(`console: ${m.text()}`); });
    gp.page.on('pageerror', (e) => gp.errors.push(`page error: ${e.message}`));
    const cdp = await context.newCDPSession(gp.page);
    await cdp.send('Storage.overrideQuotaForOrigin', { origin: new URL(server.url).origin, quotaSize: 1024 });
    try {
      await gp.page.goto(`${server.url}index.html?test`);
      await gp.waitFor(() => window.velnoxTest?.ready === true, undefined, MINUTE);
      // Two quick games in one run: neither can be kept, the second is played
      // all the same, and the message is said once.
      const two = QUICK_GAME + QUICK_GAME.split('\n').slice(2).join('\n');
      await gp.eval((s) => { window.velnoxTest.start({ script: s, skipIntro: true, keep: true }); }, two);
      assert.equal(await gp.ended(4 * MINUTE), 0, 'the run plays to its script\'s end');
      const kept = await gp.eval(() => window.velnoxKept.settled());
      assert.ok(kept?.error, `the game was not kept (${JSON.stringify(kept)})`);
      assert.match(await gp.eval(() => window.velnoxKept.message()), /^Sem espaço para guardar partidas/);
      assert.equal(await gp.page.locator('#kept-message').count(), 1, 'one message');
      const reads = await gp.keyReads();
      assert.equal(reads.length, two.trim().split('\n').length + 1, 'both games\' keys were read');
      assert.deepEqual(gp.errors, []);
    } finally {
      await gp.close();
    }
  });
});

// --- The installed page -------------------------------------------------------

// Waits until the page's service worker is active and controls the page.
async function controlled(page) {
  await page.evaluate(() => navigator.serviceWorker.ready);
  if (!(await page.evaluate(() => !!navigator.serviceWorker.controller))) await page.reload();
  await page.waitForFunction(() => !!navigator.serviceWorker.controller, null, { timeout: MINUTE, polling: 100 });
}

describe('the page as an app', { concurrency: true }, () => {
  test('Chromium finds nothing that keeps the page from installing', { timeout: 2 * MINUTE }, async () => {
    const profile = mkdtempSync(path.join(tmpdir(), 'velnox-profile-'));
    const context = await playwright.chromium.launchPersistentContext(profile, {
      executablePath: chromiumPath, headless: true, args: CHROMIUM_FLAGS,
    });
    try {
      const page = context.pages()[0] ?? await context.newPage();
      await page.goto(`${server.url}index.html`);
      await controlled(page);
      const cdp = await context.newCDPSession(page);
      const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
      assert.deepEqual(installabilityErrors, []);
      const manifest = JSON.parse(readFileSync(path.join(opts.page, 'manifest.webmanifest'), 'utf8'));
      assert.deepEqual(manifest.icons.map((i) => i.sizes), ['192x192', '512x512']);
    } finally {
      await context.close();
      rmSync(profile, { recursive: true, force: true });
    }
  });

  // After a visit, the page's own server stops; a reload then loads the page
  // from the service worker's cache, and a game plays to its first wave.
  async function offlineReload(contextOptions) {
    const own = await serveFolder(opts.page);
    const context = await browser.newContext({ viewport: { width: 960, height: 720 }, ...contextOptions });
    try {
      const page = await context.newPage();
      const failed = [];
      page.on('requestfailed', (r) => failed.push(`${r.url()} ${r.failure()?.errorText}`));
      await page.goto(`${own.url}index.html?test`);
      await page.waitForFunction(() => window.velnoxTest?.ready, null, { timeout: MINUTE, polling: 100 });
      if (contextOptions.serviceWorkers !== 'block') {
        await controlled(page);
        // The test hook is not among the files cached at install: the worker
        // keeps it once the controlled page has fetched it through it.
        await page.waitForFunction(() => window.velnoxTest?.ready, null, { timeout: MINUTE, polling: 100 });
        await page.waitForFunction(() => caches.match('test-hook.js').then((r) => !!r), null,
          { timeout: MINUTE, polling: 100 });
      }
      await own.close();
      try {
        await page.reload({ timeout: 20000 });
        await page.waitForFunction(() => window.velnoxTest?.ready, null, { timeout: MINUTE, polling: 100 });
      } catch (err) {
        return { loaded: false, why: `${err.message.split('\n')[0]}; failed: ${failed.join(', ')}` };
      }
      await page.evaluate((s) => { window.velnoxTest.start({ script: s, skipIntro: true, trace: true }); },
        QUICK_GAME);
      await page.waitForFunction(() => window.velnoxTest.trace.length > 1, null, { timeout: MINUTE, polling: 100 });
      const waves = await page.evaluate(() => window.velnoxTest.trace.slice(1).map((l) => Number(l.split('\t')[1])));
      return { loaded: true, waves };
    } finally {
      await context.close();
      await own.close().catch(() => {});
    }
  }

  test('after a visit the page loads offline and a game plays to its first wave; with service ' +
       'workers blocked it does not load', { timeout: 3 * MINUTE }, async () => {
    const [cached, blocked] = await Promise.all([offlineReload({}), offlineReload({ serviceWorkers: 'block' })]);
    assert.equal(cached.loaded, true, `the page loads offline from its cache (${cached.why})`);
    assert.equal(cached.waves[0], 1, 'a game plays its first wave');
    assert.equal(blocked.loaded, false, 'without its service worker the page does not load offline');
  });

  test('a new build\'s service worker replaces the old cache once no page of the old one is open',
  { timeout: 2 * MINUTE }, async () => {
    const folder = mkdtempSync(path.join(tmpdir(), 'velnox-page-'));
    cpSync(opts.page, folder, { recursive: true });
    const own = await serveFolder(folder);
    const context = await browser.newContext();
    try {
      const caches = (page) => page.evaluate(() => caches.keys());
      const old = readFileSync(path.join(folder, 'sw.js'), 'utf8').match(/const CACHE = '([^']+)'/)[1];
      let page = await context.newPage();
      await page.goto(`${own.url}index.html`);
      await controlled(page);
      assert.deepEqual(await caches(page), [old]);
      // The next build: another cache name.
      const next = 'velnox-0123456789abcdef';
      assert.notEqual(next, old);
      const sw = path.join(folder, 'sw.js');
      writeFileSync(sw, readFileSync(sw, 'utf8').replace(old, next));
      await page.evaluate(() => navigator.serviceWorker.getRegistration().then((r) => r.update()));
      await page.waitForFunction(() => navigator.serviceWorker.getRegistration().then((r) => !!r.waiting),
        null, { timeout: MINUTE, polling: 100 });
      assert.ok((await caches(page)).includes(old), 'the old cache stays while its page is open');
      await page.close();
      page = await context.newPage();
      await page.goto(`${own.url}index.html`);
      await page.waitForFunction((n) => caches.keys().then((k) => k.length === 1 && k[0] === n), next,
        { timeout: MINUTE, polling: 100 });
    } finally {
      await context.close();
      await own.close();
      rmSync(folder, { recursive: true, force: true });
    }
  });

  test('the service worker\'s cache is named after this build\'s files and lists every file of the page', () => {
    const sw = readFileSync(path.join(opts.page, 'sw.js'), 'utf8');
    assert.match(sw, /const CACHE = 'velnox-[0-9a-f]{16}';/);
    const files = JSON.parse(sw.match(/const FILES = (\[.*\]);/)[1].replace(/'/g, '"'));
    for (const f of ['index.html', 'main.js', 'kept-ui.js', 'velnox.js', 'velnox.wasm', 'synth.wasm',
      'speaker-worklet.js', 'manifest.webmanifest', 'icon-192.png', 'icon-512.png']) {
      assert.ok(files.includes(`./${f}`), `${f} is cached`);
    }
  });
});
