// The picture: the machine's raster, one pixel a dot, shown on the display canvas at 4:3 as large as
// the window allows, sharp at any size.
export function createPicture({ readBack = false } = {}) {
  const screen = document.getElementById('screen');
  const display = document.getElementById('display');
  const displayContext = display.getContext('2d');
  const raster = document.createElement('canvas');
  const rasterContext = raster.getContext('2d', { willReadFrequently: readBack });
  let drawQueued = false;
  let shownOnce = false;
  // Lines of the raster changed since the display was last drawn (from firstDirty to lastDirty).
  let firstDirty = Infinity, lastDirty = -1;

  // Lines firstLine on of the raster, as RGBA bytes.
  function show(bytes, width, height, firstLine) {
    if (raster.width !== width || raster.height !== height) {
      raster.width = width;
      raster.height = height;
      fit();
    }
    const lines = bytes.length / (width * 4);
    rasterContext.putImageData(new ImageData(new Uint8ClampedArray(bytes), width, lines), 0, firstLine);
    queueDraw(firstLine, firstLine + lines - 1);
  }

  function queueDraw(firstLine, lastLine) {
    firstDirty = Math.min(firstDirty, firstLine);
    lastDirty = Math.max(lastDirty, lastLine);
    if (drawQueued) return;
    drawQueued = true;
    requestAnimationFrame(() => {
      drawQueued = false;
      draw(firstDirty, lastDirty);
      firstDirty = Infinity;
      lastDirty = -1;
      if (!shownOnce) {  // the frame being painted is the first with the machine's picture
        shownOnce = true;
        performance.mark('quorvale-first-picture');
      }
    });
  }

  // Each dot blown up by whole numbers to at least the size shown, then the browser's smooth scaling
  // brings it down the last bit, so no column comes out wider than another. Only the lines that
  // changed are drawn again.
  function draw(firstLine = 0, lastLine = raster.height - 1) {
    if (!raster.width || lastLine < firstLine) return;
    const scale = display.height / raster.height;
    displayContext.imageSmoothingEnabled = false;
    displayContext.drawImage(raster, 0, firstLine, raster.width, lastLine - firstLine + 1,
      0, firstLine * scale, display.width, (lastLine - firstLine + 1) * scale);
  }

  function fit() {
    const roomWidth = window.innerWidth, roomHeight = window.innerHeight;
    const cssWidth = Math.floor(Math.min(roomWidth, roomHeight * 4 / 3));
    const cssHeight = Math.floor(cssWidth * 3 / 4);
    screen.style.width = cssWidth + 'px';
    screen.style.height = cssHeight + 'px';
    const ratio = window.devicePixelRatio || 1;
    const sourceWidth = raster.width || 720, sourceHeight = raster.height || 400;
    const width = sourceWidth * Math.max(1, Math.ceil(cssWidth * ratio / sourceWidth));
    const height = sourceHeight * Math.max(1, Math.ceil(cssHeight * ratio / sourceHeight));
    if (display.width !== width || display.height !== height) {
      display.width = width;
      display.height = height;
    }
    draw();
  }
  window.addEventListener('resize', fit);
  fit();

  return {
    show,
    // What the raster holds and the sizes it is shown at (the test build reads them back).
    pixels: () => ({ width: raster.width, height: raster.height, data: rasterContext.getImageData(0, 0, raster.width, raster.height).data }),
    sizes: () => ({ width: display.width, height: display.height, cssWidth: screen.clientWidth, cssHeight: screen.clientHeight }),
  };
}
