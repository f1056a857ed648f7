// SPDX-License-Identifier: MIT
// PlayButton.js: the listener and the label behind PlayButton.h, and the user's motion setting.
// The page's note on reduced motion (#velmira-still, shown by the style only under that setting)
// goes once the field has been set going.
mergeInto(LibraryManager.library, {
  velmira_play_listen: function (selector, pressed, context) {
    const button = document.querySelector(UTF8ToString(selector));
    if (!button) return 0;
    Module["velmiraPlay"] = button;
    button.addEventListener("click", () => {
      {{{ makeDynCall('vi', 'pressed') }}}(context);
    });
    return 1;
  },

  velmira_play_motion_reduced: function () {
    return matchMedia("(prefers-reduced-motion: reduce)").matches ? 1 : 0;
  },

  velmira_play_show: function (paused) {
    Module["velmiraPlay"].textContent = paused ? "Play" : "Pause";
    const still = document.querySelector("#velmira-still");
    if (!paused && still) still.hidden = true;
  },
});
