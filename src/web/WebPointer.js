// SPDX-License-Identifier: MIT
// WebPointer.js: the listeners behind WebPointer.h. The mouse through mouse events, as a window
// system gives its buttons (a second button pressed or released while one is held is an event of
// its own, which pointer events would fold into a move); a touch or a pen through pointer events,
// whose compatibility mouse events are turned away; Space or Enter held on the focused canvas as
// the left button held at the window's centre. Each is reported to `heard` as (context,
// kind: 0 press, 1 release, 2 capture lost; DOM button; x, y in device pixels of the canvas).
mergeInto(LibraryManager.library, {
  velmira_pointer_listen: function (selector, heard, context) {
    const canvas = document.querySelector(UTF8ToString(selector));
    if (!canvas) return 0;
    const report = (kind, button, e) => {
      const rect = canvas.getBoundingClientRect();
      const x = (e.clientX - rect.left) * (rect.width > 0 ? canvas.width / rect.width : 1);
      const y = (e.clientY - rect.top) * (rect.height > 0 ? canvas.height / rect.height : 1);
      {{{ makeDynCall('viiiii', 'heard') }}}(context, kind, button, Math.floor(x), Math.floor(y));
    };

    canvas.addEventListener("mousedown", (e) => {
      e.preventDefault();  // no text selection, no middle-button scrolling
      report(0, e.button, e);
    });
    window.addEventListener("mouseup", (e) => report(1, e.button, e));

    // The touch or pen that holds the button, by its pointerId; null while none does.
    let holding = null;
    canvas.addEventListener("pointerdown", (e) => {
      if (e.pointerType === "mouse") return;
      e.preventDefault();  // no compatibility mouse events after it
      if (holding !== null || !e.isPrimary) return;
      holding = e.pointerId;
      canvas.setPointerCapture(e.pointerId);
      report(0, 0, e);
    });
    const lift = (e) => {
      if (e.pointerId !== holding) return;
      holding = null;
      report(1, 0, e);
    };
    window.addEventListener("pointerup", lift);
    window.addEventListener("pointercancel", lift);

    // The key that holds the button, by its key; null while none does. Its repeats change
    // nothing, and neither key scrolls the page or reaches anything else.
    let key = null;
    const centre = { clientX: 0, clientY: 0 };
    const atCentre = () => {
      const rect = canvas.getBoundingClientRect();
      centre.clientX = rect.left + rect.width / 2;
      centre.clientY = rect.top + rect.height / 2;
      return centre;
    };
    const holds = (e) => e.key === " " || e.key === "Enter";
    canvas.addEventListener("keydown", (e) => {
      if (!holds(e) || e.altKey || e.ctrlKey || e.metaKey) return;
      e.preventDefault();
      if (e.repeat || key !== null) return;
      key = e.key;
      report(0, 0, atCentre());
    });
    canvas.addEventListener("keyup", (e) => {
      if (e.key !== key) return;
      e.preventDefault();
      key = null;
      report(1, 0, atCentre());
    });
    canvas.addEventListener("blur", () => {
      if (key === null) return;
      key = null;
      report(1, 0, atCentre());
    });

    window.addEventListener("blur", () => {
      holding = null;
      key = null;
      {{{ makeDynCall('viiiii', 'heard') }}}(context, 2, 0, 0, 0);
    });
    canvas.addEventListener("contextmenu", (e) => e.preventDefault());
    return 1;
  },
});
