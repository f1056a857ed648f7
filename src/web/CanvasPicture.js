// SPDX-License-Identifier: MIT
// CanvasPicture.js: the canvas's 2D context, and putImageData of each changed box from the
// program's memory through one ImageData that views the picture where it lies.
mergeInto(LibraryManager.library, {
  velmira_canvas_open: function (selector, pixels, width, height) {
    const canvas = document.querySelector(UTF8ToString(selector));
    const context = canvas ? canvas.getContext("2d", { alpha: false }) : null;
    if (!context) return 0;
    Module["velmiraPicture"] = { context, pixels, width, height, image: null };
    return 1;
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
});
