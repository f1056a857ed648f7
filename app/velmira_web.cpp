// SPDX-License-Identifier: MIT
// velmira_web.cpp: the program in a page: it starts the star field on the page's canvas and
// returns; the browser runs it from then on, as long as the page is open.
#include <cstdio>

#include "LiveApplication.h"
#include "UserLocale.h"
#include "WebApplication.h"

int main() {
  // Both live as long as the page.
  static velmira::TWebApplication page;
  static velmira::TLiveApplication application{page, velmira::UserNumberFormat()};
  if (const velmira::TEnding ending = application.Start(); !ending.Failure.empty()) {
    std::fprintf(stderr, "velmira: %s\n", ending.Failure.c_str());
    return ending.Code;
  }
  return 0;
}
