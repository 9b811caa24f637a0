// Whether a terminal's text area shows the capture tool's picture as quorvale's sixel encoder places
// it: black outside the largest 4:3 area above the last row of cells (centred); inside it, a pixel
// within one source pixel shows that pixel's colour, one on a boundary the colour of one of the source
// pixels it covers. Colours compare as sixel carries them, in whole percents (55h comes back as 84).
'use strict';

function fitFourByThree(width, height) {
  let w, h;
  if (width * 3 >= height * 4) {
    h = height;
    w = Math.min(width, Math.floor((height * 4 + 1) / 3));
  } else {
    w = width;
    h = Math.min(height, Math.floor((width * 3 + 2) / 4));
  }
  return { x: Math.floor((width - w) / 2), y: Math.floor((height - h) / 2), width: w, height: h };
}

function sameInPercents(shown, colour) {
  for (const shift of [16, 8, 0])
    if (Math.abs(((shown >> shift) & 0xFF) - ((colour >> shift) & 0xFF)) > 2) return false;
  return true;
}

function allowed(shown, picture, place, x, y) {
  const tx = x - place.x, ty = y - place.y;
  const firstDot = Math.floor(tx * picture.width / place.width);
  const endDot = Math.floor(((tx + 1) * picture.width + place.width - 1) / place.width);
  const firstLine = Math.floor(ty * picture.height / place.height);
  const endLine = Math.floor(((ty + 1) * picture.height + place.height - 1) / place.height);
  for (let line = firstLine; line < endLine; ++line)
    for (let dot = firstDot; dot < endDot; ++dot)
      if (sameInPercents(shown, picture.pixels[line * picture.width + dot])) return true;
  return false;
}

// '' when shown (width x height pixels of the text area, cellHeight a row's pixels) is the picture;
// else how many pixels differ and the first where.
function sixelDifference(shown, picture, cellHeight) {
  const place = fitFourByThree(shown.width, shown.height - cellHeight);
  let wrong = 0, where = '';
  for (let y = 0; y < shown.height; ++y)
    for (let x = 0; x < shown.width; ++x) {
      const pixel = shown.pixels[y * shown.width + x];
      const inside = x >= place.x && x < place.x + place.width && y >= place.y && y < place.y + place.height;
      if (inside ? allowed(pixel, picture, place, x, y) : sameInPercents(pixel, 0)) continue;
      if (++wrong <= 3) where += ' (' + x + ',' + y + ': ' + pixel.toString(16).padStart(6, '0') + ')';
    }
  return wrong === 0 ? '' : wrong + ' pixels differ, first at' + where;
}

module.exports = { sixelDifference, fitFourByThree };
