// Debian's Chromium driven through playwright-core: no browser of its own is
// downloaded. $VELNOX_CHROMIUM names another executable.
import { accessSync, constants } from 'node:fs';
import path from 'node:path';

export const CHROMIUM_FLAGS = [
  '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
  '--disable-component-update', '--disable-sync',
];

function executable(file) {
  try {
    accessSync(file, constants.X_OK);
    return true;
  } catch {
    return false;
  }
}

// The Chromium to run, or null when there is none.
export function findChromium() {
  const chosen = process.env.VELNOX_CHROMIUM;
  if (chosen) return executable(chosen) ? chosen : null;
  for (const dir of (process.env.PATH ?? '').split(path.delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      const file = path.join(dir || '.', name);
      if (executable(file)) return file;
    }
  }
  return null;
}

// playwright-core from tests/web/node_modules, or null when not installed.
export async function loadPlaywright() {
  try {
    return await import('playwright-core');
  } catch {
    return null;
  }
}

// Starts Chromium; playwright gives it a fresh profile folder of its own,
// removed when it closes. Extra flags may be given; headed, it opens its
// windows on $DISPLAY.
export async function launchChromium(playwright, executablePath, extraFlags = [], { headless = true } = {}) {
  return playwright.chromium.launch({
    executablePath,
    headless,
    args: [...CHROMIUM_FLAGS, ...extraFlags],
  });
}
