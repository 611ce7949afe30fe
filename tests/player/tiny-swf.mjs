// A minimal SWF writer for the harness's own tests: just enough tags and SWF 4
// actions to make movies whose behaviour is known exactly, without depending on
// the program under test.

import { deflateSync } from 'node:zlib';

const TWIPS = 20;

class BitWriter {
  constructor() {
    this.bytes = [];
    this.acc = 0;
    this.count = 0;
  }

  ub(nbits, value) {
    for (let i = nbits - 1; i >= 0; i--) {
      this.acc = (this.acc << 1) | (Math.floor(value / 2 ** i) & 1);
      if (++this.count === 8) {
        this.bytes.push(this.acc);
        this.acc = 0;
        this.count = 0;
      }
    }
  }

  sb(nbits, value) {
    this.ub(nbits, value < 0 ? value + 2 ** nbits : value);
  }

  align() {
    if (this.count) this.ub(8 - this.count, 0);
  }

  done() {
    this.align();
    return this.bytes;
  }
}

function signedBits(...values) {
  let n = 1;
  for (const v of values) {
    while (v < -(2 ** (n - 1)) || v >= 2 ** (n - 1)) n++;
  }
  return n;
}

const u16 = (v) => [v & 0xff, (v >> 8) & 0xff];
const u32 = (v) => [v & 0xff, (v >>> 8) & 0xff, (v >>> 16) & 0xff, (v >>> 24) & 0xff];
const cstring = (s) => [...Buffer.from(s, 'utf8'), 0];

/** RECT in twips from a pixel rectangle. */
export function rect(xmin, xmax, ymin, ymax) {
  const v = [xmin, xmax, ymin, ymax].map((p) => Math.round(p * TWIPS));
  const n = signedBits(...v);
  const w = new BitWriter();
  w.ub(5, n);
  for (const x of v) w.sb(n, x);
  return w.done();
}

/** MATRIX with a translation only, in pixels. */
export function translate(x, y) {
  const v = [Math.round(x * TWIPS), Math.round(y * TWIPS)];
  const n = signedBits(...v);
  const w = new BitWriter();
  w.ub(1, 0); // no scale
  w.ub(1, 0); // no rotate
  w.ub(5, n);
  w.sb(n, v[0]);
  w.sb(n, v[1]);
  return w.done();
}

/** MATRIX with a scale (16.16 fixed) and a translation in twips. */
function scaleTranslate(sx, sy, txTwips, tyTwips) {
  const s = [Math.round(sx * 65536), Math.round(sy * 65536)];
  const t = [txTwips, tyTwips];
  const w = new BitWriter();
  w.ub(1, 1);
  const ns = signedBits(...s);
  w.ub(5, ns);
  w.sb(ns, s[0]);
  w.sb(ns, s[1]);
  w.ub(1, 0); // no rotate
  const nt = signedBits(...t);
  w.ub(5, nt);
  w.sb(nt, t[0]);
  w.sb(nt, t[1]);
  return w.done();
}

export function tag(code, body) {
  const len = body.length;
  const head = len < 0x3f ? u16((code << 6) | len) : [...u16((code << 6) | 0x3f), ...u32(len)];
  return [...head, ...body];
}

export const showFrame = () => tag(1, []);
export const end = () => tag(0, []);
export const setBackgroundColor = ([r, g, b]) => tag(9, [r, g, b]);

// SHAPEWITHSTYLE records of the closed rectangle (x1, y1) -> (x0, y1) -> (x0, y0)
// -> (x1, y0) -> (x1, y1) in twips, drawn with fill style 1 (of one fill style).
function rectangleRecords(x0, y0, x1, y1) {
  const shape = new BitWriter();
  shape.ub(4, 1); // NumFillBits
  shape.ub(4, 0); // NumLineBits
  shape.ub(1, 0); // StyleChangeRecord
  shape.ub(1, 0); // StateNewStyles
  shape.ub(1, 0); // StateLineStyle
  shape.ub(1, 1); // StateFillStyle1
  shape.ub(1, 0); // StateFillStyle0
  shape.ub(1, 1); // StateMoveTo
  const mb = signedBits(x1, y1);
  shape.ub(5, mb);
  shape.sb(mb, x1);
  shape.sb(mb, y1);
  shape.ub(1, 1); // fill style 1
  const edge = (horizontal, d) => {
    const n = Math.max(2, signedBits(d));
    shape.ub(1, 1); // edge
    shape.ub(1, 1); // straight
    shape.ub(4, n - 2);
    shape.ub(1, 0); // not a general line
    shape.ub(1, horizontal ? 0 : 1);
    shape.sb(n, d);
  };
  edge(true, x0 - x1);
  edge(false, y0 - y1);
  edge(true, x1 - x0);
  edge(false, y1 - y0);
  shape.ub(6, 0); // EndShapeRecord
  return shape.done();
}

/** DefineShape: a solid rectangle at (x, y), w x h pixels, in the shape's own coordinates. */
export function defineRect(id, x, y, w, h, [r, g, b]) {
  const [x0, y0, x1, y1] = [x, y, x + w, y + h].map((p) => Math.round(p * TWIPS));
  return tag(2, [
    ...u16(id),
    ...rect(x, x + w, y, y + h),
    1, 0x00, r, g, b, // one solid fill style
    0, // no line styles
    ...rectangleRecords(x0, y0, x1, y1),
  ]);
}

/** DefineBitsLossless, format 5: a picture {width, height, data: RGB} as 0xFF, R, G, B per pixel, zlib-compressed. */
export function defineBitsLossless(id, pic) {
  const argb = Buffer.alloc(pic.width * pic.height * 4);
  for (let i = 0, j = 0; i < pic.data.length; i += 3, j += 4) {
    argb[j] = 0xff;
    argb[j + 1] = pic.data[i];
    argb[j + 2] = pic.data[i + 1];
    argb[j + 3] = pic.data[i + 2];
  }
  return tag(20, [...u16(id), 5, ...u16(pic.width), ...u16(pic.height), ...deflateSync(argb)]);
}

/** DefineBitsJPEG2: a whole JPEG file (tables and image) as one bitmap. */
export function defineBitsJpeg2(id, jpegBytes) {
  return tag(21, [...u16(id), ...jpegBytes]);
}

/**
 * DefineShape: a w x h rectangle at the origin filled with a bitmap at 1:1,
 * clipped; fill type 0x41 is the smoothed clipped fill the part movies use.
 */
export function defineBitmapRect(id, bitmapId, w, h, fillType = 0x41) {
  return tag(2, [
    ...u16(id),
    ...rect(0, w, 0, h),
    1, fillType, ...u16(bitmapId), ...scaleTranslate(TWIPS, TWIPS, 0, 0),
    0,
    ...rectangleRecords(0, 0, w * TWIPS, h * TWIPS),
  ]);
}

/** PlaceObject2 of a new character at a depth, optionally with an instance name. */
export function place(depth, id, x = 0, y = 0, name = null) {
  const flags = 0x02 | 0x04 | (name ? 0x20 : 0);
  return tag(26, [flags, ...u16(depth), ...u16(id), ...translate(x, y), ...(name ? cstring(name) : [])]);
}

export function defineSprite(id, frameCount, controlTags) {
  return tag(39, [...u16(id), ...u16(frameCount), ...controlTags.flat(), ...end()]);
}

// --- SWF 4 actions -----------------------------------------------------------

export const act = {
  push: (s) => {
    const b = cstring(String(s));
    return [0x96, ...u16(b.length + 1), 0, ...b];
  },
  stop: () => [0x07],
  play: () => [0x06],
  add: () => [0x0a],
  trace: () => [0x26],
  pop: () => [0x17],
  fsCommand2: () => [0x2d], // Flash Lite's device command
  getProperty: () => [0x22],
  setProperty: () => [0x23],
  setVariable: () => [0x1d],
  getVariable: () => [0x1c],
  gotoFrame: (index) => [0x81, 2, 0, ...u16(index)],
  setTarget: (name) => {
    const b = cstring(name);
    return [0x8b, ...u16(b.length), ...b];
  },
  // Flags 0x40: load the movie into the sprite named by the target, send no variables.
  getUrl2: (flags) => [0x9a, 1, 0, flags],
};

export const PROP_X = 0;
export const PROP_Y = 1;

/** `target._x = value` (SetProperty), `value` a literal. */
export function setProp(target, prop, value) {
  return [...act.push(target), ...act.push(prop), ...act.push(value), ...act.setProperty()];
}

/** `target.prop = target.prop + delta`. */
export function addProp(target, prop, delta) {
  return [
    ...act.push(target), ...act.push(prop),
    ...act.push(target), ...act.push(prop), ...act.getProperty(),
    ...act.push(delta), ...act.add(),
    ...act.setProperty(),
  ];
}

export const traceText = (s) => [...act.push(s), ...act.trace()];

export function doAction(actions) {
  return tag(12, [...actions.flat(), 0]);
}

/**
 * DefineButton2 with no button records (invisible, no mouse states) and one
 * condition record per key. The condition is a 16-bit little-endian field whose
 * low 9 bits are the mouse transitions and whose top 7 bits are the key code,
 * so the word is keyCode << 9 and its second byte is keyCode << 1.
 */
export function defineKeyButton(id, handlers) {
  const records = handlers.map(({ key, actions }, i) => {
    const code = [...actions.flat(), 0];
    const size = i === handlers.length - 1 ? 0 : 4 + code.length;
    return [...u16(size), ...u16(key << 9), ...code];
  });
  // ActionOffset counts itself (2 bytes) and the CharacterEndFlag (1 byte).
  return tag(34, [...u16(id), 0x00, ...u16(3), 0x00, ...records.flat()]);
}

/** The whole file: header, then the given tags, then End. */
export function movie({ version = 4, width = 320, height = 240, fps = 12, frames = 1, tags }) {
  const body = [...rect(0, width, 0, height), ...u16(Math.round(fps * 256)), ...u16(frames), ...tags.flat(), ...end()];
  return Buffer.from([0x46, 0x57, 0x53, version, ...u32(8 + body.length), ...body]);
}

/** Key codes of button key-press conditions, as the Flash player numbers them. */
export const KEY = { left: 1, right: 2, home: 3, end: 4, up: 14, down: 15, pageUp: 16, pageDown: 17, enter: 13 };
