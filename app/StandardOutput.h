// SPDX-License-Identifier: MIT
// StandardOutput.h: closing standard output as GNU tools do, so a lost write is an error.
#pragma once

namespace velmira {

// Flushes and closes standard output (C's and C++'s streams). When that fails and `code` says
// success, reports "PROGRAM: write error: REASON" and gives 1; otherwise gives `code`.
int CloseStandardOutput(const char* program, int code);

}  // namespace velmira
