// SPDX-License-Identifier: MIT
// OfflineCopy.js: runs before the program in the page that keeps it in files of its own. Served
// over HTTP, the page is an app: it links its web app manifest (velmira.webmanifest; from disk a
// browser would refuse to read it, with an error in the console) and has its service worker
// (velmira-sw.js) keep its files once it has loaded, so that it opens offline from then on. A
// browser that has no service workers, or refuses this one, only goes without the copy.
if (typeof location !== "undefined" && location.protocol !== "file:") {
  const manifest = document.createElement("link");
  manifest.rel = "manifest";
  manifest.href = "velmira.webmanifest";
  document.head.append(manifest);
  if ("serviceWorker" in navigator) {
    window.addEventListener("load", () => {
      navigator.serviceWorker.register("velmira-sw.js").catch(() => {});
    });
  }
}
