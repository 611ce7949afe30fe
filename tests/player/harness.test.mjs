// Proves the player harness on small movies made here byte by byte: the stage
// is read at 1:1 (shapes and bitmaps), keys reach button key-press conditions
// with the codes the viewer listens to, waits follow the movie's frames, a page
// is found at the offset it was moved to, movies load other movies by relative
// and absolute URL, and nothing is fetched from outside.

import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, mkdirSync, rmSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import * as swf from './tiny-swf.mjs';
import {
  compare, compose, findOffset, identify, matches, playerAvailable, ruffleVersion,
  solidPicture, startHarness, STAGE_HEIGHT, STAGE_WIDTH,
} from './harness.mjs';

// --- pixel helpers, no browser ---------------------------------------------------

// A picture with texture everywhere, so that no two offsets look alike.
function texturedPicture(width, height, seed = 1) {
  const data = new Uint8Array(width * height * 3);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const i = (y * width + x) * 3;
      data[i] = (x * 7 + y * 3 + seed * 40) & 0xff;
      data[i + 1] = ((x >> 3) * 37 + (y >> 3) * 91 + seed * 13) & 0xff;
      data[i + 2] = ((x * y) >> 5) & 0xff;
    }
  }
  return { width, height, data };
}

const stageOf = (picture, x, y) => compose(solidPicture(STAGE_WIDTH, STAGE_HEIGHT, [255, 255, 255]), picture, x, y);

describe('picture helpers', () => {
  test('findOffset places a page larger than the stage to the pixel', () => {
    const page = texturedPicture(355, 500);
    for (const [x, y] of [[0, 0], [-35, 0], [0, -160], [-35, -260], [-26, -120]]) {
      const found = findOffset(stageOf(page, x, y), page);
      assert.deepEqual([found.x, found.y], [x, y]);
      assert.equal(found.mad, 0);
    }
  });

  test('findOffset places a page smaller than the stage and honours the ranges given', () => {
    const page = texturedPicture(200, 150, 2);
    const shot = stageOf(page, 0, 0);
    const found = findOffset(shot, page);
    assert.deepEqual([found.x, found.y], [0, 0]);
    const narrow = findOffset(shot, page, { xRange: [5, 10], yRange: [0, 0] });
    assert.ok(narrow.x >= 5 && narrow.x <= 10 && narrow.mad > 10);
  });

  test('matches accepts small noise and rejects a one-pixel shift', () => {
    const page = texturedPicture(320, 240, 3);
    const noisy = { ...page, data: page.data.map((v, i) => Math.max(0, Math.min(255, v + ((i * 2654435761) % 13) - 6))) };
    assert.ok(matches(noisy, page));
    assert.ok(!matches(stageOf(page, -1, 0), page));
    assert.ok(compare(stageOf(page, 0, -1), page).mad > 8);
  });

  test('identify tells which of several pages is shown', () => {
    const pages = [1, 2, 3].map((seed) => ({ name: `page ${seed}`, picture: texturedPicture(320, 300, seed) }));
    const got = identify(stageOf(pages[1].picture, 0, -60), pages);
    assert.deepEqual([got.name, got.x, got.y], ['page 2', 0, -60]);
  });
});

// --- in the player ---------------------------------------------------------------

const available = playerAvailable();

describe('player harness', { skip: available.ok ? false : available.reason }, () => {
  const BG = [0x20, 0x40, 0x80];
  const RED = [220, 30, 30];
  const BOX = { w: 40, h: 30 };
  let dir;
  let harness;

  // keys.swf: a red box in sprite "box" at (20, 20) and an invisible button whose
  // key-press conditions move it, one way per key, so every key is told apart.
  // Down plays a four-frame animation of 10 pixels per frame, like a scroll.
  const keysMovie = () => swf.movie({
    tags: [
      swf.setBackgroundColor(BG),
      swf.defineRect(1, 0, 0, BOX.w, BOX.h, RED),
      swf.defineSprite(2, 1, [swf.place(1, 1), swf.showFrame()]),
      swf.place(1, 2, 20, 20, 'box'),
      swf.defineSprite(3, 5, [
        swf.doAction([swf.act.stop()]), swf.showFrame(),
        ...[1, 2, 3, 4].flatMap((i) => [
          swf.doAction([swf.addProp('/box', swf.PROP_Y, 10), ...(i === 4 ? [swf.act.stop()] : [])]),
          swf.showFrame(),
        ]),
      ]),
      swf.place(2, 3, 0, 0, 'anim'),
      swf.defineKeyButton(4, [
        { key: swf.KEY.left, actions: [swf.traceText('key 1'), swf.setProp('/box', swf.PROP_X, 20)] },
        { key: swf.KEY.right, actions: [swf.traceText('key 2'), swf.addProp('/box', swf.PROP_X, 40)] },
        { key: swf.KEY.up, actions: [swf.traceText('key 14'), swf.setProp('/box', swf.PROP_Y, 20)] },
        {
          key: swf.KEY.down,
          actions: [swf.traceText('key 15'), swf.act.setTarget('/anim'), swf.act.gotoFrame(1), swf.act.play(), swf.act.setTarget('')],
        },
        { key: swf.KEY.pageUp, actions: [swf.traceText('key 16'), swf.setProp('/box', swf.PROP_X, 260)] },
        { key: swf.KEY.pageDown, actions: [swf.traceText('key 17'), swf.setProp('/box', swf.PROP_Y, 190)] },
      ]),
      swf.place(3, 4),
      swf.doAction([
        // A Flash Lite device command, as the viewer's first script has; Ruffle knows none.
        swf.act.push('device'), swf.act.push('GetDevice'), swf.act.push('2'), swf.act.fsCommand2(), swf.act.pop(),
        swf.traceText('keys ready'), swf.act.stop(),
      ]),
      swf.showFrame(),
    ],
  });

  // The box with a one-pixel ring of background: matching it pins the box to the pixel.
  const ringedBox = compose(solidPicture(BOX.w + 2, BOX.h + 2, BG), solidPicture(BOX.w, BOX.h, RED), 1, 1);
  const frameWithBox = (x, y) => compose(solidPicture(STAGE_WIDTH, STAGE_HEIGHT, BG), solidPicture(BOX.w, BOX.h, RED), x, y);
  const boxAt = (shot, x, y) =>
    matches(shot, ringedBox, x - 1, y - 1, { mad: 3, bad: 0.002 }) && matches(shot, frameWithBox(x, y), 0, 0, { mad: 2, bad: 0.001 });
  const whereIsBox = (shot) => {
    const f = findOffset(shot, ringedBox, { xRange: [-1, STAGE_WIDTH - BOX.w - 1], yRange: [-1, STAGE_HEIGHT - BOX.h - 1] });
    return `box at (${f.x + 1}, ${f.y + 1}), mean difference ${f.mad.toFixed(1)}`;
  };
  const waitForBox = (session, x, y, timeout) =>
    session.waitFor((shot) => boxAt(shot, x, y), { what: `the box at (${x}, ${y})`, describe: whereIsBox, timeout });

  // loader.swf loads a movie into its empty sprite "holder"; green.swf draws a
  // green square at (100, 100) in its own coordinates.
  const GREEN = [30, 200, 30];
  const greenMovie = () => swf.movie({
    tags: [
      swf.setBackgroundColor([255, 255, 255]),
      swf.defineRect(1, 100, 100, 50, 50, GREEN),
      swf.place(1, 1),
      swf.doAction([swf.traceText('green loaded'), swf.act.stop()]),
      swf.showFrame(),
    ],
  });
  const loaderMovie = (url) => swf.movie({
    tags: [
      swf.setBackgroundColor(BG),
      swf.defineSprite(1, 1, [swf.showFrame()]),
      swf.place(1, 1, 0, 0, 'holder'),
      swf.doAction([swf.act.push(url), swf.act.push('/holder'), swf.act.getUrl2(0x40), swf.act.stop()]),
      swf.showFrame(),
    ],
  });

  // page.swf: a 355 x 500 bitmap page in sprite "page" at (0, 0), drawn with the
  // smoothed clipped fill of the part movies; the arrows move the sprite as far
  // as the viewer scrolls such a page (320 - 355 and 240 - 500).
  const PAGE = texturedPicture(355, 500, 4);
  const pageMovie = () => swf.movie({
    tags: [
      swf.setBackgroundColor([255, 255, 255]),
      swf.defineBitsLossless(1, PAGE),
      swf.defineBitmapRect(2, 1, PAGE.width, PAGE.height, 0x41),
      swf.defineSprite(3, 1, [swf.place(1, 2), swf.showFrame()]),
      swf.place(1, 3, 0, 0, 'page'),
      swf.defineKeyButton(4, [
        { key: swf.KEY.right, actions: [swf.setProp('/page', swf.PROP_X, STAGE_WIDTH - PAGE.width)] },
        { key: swf.KEY.down, actions: [swf.setProp('/page', swf.PROP_Y, STAGE_HEIGHT - PAGE.height)] },
      ]),
      swf.place(2, 4),
      swf.doAction([swf.act.stop()]),
      swf.showFrame(),
    ],
  });

  before(async () => {
    dir = mkdtempSync(path.join(os.tmpdir(), 'pagrin-player-'));
    writeFileSync(path.join(dir, 'keys.swf'), keysMovie());
    writeFileSync(path.join(dir, 'page.swf'), pageMovie());
    mkdirSync(path.join(dir, 'book', 'parts'), { recursive: true });
    writeFileSync(path.join(dir, 'book', 'parts', 'green.swf'), greenMovie());
    harness = await startHarness({ movieRoot: dir });
    writeFileSync(path.join(dir, 'book', 'relative.swf'), loaderMovie('parts/green.swf'));
    writeFileSync(path.join(dir, 'book', 'absolute.swf'), loaderMovie(harness.movieUrl('book/parts/green.swf')));
    writeFileSync(path.join(dir, 'book', 'rooted.swf'), loaderMovie('/movies/book/parts/green.swf'));
  });

  after(async () => {
    await harness?.close();
    if (dir) rmSync(dir, { recursive: true, force: true });
  });

  test('the stage shows the movie at 1:1, background and shapes in place', async (t) => {
    await harness.play('keys.swf', {}, async (p) => {
      await waitForBox(p, 20, 20);
      assert.match(p.logText(), /keys ready/, 'the movie\'s trace reaches the collected log');
      assert.match(p.logText(), /Unknown AVM1 opcode: Unknown \{ opcode: 45\b[\s\S]*keys ready/,
        'FSCommand2 is logged as unknown and skipped');
      t.diagnostic(`Ruffle ${ruffleVersion()}, renderer ${p.renderer}`);
    });
  });

  test('keys reach the movie only once a click has given the player focus', async () => {
    await harness.play('keys.swf', { focus: false }, async (p) => {
      await waitForBox(p, 20, 20);
      await p.press('ArrowRight');
      const still = await p.waitStill({ quietMs: 500 });
      assert.ok(boxAt(still, 20, 20), `without focus the key must do nothing; ${whereIsBox(still)}`);
      await p.focus();
      await p.press('ArrowRight');
      await waitForBox(p, 60, 20);
    });
  });

  test('arrow keys, Page Up and Page Down reach key-press conditions 1, 2, 14, 15, 16 and 17', async (t) => {
    await harness.play('keys.swf', {}, async (p) => {
      await waitForBox(p, 20, 20);
      const steps = [
        ['ArrowRight', 60, 20],
        ['ArrowRight', 100, 20], // a second press moves again: one effect per press
        ['ArrowDown', 100, 60], // four frames of animation
        ['PageDown', 100, 190],
        ['PageUp', 260, 190],
        ['ArrowLeft', 20, 190],
        ['ArrowUp', 20, 20],
      ];
      const times = [];
      for (const [key, x, y] of steps) {
        const t0 = Date.now();
        await p.press(key);
        await waitForBox(p, x, y);
        times.push(`${key} ${Date.now() - t0} ms`);
        // The picture must stay: no second effect of the same press arrives later.
        const still = await p.waitStill();
        assert.ok(boxAt(still, x, y), `after ${key} the box must rest at (${x}, ${y}); ${whereIsBox(still)}`);
      }
      for (const code of [1, 2, 14, 15, 16, 17]) assert.match(p.logText(), new RegExp(`key ${code}\\b`));
      t.diagnostic(`time from key press to the picture: ${times.join(', ')}`);
    });
  });

  test('a bitmap page is shown pixel for pixel and found at X -35, then Y -260', async () => {
    await harness.play('page.swf', {}, async (p) => {
      const exact = { mad: 0.5, bad: 0 };
      for (const [key, x, y] of [[null, 0, 0], ['ArrowRight', -35, 0], ['ArrowDown', -35, -260]]) {
        if (key) await p.press(key);
        const shot = await p.waitForPicture(PAGE, x, y, { tolerance: exact });
        const found = findOffset(shot, PAGE);
        assert.deepEqual([found.x, found.y], [x, y]);
      }
    });
  });

  test('a movie loads another by relative URL against base, or by absolute URL', async () => {
    // [movie, base given to Ruffle, path the server must see, whether green shows]
    const cases = [
      ['book/relative.swf', undefined, '/movies/book/parts/green.swf', true], // base = the movie's folder
      ['book/relative.swf', null, '/parts/green.swf', false], // no base: against the page
      ['book/relative.swf', 'book/', '/book/parts/green.swf', false], // a relative base is itself page-relative
      ['book/absolute.swf', null, '/movies/book/parts/green.swf', true],
      ['book/absolute.swf', `${harness.origin}/elsewhere/`, '/movies/book/parts/green.swf', true],
      ['book/rooted.swf', null, '/movies/book/parts/green.swf', true],
    ];
    // The loaded movie sits at the sprite's (0, 0) over the first movie's background.
    const loaded = compose(solidPicture(STAGE_WIDTH, STAGE_HEIGHT, BG), solidPicture(50, 50, GREEN), 100, 100);
    for (const [movie, base, expectedPath, shows] of cases) {
      const label = `${movie} with base ${base === undefined ? '(the movie\'s folder)' : base}`;
      const before = harness.requests.length;
      await harness.play(movie, { base, focus: false }, async (p) => {
        const seen = () => harness.requests.slice(before).filter((r) => r.path.endsWith('green.swf'));
        await p.waitFor(() => seen().length > 0, { what: `${label}: a request for green.swf` });
        assert.equal(seen()[0].path, expectedPath, label);
        if (shows) {
          await p.waitForPicture(loaded, 0, 0, { what: `${label}: the loaded movie's square at (100, 100)` });
        } else {
          assert.equal(seen()[0].status, 404);
          const still = await p.waitStill();
          assert.ok(matches(still, solidPicture(STAGE_WIDTH, STAGE_HEIGHT, BG)), `${label}: only the background`);
        }
      });
    }
  });

  test('Ruffle comes from the installed package and no name is looked up', async () => {
    const before = harness.requests.length;
    await harness.play('keys.swf', { focus: false }, async (p) => {
      await waitForBox(p, 20, 20);
      const paths = harness.requests.slice(before).map((r) => r.path);
      assert.ok(paths.some((x) => /^\/ruffle\/.*\.wasm$/.test(x)), `the wasm is served here: ${paths.join(' ')}`);
      assert.deepEqual(p.foreignRequests, []);
      // The resolver rules map every name to nothing, even "localhost", which needs no DNS
      // server; only the literal 127.0.0.1 is reached.
      const served = harness.requests.length;
      const other = await p.context.newPage();
      const err = await other.goto(`http://localhost:${harness.port}/`).then(() => null, (e) => e);
      await other.close();
      assert.match(String(err?.message), /net::ERR_NAME_NOT_RESOLVED/);
      assert.equal(harness.requests.length, served, 'the server saw no request for localhost');
    });
  });

  test('a failed wait says what it saw and carries the browser log', async (t) => {
    const p = await harness.open('keys.swf', { focus: false });
    t.after(() => p.close());
    await waitForBox(p, 20, 20);
    const err = await p.waitForPicture(solidPicture(50, 50, GREEN), 100, 100, { timeout: 300 }).then(() => null, (e) => e);
    assert.ok(err, 'the wait must fail');
    assert.match(err.message, /timed out after 300 ms waiting for the picture at \(100, 100\); seen: .*mean difference/);
    assert.match(err.message, /--- browser console and Ruffle log \(keys\.swf\) ---[\s\S]*keys ready/);
  });
});
