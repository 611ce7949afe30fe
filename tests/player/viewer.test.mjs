// The viewer end to end: books exported by the real pagrin-cli from pictures
// made here, played in Ruffle, paged with the keys a reader uses. Every check
// compares the stage with the page pictures' own pixels (pages keep their size
// with --no-resize, so only JPEG error stands between them) and follows part
// changes in the server's request log.
//
// Ruffle knows no Flash Lite: FSCommand2 is skipped, so `device` stays unset
// (every player is sent to the viewer anyway) and the saved place cannot be
// seen here. What this file does use of it: every page and part subroutine
// ends by saving the place, so each run of one leaves an "Unknown AVM1 opcode"
// line in Ruffle's log. A key that must change nothing is thereby known to
// have been handled before the stage is found unchanged.

import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {
  compose, FRAME_MS, harnessDir, identify, matches, playerAvailable, readPng, solidPicture,
  startHarness, STAGE_HEIGHT, STAGE_WIDTH, writePng,
} from './harness.mjs';

// --- pictures --------------------------------------------------------------------

// A plaid of bands 13 to 37 pixels wide at irregular places, in three
// brightnesses of one tint. Broad flat areas keep the JPEG error small (a mean
// of about 3, no pixel off by more than 64, measured in Ruffle); edges in both
// directions at places a period cannot repeat pin the page to the pixel (one
// pixel off, 3-5% of the pixels are off by more than 64). Neighbours differ in
// brightness more than in colour, which chroma subsampling would smear.
const BAND_WIDTHS = [13, 17, 19, 23, 29, 31, 37];

function bandIndex(length, seed) {
  const index = new Uint16Array(length);
  let s = seed >>> 0;
  let band = 0;
  let end = 0;
  for (let i = 0; i < length; i++) {
    while (i >= end) {
      s = (Math.imul(s, 1103515245) + 12345) >>> 0;
      end += BAND_WIDTHS[(s >>> 16) % BAND_WIDTHS.length];
      band++;
    }
    index[i] = band;
  }
  return index;
}

function plaid(width, height, tint, seed) {
  const rows = bandIndex(height, seed * 7 + 1);
  const cols = bandIndex(width, seed * 13 + 5);
  const data = new Uint8Array(width * height * 3);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const level = 0.15 + 0.425 * (rows[y] & 1) + 0.425 * (cols[x] & 1);
      const i = (y * width + x) * 3;
      for (let c = 0; c < 3; c++) data[i + c] = Math.round(tint[c] * level);
    }
  }
  return { width, height, data };
}

// The pages of the three-part book, in reading order. The grouping into parts
// of 2, 3 and 2 pages comes from the part size chosen below; e is heavy (and
// wide, hence --no-split) so that it alone closes part 2, and no higher than
// 200 pixels, so that a wrongly unconditional 240 - H would show.
const PAGES = {
  a: { width: 355, height: 500, tint: [255, 140, 200] }, // part 1
  b: { width: 355, height: 500, tint: [120, 230, 255] },
  c: { width: 320, height: 240, tint: [255, 230, 120] }, // part 2
  d: { width: 300, height: 200, tint: [150, 255, 150] },
  e: { width: 1280, height: 200, tint: [200, 170, 255] },
  f: { width: 355, height: 400, tint: [255, 190, 120] }, // part 3
  g: { width: 240, height: 300, tint: [210, 210, 210] },
};
const BOOK = [['a', 'b'], ['c', 'd', 'e'], ['f', 'g']];
const SINGLE = ['c', 'd', 'a'];

const pictures = Object.fromEntries(Object.entries(PAGES).map(([name, p], i) =>
  [name, plaid(p.width, p.height, p.tint, i + 1)]));

// Tighter than the harness's default: the plaid pages come out with a mean
// error of 2.6-3.6 and no pixel off by more than 64.
const PAGE_TOLERANCE = { mad: 6, bad: 0.005 };
const WHITE = [255, 255, 255];
const stageWith = (picture, x, y) => compose(solidPicture(STAGE_WIDTH, STAGE_HEIGHT, WHITE), picture, x, y);

// The part template's warning, centred on the white stage.
const PART_WARNING = readPng(path.join(harnessDir, '..', '..', 'templates', 'warning_part.png'));
const PART_WARNING_AT = [74, 105];

// --- movies ----------------------------------------------------------------------

function swfFrameCount(file) {
  const b = readFileSync(file);
  const rectBytes = Math.ceil((5 + 4 * (b[8] >> 3)) / 8);
  return b.readUInt16LE(8 + rectBytes + 2);
}

// The JPEG bytes a part counts towards its size limit: the DefineBits bodies without their ids.
function jpegBytes(file) {
  const b = readFileSync(file);
  let at = 8 + Math.ceil((5 + 4 * (b[8] >> 3)) / 8) + 4;
  let total = 0;
  while (at + 2 <= b.length) {
    const head = b.readUInt16LE(at);
    const code = head >> 6;
    let length = head & 0x3f;
    at += 2;
    if (length === 0x3f) {
      length = b.readUInt32LE(at);
      at += 4;
    }
    if (code === 6) total += length - 2;
    if (code === 0) break;
    at += length;
  }
  return total;
}

function runCli(args) {
  try {
    return execFileSync(process.env.PAGRIN_CLI, ['--quiet', ...args], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] });
  } catch (e) {
    throw new Error(`pagrin-cli ${args.join(' ')} failed with status ${e.status}:\n${e.stderr}`);
  }
}

// The part size that closes a part exactly after the last clip of each group:
// every group's bytes without its last clip stay below it, every full group
// but the last reaches it.
function partSizeFor(groups, bytes) {
  const sum = (names) => names.reduce((s, n) => s + bytes[n], 0);
  const low = Math.max(...groups.map((g) => sum(g.slice(0, -1)) + 1));
  const high = Math.min(...groups.slice(0, -1).map(sum));
  if (low > high) {
    throw new Error(`no part size groups the pages as ${JSON.stringify(groups)}; their JPEG bytes are ${JSON.stringify(bytes)}`);
  }
  return Math.floor((low + high) / 2);
}

// --- driving the viewer ------------------------------------------------------------

const skip = (() => {
  const available = playerAvailable();
  if (!available.ok) return available.reason;
  if (!process.env.PAGRIN_CLI) return 'PAGRIN_CLI is not set (the build has no pagrin-cli)';
  if (!existsSync(process.env.PAGRIN_CLI)) return `${process.env.PAGRIN_CLI} does not exist`;
  return false;
})();

describe('the viewer in Ruffle', { skip }, () => {
  let work;
  let ownWork = false;
  let harness;
  let partSize;

  before(async () => {
    if (process.env.PAGRIN_PLAYER_WORK) {
      work = path.join(process.env.PAGRIN_PLAYER_WORK, 'viewer');
      rmSync(work, { recursive: true, force: true }); // no parts of an earlier run
    } else {
      work = mkdtempSync(path.join(os.tmpdir(), 'pagrin-viewer-'));
      ownWork = true;
    }
    const pictureDir = path.join(work, 'pictures');
    const movieDir = path.join(work, 'movies');
    const measureDir = path.join(work, 'measure');
    for (const d of [pictureDir, movieDir, measureDir]) mkdirSync(d, { recursive: true });
    const file = (name) => path.join(pictureDir, `${name}.png`);
    for (const [name, picture] of Object.entries(pictures)) writePng(file(name), picture);
    const common = ['--no-sort', '--no-resize', '--no-split'];

    // One clip per part first, to learn each page's JPEG bytes.
    const names = BOOK.flat();
    runCli([...common, '--part-size', '1', '-o', path.join(measureDir, 'm.swf'), ...names.map(file)]);
    const bytes = Object.fromEntries(names.map((n, i) => [n, jpegBytes(path.join(measureDir, 'm_files', `${i + 1}.swf`))]));
    partSize = partSizeFor(BOOK, bytes);

    harness = await startHarness({ movieRoot: movieDir });
    runCli([...common, '--part-size', String(partSize), '--parts-url', harness.movieUrl('book_files/'),
      '-o', path.join(movieDir, 'book.swf'), ...names.map(file)]);
    runCli([...common, '--parts-url', harness.movieUrl('single_files/'),
      '-o', path.join(movieDir, 'single.swf'), ...SINGLE.map(file)]);
  });

  after(async () => {
    await harness?.close();
    if (ownWork && work) rmSync(work, { recursive: true, force: true });
  });

  // The numbers of the part files of `book` requested since request `since`.
  const partLoads = (book, since) => harness.requests.slice(since)
    .map((r) => new RegExp(`^/movies/${book}_files/(\\d+)\\.swf$`).exec(r.path)?.[1])
    .filter(Boolean)
    .map(Number);

  const deviceCommands = (p) => p.log.filter((line) => /Unknown AVM1 opcode: Unknown \{ opcode: 45\b/.test(line)).length;

  // Drives one movie: every step presses a key and waits for what must follow.
  class Reader {
    constructor(p, book, pageNames, since) {
      this.p = p;
      this.book = book;
      this.since = since; // the first request of this movie's session
      this.candidates = pageNames.map((name) => ({ name, picture: pictures[name] }));
      this.steps = [];
    }

    seen(shot) {
      const best = identify(shot, this.candidates);
      return `page ${best.name} at (${best.x}, ${best.y}) with mean difference ${best.mad.toFixed(1)}`;
    }

    shows(shot, name, x, y) {
      const picture = pictures[name];
      return matches(shot, picture, x, y, PAGE_TOLERANCE) && matches(shot, stageWith(picture, x, y), 0, 0, PAGE_TOLERANCE);
    }

    label(key, name, x, y) {
      const history = this.steps.length ? ` after ${this.steps.join(' ')}` : '';
      return `${key ?? 'at start'}${history}: page ${name} at (${x}, ${y})`;
    }

    async waitForPage(name, x, y, what) {
      return this.p.waitFor((shot) => this.shows(shot, name, x, y) && shot, { what, describe: (shot) => this.seen(shot) });
    }

    // The first page, and the part files loaded to show it.
    async start(name, parts) {
      await this.waitForPage(name, 0, 0, this.label(null, name, 0, 0));
      assert.deepEqual(partLoads(this.book, this.since), parts, 'part files loaded at start');
    }

    // `key` shows page `name` at (x, y), loading the part files `parts` on the way.
    // A scroll is also checked to end there.
    async press(key, name, x, y, { parts = [], scroll = false } = {}) {
      const what = this.label(key, name, x, y);
      const since = harness.requests.length;
      await this.p.press(key);
      await this.waitForPage(name, x, y, what);
      if (scroll) {
        const still = await this.p.waitStill();
        if (!this.shows(still, name, x, y)) assert.fail(`${what}: the scroll must end there; seen ${this.seen(still)}`);
      }
      assert.deepEqual(partLoads(this.book, since), parts, `${what}: part files loaded`);
      this.steps.push(key);
    }

    // `key` runs a page or part subroutine that must leave page `name` at (x, y) as it is.
    async stays(key, name, x, y) {
      const what = `${this.label(key, name, x, y)} unchanged`;
      const since = harness.requests.length;
      const before = deviceCommands(this.p);
      await this.p.press(key);
      await this.p.waitFor(() => deviceCommands(this.p) > before, { what: `${what}: the viewer saving its place` });
      const still = await this.p.waitStill({ quietMs: 5 * FRAME_MS });
      if (!this.shows(still, name, x, y)) assert.fail(`${what}; seen ${this.seen(still)}`);
      assert.deepEqual(partLoads(this.book, since), [], `${what}: no part file loaded`);
      this.steps.push(key);
    }
  }

  const play = (movie, book, pageNames, fn) => {
    const since = harness.requests.length;
    return harness.play(movie, {}, async (p) => {
      await fn(new Reader(p, book, pageNames, since));
      assert.deepEqual(p.foreignRequests, [], 'nothing fetched from outside');
    });
  };

  test('the book is exported in parts of 2, 3 and 2 pages, the one-part book in one part', () => {
    const files = (book) => {
      const dir = path.join(work, 'movies', `${book}_files`);
      const names = readdirSync(dir).sort((x, y) => parseInt(x, 10) - parseInt(y, 10));
      assert.deepEqual(names, names.map((_, i) => `${i + 1}.swf`), `${dir} holds parts numbered from 1`);
      return names.map((n) => path.join(dir, n));
    };
    assert.deepEqual(files('book').map(swfFrameCount), BOOK.map((g) => g.length + 1),
      `frames of the parts at a part size of ${partSize} bytes (the warning frame and the pages)`);
    assert.deepEqual(files('single').map(swfFrameCount), [SINGLE.length + 1]);
  });

  test('arrow keys scroll tall and wide pages and turn pages across parts, both ways', async () => {
    await play('book.swf', 'book', BOOK.flat(), async (r) => {
      await r.start('a', [1]);
      await r.stays('ArrowLeft', 'a', 0, 0); // the first page of part 1
      await r.stays('ArrowUp', 'a', 0, 0);
      await r.press('ArrowRight', 'a', -35, 0, { scroll: true }); // 320 - 355, not -160
      await r.press('ArrowRight', 'b', 0, 0);
      await r.press('ArrowDown', 'b', 0, -160, { scroll: true });
      await r.press('ArrowDown', 'b', 0, -260, { scroll: true }); // 240 - 500
      await r.press('ArrowDown', 'c', 0, 0, { parts: [2] });
      // Back into part 1: its last page opens with its bottom in view.
      await r.press('ArrowUp', 'b', 0, -260, { parts: [1] });
      await r.press('ArrowDown', 'c', 0, 0, { parts: [2] });
      await r.press('ArrowRight', 'd', 0, 0); // 320 wide: the next page at once
      await r.press('ArrowDown', 'e', 0, 0); // 200 high: the next page at once
      await r.press('ArrowRight', 'e', -160, 0, { scroll: true });
      await r.press('ArrowLeft', 'e', 0, 0, { scroll: true });
      await r.press('ArrowDown', 'f', 0, 0, { parts: [3] });
      await r.press('ArrowDown', 'f', 0, -160, { scroll: true }); // 240 - 400
      // Back into part 2, whose last page is 200 high: it opens at Y 0, whatever the page before showed.
      await r.press('ArrowLeft', 'e', 0, 0, { parts: [2] });
      await r.press('ArrowLeft', 'd', 0, 0);
      await r.press('ArrowLeft', 'c', 0, 0);
      await r.press('ArrowLeft', 'b', 0, -260, { parts: [1] });
      await r.press('ArrowUp', 'b', 0, -100, { scroll: true });
      await r.press('ArrowUp', 'b', 0, 0, { scroll: true });
      // The previous page within a part also shows its bottom.
      await r.press('ArrowUp', 'a', 0, -260);
      await r.stays('ArrowLeft', 'a', 0, -260);
    });
  });

  test('Page Down and Page Up go to the first page of the next and of the current or previous part', async () => {
    await play('book.swf', 'book', BOOK.flat(), async (r) => {
      await r.start('a', [1]);
      await r.stays('PageUp', 'a', 0, 0); // the first page of part 1
      await r.press('ArrowDown', 'a', 0, -160, { scroll: true });
      await r.press('PageDown', 'c', 0, 0, { parts: [2] });
      await r.press('PageDown', 'f', 0, 0, { parts: [3] });
      await r.press('PageDown', 'g', 0, 0); // on the last part: its last page
      await r.stays('PageDown', 'g', 0, 0);
      await r.press('PageUp', 'f', 0, 0);
      await r.press('PageUp', 'c', 0, 0, { parts: [2] });
      await r.press('ArrowRight', 'd', 0, 0);
      await r.press('PageUp', 'c', 0, 0); // from the middle of part 2 to its first page
      await r.press('PageUp', 'a', 0, 0, { parts: [1] });
      await r.stays('PageUp', 'a', 0, 0);
    });
  });

  test('with one part only, paging and scrolling stay within part 1, loaded once', async () => {
    await play('single.swf', 'single', SINGLE, async (r) => {
      await r.start('c', [1]);
      await r.stays('PageUp', 'c', 0, 0);
      await r.stays('ArrowLeft', 'c', 0, 0);
      await r.press('PageDown', 'a', 0, 0); // the last page of the only part
      await r.stays('PageDown', 'a', 0, 0);
      await r.press('ArrowRight', 'a', -35, 0, { scroll: true });
      await r.stays('ArrowRight', 'a', -35, 0);
      await r.press('ArrowDown', 'a', -35, -160, { scroll: true });
      await r.press('ArrowDown', 'a', -35, -260, { scroll: true });
      await r.stays('ArrowDown', 'a', -35, -260);
      await r.press('PageUp', 'c', 0, 0);
      await r.press('ArrowDown', 'd', 0, 0); // 240 high: the next page at once
      await r.press('PageUp', 'c', 0, 0);
      await r.stays('PageUp', 'c', 0, 0);
      assert.deepEqual(partLoads('single', r.since), [1], 'part 1 is loaded once and no other part is asked for');
    });
  });

  test('a part movie opened by itself stays on its warning frame', async () => {
    const since = harness.requests.length;
    await harness.play('book_files/1.swf', {}, async (p) => {
      const expected = stageWith(PART_WARNING, ...PART_WARNING_AT);
      const exact = { mad: 0.5, bad: 0.001 };
      await p.waitForPicture(expected, 0, 0, { tolerance: exact, what: 'the warning alone on the white stage' });
      for (const key of ['ArrowRight', 'ArrowDown', 'PageDown']) await p.press(key);
      const still = await p.waitStill({ quietMs: 5 * FRAME_MS });
      assert.ok(matches(still, expected, 0, 0, exact), 'the part stays on its warning frame, keys or not');
      assert.ok(!matches(still, pictures.a, 0, 0), 'the first page is not shown');
      assert.deepEqual(harness.requests.slice(since).filter((q) => q.path.startsWith('/movies/')).map((q) => q.path),
        ['/movies/book_files/1.swf'], 'the part loads nothing else');
      assert.deepEqual(p.foreignRequests, []);
    });
  });
});
