// Screenshots read as pictures: a PNG decoder (the 8-bit RGB and RGBA pictures Chromium writes)
// and the few measures the browser tests check and aim by.
'use strict';
const zlib = require('zlib');

function decode(png) {
  if (png.readUInt32BE(0) !== 0x89504e47) throw new Error('not a PNG');
  let at = 8, width = 0, height = 0, channels = 0;
  const idat = [];
  while (at < png.length) {
    const n = png.readUInt32BE(at), kind = png.toString('latin1', at + 4, at + 8), body = png.subarray(at + 8, at + 8 + n);
    if (kind === 'IHDR') {
      width = body.readUInt32BE(0); height = body.readUInt32BE(4);
      const depth = body[8], color = body[9], interlace = body[12];
      if (depth !== 8 || (color !== 2 && color !== 6) || interlace !== 0) throw new Error(`unsupported PNG (depth ${depth}, colour ${color})`);
      channels = color === 6 ? 4 : 3;
    } else if (kind === 'IDAT') idat.push(body);
    at += 12 + n;
  }
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const stride = width * channels, rgb = Buffer.alloc(width * height * 3);
  let prev = Buffer.alloc(stride), line = Buffer.alloc(stride);
  for (let y = 0; y < height; y++) {
    const f = raw[y * (stride + 1)];
    raw.copy(line, 0, y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let i = 0; i < stride; i++) {
      const a = i >= channels ? line[i - channels] : 0, b = prev[i], c = i >= channels ? prev[i - channels] : 0;
      let p = 0;
      if (f === 1) p = a; else if (f === 2) p = b; else if (f === 3) p = (a + b) >> 1;
      else if (f === 4) { const q = a + b - c, pa = Math.abs(q - a), pb = Math.abs(q - b), pc = Math.abs(q - c); p = pa <= pb && pa <= pc ? a : pb <= pc ? b : c; }
      line[i] = (line[i] + p) & 255;
    }
    for (let x = 0; x < width; x++) line.copy(rgb, (y * width + x) * 3, x * channels, x * channels + 3);
    [prev, line] = [line, prev];
  }
  return { width, height, rgb };
}

// The pixels for which match(r, g, b) holds, inside an optional box {x0, y0, x1, y1}: their
// count, bounding box and centre.
function find(pic, match, box) {
  const b = box || { x0: 0, y0: 0, x1: pic.width, y1: pic.height };
  let n = 0, sx = 0, sy = 0, x0 = Infinity, y0 = Infinity, x1 = -1, y1 = -1;
  for (let y = Math.max(0, b.y0); y < Math.min(pic.height, b.y1); y++) {
    for (let x = Math.max(0, b.x0); x < Math.min(pic.width, b.x1); x++) {
      const i = (y * pic.width + x) * 3;
      if (!match(pic.rgb[i], pic.rgb[i + 1], pic.rgb[i + 2])) continue;
      n++; sx += x; sy += y;
      if (x < x0) x0 = x; if (x > x1) x1 = x; if (y < y0) y0 = y; if (y > y1) y1 = y;
    }
  }
  return n ? { count: n, share: n / (pic.width * pic.height), x0, y0, x1, y1, cx: sx / n, cy: sy / n } : { count: 0, share: 0 };
}

// The largest patch of touching pixels for which match(r, g, b) holds (looked at every `step`
// pixels), with its count (in looked-at pixels), box and centre: what a touch aims at, apart from
// stray pixels of the same colour elsewhere.
function blob(pic, match, box, step = 3) {
  const b = box || { x0: 0, y0: 0, x1: pic.width, y1: pic.height };
  const x0 = Math.max(0, b.x0), y0 = Math.max(0, b.y0), x1 = Math.min(pic.width, b.x1), y1 = Math.min(pic.height, b.y1);
  const gw = Math.ceil((x1 - x0) / step), gh = Math.ceil((y1 - y0) / step);
  if (gw <= 0 || gh <= 0) return { count: 0, share: 0 };
  const on = new Uint8Array(gw * gh), seen = new Uint8Array(gw * gh);
  for (let gy = 0; gy < gh; gy++) {
    for (let gx = 0; gx < gw; gx++) {
      const i = ((y0 + gy * step) * pic.width + x0 + gx * step) * 3;
      on[gy * gw + gx] = match(pic.rgb[i], pic.rgb[i + 1], pic.rgb[i + 2]) ? 1 : 0;
    }
  }
  let best = { count: 0, share: 0 };
  const stack = [];
  for (let start = 0; start < on.length; start++) {
    if (!on[start] || seen[start]) continue;
    let n = 0, sx = 0, sy = 0, bx0 = Infinity, by0 = Infinity, bx1 = -1, by1 = -1;
    stack.push(start); seen[start] = 1;
    while (stack.length) {
      const k = stack.pop(), gx = k % gw, gy = (k - gx) / gw;
      n++; sx += gx; sy += gy;
      if (gx < bx0) bx0 = gx; if (gx > bx1) bx1 = gx; if (gy < by0) by0 = gy; if (gy > by1) by1 = gy;
      for (const [dx, dy] of [[1, 0], [-1, 0], [0, 1], [0, -1]]) {
        const nx = gx + dx, ny = gy + dy, nk = ny * gw + nx;
        if (nx >= 0 && ny >= 0 && nx < gw && ny < gh && on[nk] && !seen[nk]) { seen[nk] = 1; stack.push(nk); }
      }
    }
    if (n > best.count) {
      best = { count: n, share: n * step * step / (pic.width * pic.height),
        x0: x0 + bx0 * step, y0: y0 + by0 * step, x1: x0 + bx1 * step, y1: y0 + by1 * step,
        cx: x0 + (sx / n) * step, cy: y0 + (sy / n) * step };
    }
  }
  return best;
}

// How many distinct colours the picture has (to 4 bits a channel): a blank or one-colour page has
// one or two, a drawn board dozens.
function colours(pic) {
  const seen = new Set();
  for (let i = 0; i < pic.rgb.length; i += 3 * 7) seen.add((pic.rgb[i] >> 4) << 8 | (pic.rgb[i + 1] >> 4) << 4 | pic.rgb[i + 2] >> 4);
  return seen.size;
}

module.exports = { decode, find, blob, colours };
