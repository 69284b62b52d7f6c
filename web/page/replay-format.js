// A replay: a script in the program's --script format that plays one game
// alone. It begins with the items that set the start its game had in the run
// it was cut from, then the game's own keys, holds and times:
//
//   intro skip          the opening show is not played (intro play plays it)
//   record S NAME       the record S held by NAME (up to three characters,
//                       the rest of the line as it stands, maybe empty)
//   carry xp V yp V ... the objects' places the game before left
//
// This module is the one place the page knows these items by name; the game
// reads the rest. A link holds a replay in the page's address's fragment:
// "#r=" and the script deflated (raw) in base64url. Every way in is bounded:
// a replay never grows past MAX_REPLAY bytes.

export const FRAGMENT = '#r=';
export const MAX_REPLAY = 1 << 20;
// The carried values, in the order the game's entry takes them; whole ones
// are the x of each.
export const CARRIED = [['xp', true], ['yp', false], ['xv', true], ['yv', false], ['xb', true], ['yb', false]];

// An error the page shows as it is.
export class ReplayError extends Error {}

const NUMBER = /^-?\d+(\.\d+)?$/;

function number(v) {
  return Number.isInteger(v) ? String(v) : String(Math.fround(v));
}

// The replay of a finished game: its start ({record, holder, carried}) and
// the body the game cut from the run.
export function formatReplay(start, body) {
  const carry = CARRIED.map(([name], k) => `${name} ${number(start.carried[k])}`).join(' ');
  return `intro skip\nrecord ${number(start.record)} ${start.holder}\ncarry ${carry}\n${body}`;
}

// The start items of a replay, taken out of its text: {skipIntro, record,
// holder, carried (NaN where not given), script}, the script with those
// lines left blank so that the game's errors name the right lines. Throws a
// ReplayError for a start item that is malformed, repeated or late.
export function parseStart(text) {
  const lines = text.split('\n');
  const out = {skipIntro: false, record: NaN, holder: '', carried: CARRIED.map(() => NaN)};
  let seenRecord = false, seenCarry = false;
  const bad = (k, why) => new ReplayError(`Replay inválido: linha ${k + 1}: ${why}`);
  for (let k = 0; k < lines.length; ++k) {
    const line = lines[k].replace(/\r$/, '');
    const word = line.trimStart().split(/\s+/, 1)[0];
    if (word === '' || word.startsWith('#')) continue;
    if (word === 'intro') {
      const arg = line.trim().split(/\s+/)[1];
      if (arg !== 'skip' && arg !== 'play') throw bad(k, 'intro quer skip ou play');
      out.skipIntro = arg === 'skip';
    } else if (word === 'record') {
      const m = /^\s*record\s+(\S+) ?(.*)$/.exec(line);
      if (seenRecord || !m || !NUMBER.test(m[1])) throw bad(k, 'record quer um número e um nome');
      if (m[2].length > 3 || !/^[\x20-\x7e]*$/.test(m[2])) throw bad(k, 'o nome do record tem até 3 letras');
      out.record = Number(m[1]);
      out.holder = m[2];
      seenRecord = true;
    } else if (word === 'carry') {
      const words = line.trim().split(/\s+/).slice(1);
      if (seenCarry || words.length === 0 || words.length % 2 !== 0) throw bad(k, 'carry quer pares de nome e valor');
      for (let w = 0; w < words.length; w += 2) {
        const at = CARRIED.findIndex(([name]) => name === words[w]);
        if (at < 0 || !NUMBER.test(words[w + 1]) || !Number.isNaN(out.carried[at]) ||
            (CARRIED[at][1] && !Number.isInteger(Number(words[w + 1])))) {
          throw bad(k, `carry: ${words[w]} ${words[w + 1]}`);
        }
        out.carried[at] = Number(words[w + 1]);
      }
      seenCarry = true;
    } else {
      break;  // the game's own items from here on
    }
    lines[k] = '';
  }
  out.script = lines.join('\n');
  return out;
}

function toBase64url(bytes) {
  let s = '';
  for (let k = 0; k < bytes.length; k += 0x8000) s += String.fromCharCode(...bytes.subarray(k, k + 0x8000));
  return btoa(s).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}

function fromBase64url(text) {
  if (!/^[A-Za-z0-9_-]+={0,2}$/.test(text) || text.replace(/=+$/, '').length % 4 === 1) {
    throw new ReplayError('Link de replay inválido: não é base64url.');
  }
  const s = atob(text.replace(/=+$/, '').replace(/-/g, '+').replace(/_/g, '/'));
  return Uint8Array.from(s, (c) => c.charCodeAt(0));
}

// Inflates bytes with one of the browser's formats; stops past MAX_REPLAY.
async function inflate(bytes, format) {
  const reader = new Blob([bytes]).stream().pipeThrough(new DecompressionStream(format)).getReader();
  const parts = [];
  let size = 0;
  for (;;) {
    const {done, value} = await reader.read();
    if (done) break;
    size += value.length;
    if (size > MAX_REPLAY) {
      reader.cancel().catch(() => {});
      throw new ReplayError('Replay inválido: passa de 1 MiB descomprimido.');
    }
    parts.push(value);
  }
  return new TextDecoder().decode(await new Blob(parts).arrayBuffer());
}

// The link's fragment ("#r=...") for a replay.
export async function replayFragment(text) {
  const stream = new Blob([text]).stream().pipeThrough(new CompressionStream('deflate-raw'));
  return FRAGMENT + toBase64url(new Uint8Array(await new Response(stream).arrayBuffer()));
}

// The replay a fragment holds (raw deflate, or deflate with its zlib
// header). Throws a ReplayError that says what is wrong with it.
export async function replayFromFragment(fragment) {
  const bytes = fromBase64url(fragment.slice(FRAGMENT.length).split('&')[0]);
  for (const format of ['deflate-raw', 'deflate']) {
    try {
      return await inflate(bytes, format);
    } catch (err) {
      if (err instanceof ReplayError) throw err;
    }
  }
  throw new ReplayError('Link de replay inválido: os dados não são deflate.');
}

// The replay a file holds, read to at most MAX_REPLAY bytes.
export async function replayFromFile(file) {
  if (file.size > MAX_REPLAY) throw new ReplayError('Arquivo de replay inválido: passa de 1 MiB.');
  return file.text();
}
