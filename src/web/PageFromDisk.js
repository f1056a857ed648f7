// SPDX-License-Identifier: MIT
// PageFromDisk.js: runs before the program in the page that keeps it in files of its own. A
// browser fetches no WebAssembly for a page opened from disk, so there the program is not
// loaded at all (nothing fails in the console) and the page says what to do instead, in place
// of the picture and its button: open the one-file page (its path, which the build wrote into
// the page's data-one-file-page beside this page's own), or serve this folder (the command).
// Paths and the command stand in blocks of their own that never wrap; the tab says it too.
if (typeof location !== "undefined" && location.protocol === "file:") {
  Module["instantiateWasm"] = function () {
    const here = location.pathname.replace(/\/[^/]*$/, "/");
    const folder = decodeURIComponent(here.replace(/(.)\/$/, "$1"));
    const block = (text, href) => {
      const pre = document.createElement("pre");
      const code = document.createElement("code");
      if (href) {
        const link = document.createElement("a");
        link.href = href;
        link.textContent = text;
        code.append(link);
      } else {
        code.textContent = text;
      }
      pre.append(code);
      return pre;
    };
    const line = (text) => {
      const p = document.createElement("p");
      p.textContent = text;
      return p;
    };
    const note = document.createElement("section");
    note.id = "velmira-from-disk";
    note.setAttribute("aria-label", "Why the stars do not start");
    note.append(line("Velmira cannot start from disk: the browser loads its program only " +
                     "over HTTP. Open the one-file page instead, which holds all of it:"));
    const oneFile = document.documentElement.dataset.oneFilePage;
    if (oneFile) {
      const address = new URL(oneFile, location.href);
      note.append(block(decodeURIComponent(address.pathname), address.href));
    }
    note.append(line("Or serve this folder and open http://127.0.0.1:8000/velmira.html:"));
    note.append(block("python3 -m http.server -d '" + folder + "' -b 127.0.0.1"));
    const room = document.querySelector("#velmira-room");
    const main = document.querySelector("main") || document.body;
    for (const hidden of ["#velmira-room", "#velmira-play", "#velmira-still"]) {
      const element = document.querySelector(hidden);
      if (element) element.hidden = true;
    }
    if (room) {
      room.before(note);
    } else {
      main.prepend(note);
    }
    document.title = "Velmira cannot start from disk: open the one-file page";
    return {};  // never instantiated
  };
}
