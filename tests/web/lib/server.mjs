// A static server for the page's folder on a free port of 127.0.0.1: only
// regular files inside the folder are served (a link that leads out of it is
// not followed); a path that leaves it, or any method but GET and HEAD, is
// refused.
import { createServer } from 'node:http';
import { readFile, realpath, stat } from 'node:fs/promises';
import path from 'node:path';

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.css': 'text/css; charset=utf-8',
  '.json': 'application/json',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
  '.ico': 'image/x-icon',
  '.txt': 'text/plain; charset=utf-8',
  '.webmanifest': 'application/manifest+json',
};

// Resolves the request's path inside root, or null when it would leave it.
export function resolveInside(root, urlPath) {
  let decoded;
  try {
    decoded = decodeURIComponent(urlPath);
  } catch {
    return null;
  }
  if (decoded.includes('\0')) return null;
  const parts = decoded.split(/[\\/]+/).filter((p) => p !== '' && p !== '.');
  if (parts.includes('..')) return null;
  const full = path.join(root, ...parts);
  const relative = path.relative(root, full);
  if (relative.startsWith('..') || path.isAbsolute(relative)) return null;
  return full;
}

// Serves root; resolves to {url, close(), served} once listening. `served`
// lists the paths asked for, with their status.
export async function serveFolder(root) {
  const base = path.resolve(root);
  const served = [];
  const server = createServer(async (req, res) => {
    const url = new URL(req.url, 'http://localhost');
    const note = (status) => served.push({ path: url.pathname, status });
    if (req.method !== 'GET' && req.method !== 'HEAD') {
      note(405);
      res.writeHead(405, { Allow: 'GET, HEAD' }).end();
      return;
    }
    let file = resolveInside(base, url.pathname);
    if (file === null) {
      note(403);
      res.writeHead(403).end();
      return;
    }
    try {
      if ((await stat(file)).isDirectory()) file = path.join(file, 'index.html');
      // Where links lead: still inside the folder, and a regular file.
      const real = await realpath(file);
      const inside = path.relative(await realpath(base), real);
      if (inside.startsWith('..') || path.isAbsolute(inside) || !(await stat(real)).isFile()) {
        throw new Error('not a file of the folder');
      }
      const body = await readFile(real);
      note(200);
      res.writeHead(200, {
        'Content-Type': TYPES[path.extname(file).toLowerCase()] ?? 'application/octet-stream',
        'Content-Length': body.length,
        'Cache-Control': 'no-store',
      });
      res.end(req.method === 'HEAD' ? undefined : body);
    } catch {
      note(404);
      res.writeHead(404).end();
    }
  });
  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(0, '127.0.0.1', resolve);
  });
  const { port } = server.address();
  return {
    url: `http://127.0.0.1:${port}/`,
    served,
    close: () => new Promise((resolve) => { server.closeAllConnections?.(); server.close(resolve); }),
  };
}
