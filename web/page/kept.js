// The kept games in IndexedDB: one record per game (its replay with what the
// replay reached when checked, the name and the date) in the store `games`,
// and an index (the ids best first and most recent first) in `meta`. A game
// and the index it changes are written in one transaction, so either both
// are or neither. An index that is missing, broken or does not list exactly
// the games there are is rebuilt from the games' own records.

const DB = 'velnox';
const GAMES = 'games';
const META = 'meta';
const INDEX = 'index';
// The 20 best and the 20 most recent are kept (a game may be both).
export const BEST = 20;
export const RECENT = 20;

let opened = null;

function promised(request) {
  return new Promise((resolve, reject) => {
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  });
}

function done(tx) {
  return new Promise((resolve, reject) => {
    tx.oncomplete = () => resolve();
    tx.onabort = () => reject(tx.error ?? new DOMException('aborted', 'AbortError'));
    tx.onerror = () => {};
  });
}

// A transaction's end, awaited last: its failure is said there, not also as
// a promise nobody waited for.
function ending(tx) {
  const finished = done(tx);
  finished.catch(() => {});
  return finished;
}

function db() {
  opened ??= new Promise((resolve, reject) => {
    const request = indexedDB.open(DB, 1);
    request.onupgradeneeded = () => {
      request.result.createObjectStore(GAMES, {keyPath: 'id', autoIncrement: true});
      request.result.createObjectStore(META);
    };
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  });
  opened.catch(() => { opened = null; });
  return opened;
}

// Best first: the higher score, then the later game.
const better = (a, b) => b.score - a.score || b.date.localeCompare(a.date) || b.id - a.id;
const later = (a, b) => b.date.localeCompare(a.date) || b.id - a.id;

// The ids kept of these games, and the index that lists them.
function bounded(games) {
  const best = [...games].sort(better).slice(0, BEST);
  const recent = [...games].sort(later).slice(0, RECENT);
  const keep = new Set([...best, ...recent].map((g) => g.id));
  return {keep, index: {best: [...games].filter((g) => keep.has(g.id)).sort(better).map((g) => g.id),
    recent: recent.map((g) => g.id)}};
}

function indexValid(index, keys) {
  if (!index || !Array.isArray(index.best) || !Array.isArray(index.recent)) return false;
  if (!index.best.every(Number.isInteger) || !index.recent.every(Number.isInteger)) return false;
  const listed = new Set(index.best);
  return listed.size === keys.length && keys.every((k) => listed.has(k)) &&
    index.recent.every((k) => listed.has(k));
}

// Keeps a game ({score, enemies, waves, speed, difficulty, name, date,
// replay}): resolves to whether it was the first kept. Rejects with the
// storage's error (QuotaExceededError when full).
export async function keepGame(game) {
  const tx = (await db()).transaction([GAMES, META], 'readwrite');
  const games = tx.objectStore(GAMES);
  const finished = ending(tx);
  const before = await promised(games.getAll());
  const id = await promised(games.add(game));
  const all = [...before, {...game, id}];
  const {keep, index} = bounded(all);
  for (const g of all) if (!keep.has(g.id)) games.delete(g.id);
  tx.objectStore(META).put(index, INDEX);
  await finished;
  return before.length === 0;
}

// The kept games, best first; the index rebuilt first when it needs it.
export async function keptGames() {
  const tx = (await db()).transaction([GAMES, META], 'readwrite');
  const finished = ending(tx);
  const [games, index] = await Promise.all([promised(tx.objectStore(GAMES).getAll()),
    promised(tx.objectStore(META).get(INDEX))]);
  let order = index;
  if (!indexValid(index, games.map((g) => g.id))) {
    order = bounded(games).index;
    tx.objectStore(META).put(order, INDEX);
  }
  await finished;
  const byId = new Map(games.map((g) => [g.id, g]));
  return order.best.map((id) => byId.get(id));
}

// For the tests: the index as stored (undefined when missing), set or
// deleted as a fault would leave it, and everything forgotten.
export async function rawIndex(value) {
  const tx = (await db()).transaction(META, 'readwrite');
  const finished = ending(tx);
  const store = tx.objectStore(META);
  const old = await promised(store.get(INDEX));
  if (value === null) store.delete(INDEX);
  else if (value !== undefined) store.put(value, INDEX);
  await finished;
  return old;
}

export async function forgetAll() {
  const tx = (await db()).transaction([GAMES, META], 'readwrite');
  const finished = ending(tx);
  tx.objectStore(GAMES).clear();
  tx.objectStore(META).clear();
  await finished;
}
