// SPDX-License-Identifier: MIT
// StandardDescriptors.h: a program started with standard input, output or error closed gets
// /dev/null there, before it opens anything, so no file or socket of its own takes the number.
#pragma once

namespace velmira {

// Opens /dev/null, for reading only, on each of descriptors 0 to 2 that is closed: the display's
// socket or an output file can no longer become standard error, and writing to a standard
// stream that was closed still fails as it would have. Call first thing in main.
void OpenClosedStandardDescriptors();

}  // namespace velmira
