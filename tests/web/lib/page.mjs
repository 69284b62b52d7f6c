// One page of the game in test mode, in a browser context of its own: what
// it logged as errors and every request it made are kept.
export class GamePage {
  static async open(browser, baseUrl, { touch = false, init = null, query = 'test' } = {}) {
    const context = await browser.newContext({
      hasTouch: touch,
      isMobile: false,
      viewport: { width: 960, height: 720 },
    });
    const self = new GamePage(context, baseUrl);
    context.on('request', (r) => self.requests.push(r.url()));
    self.page = await context.newPage();
    self.page.on('console', (m) => { if (m.type() === 'error') self.errors.push(`console: ${m.text()}`); });
    self.page.on('pageerror', (e) => self.errors.push(`page error: ${e.message}`));
    self.page.on('requestfailed', (r) => self.errors.push(`request failed: ${r.url()}`));
    if (init) await self.page.addInitScript(init);
    await self.page.goto(`${baseUrl}index.html${query ? `?${query}` : ''}`);
    if (query === 'test') {
      await self.page.waitForFunction(() => window.velnoxTest && window.velnoxTest.ready === true,
        null, { timeout: 60000, polling: 50 });
    }
    return self;
  }

  constructor(context, baseUrl) {
    this.context = context;
    this.baseUrl = baseUrl;
    this.requests = [];
    this.errors = [];
  }

  eval(f, arg) { return this.page.evaluate(f, arg); }

  start(options) { return this.eval((o) => { window.velnoxTest.start(o); }, options); }

  status() { return this.eval(() => window.velnoxTest.status); }

  keyReads() { return this.eval(() => window.velnoxTest.keyReads.slice()); }

  audio() { return this.eval(() => window.velnoxTest.audio()); }

  screen() { return this.eval(() => window.velnoxTest.screen()); }

  // Trace lines from the k-th on.
  trace(from = 0) { return this.eval((k) => window.velnoxTest.trace.slice(k), from); }

  // Waits until f(arg) holds in the page.
  waitFor(f, arg, timeout) {
    return this.page.waitForFunction(f, arg, { timeout, polling: 100 });
  }

  // Waits until the run has ended; returns its status.
  async ended(timeout) {
    await this.waitFor(() => window.velnoxTest.status !== null, undefined, timeout);
    return this.status();
  }

  // Waits until n key codes have been read.
  keyReadsReach(n, timeout) {
    return this.waitFor((k) => window.velnoxTest.keyReads.length >= k, n, timeout);
  }

  // The shots taken so far, fetched a few at a time (each is 64,000 digits
  // or more).
  async shots() {
    const count = await this.eval(() => window.velnoxTest.shots.length);
    const out = [];
    for (let k = 0; k < count; k += 4) {
      out.push(...await this.eval((a) => window.velnoxTest.shots.slice(a, a + 4)
        .map((s) => ({ width: s.width, height: s.height, pixels: s.pixels })), k));
    }
    return out;
  }

  // The requests that left the page's own folder.
  outsideRequests() {
    return this.requests.filter((u) => !u.startsWith(this.baseUrl) && !/^(data|blob):/.test(u));
  }

  close() { return this.context.close(); }
}

export function sleep(ms) { return new Promise((resolve) => setTimeout(resolve, ms)); }
