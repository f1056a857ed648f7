// SPDX-License-Identifier: MIT
// CanvasPicture.js: the canvas's 2D context and size, and putImageData of each changed box from
// the program's memory through one ImageData that views the picture where it lies.
mergeInto(LibraryManager.library, {
  velmira_canvas_open: function (selector) {
    const canvas = document.querySelector(UTF8ToString(selector));
    const context = canvas ? canvas.getContext("2d", { alpha: false }) : null;
    if (!context) return 0;
    Module["velmiraPicture"] = { canvas, context, pixels: 0, width: 0, height: 0, image: null };
    return 1;
  },

  // The CSS pixels the canvas may take across and down (its parent's content box, which the
  // page's style gives the room left beside the rest of the page) and the device pixels in one
  // CSS pixel.
  velmira_canvas_room: function (across, down, pixelRatio) {
    const parent = Module["velmiraPicture"].canvas.parentElement;
    let width = 0, height = 0;
    if (parent) {
      const style = getComputedStyle(parent);
      width = parent.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
      height = parent.clientHeight - parseFloat(style.paddingTop) -
               parseFloat(style.paddingBottom);
    }
    HEAPF64[across >> 3] = width > 0 ? width : 0;
    HEAPF64[down >> 3] = height > 0 ? height : 0;
    HEAPF64[pixelRatio >> 3] = window.devicePixelRatio || 1;
  },

  // Calls `changed` (with `context`) whenever the canvas may need another fit: the page
  // resized or turned, the room beside the rest of the page changed, or the pixel ratio changed
  // (a zoom, another screen), which fires no resize.
  velmira_canvas_watch: function (changed, context) {
    const tell = () => {{{ makeDynCall('vi', 'changed') }}}(context);
    window.addEventListener("resize", tell);
    const parent = Module["velmiraPicture"].canvas.parentElement;
    if (parent && typeof ResizeObserver !== "undefined") new ResizeObserver(tell).observe(parent);
    const watchRatio = () => {
      matchMedia(`(resolution: ${window.devicePixelRatio}dppx)`).addEventListener(
          "change", () => { watchRatio(); tell(); }, { once: true });
    };
    watchRatio();
  },

  // A backing store of `width` × `height` device pixels, shown at the CSS size that covers them.
  velmira_canvas_resize: function (pixels, width, height, cssWidth, cssHeight) {
    const picture = Module["velmiraPicture"];
    Object.assign(picture, { pixels, width, height, image: null });
    picture.canvas.width = width;
    picture.canvas.height = height;
    picture.canvas.style.width = cssWidth + "px";
    picture.canvas.style.height = cssHeight + "px";
  },

  // `boxes` holds `count` rectangles of four ints each: left, top, right, bottom.
  velmira_canvas_put: function (boxes, count) {
    const picture = Module["velmiraPicture"];
    // The memory never grows here; were it ever replaced, the view is made again.
    if (!picture.image || picture.image.data.buffer !== HEAPU8.buffer) {
      const bytes = new Uint8ClampedArray(HEAPU8.buffer, picture.pixels,
                                          picture.width * picture.height * 4);
      picture.image = new ImageData(bytes, picture.width, picture.height);
    }
    for (let i = 0, box = boxes >> 2; i < count; ++i, box += 4) {
      const left = HEAP32[box];
      const top = HEAP32[box + 1];
      picture.context.putImageData(picture.image, 0, 0, left, top,
                                   HEAP32[box + 2] - left, HEAP32[box + 3] - top);
    }
  },

  // The star field's own pixels (words of red + green × 256 + blue × 65536) and where the field
  // lies in the window.
  velmira_canvas_field: function (pixels, width, height, left, top) {
    Module["velmiraField"] = { pixels, width, height, left, top };
  },
});
