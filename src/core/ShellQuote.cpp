// SPDX-License-Identifier: MIT
// ShellQuote.cpp: literal runs in '…', the rest in $'…', as coreutils quotes a name.
#include "ShellQuote.h"

#include <array>
#include <cstddef>
#include <cstdio>

namespace velmira {

namespace {

// The length of the printable UTF-8 character at the start of `text`, or 0 when its first byte
// must be escaped: a control character (C0, DEL, C1), or a byte that begins no valid sequence.
std::size_t PrintableLength(std::string_view text) {
  const auto b0 = static_cast<unsigned char>(text[0]);
  if (b0 < 0x20 || b0 == 0x7f) return 0;
  if (b0 < 0x80) return 1;
  std::size_t length = 0;
  char32_t code = 0;
  if ((b0 & 0xe0U) == 0xc0) {
    length = 2;
    code = b0 & 0x1fU;
  } else if ((b0 & 0xf0U) == 0xe0) {
    length = 3;
    code = b0 & 0x0fU;
  } else if ((b0 & 0xf8U) == 0xf0) {
    length = 4;
    code = b0 & 0x07U;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if ((b & 0xc0U) != 0x80) return 0;
    code = code << 6U | (b & 0x3fU);
  }
  static constexpr std::array<char32_t, 5> kLeast{0, 0, 0x80, 0x800, 0x10000};
  if (code < kLeast[length] || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) return 0;
  if (code <= 0x9f) return 0;  // C1 controls: a terminal takes 0x9b as the start of a sequence
  return length;
}

void AppendEscape(std::string& out, unsigned char byte) {
  switch (byte) {
    case '\t':
      out += "\\t";
      return;
    case '\n':
      out += "\\n";
      return;
    case '\r':
      out += "\\r";
      return;
    default: {
      std::array<char, 5> octal{};
      std::snprintf(octal.data(), octal.size(), "\\%03o", byte);
      out += octal.data();
    }
  }
}

}  // namespace

std::string ShellQuoted(std::string_view text) {
  if (text.empty()) return "''";
  std::string out;
  enum class TRun { None, Literal, Escaped } run = TRun::None;
  auto enter = [&](TRun next) {
    if (run == next) return;
    if (run != TRun::None) out += '\'';
    out += next == TRun::Literal ? "'" : "$'";
    run = next;
  };
  while (!text.empty()) {
    const std::size_t length = PrintableLength(text);
    if (length == 0) {
      enter(TRun::Escaped);
      AppendEscape(out, static_cast<unsigned char>(text[0]));
      text.remove_prefix(1);
      continue;
    }
    if (text[0] == '\'') {
      // Out of the quotes for the quote itself: 'it'\''s'.
      if (run != TRun::None) out += '\'';
      out += "\\'";
      run = TRun::None;
    } else {
      enter(TRun::Literal);
      out.append(text.substr(0, length));
    }
    text.remove_prefix(length);
  }
  if (run != TRun::None) out += '\'';
  return out;
}

}  // namespace velmira
