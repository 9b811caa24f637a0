// The picture: the machine's raster, one pixel a dot, shown on the display canvas at 4:3 as large as
// the window allows, sharp at any size.
//
// What a change costs the browser is most of what the page costs in the status cycle, so a change
// is drawn at once and only where it is: its lines go through a small canvas of their own onto the
// display, which is desynchronized (it shows what is drawn on it without waiting for the page's next
// frame, so no frame callback is asked for and the page's compositor is left out; what showing it
// costs still grows with its size, so it is kept no larger than sharpness needs).
export function createPicture({ readBack = false } = {}) {
  const screen = document.getElementById('screen');
  const display = document.getElementById('display');
  const displayContext = display.getContext('2d', { desynchronized: true, willReadFrequently: readBack });
  const lines = document.createElement('canvas');  // the lines being drawn, a pixel a dot
  const linesContext = lines.getContext('2d');
  let raster = new ImageData(720, 400);  // the machine's picture, a pixel a dot
  let shownOnce = false;
  let poster = null;  // the poster's image, shown until the machine's first picture

  // Lines firstLine on of the raster, as RGBA bytes.
  function show(bytes, width, height, firstLine) {
    poster = null;
    if (raster.width !== width || raster.height !== height) {
      raster = new ImageData(width, height);
      fit();
    }
    raster.data.set(bytes, firstLine * width * 4);
    draw(firstLine, firstLine + bytes.length / (width * 4) - 1);
    if (!shownOnce) {  // the frame painted next is the first with the machine's picture
      shownOnce = true;
      requestAnimationFrame(() => performance.mark('quorvale-first-picture'));
    }
  }

  // Each dot blown up by whole numbers to at least the size shown, then the browser's smooth scaling
  // brings it down the last bit, so no column comes out wider than another.
  function draw(firstLine = 0, lastLine = raster.height - 1) {
    if (poster) {
      displayContext.imageSmoothingEnabled = false;
      displayContext.drawImage(poster, 0, 0, display.width, display.height);
      return;
    }
    if (lastLine < firstLine) return;
    const count = lastLine - firstLine + 1;
    if (lines.width !== raster.width || lines.height < count) {
      lines.width = raster.width;
      lines.height = Math.max(lines.height, count);
    }
    // Only the changed lines of the raster, put at the top of the lines' canvas: no copy of them first.
    linesContext.putImageData(raster, 0, -firstLine, 0, firstLine, raster.width, count);
    const scale = display.height / raster.height;
    displayContext.imageSmoothingEnabled = false;
    displayContext.drawImage(lines, 0, 0, raster.width, count, 0, firstLine * scale, display.width, count * scale);
  }

  function fit() {
    const roomWidth = window.innerWidth, roomHeight = window.innerHeight;
    const cssWidth = Math.floor(Math.min(roomWidth, roomHeight * 4 / 3));
    const cssHeight = Math.floor(cssWidth * 3 / 4);
    screen.style.width = cssWidth + 'px';
    screen.style.height = cssHeight + 'px';
    const ratio = window.devicePixelRatio || 1;
    const width = raster.width * Math.max(1, Math.ceil(cssWidth * ratio / raster.width));
    const height = raster.height * Math.max(1, Math.ceil(cssHeight * ratio / raster.height));
    if (display.width !== width || display.height !== height) {
      display.width = width;
      display.height = height;
    }
    draw();
  }
  window.addEventListener('resize', fit);
  fit();

  // The title screen as the page's poster before the start, drawn as the machine's pictures are: the
  // capture tool's picture of it (an image of the raster's size, loaded).
  function showPoster(image) {
    if (shownOnce || image.naturalWidth !== raster.width || image.naturalHeight !== raster.height) return;
    poster = image;
    draw();
    performance.mark('quorvale-poster');
  }

  // The picture as it stands, a pixel a dot at the card's size, as a PNG: the same pixels as the
  // capture tool's of the moment.
  function png() {
    const copy = document.createElement('canvas');
    copy.width = raster.width;
    copy.height = raster.height;
    copy.getContext('2d').putImageData(raster, 0, 0);
    return new Promise((resolve, reject) => copy.toBlob((blob) => (blob ? resolve(blob) : reject(new Error('no PNG was made'))), 'image/png'));
  }

  // What the display canvas shows, a pixel a dot (each dot's block read at its first pixel).
  function pixels() {
    const scaleX = display.width / raster.width, scaleY = display.height / raster.height;
    const shown = displayContext.getImageData(0, 0, display.width, display.height).data;
    const data = new Uint8ClampedArray(raster.width * raster.height * 4);
    for (let y = 0; y < raster.height; ++y)
      for (let x = 0; x < raster.width; ++x)
        data.set(shown.subarray(((y * scaleY) * display.width + x * scaleX) * 4, ((y * scaleY) * display.width + x * scaleX) * 4 + 4), (y * raster.width + x) * 4);
    return { width: raster.width, height: raster.height, data };
  }

  return {
    show,
    showPoster,
    png,
    // What the display shows and the sizes it is shown at (the test build reads them back).
    pixels,
    sizes: () => ({ width: display.width, height: display.height, cssWidth: screen.clientWidth, cssHeight: screen.clientHeight }),
  };
}
