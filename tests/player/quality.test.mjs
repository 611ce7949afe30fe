// Books at another JPEG quality than 75, played in Ruffle: every part carries
// the tables of its pages' quality, and the pages, turned across parts, show
// the pictures they were made from. Pages encoded at one quality and decoded
// with the tables of another come out far too dark or far too bright, which
// the comparison with the pictures would show.

import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { compare, matches, playerAvailable, startHarness, writePng } from './harness.mjs';

// Broad bands of three brightnesses of one tint, 320 x 240: a page that fills
// the stage, so that the next page follows at once on ArrowRight.
function bands(tint, seed) {
  const width = 320, height = 240;
  const data = new Uint8Array(width * height * 3);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const level = 0.2 + 0.4 * (Math.floor((x + 7 * seed) / 40) & 1) + 0.4 * (Math.floor((y + 11 * seed) / 30) & 1);
      const i = (y * width + x) * 3;
      for (let c = 0; c < 3; c++) data[i + c] = Math.round(tint[c] * level);
    }
  }
  return { width, height, data };
}

const PAGES = [
  bands([255, 150, 200], 1),
  bands([120, 230, 255], 2),
  bands([255, 230, 120], 3),
];

// JPEG error on broad bands: quality 30 leaves a larger one than 95.
const QUALITIES = [
  { quality: 30, tolerance: { mad: 9, bad: 0.02 } },
  { quality: 95, tolerance: { mad: 5, bad: 0.005 } },
];

function runCli(args) {
  try {
    return execFileSync(process.env.PAGRIN_CLI, ['--quiet', ...args], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] });
  } catch (e) {
    throw new Error(`pagrin-cli ${args.join(' ')} failed with status ${e.status}:\n${e.stderr}`);
  }
}

// The body of the movie's JPEGTables tag (code 8).
function jpegTables(file) {
  const b = readFileSync(file);
  let at = 8 + Math.ceil((5 + 4 * (b[8] >> 3)) / 8) + 4;
  while (at + 2 <= b.length) {
    const head = b.readUInt16LE(at);
    const code = head >> 6;
    let length = head & 0x3f;
    at += 2;
    if (length === 0x3f) {
      length = b.readUInt32LE(at);
      at += 4;
    }
    if (code === 8) return b.subarray(at, at + length);
    if (code === 0) break;
    at += length;
  }
  return null;
}

const skip = (() => {
  const available = playerAvailable();
  if (!available.ok) return available.reason;
  if (!process.env.PAGRIN_CLI) return 'PAGRIN_CLI is not set (the build has no pagrin-cli)';
  if (!existsSync(process.env.PAGRIN_CLI)) return `${process.env.PAGRIN_CLI} does not exist`;
  return false;
})();

describe('pages at other JPEG qualities in Ruffle', { skip }, () => {
  let work;
  let ownWork = false;
  let harness;
  let movieDir;

  before(async () => {
    if (process.env.PAGRIN_PLAYER_WORK) {
      work = path.join(process.env.PAGRIN_PLAYER_WORK, 'quality');
      rmSync(work, { recursive: true, force: true });
    } else {
      work = mkdtempSync(path.join(os.tmpdir(), 'pagrin-quality-'));
      ownWork = true;
    }
    const pictureDir = path.join(work, 'pictures');
    movieDir = path.join(work, 'movies');
    for (const d of [pictureDir, movieDir]) mkdirSync(d, { recursive: true });
    const files = PAGES.map((picture, i) => {
      const file = path.join(pictureDir, `p${i + 1}.png`);
      writePng(file, picture);
      return file;
    });
    harness = await startHarness({ movieRoot: movieDir });
    for (const { quality } of QUALITIES) {
      // A part per page: every page turn loads a part with its own tables.
      runCli(['--no-sort', '--no-resize', '--no-split', '--quality', String(quality), '--part-size', '1',
        '--parts-url', harness.movieUrl(`q${quality}_files/`), '-o', path.join(movieDir, `q${quality}.swf`), ...files]);
    }
  });

  after(async () => {
    await harness?.close();
    if (ownWork && work) rmSync(work, { recursive: true, force: true });
  });

  test('each quality has tables of its own, the same in each of its parts', () => {
    const tablesOf = (quality) => PAGES.map((_, i) =>
      jpegTables(path.join(movieDir, `q${quality}_files`, `${i + 1}.swf`)));
    const [low, high] = QUALITIES.map(({ quality }) => tablesOf(quality));
    for (const tables of [low, high]) {
      for (const t of tables) {
        assert.ok(t, 'every part has a JPEGTables tag');
        assert.deepEqual(t, tables[0], 'the parts of a book carry the same tables');
      }
    }
    assert.notDeepEqual(low[0], high[0]);
  });

  for (const { quality, tolerance } of QUALITIES) {
    test(`at quality ${quality} every page shows its picture, across the parts and back`, async () => {
      await harness.play(`q${quality}.swf`, {}, async (p) => {
        const show = async (index, what) => {
          const shot = await p.waitForPicture(PAGES[index], 0, 0, { tolerance, what });
          // No other page passes for this one.
          for (let other = 0; other < PAGES.length; other++) {
            if (other !== index) assert.ok(!matches(shot, PAGES[other], 0, 0, tolerance), `${what}: not page ${other + 1}`);
          }
          return compare(shot, PAGES[index]).mad;
        };
        const errors = [];
        errors.push(await show(0, 'page 1 at start'));
        await p.press('ArrowRight');
        errors.push(await show(1, 'page 2, in part 2'));
        await p.press('ArrowRight');
        errors.push(await show(2, 'page 3, in part 3'));
        await p.press('ArrowLeft');
        errors.push(await show(1, 'page 2 again'));
        assert.deepEqual(p.foreignRequests, [], 'nothing fetched from outside');
        p.log.push(`mean differences at quality ${quality}: ${errors.map((e) => e.toFixed(2)).join(', ')}`);
      });
    });
  }
});
