// Plays movies in the Ruffle web player inside Debian's Chromium and reads the
// stage back as pixels, so tests can press keys and check what the reader sees.
//
// Everything stays on this machine: an HTTP server on 127.0.0.1 serves the
// player page at /, Ruffle's own files from node_modules at /ruffle/ and a
// folder of movies at /movies/; the browser resolves no host names at all.
//
// Use:
//   const h = await startHarness({ movieRoot: dir });   // server + browser
//   await h.play('book.swf', {}, async (p) => {          // a fresh page; logs on failure
//     await p.waitForPicture(page1, 0, 0);               // polls screenshots
//     await p.press('ArrowRight');
//     await p.waitForPicture(page1, -35, 0);
//     const where = findOffset(await p.screenshot(), page1);
//   });
//   await h.close();
// h.movieUrl(rel) gives the absolute URL of a file under movieRoot (for
// --parts-url), h.requests lists what the server answered.
//
// What Ruffle 0.6.0 does here (harness.test.mjs checks each point):
// - A movie's relative URLs (GetURL2, loadMovie into a sprite) resolve against
//   the `base` option, and against the *page* when there is none, never against
//   the movie's own URL; a relative `base` is itself taken against the page, and
//   "/x" against the page's origin. So every movie gets `base` = the absolute
//   URL of its own folder with a trailing "/": "parts/1.swf" in
//   /movies/book.swf then loads /movies/parts/1.swf, as a standalone player
//   would. Absolute http://127.0.0.1:PORT/... URLs load whatever `base` is.
// - The stage is drawn at 1:1: a bitmap at a whole-pixel offset comes out
//   exact, with the smoothed (0x41) fill as with the plain one.
// - A movie loaded into a sprite keeps the sprite's position; its
//   SetBackgroundColor is ignored (the first movie's background stays).
// - Keys reach the movie only once the player element has focus; a click on
//   the stage gives it. Button key-press conditions: the 16-bit little-endian
//   condition word holds the key code in its top 7 bits (keyCode << 9, i.e. the
//   second byte is keyCode << 1); ArrowLeft, ArrowRight, ArrowUp, ArrowDown,
//   PageUp and PageDown arrive as 1, 2, 14, 15, 16 and 17.
// - The button's actions run when the key arrives; the change is on screen
//   60-115 ms after the press (one frame at 12 fps, plus a screenshot of about
//   30 ms). A four-frame animation ends about 260 ms after its key. Waits poll
//   screenshots until the expected picture shows, within a time limit.
// - FSCommand2 (0x2D) is logged as "Unknown AVM1 opcode: Unknown { opcode: 45 }"
//   and skipped.
// - With --disable-gpu, WebGL runs on SwiftShader (renderer "wgpu-webgl"); Ruffle
//   then reports a CPU adapter and opens a notice about hardware acceleration
//   over the stage on the first mouse-over. The page closes it at once.

import { createServer } from 'node:http';
import { accessSync, constants, createReadStream, existsSync, mkdirSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { PNG } from 'pngjs';
import { chromium } from 'playwright-core';

const here = path.dirname(fileURLToPath(import.meta.url));
const require = createRequire(import.meta.url);

export const STAGE_WIDTH = 320;
export const STAGE_HEIGHT = 240;
export const FRAME_MS = 1000 / 12;

const DEFAULT_TIMEOUT_MS = 5000;

/** Folder of the installed Ruffle web build; throws a clear error when it is missing. */
export function ruffleDir() {
  const pkg = require.resolve('@ruffle-rs/ruffle/package.json');
  return path.dirname(pkg);
}

export function ruffleVersion() {
  return JSON.parse(readFileSync(path.join(ruffleDir(), 'package.json'), 'utf8')).version;
}

/** The Chromium on PATH (or $PAGRIN_CHROMIUM); never a browser downloaded by Playwright. */
export function findChromium() {
  if (process.env.PAGRIN_CHROMIUM) return process.env.PAGRIN_CHROMIUM;
  for (const name of ['chromium', 'chromium-browser']) {
    for (const dir of (process.env.PATH || '').split(path.delimiter)) {
      const file = path.join(dir || '.', name);
      try {
        accessSync(file, constants.X_OK);
        if (statSync(file).isFile()) return file;
      } catch {
        // not in this folder
      }
    }
  }
  throw new Error('no chromium on PATH (install Debian\'s chromium or set PAGRIN_CHROMIUM)');
}

// The configuration every movie is played with. `base` and `url` are added per
// movie. Values are those of Ruffle 0.6.0's BaseLoadOptions.
export const RUFFLE_CONFIG = Object.freeze({
  publicPath: '/ruffle/', // wasm and chunks from the installed package only
  polyfills: false,
  autoplay: 'on',
  unmuteOverlay: 'hidden',
  splashScreen: false,
  preferredRenderer: 'wgpu-webgl', // what Ruffle picks here anyway; named so a change shows
  letterbox: 'off',
  scale: 'noScale',
  salign: 'TL',
  forceScale: true,
  quality: 'high',
  contextMenu: 'off',
  warnOnUnsupportedContent: false,
  showSwfDownload: false,
  allowScriptAccess: false,
  allowNetworking: 'all',
  openUrlMode: 'deny',
  upgradeToHttps: false,
  compatibilityRules: false,
  logLevel: 'info', // "info" carries the movie's trace() and unknown-opcode notes
  maxExecutionDuration: 15,
});

const PAGE_HTML = `<!doctype html>
<html><head><meta charset="utf-8"><title>player</title>
<style>
  html, body { margin: 0; padding: 0; background: #000; overflow: hidden; }
  #stage { position: absolute; left: 0; top: 0; width: ${STAGE_WIDTH}px; height: ${STAGE_HEIGHT}px; }
  #stage > * { display: block; width: ${STAGE_WIDTH}px; height: ${STAGE_HEIGHT}px; }
</style>
<script>
  window.RufflePlayer = window.RufflePlayer || {};
  window.RufflePlayer.config = { publicPath: '/ruffle/', polyfills: false };
</script>
<script src="/ruffle/ruffle.js"></script>
</head><body><div id="stage"></div>
<script>
  // Driven from the test through window.playMovie(options).
  window.playerState = { loaded: false, error: null };
  window.playMovie = (options) => {
    const player = window.RufflePlayer.newest().createPlayer();
    player.id = 'player';
    document.getElementById('stage').appendChild(player);
    player.addEventListener('loadeddata', () => { window.playerState.loaded = true; });
    player.addEventListener('loadedmetadata', () => { window.playerState.metadata = true; });
    // The notice about hardware acceleration covers the stage: close it as soon as Ruffle opens it.
    const hideNotice = () => {
      const modal = player.shadowRoot && player.shadowRoot.getElementById('hardware-acceleration-modal');
      if (modal && !modal.classList.contains('hidden')) {
        modal.classList.add('hidden');
        console.log('harness: closed the hardware acceleration notice');
      }
    };
    new MutationObserver(hideNotice).observe(player.shadowRoot || player, { subtree: true, attributes: true, attributeFilter: ['class'] });
    player.ruffle().load(options).catch((e) => { window.playerState.error = String(e); });
  };
</script>
</body></html>
`;

const MIME = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.map': 'application/json',
  '.wasm': 'application/wasm',
  '.swf': 'application/x-shockwave-flash',
  '.png': 'image/png',
  '.jpg': 'image/jpeg',
  '.txt': 'text/plain; charset=utf-8',
};

function serveFile(res, file) {
  let st;
  try {
    st = statSync(file);
  } catch {
    st = null;
  }
  if (!st || !st.isFile()) {
    res.writeHead(404, { 'Content-Type': 'text/plain' });
    res.end('not found');
    return 404;
  }
  res.writeHead(200, {
    'Content-Type': MIME[path.extname(file).toLowerCase()] || 'application/octet-stream',
    'Content-Length': st.size,
    'Cache-Control': 'no-store',
  });
  createReadStream(file).pipe(res);
  return 200;
}

// Maps /prefix/rest to root/rest, refusing anything that climbs out of root.
function resolveUnder(root, rest) {
  const file = path.resolve(root, '.' + path.posix.normalize('/' + rest));
  return file === root || file.startsWith(root + path.sep) ? file : null;
}

function startServer(movieRoot) {
  const ruffleRoot = ruffleDir();
  const requests = [];
  const server = createServer((req, res) => {
    const url = new URL(req.url, 'http://127.0.0.1');
    let p;
    try {
      p = decodeURIComponent(url.pathname);
    } catch {
      p = url.pathname;
    }
    let status;
    if (p === '/favicon.ico') {
      res.writeHead(204);
      res.end();
      status = 204;
    } else if (p === '/' || p === '/index.html') {
      res.writeHead(200, { 'Content-Type': MIME['.html'], 'Cache-Control': 'no-store' });
      res.end(PAGE_HTML);
      status = 200;
    } else if (p.startsWith('/ruffle/')) {
      const file = resolveUnder(ruffleRoot, p.slice('/ruffle/'.length));
      status = file ? serveFile(res, file) : (res.writeHead(403), res.end(), 403);
    } else if (p.startsWith('/movies/') && movieRoot) {
      const file = resolveUnder(movieRoot, p.slice('/movies/'.length));
      status = file ? serveFile(res, file) : (res.writeHead(403), res.end(), 403);
    } else {
      res.writeHead(404, { 'Content-Type': 'text/plain' });
      res.end('not found');
      status = 404;
    }
    requests.push({ method: req.method, path: p, status });
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => resolve({ server, requests, port: server.address().port }));
  });
}

/**
 * Starts the server and the browser. `movieRoot` is served under /movies/.
 * Returns a Harness; call close() at the end.
 */
export async function startHarness({ movieRoot, artifactsDir = process.env.PAGRIN_PLAYER_ARTIFACTS } = {}) {
  const root = movieRoot ? path.resolve(movieRoot) : null;
  const { server, requests, port } = await startServer(root);
  const isRoot = process.getuid?.() === 0;
  let browser;
  try {
    browser = await chromium.launch({
      executablePath: findChromium(),
      headless: true,
      // Playwright gives every launch a fresh temporary user-data dir and removes it on close.
      chromiumSandbox: !isRoot, // the sandbox cannot run as root; --no-sandbox only then
      args: [
        '--headless',
        '--disable-gpu',
        '--disable-quic',
        '--no-first-run',
        '--disable-background-networking',
        '--disable-component-update',
        '--disable-sync',
        '--disable-extensions',
        '--autoplay-policy=no-user-gesture-required',
        // No DNS at all: every name fails at once, only the literal loopback address is reached.
        '--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1',
      ],
    });
  } catch (e) {
    server.close();
    throw e;
  }
  return new Harness({ server, requests, port, browser, movieRoot: root, artifactsDir });
}

export class Harness {
  constructor({ server, requests, port, browser, movieRoot, artifactsDir }) {
    this.server = server;
    this.requests = requests; // every request the server answered: {method, path, status}
    this.port = port;
    this.browser = browser;
    this.movieRoot = movieRoot;
    this.artifactsDir = artifactsDir || null;
    this.origin = `http://127.0.0.1:${port}`;
    this.sessions = new Set();
  }

  /** Absolute URL of a file under the movie folder ("sub/a.swf" -> http://127.0.0.1:P/movies/sub/a.swf). */
  movieUrl(rel = '') {
    return `${this.origin}/movies/${rel.split('/').map(encodeURIComponent).join('/')}`;
  }

  /**
   * Opens a new page (fresh browser context) playing the movie at `rel` under
   * the movie folder. Options:
   *   base: URL for the movie's relative URLs; default the movie's own folder
   *         (see the note at the top); null leaves Ruffle's default.
   *   config: extra Ruffle options, merged over RUFFLE_CONFIG.
   *   focus: click the stage once loaded (default true), so keys reach the movie.
   */
  async open(rel, { base, config = {}, focus = true, timeout = 15000 } = {}) {
    const url = this.movieUrl(rel);
    const options = { ...RUFFLE_CONFIG, ...config, url };
    if (base === undefined) options.base = url.slice(0, url.lastIndexOf('/') + 1);
    else if (base !== null) options.base = base;
    const context = await this.browser.newContext({
      viewport: { width: STAGE_WIDTH, height: STAGE_HEIGHT },
      deviceScaleFactor: 1,
      hasTouch: false,
    });
    const page = await context.newPage();
    const session = new PlayerSession(this, context, page, rel);
    this.sessions.add(session);
    try {
      await page.goto(`${this.origin}/`, { timeout });
      await page.evaluate((o) => window.playMovie(o), options);
      await page.waitForFunction(() => window.playerState.loaded || window.playerState.error, null, { timeout });
      const err = await page.evaluate(() => window.playerState.error);
      if (err) throw session.withLogs(`Ruffle could not load ${url}: ${err}`);
      if (focus) await session.focus();
    } catch (e) {
      const error = e?.logsAttached ? e : session.withLogs(e);
      await session.close();
      throw error;
    }
    return session;
  }

  /**
   * Opens the movie, runs `fn(session)` with the logs attached to any failure,
   * and closes the page whatever happens.
   */
  async play(rel, options, fn) {
    const session = await this.open(rel, options);
    try {
      return await session.check(fn);
    } finally {
      await session.close();
    }
  }

  async close() {
    for (const s of this.sessions) await s.close().catch(() => {});
    await this.browser.close().catch(() => {});
    await new Promise((r) => this.server.close(r));
  }
}

export class PlayerSession {
  constructor(harness, context, page, name) {
    this.harness = harness;
    this.context = context;
    this.page = page;
    this.name = name;
    this.log = []; // browser console (Ruffle logs there), page errors, requests
    this.foreignRequests = []; // anything not sent to our own server
    this.lastShot = null;
    const t0 = Date.now();
    const stamp = () => `${String(Date.now() - t0).padStart(6)}ms`;
    this.renderer = null;
    page.on('console', (m) => {
      const text = consoleText(m.text());
      if (/GL Driver Message/.test(text)) return; // SwiftShader's performance chatter
      const r = /Used renderer: ([\w-]+)/.exec(text);
      if (r) this.renderer = r[1];
      this.log.push(`${stamp()} console.${m.type()}: ${text}`);
    });
    page.on('pageerror', (e) => this.log.push(`${stamp()} pageerror: ${e.message}`));
    page.on('requestfailed', (r) => this.log.push(`${stamp()} request failed: ${r.url()} ${r.failure()?.errorText ?? ''}`));
    page.on('request', (r) => {
      const u = r.url();
      if (!u.startsWith(harness.origin + '/') && !u.startsWith('data:') && !u.startsWith('blob:')) {
        this.foreignRequests.push(u);
        this.log.push(`${stamp()} FOREIGN request: ${u}`);
      }
    });
    page.on('response', (r) => {
      if (r.url().includes('/movies/')) this.log.push(`${stamp()} ${r.status()} ${r.url()}`);
    });
  }

  /** Everything logged so far, as one text. */
  logText() {
    return this.log.join('\n');
  }

  /** The error with the browser console, Ruffle's log and the last screenshot attached. */
  withLogs(error) {
    let shotNote = '';
    if (this.lastShot && this.harness.artifactsDir) {
      try {
        mkdirSync(this.harness.artifactsDir, { recursive: true });
        const file = path.join(this.harness.artifactsDir,
          `${this.name.replace(/[^\w.-]+/g, '_')}-${Date.now()}.png`);
        writePng(file, this.lastShot);
        shotNote = `\nlast screenshot: ${file}`;
      } catch (e) {
        shotNote = `\n(could not save the last screenshot: ${e.message})`;
      }
    }
    const message = typeof error === 'string' ? error : error?.message ?? String(error);
    const text = `${message}\n--- browser console and Ruffle log (${this.name}) ---\n` +
      `${this.logText() || '(empty)'}${shotNote}\n--- end of log ---`;
    // Our own waits fail with a message only; anything else keeps its own error (an assertion's diff).
    const wrapped = typeof error === 'string' ? new Error(text) : new Error(text, { cause: error });
    wrapped.logsAttached = true;
    return wrapped;
  }

  /** Runs fn(); a failure comes back with the logs attached. */
  async check(fn) {
    try {
      return await fn(this);
    } catch (e) {
      throw e?.logsAttached ? e : this.withLogs(e);
    }
  }

  /** Gives the player keyboard focus with a click near the stage's bottom-right corner. */
  async focus() {
    await this.page.mouse.click(STAGE_WIDTH - 2, STAGE_HEIGHT - 2);
    await this.page.waitForFunction(() => {
      const p = document.getElementById('player');
      return p && (document.activeElement === p || p.contains(document.activeElement) ||
        (p.shadowRoot && p.shadowRoot.activeElement));
    }, null, { timeout: 2000 }).catch(() => {
      this.log.push('harness: the player element did not report focus after the click');
    });
    await this.page.mouse.move(STAGE_WIDTH + 50, STAGE_HEIGHT + 50).catch(() => {});
  }

  /** Presses a key as Playwright names it: 'ArrowRight', 'ArrowDown', 'PageDown', … */
  async press(key) {
    this.log.push(`harness: press ${key}`);
    await this.page.keyboard.press(key);
  }

  /** The stage as {width: 320, height: 240, data: RGB bytes}. */
  async screenshot() {
    const png = await this.page.screenshot({
      clip: { x: 0, y: 0, width: STAGE_WIDTH, height: STAGE_HEIGHT },
      type: 'png',
      scale: 'css',
      caret: 'initial',
    });
    this.lastShot = decodePng(png);
    return this.lastShot;
  }

  /**
   * Polls screenshots until `test(shot)` returns a truthy value, which it
   * returns; `describe(shot)` tells what was seen when time runs out.
   */
  async waitFor(test, { timeout = DEFAULT_TIMEOUT_MS, what = 'the expected picture', describe } = {}) {
    const end = Date.now() + timeout;
    let shot;
    for (;;) {
      shot = await this.screenshot();
      const result = test(shot);
      if (result) return result;
      if (Date.now() > end) break;
      await sleep(20);
    }
    const seen = describe ? `; seen: ${describe(shot)}` : '';
    throw this.withLogs(`timed out after ${timeout} ms waiting for ${what}${seen}`);
  }

  /** Waits until `picture` shows with its top-left corner at stage (x, y). */
  async waitForPicture(picture, x, y, { tolerance, timeout, what } = {}) {
    return this.waitFor((shot) => matches(shot, picture, x, y, tolerance) && shot, {
      timeout,
      what: what ?? `the picture at (${x}, ${y})`,
      describe: (shot) => describeMatch(shot, picture, x, y),
    });
  }

  /** Waits until the stage stops changing for `quietMs` (the movie is at rest), returns the last screenshot. */
  async waitStill({ quietMs = 4 * FRAME_MS, timeout = DEFAULT_TIMEOUT_MS } = {}) {
    const end = Date.now() + timeout;
    let prev = await this.screenshot();
    let since = Date.now();
    while (Date.now() - since < quietMs) {
      if (Date.now() > end) throw this.withLogs(`the stage kept changing for ${timeout} ms`);
      await sleep(20);
      const cur = await this.screenshot();
      if (!sameImage(prev, cur)) {
        prev = cur;
        since = Date.now();
      }
    }
    return prev;
  }

  async close() {
    this.harness.sessions.delete(this);
    await this.context.close().catch(() => {});
  }
}

// Ruffle styles its log lines with %c and CSS arguments; keep the words only.
function consoleText(text) {
  if (!text.includes('%c')) return text;
  return text
    .replace(/%c/g, '')
    .replace(/(\s+(?:color|background|font-style|font-weight):[^;]*?(?=;|\s+(?:color|background|font-style|font-weight):|$);?)+\s*$/, '');
}

// --- pictures ------------------------------------------------------------------
// A picture is {width, height, data}: data holds 3 bytes (R, G, B) per pixel, rows top down.

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

export function decodePng(buffer) {
  const png = PNG.sync.read(buffer);
  const data = new Uint8Array(png.width * png.height * 3);
  for (let i = 0, j = 0; i < data.length; i += 3, j += 4) {
    // Alpha is composited over white, as the player's white background would.
    const a = png.data[j + 3];
    for (let c = 0; c < 3; c++) data[i + c] = Math.round((png.data[j + c] * a + 255 * (255 - a)) / 255);
  }
  return { width: png.width, height: png.height, data };
}

export function readPng(file) {
  return decodePng(readFileSync(file));
}

export function encodePng(pic) {
  const png = new PNG({ width: pic.width, height: pic.height });
  for (let i = 0, j = 0; i < pic.data.length; i += 3, j += 4) {
    png.data[j] = pic.data[i];
    png.data[j + 1] = pic.data[i + 1];
    png.data[j + 2] = pic.data[i + 2];
    png.data[j + 3] = 255;
  }
  return PNG.sync.write(png);
}

export function writePng(file, pic) {
  writeFileSync(file, encodePng(pic));
}

export function solidPicture(width, height, [r, g, b]) {
  const data = new Uint8Array(width * height * 3);
  for (let i = 0; i < data.length; i += 3) {
    data[i] = r;
    data[i + 1] = g;
    data[i + 2] = b;
  }
  return { width, height, data };
}

/** A copy of `pic` with `over` drawn at (x, y), clipped. */
export function compose(pic, over, x, y) {
  const out = { width: pic.width, height: pic.height, data: Uint8Array.from(pic.data) };
  for (let oy = 0; oy < over.height; oy++) {
    const ty = y + oy;
    if (ty < 0 || ty >= out.height) continue;
    for (let ox = 0; ox < over.width; ox++) {
      const tx = x + ox;
      if (tx < 0 || tx >= out.width) continue;
      const s = (oy * over.width + ox) * 3;
      const d = (ty * out.width + tx) * 3;
      out.data[d] = over.data[s];
      out.data[d + 1] = over.data[s + 1];
      out.data[d + 2] = over.data[s + 2];
    }
  }
  return out;
}

export function crop(pic, x, y, width, height) {
  return compose(solidPicture(width, height, [0, 0, 0]), pic, -x, -y);
}

export function sameImage(a, b) {
  return a.width === b.width && a.height === b.height && Buffer.compare(Buffer.from(a.data), Buffer.from(b.data)) === 0;
}

/**
 * Compares `picture` placed with its top-left corner at stage (x, y) with the
 * screenshot, over the part of the picture that lies on the stage.
 * Returns {mad, bad, pixels}: the mean absolute difference per channel (0-255),
 * the share of pixels with a channel off by more than `badLevel`, and how many
 * pixels were compared. `step` samples every step-th pixel in both directions.
 */
export function compare(shot, picture, x = 0, y = 0, { step = 1, badLevel = 64 } = {}) {
  const x0 = Math.max(0, x), y0 = Math.max(0, y);
  const x1 = Math.min(shot.width, x + picture.width), y1 = Math.min(shot.height, y + picture.height);
  let sum = 0, bad = 0, n = 0;
  for (let sy = y0; sy < y1; sy += step) {
    let s = (sy * shot.width + x0) * 3;
    let p = ((sy - y) * picture.width + (x0 - x)) * 3;
    for (let sx = x0; sx < x1; sx += step, s += 3 * step, p += 3 * step) {
      const dr = Math.abs(shot.data[s] - picture.data[p]);
      const dg = Math.abs(shot.data[s + 1] - picture.data[p + 1]);
      const db = Math.abs(shot.data[s + 2] - picture.data[p + 2]);
      sum += dr + dg + db;
      if (dr > badLevel || dg > badLevel || db > badLevel) bad++;
      n++;
    }
  }
  return n ? { mad: sum / (3 * n), bad: bad / n, pixels: n } : { mad: Infinity, bad: 1, pixels: 0 };
}

// The mean absolute difference on every step-th pixel, or Infinity as soon as
// the sum shows it will not be below `limit`.
function sampledMad(shot, picture, x, y, step, limit) {
  const x0 = Math.max(0, x), y0 = Math.max(0, y);
  const x1 = Math.min(shot.width, x + picture.width), y1 = Math.min(shot.height, y + picture.height);
  const n = Math.ceil((x1 - x0) / step) * Math.ceil((y1 - y0) / step);
  if (n <= 0) return Infinity;
  const maxSum = limit * 3 * n;
  let sum = 0;
  for (let sy = y0; sy < y1; sy += step) {
    let s = (sy * shot.width + x0) * 3;
    let p = ((sy - y) * picture.width + (x0 - x)) * 3;
    for (let sx = x0; sx < x1; sx += step, s += 3 * step, p += 3 * step) {
      sum += Math.abs(shot.data[s] - picture.data[p]) +
        Math.abs(shot.data[s + 1] - picture.data[p + 1]) +
        Math.abs(shot.data[s + 2] - picture.data[p + 2]);
    }
    if (sum >= maxSum) return Infinity;
  }
  return sum / (3 * n);
}

// Defaults for JPEG pages compared with the pictures they were made from.
// Measured in Ruffle on a 355 x 500 page of flat blocks, gradients and 3-pixel
// dark lines, JPEG quality 75 (4:2:0), smoothed fill: at the right offset a
// mean of 4.8-5.5 with at most 0.5% of pixels off by more than 64; one pixel
// off, a mean of 8.9-10 with 5-6% off. Lossless bitmaps at whole-pixel offsets
// come out exact. Fine noise survives JPEG badly (mean 12-14, 6-9% off): give
// test pictures broad shapes and edges, not texture.
export const DEFAULT_TOLERANCE = Object.freeze({ mad: 8, bad: 0.01, badLevel: 64 });

export function matches(shot, picture, x = 0, y = 0, tolerance = {}) {
  const t = { ...DEFAULT_TOLERANCE, ...tolerance };
  const r = compare(shot, picture, x, y, { badLevel: t.badLevel });
  return r.pixels > 0 && r.mad <= t.mad && r.bad <= t.bad;
}

function describeMatch(shot, picture, x, y) {
  const r = compare(shot, picture, x, y);
  const best = findOffset(shot, picture);
  return `at (${x}, ${y}) mean difference ${r.mad.toFixed(1)}, ${(100 * r.bad).toFixed(1)}% pixels off; ` +
    `best fit at (${best.x}, ${best.y}) with mean difference ${best.mad.toFixed(1)}`;
}

/**
 * Where is `picture` shown? Tries every offset (x, y) with x in xRange and y in
 * yRange (inclusive; by default every placement that covers the whole stage, or
 * keeps the picture on it when it is smaller) and returns the best
 * {x, y, mad, bad}. A coarse pass compares every 4th pixel at every offset;
 * the exact pass then looks around the best few, so a picture with texture is
 * placed to the pixel. Flat pictures have no single answer: give them a border.
 */
export function findOffset(shot, picture, { xRange, yRange, minOverlap = 0.25, badLevel = 64 } = {}) {
  const range = (stage, size) => (size >= stage ? [stage - size, 0] : [0, stage - size]);
  const [xa, xb] = xRange ?? range(shot.width, picture.width);
  const [ya, yb] = yRange ?? range(shot.height, picture.height);
  const overlap = (x, y) =>
    Math.max(0, Math.min(shot.width, x + picture.width) - Math.max(0, x)) *
    Math.max(0, Math.min(shot.height, y + picture.height) - Math.max(0, y));
  const need = minOverlap * Math.min(shot.width * shot.height, picture.width * picture.height);
  // Keep the 4 best coarse offsets; an offset stops being summed once it is worse than all of them.
  const coarse = [];
  for (let y = ya; y <= yb; y++) {
    for (let x = xa; x <= xb; x++) {
      if (overlap(x, y) < Math.max(1, need)) continue;
      const limit = coarse.length < 4 ? Infinity : coarse[coarse.length - 1].mad;
      const mad = sampledMad(shot, picture, x, y, 4, limit);
      if (mad >= limit) continue;
      coarse.push({ x, y, mad });
      coarse.sort((a, b) => a.mad - b.mad);
      if (coarse.length > 4) coarse.pop();
    }
  }
  if (!coarse.length) return { x: NaN, y: NaN, mad: Infinity, bad: 1 };
  const seen = new Map();
  let best = null;
  const exact = (x, y) => {
    if (x < xa || x > xb || y < ya || y > yb || overlap(x, y) < Math.max(1, need)) return;
    const key = `${x},${y}`;
    if (seen.has(key)) return;
    const r = compare(shot, picture, x, y, { badLevel });
    seen.set(key, r);
    if (!best || r.mad < best.mad) best = { x, y, mad: r.mad, bad: r.bad };
  };
  for (const c of coarse.slice(0, 4)) {
    for (let dy = -2; dy <= 2; dy++) for (let dx = -2; dx <= 2; dx++) exact(c.x + dx, c.y + dy);
  }
  return best;
}

/**
 * Which of the named pictures is shown, and where: the best
 * {name, x, y, mad, bad} over candidates [{name, picture, xRange?, yRange?}].
 */
export function identify(shot, candidates) {
  let best = null;
  for (const c of candidates) {
    const r = findOffset(shot, c.picture, c);
    if (!best || r.mad < best.mad) best = { name: c.name, ...r };
  }
  return best;
}

/** The player tests can run here: Chromium and the installed Ruffle, or the reason why not. */
export function playerAvailable() {
  try {
    ruffleDir();
  } catch {
    return { ok: false, reason: 'node_modules/@ruffle-rs/ruffle is missing (npm ci in tests/player)' };
  }
  try {
    const c = findChromium();
    if (!existsSync(c)) return { ok: false, reason: `${c} does not exist` };
  } catch (e) {
    return { ok: false, reason: e.message };
  }
  return { ok: true };
}

export const harnessDir = here;
