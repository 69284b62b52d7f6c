// A replay: a script in the program's --script format that plays one game
// alone, its start items (intro, record, carry) first; the game reads it
// whole, those items included, as the headless host does. This module holds
// only the link's codec: a link holds a replay in the page's address's
// fragment, "#r=" and the script deflated (raw) in base64url. Every way in is
// bounded: a replay never grows past MAX_REPLAY bytes.

export const FRAGMENT = '#r=';
export const MAX_REPLAY = 1 << 20;

// An error the page shows as it is.
export class ReplayError extends Error {}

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
