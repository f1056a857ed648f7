// SPDX-License-Identifier: MIT
// ShellQuoteTest.cpp: names in messages never carry a control character to the terminal raw,
// and read back by a shell as what they were.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "ShellQuote.h"

namespace velmira {
namespace {

TEST(ShellQuote, EscapesWhatATerminalWouldObeyAndKeepsTheRest) {
  struct Case {
    std::string text;
    std::string quoted;
  };
  for (const Case& c : {
           Case{"out.gif", "'out.gif'"}, Case{"", "''"}, Case{"a b*$x", "'a b*$x'"},
           Case{"it's", "'it'\\''s'"}, Case{"'", "\\'"}, Case{"2\n", "'2'$'\\n'"},
           Case{"\x1b[31mred", "$'\\033''[31mred'"}, Case{"a\t\rb", "'a'$'\\t\\r''b'"},
           Case{"\x7f", "$'\\177'"}, Case{"caf\xc3\xa9", "'caf\xc3\xa9'"},  // UTF-8 is kept
           Case{"\xc2\x9b"
                "2J",
                "$'\\302\\233''2J'"},           // C1 CSI is not
           Case{"\xc2\x9f", "$'\\302\\237'"},   // nor the last C1 control, U+009F
           Case{"\xc2\xa0", "'\xc2\xa0'"},      // the first character after them is kept
           Case{"\xff.gif", "$'\\377''.gif'"},  // nor a byte that is not UTF-8
           Case{"\xe2\x82", "$'\\342\\202'"},   // a sequence cut short
           Case{"\xc0\xaf", "$'\\300\\257'"},   // an overlong '/'
       }) {
    EXPECT_EQ(ShellQuoted(c.text), c.quoted) << c.quoted;
  }
}

#if !defined(_WIN32) && !defined(__EMSCRIPTEN__)
// What a shell makes of the quoted text is the text itself, whatever bytes it holds (where
// there is a shell to ask).
TEST(ShellQuote, ReadsBackInAShellAsTheOriginal) {
  std::string every;
  for (int b = 1; b < 256; ++b) every += static_cast<char>(b);
  for (const std::string& text : {every, std::string{"it's \x1b]0;title\x07 done"}}) {
    const std::string command = "printf '%s' " + ShellQuoted(text);
    FILE* shell = ::popen(("bash -c " + ShellQuoted(command)).c_str(), "r");
    ASSERT_NE(shell, nullptr);
    std::string read;
    for (int ch = 0; (ch = std::fgetc(shell)) != EOF;) read += static_cast<char>(ch);
    EXPECT_EQ(::pclose(shell), 0);
    EXPECT_EQ(read, text);
  }
}
#endif

}  // namespace
}  // namespace velmira
