// SPDX-License-Identifier: MIT
// velmira_web.cpp: the program in a page: it starts the star field on the page's canvas and
// returns; the browser runs it from then on, as long as the page is open.
#include <cstdio>

#include "WebApplication.h"

int main() {
  static velmira::TWebApplication application;  // lives as long as the page
  if (!application.Start()) {
    std::fprintf(stderr, "velmira: %s\n", application.Error().c_str());
    return 1;
  }
  return 0;
}
