// SPDX-License-Identifier: MIT
// UserLocale.js: the decimal separator of the browser's locale, as Intl.NumberFormat writes 1.5.
mergeInto(LibraryManager.library, {
  velmira_decimal_separator: function (out, size) {
    let separator = ".";
    try {
      for (const part of new Intl.NumberFormat().formatToParts(1.5)) {
        if (part.type === "decimal") separator = part.value;
      }
    } catch (e) {
      // A browser without Intl: the point.
    }
    return stringToUTF8(separator, out, size);
  },
});
