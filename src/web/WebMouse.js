// SPDX-License-Identifier: MIT
// WebMouse.js: where the canvas's top-left corner lies in the viewport, in whole CSS pixels.
mergeInto(LibraryManager.library, {
  velmira_canvas_origin: function (selector, left, top) {
    const canvas = document.querySelector(UTF8ToString(selector));
    const rect = canvas ? canvas.getBoundingClientRect() : { left: 0, top: 0 };
    HEAP32[left >> 2] = Math.round(rect.left);
    HEAP32[top >> 2] = Math.round(rect.top);
  },
});
