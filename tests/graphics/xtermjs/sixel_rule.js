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

// The source pixels [first, end) on one axis that the target pixel t covers.
function covered(t, source, target) {
  return { first: Math.floor(t * source / target), end: Math.floor(((t + 1) * source + target - 1) / target) };
}

function allowed(shown, picture, dots, lines) {
  for (let line = lines.first; line < lines.end; ++line)
    for (let dot = dots.first; dot < dots.end; ++dot)
      if (sameInPercents(shown, picture.pixels[line * picture.width + dot])) return true;
  return false;
}

// The source pixel under a target pixel's centre, which covers most of it: the colour quorvale's
// sixel encoder gives that pixel.
function underCentre(t, source, target) {
  return Math.min(Math.floor((2 * t + 1) * source / (2 * target)), source - 1);
}

// How shown (the text area's pixels, a grid of rows) compares with the picture: pixels inside one
// source pixel and on a boundary of two, how many differ by the rule and the first few where, and
// how many are not the colour of the source pixel under their centre (what a terminal that draws
// sixel's pixels one to one shows). The last row is kept free as the encoder keeps it: the picture
// fits above the place where that row begins.
function sixelComparison(shown, picture, rows) {
  const lastRowY = Math.floor((rows - 1) * (shown.height / rows));
  const place = fitFourByThree(shown.width, lastRowY);
  const result = { inside: 0, boundary: 0, outside: 0, differ: 0, where: '', notUnderCentre: 0 };
  for (let y = 0; y < shown.height; ++y)
    for (let x = 0; x < shown.width; ++x) {
      const pixel = shown.pixels[y * shown.width + x];
      const inPlace = x >= place.x && x < place.x + place.width && y >= place.y && y < place.y + place.height;
      let right;
      if (!inPlace) {
        ++result.outside;
        right = sameInPercents(pixel, 0);
      } else {
        const dots = covered(x - place.x, picture.width, place.width);
        const lines = covered(y - place.y, picture.height, place.height);
        if (dots.end - dots.first === 1 && lines.end - lines.first === 1) ++result.inside;
        else ++result.boundary;
        right = allowed(pixel, picture, dots, lines);
        const centre = picture.pixels[underCentre(y - place.y, picture.height, place.height) * picture.width +
                                      underCentre(x - place.x, picture.width, place.width)];
        if (!sameInPercents(pixel, centre)) ++result.notUnderCentre;
      }
      if (right) continue;
      if (++result.differ <= 3) result.where += ' (' + x + ',' + y + ': ' + pixel.toString(16).padStart(6, '0') + ')';
    }
  return result;
}

// '' when shown is the picture; else how many pixels differ and the first where.
function sixelDifference(shown, picture, rows) {
  const result = sixelComparison(shown, picture, rows);
  return result.differ === 0 ? '' : result.differ + ' pixels differ, first at' + result.where;
}

module.exports = { sixelComparison, sixelDifference, fitFourByThree };
