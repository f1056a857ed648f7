// SPDX-License-Identifier: MIT
// PageFromDisk.js: runs before the program in the page that keeps it in files of its own. A
// browser fetches no WebAssembly for a page opened from disk, so there the program is not
// loaded at all (nothing fails in the console) and the page says what to do instead.
if (typeof location !== "undefined" && location.protocol === "file:") {
  Module["instantiateWasm"] = function () {
    const folder = decodeURIComponent(location.pathname.replace(/\/[^/]*$/, "")) || "/";
    const note = document.createElement("p");
    note.id = "velmira-from-disk";
    note.textContent =
      "This page cannot start when it is opened from disk, as the browser loads its program " +
      "only over HTTP. Open the one-file page instead (velmira.html of a build made with " +
      "-DVELMIRA_WEB_SINGLE_FILE=ON), or serve this folder: python3 -m http.server -d '" +
      folder + "' -b 127.0.0.1, then open http://127.0.0.1:8000/velmira.html.";
    const canvas = document.querySelector("#velmira");
    if (canvas) {
      canvas.before(note);
    } else {
      document.body.prepend(note);
    }
    return {};  // never instantiated
  };
}
