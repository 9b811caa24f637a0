// A PNG's pixels as 0xRRGGBB numbers, for the tests in the browser: the capture tool's (a palette, 4
// or 8 bits) and Chromium's screenshots (8-bit RGB or RGBA, any of the five row filters); no interlace.
'use strict';
const fs = require('fs');
const zlib = require('zlib');

function paeth(left, up, upLeft) {
  const guess = left + up - upLeft;
  const toLeft = Math.abs(guess - left), toUp = Math.abs(guess - up), toUpLeft = Math.abs(guess - upLeft);
  if (toLeft <= toUp && toLeft <= toUpLeft) return left;
  return toUp <= toUpLeft ? up : upLeft;
}

// The rows without their filters: one Buffer of rowBytes per row.
function unfilter(data, height, rowBytes, pixelBytes) {
  const rows = [];
  let previous = Buffer.alloc(rowBytes);
  for (let y = 0; y < height; ++y) {
    const start = y * (rowBytes + 1), filter = data[start];
    const row = Buffer.from(data.subarray(start + 1, start + 1 + rowBytes));
    for (let i = 0; i < rowBytes; ++i) {
      const left = i >= pixelBytes ? row[i - pixelBytes] : 0, up = previous[i];
      const upLeft = i >= pixelBytes ? previous[i - pixelBytes] : 0;
      const add = [0, left, up, (left + up) >> 1, paeth(left, up, upLeft)][filter];
      if (add === undefined) throw new Error('PNG row filter ' + filter);
      row[i] = (row[i] + add) & 0xFF;
    }
    rows.push(row);
    previous = row;
  }
  return rows;
}

function decodePng(bytes) {
  let offset = 8, width = 0, height = 0, depth = 0, colourType = 0, palette = null;
  const data = [];
  while (offset < bytes.length) {
    const length = bytes.readUInt32BE(offset), type = bytes.toString('ascii', offset + 4, offset + 8);
    const body = bytes.subarray(offset + 8, offset + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      depth = body[8];
      colourType = body[9];
      if (body[12] !== 0) throw new Error('interlaced PNG');
    } else if (type === 'PLTE') palette = body;
    else if (type === 'IDAT') data.push(body);
    offset += 12 + length;
  }
  const channels = { 2: 3, 3: 1, 6: 4 }[colourType];
  if (!channels || (colourType !== 3 && depth !== 8)) throw new Error('PNG colour type ' + colourType + ' at ' + depth + ' bits');
  const rowBytes = Math.ceil(width * channels * depth / 8);
  const rows = unfilter(zlib.inflateSync(Buffer.concat(data)), height, rowBytes, Math.max(1, channels * depth / 8));
  const pixels = new Uint32Array(width * height);
  for (let y = 0; y < height; ++y) {
    const row = rows[y];
    for (let x = 0; x < width; ++x) {
      let r, g, b;
      if (colourType === 3) {
        const index = depth === 8 ? row[x] : (row[x >> 1] >> (x & 1 ? 0 : 4)) & 15;
        [r, g, b] = [palette[index * 3], palette[index * 3 + 1], palette[index * 3 + 2]];
      } else {
        [r, g, b] = [row[x * channels], row[x * channels + 1], row[x * channels + 2]];
      }
      pixels[y * width + x] = (r << 16) | (g << 8) | b;
    }
  }
  return { width, height, pixels };
}

const readPng = (file) => decodePng(fs.readFileSync(file));

module.exports = { decodePng, readPng };
