// The kept games on the page: every game a player's run finishes is checked
// (its replay played in virtual time) and kept with what the replay reached;
// the list below the canvas offers each to watch, as a link to copy and as a
// file to download. A replay from a link (#r=...), a chosen or dropped file
// is checked the same way before it is watched; one that is broken gives a
// message and the normal game, and nothing is kept from it. While a replay
// plays the page says so, and the page's keys do not play (Esc ends it).
import {M} from './game.js';
import {forgetAll, keepGame, keptGames, rawIndex} from './kept.js';
import {checkReplay} from './replay-check.js';
import {
  FRAGMENT, ReplayError, replayFragment, replayFromFile, replayFromFragment,
} from './replay-format.js';

const $ = (id) => document.getElementById(id);
const SPEEDS = ['?', 'Lento', 'Medio', 'Rapido'];
const DIFFICULTIES = ['?', 'Facil', 'Dificil'];
// The run kinds of the game's entry.
const PLAY = 0, KEEP = 1, WATCH = 2;

let page = null;       // {run, stop, busy, playerRun, testMode}
let watching = null;   // the replay being watched: {game}
let storageWarned = false;
let keeping = Promise.resolve();
let lastKept = null;   // for the tests: the last game kept, or the reason it was not

function say(text) {
  const p = $('kept-message');
  p.textContent = text;
  p.hidden = !text;
}

function describe(g) {
  const name = g.name ? `, ${g.name}` : '';
  return `${Math.round(g.score)} pontos, ${g.enemies} inimigos, ${g.waves} ondas, ` +
    `${SPEEDS[g.speed] ?? '?'}, ${DIFFICULTIES[g.difficulty] ?? '?'}${name}`;
}

function pageLink(fragment) {
  return `${location.origin}${location.pathname}${fragment}`;
}

function download(game) {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(new Blob([game.replay], {type: 'text/plain'}));
  link.download = `velnox-${Math.round(game.score)}-${game.date.slice(0, 19).replace(/[:T]/g, '-')}.txt`;
  link.click();
  setTimeout(() => URL.revokeObjectURL(link.href), 10000);
}

async function copyLink(game) {
  const link = pageLink(await replayFragment(game.replay));
  try {
    await navigator.clipboard.writeText(link);
    say('Link copiado.');
  } catch {
    say(`Link: ${link}`);
  }
}

function button(text, action) {
  const b = document.createElement('button');
  b.textContent = text;
  b.addEventListener('click', () => {
    b.blur();
    action().catch((err) => say(err.message));
  });
  return b;
}

// The list, best first.
async function showList() {
  let games;
  try {
    games = await keptGames();
  } catch {
    return;  // no storage: nothing to list
  }
  const list = $('kept-list');
  list.replaceChildren(...games.map((g, k) => {
    const li = document.createElement('li');
    const text = document.createElement('span');
    text.textContent = `${k + 1}. ${describe(g)}, ${new Date(g.date).toLocaleString('pt-BR')} `;
    li.append(text, button('assistir', () => watch(g.replay)), button('copiar link', () => copyLink(g)),
      button('baixar', async () => download(g)));
    return li;
  }));
  $('kept-empty').hidden = games.length > 0;
}

// A player's game has ended in the run going on (the game's entry calls this
// as the next round begins, with the replay it cut): its replay is checked
// and kept.
export function gameEnded(played) {
  if (watching) return;
  keeping = keeping.then(() => keep(played.replay, played));
}

async function keep(replay, played) {
  let checked;
  try {
    checked = (await checkReplay(replay)).game;
  } catch (err) {
    lastKept = {error: err.message};
    console.error(`velnox: a finished game's replay does not play back: ${err.message}`);
    return;
  }
  if (checked.score !== played.score) {
    console.error(`velnox: the replay reaches ${checked.score}, the game played ${played.score}`);
  }
  const game = {...checked, date: new Date().toISOString(), replay};
  try {
    const first = await keepGame(game);
    if (first) navigator.storage?.persist?.().catch(() => {});
    lastKept = {game, played};
  } catch (err) {
    lastKept = {error: err.name, played};
    if (!storageWarned) {
      storageWarned = true;
      say(err.name === 'QuotaExceededError'
        ? 'Sem espaço para guardar partidas: o jogo continua, mas esta partida não foi guardada.'
        : 'Não foi possível guardar a partida: o jogo continua.');
    }
    return;
  }
  await showList();
}

// What the next run is: a watched replay's, or a player's, whose games are
// kept when the run has no script.
export function prepareRun(options) {
  if (!M) return;
  const keeps = options.keep ?? (options.script === undefined && !page.testMode);
  const kind = options.watch ? WATCH : keeps ? KEEP : PLAY;
  M._velnox_run_kind(kind);
}

// A run has ended: after a watched replay the normal game goes on.
export function runEnded(options) {
  if (!options.watch) return;
  watching = null;
  root().classList.remove('watching');
  $('replay-banner').hidden = true;
  if (!page.testMode) page.run(page.playerRun());
}

const root = () => document.documentElement;

// Checks a replay's text and watches it: the current run is stopped first.
async function watch(text) {
  let checked;
  try {
    checked = await checkReplay(text);
  } catch (err) {
    throw err instanceof ReplayError ? err : new ReplayError(`Replay inválido: ${err.message}`);
  }
  await page.stop();
  watching = checked;
  say('');
  const banner = $('replay-banner');
  banner.textContent = `Assistindo a um replay: ${describe(checked.game)}. Esc termina.`;
  banner.hidden = false;
  root().classList.add('watching');
  page.run({script: text, clock: 0, watch: checked});
  return checked.game;
}

// A replay from outside (a link's fragment or a file's text): watched, or a
// message and the normal game. Resolves to the game watched, or null.
async function open(getText) {
  try {
    return await watch(await getText());
  } catch (err) {
    say(err instanceof ReplayError ? err.message : `Replay inválido: ${err.message}`);
    if (!page.testMode && !page.busy()) page.run(page.playerRun());
    return null;
  }
}

function openFile(file) {
  if (file) open(() => replayFromFile(file));
}

// Installs the list and the ways a replay comes in. p: {run(options),
// stop() -> Promise once no run goes, busy(), testMode}. Returns start(),
// which begins the page: the link's replay, or the normal game.
export function installKept(p) {
  page = p;
  $('replay-file').addEventListener('change', (e) => {
    openFile(e.target.files[0]);
    e.target.value = '';
  });
  window.addEventListener('dragover', (e) => e.preventDefault());
  window.addEventListener('drop', (e) => {
    e.preventDefault();
    openFile(e.dataTransfer?.files?.[0]);
  });
  window.addEventListener('hashchange', () => {
    if (location.hash.startsWith(FRAGMENT)) open(() => replayFromFragment(location.hash));
  });
  if (p.testMode) {
    window.velnoxKept = {
      keptGames, keepGame, rawIndex, forgetAll, showList, replayFragment,
      check: (text) => checkReplay(text).then((r) => r.game),
      checkFragment: (f) => replayFromFragment(f).then(checkReplay).then((r) => r.game),
      open: (text) => open(async () => text),
      openFragment: (fragment) => open(() => replayFromFragment(fragment)),
      message: () => ($('kept-message').hidden ? '' : $('kept-message').textContent),
      watching: () => !!watching,
      lastKept: () => lastKept,
      settled: () => keeping.then(() => lastKept),
    };
  }
  showList();
  return () => {
    if (location.hash.startsWith(FRAGMENT)) return open(() => replayFromFragment(location.hash));
    if (!p.testMode) p.run(p.playerRun());
    return null;
  };
}
