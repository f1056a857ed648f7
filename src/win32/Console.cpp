// SPDX-License-Identifier: MIT
// Console.cpp: the standard handles, the parent's console, or a message box.
#include "Console.h"

#include <windows.h>

#include "Utf16.h"

namespace velmira {

namespace {

// Folds the ways a handle can be useless (none given, an error value, one that GetFileType cannot
// place) into null, so that callers have one test to make.
HANDLE Usable(HANDLE handle) {
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return nullptr;
  return GetFileType(handle) == FILE_TYPE_UNKNOWN ? nullptr : handle;
}

// The standard handle for `stream`, attaching to the parent's console once if the program
// was given none.
HANDLE HandleFor(TStream stream) {
  const DWORD id = stream == TStream::Output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE;
  if (HANDLE handle = Usable(GetStdHandle(id))) return handle;
  // A static's initialiser runs once, so the attempt is not repeated: its result, success or
  // failure, holds for both streams from then on.
  static const bool attached = AttachConsole(ATTACH_PARENT_PROCESS) != FALSE;
  if (!attached) return nullptr;
  // CONOUT$ is the attached console's screen, whatever standard handles the process has. Read
  // access is asked for because GetConsoleMode in WriteText needs it. The handle stays open for
  // later calls.
  static HANDLE console =
      CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  return console == INVALID_HANDLE_VALUE ? nullptr : console;
}

// Only right after the call that failed: another system call in between could replace the last
// error.
TOutcome Failed() {
  return TOutcome::Failed(SystemErrorText(GetLastError()));
}

}  // namespace

TOutcome WriteText(TStream stream, std::string_view text) {
  HANDLE handle = HandleFor(stream);
  if (handle == nullptr) {
    const std::wstring wide = Widen(text);
    const UINT icon = stream == TStream::Output ? MB_ICONINFORMATION : MB_ICONERROR;
    MessageBoxW(nullptr, wide.c_str(), L"velmira", MB_OK | icon);
    return TOutcome::Ok();
  }
  DWORD mode = 0;
  // This succeeds for console handles alone, which makes it the test between the two ways of
  // writing; the mode itself is not used.
  if (GetConsoleMode(handle, &mode) != FALSE) {
    // A console shows UTF-16 as it is, whatever its code page.
    const std::wstring wide = Widen(text);
    for (std::size_t done = 0; done < wide.size();) {
      DWORD written = 0;
      // Long text goes out in pieces: 40000 UTF-16 units are asked for as 16384, 16384 and 7232.
      // `done` moves by what was really written, so a short write is simply continued.
      const auto chunk = static_cast<DWORD>(std::min<std::size_t>(wide.size() - done, 16384));
      // Success with nothing written counts as a failure too, or the loop would never end.
      if (WriteConsoleW(handle, wide.data() + done, chunk, &written, nullptr) == FALSE ||
          written == 0) {
        return Failed();
      }
      done += written;
    }
    return TOutcome::Ok();
  }
  // A file or a pipe takes the bytes: UTF-8, as on every other platform.
  for (std::size_t done = 0; done < text.size();) {
    DWORD written = 0;
    // The cap also keeps the length within a DWORD, however long the text is.
    const auto chunk = static_cast<DWORD>(std::min<std::size_t>(text.size() - done, 65536));
    if (WriteFile(handle, text.data() + done, chunk, &written, nullptr) == FALSE || written == 0) {
      return Failed();
    }
    done += written;
  }
  return TOutcome::Ok();
}

int Written(TStream stream, std::string_view text, int code) {
  const TOutcome written = WriteText(stream, text);
  if (written.IsOk()) return code;
  (void)WriteText(TStream::Error, "velmira: write error: " + written.Why() + "\n");
  // Whether this second message gets out changes nothing: the exit code is 1 either way.
  return 1;
}

TOutcome SystemFailure(std::string_view what) {
  // Read before any string is built, since an allocation may change the last error.
  const DWORD code = GetLastError();
  if (what.empty()) return TOutcome::Failed(SystemErrorText(code));
  return TOutcome::Failed(std::string{what} + ": " + SystemErrorText(code));
}

std::string SystemErrorText(unsigned long code) {
  wchar_t* buffer = nullptr;
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  // The text is copied out before LocalFree releases the system's buffer. A code Windows has no
  // text for, 99999 say, becomes "error 99999"; `buffer` is then still null, which LocalFree
  // accepts.
  std::string text = n > 0 ? Narrow({buffer, n}) : "error " + std::to_string(code);
  LocalFree(buffer);
  // One character at a time, in whatever order they end the text: "Access is denied.\r\n" becomes
  // "Access is denied".
  while (!text.empty() &&
         (text.back() == '\n' || text.back() == '\r' || text.back() == '.' || text.back() == ' ')) {
    text.pop_back();
  }
  return text;
}

}  // namespace velmira
