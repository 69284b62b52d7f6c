// Indexed PNG files as the hosts write them (8 bits a pixel, each pixel its
// colour number), read into and written from the page's form of a screen:
// {width, height, pixels}, pixels a string of one digit per pixel, row
// after row.
import { inflateSync, deflateSync } from 'node:zlib';

const SIGNATURE = Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]);

function paeth(a, b, c) {
  const p = a + b - c;
  const pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

// Reads an 8-bit indexed (or 8-bit grey) PNG; throws on anything else.
export function readIndexedPng(bytes) {
  if (!bytes.subarray(0, 8).equals(SIGNATURE)) throw new Error('not a PNG file');
  let width = 0, height = 0, depth = 0, type = 0, interlace = 0;
  const data = [];
  for (let at = 8; at < bytes.length;) {
    const length = bytes.readUInt32BE(at);
    const kind = bytes.toString('latin1', at + 4, at + 8);
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (kind === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      depth = body[8];
      type = body[9];
      interlace = body[12];
    } else if (kind === 'IDAT') {
      data.push(body);
    } else if (kind === 'IEND') {
      break;
    }
    at += 12 + length;
  }
  if (depth !== 8 || (type !== 3 && type !== 0) || interlace !== 0) {
    throw new Error(`PNG of depth ${depth}, type ${type}, interlace ${interlace}: not 8-bit indexed`);
  }
  const raw = inflateSync(Buffer.concat(data));
  if (raw.length !== height * (width + 1)) throw new Error('PNG data of the wrong size');
  const out = Buffer.alloc(width * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (width + 1)];
    const row = raw.subarray(y * (width + 1) + 1, (y + 1) * (width + 1));
    const o = y * width;
    for (let x = 0; x < width; ++x) {
      const a = x > 0 ? out[o + x - 1] : 0;
      const b = y > 0 ? out[o - width + x] : 0;
      const c = x > 0 && y > 0 ? out[o - width + x - 1] : 0;
      let v = row[x];
      if (filter === 1) v += a;
      else if (filter === 2) v += b;
      else if (filter === 3) v += (a + b) >> 1;
      else if (filter === 4) v += paeth(a, b, c);
      else if (filter !== 0) throw new Error(`PNG row filter ${filter}`);
      out[o + x] = v & 0xff;
    }
  }
  let pixels = '';
  for (let k = 0; k < out.length; k += 4096) {
    pixels += Array.from(out.subarray(k, k + 4096), (v) => String.fromCharCode(48 + v)).join('');
  }
  return { width, height, pixels };
}

function crc32(buf) {
  let c = ~0;
  for (const byte of buf) {
    c ^= byte;
    for (let k = 0; k < 8; ++k) c = (c >>> 1) ^ (0xedb88320 & -(c & 1));
  }
  return ~c >>> 0;
}

function chunk(kind, body) {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(body.length, 0);
  head.write(kind, 4, 'latin1');
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), body])), 0);
  return Buffer.concat([head, body, crc]);
}

// The screen's four colours, and the text screen's two.
const GRAPHICS = [[0, 0, 0], [0x55, 0xff, 0x55], [0xff, 0x55, 0x55], [0xff, 0xff, 0x55]];
const TEXT = [[0, 0, 0], [0xaa, 0xaa, 0xaa]];

// A screen in the page's form as an indexed PNG (to look at a mismatch).
export function writeIndexedPng(shot) {
  const { width, height, pixels } = shot;
  const palette = width === 640 ? TEXT : GRAPHICS;
  const head = Buffer.alloc(13);
  head.writeUInt32BE(width, 0);
  head.writeUInt32BE(height, 4);
  head[8] = 8;
  head[9] = 3;
  const raw = Buffer.alloc(height * (width + 1));
  for (let y = 0; y < height; ++y) {
    for (let x = 0; x < width; ++x) {
      const v = pixels.charCodeAt(y * width + x) - 48;
      raw[y * (width + 1) + 1 + x] = v >= 0 && v < palette.length ? v : 0;
    }
  }
  return Buffer.concat([SIGNATURE, chunk('IHDR', head), chunk('PLTE', Buffer.from(palette.flat())),
    chunk('IDAT', deflateSync(raw)), chunk('IEND', Buffer.alloc(0))]);
}

// Where two screens differ: null when equal, else the count and the box.
export function compareShots(a, b) {
  if (a.width !== b.width || a.height !== b.height) {
    return { size: `${a.width} x ${a.height} against ${b.width} x ${b.height}` };
  }
  if (a.pixels === b.pixels) return null;
  let count = 0, left = a.width, top = a.height, right = -1, bottom = -1;
  for (let k = 0; k < a.pixels.length; ++k) {
    if (a.pixels[k] === b.pixels[k]) continue;
    ++count;
    const x = k % a.width, y = Math.floor(k / a.width);
    left = Math.min(left, x); right = Math.max(right, x);
    top = Math.min(top, y); bottom = Math.max(bottom, y);
  }
  if (a.pixels.length !== b.pixels.length) return { size: 'pixel strings of different lengths' };
  return { count, box: [left, top, right, bottom] };
}
