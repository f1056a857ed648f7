// SPDX-License-Identifier: MIT
// CompositorsTest.cpp: the real velmira on the compositors users run, headless, watched from
// outside: sway at scale 2, floating, tiled and floating again; cage, whose one window is
// maximised; mutter at scale 2. Pictures of the output (grim) where the compositor lets a
// client take one; mutter lets none, so there the protocol log says what velmira drew with.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <thread>

#include "CompositorServer.h"
#include "WestonServer.h"
#include "WindowChecks.h"
#include "XObserver.h"  // WriteRgbPng

namespace velmira {
namespace {

using namespace std::chrono_literals;
using TKind = test::CompositorServer::TKind;

const std::string kVelmira = VELMIRA_PATH;
constexpr std::uint32_t kButtonFace = 0xF0F0F0;

// Whether the program's protocol log shows a rate title within `timeout`.
bool WaitForRateTitle(const test::CompositorServer& server, std::chrono::milliseconds timeout) {
  static const std::regex kSetTitle{R"re(set_title\("Velmira \()re"};
  const auto end = std::chrono::steady_clock::now() + timeout;
  do {
    if (std::regex_search(server.ClientLog(), kSetTitle)) return true;
    std::this_thread::sleep_for(50ms);
  } while (std::chrono::steady_clock::now() < end);
  return false;
}

class CompositorTest : public ::testing::Test {
 protected:
  void Begin(TKind kind, const char* binary, int scale) {
    if (!std::filesystem::exists(binary)) GTEST_SKIP() << binary << " is not installed";
    server_ = std::make_unique<test::CompositorServer>(kind, scale, kVelmira);
    ASSERT_TRUE(server_->Running()) << server_->Log();
    ASSERT_TRUE(server_->StartClient());
    ASSERT_TRUE(WaitForRateTitle(*server_, 10s)) << server_->ClientLog().substr(0, 20'000);
  }
  void TearDown() override {
    if (HasFailure() && server_) {
      server_->Keep();
      std::cerr << "the compositor's output (in " << server_->Folder() << "):\n"
                << server_->Log().substr(0, 10'000) << "\nvelmira's:\n"
                << server_->ClientLog().substr(0, 10'000) << "\n";
    }
  }

  // Takes pictures of the output until `ready` holds for one, for up to 5 s: the last picture.
  template <class Ready>
  std::vector<std::uint32_t> ShotWhen(int& width, int& height, Ready ready) {
    std::vector<std::uint32_t> shot;
    const auto end = std::chrono::steady_clock::now() + 5s;
    do {
      std::string error;
      shot = server_->Screenshot(width, height, error);
      EXPECT_FALSE(shot.empty()) << error;
      if (shot.empty() || ready(shot)) break;
      std::this_thread::sleep_for(100ms);
    } while (std::chrono::steady_clock::now() < end);
    return shot;
  }

  std::unique_ptr<test::CompositorServer> server_;
};

TEST_F(CompositorTest, SwayAtScale2FloatingTiledAndFloatingAgain) {
  Begin(TKind::Sway, "/usr/bin/sway", 2);
  int width = 0;
  int height = 0;
  int x = 0;
  int y = 0;
  // Floating, as sway puts a window of one size: the client area alone, at scale 2.
  auto shot = ShotWhen(width, height, [&](const auto& s) {
    return test::FindClientArea(s, width, height, kButtonFace, x, y, 2);
  });
  EXPECT_EQ(width, 2048);
  test::WriteRgbPng(server_->Folder() + "/floating.png", shot, width, height);
  ASSERT_TRUE(test::ExpectCrispWindow(shot, width, height, 2, kButtonFace, false, x, y));
  EXPECT_NE(shot[static_cast<std::size_t>(y + 100) * static_cast<std::size_t>(width) +
                 static_cast<std::size_t>(x + 529 * 2 + 40)],
            kButtonFace)
      << "floating, the window ends with its client area";
  // sway may enlarge a buffer of one pixel per pixel without blending, so the buffers say it.
  EXPECT_TRUE(
      std::regex_search(server_->ClientLog(),
                        std::regex{R"(create_buffer\(new id wl_buffer@\d+, \d+, 1058, 802, )"}));

  // Tiled: sway's size, the picture at its top-left and the margin beyond.
  ASSERT_TRUE(server_->SwayCommand("[app_id=org.velmira.velmira] floating disable"));
  const auto beyond_is_margin = [&](const auto& s) {
    return test::FindClientArea(s, width, height, kButtonFace, x, y, 2) &&
           s[static_cast<std::size_t>(y + 100) * static_cast<std::size_t>(width) +
             static_cast<std::size_t>(x + 529 * 2 + 40)] == kButtonFace;
  };
  shot = ShotWhen(width, height, beyond_is_margin);
  test::WriteRgbPng(server_->Folder() + "/tiled.png", shot, width, height);
  EXPECT_TRUE(test::ExpectCrispWindow(shot, width, height, 2, kButtonFace, true, x, y));

  // Floating again: back to the client area's size.
  ASSERT_TRUE(server_->SwayCommand("[app_id=org.velmira.velmira] floating enable"));
  shot = ShotWhen(width, height, [&](const auto& s) { return !beyond_is_margin(s); });
  EXPECT_TRUE(test::ExpectCrispWindow(shot, width, height, 2, kButtonFace, false, x, y));
  EXPECT_NE(shot[static_cast<std::size_t>(y + 100) * static_cast<std::size_t>(width) +
                 static_cast<std::size_t>(x + 529 * 2 + 40)],
            kButtonFace);
  EXPECT_EQ(server_->StopClient(), 0);
}

// The frames a surface attached, by its protocol log: its surface is the first it makes.
std::size_t Attached(const std::string& log) {
  std::smatch m;
  if (!std::regex_search(log, m, std::regex{R"(create_surface\(new id wl_surface@(\d+)\))"})) {
    return 0;
  }
  const std::regex attach{"wl_surface@" + m[1].str() + R"(\.attach\()"};
  return static_cast<std::size_t>(
      std::distance(std::sregex_iterator{log.begin(), log.end(), attach}, std::sregex_iterator{}));
}

// In sway's scratchpad the window is on no output, and sway asks it for no frame: it commits
// none, though its frame step runs on; shown again, it draws at once, whole.
TEST_F(CompositorTest, SwayHiddenInTheScratchpadCommitsNothingAndIsWholeWhenShownAgain) {
  Begin(TKind::Sway, "/usr/bin/sway", 1);
  int width = 0;
  int height = 0;
  int x = 0;
  int y = 0;
  auto shot = ShotWhen(width, height, [&](const auto& s) {
    return test::FindClientArea(s, width, height, kButtonFace, x, y, 1);
  });
  ASSERT_TRUE(test::ExpectCrispWindow(shot, width, height, 1, kButtonFace, false, x, y));
  const auto before = test::Crop(shot, width, x, y);
  ASSERT_TRUE(server_->SwayCommand("[app_id=org.velmira.velmira] move scratchpad"));
  // The frame asked for before it went may still come; after it, nothing.
  std::this_thread::sleep_for(300ms);
  const std::size_t hidden = Attached(server_->ClientLog());
  std::this_thread::sleep_for(1s);
  EXPECT_EQ(Attached(server_->ClientLog()), hidden) << "frames committed while hidden";

  ASSERT_TRUE(server_->SwayCommand("[app_id=org.velmira.velmira] scratchpad show"));
  shot = ShotWhen(width, height, [&](const auto& s) {
    return test::FindClientArea(s, width, height, kButtonFace, x, y, 1) &&
           test::Crop(s, width, x, y) != before;
  });
  test::WriteRgbPng(server_->Folder() + "/shown-again.png", shot, width, height);
  EXPECT_TRUE(test::ExpectCrispWindow(shot, width, height, 1, kButtonFace, false, x, y));
  EXPECT_NE(test::Crop(shot, width, x, y), before) << "the field did not move on";
  EXPECT_GT(Attached(server_->ClientLog()), hidden);
  EXPECT_EQ(server_->StopClient(), 0);
}

TEST_F(CompositorTest, CageMaximisesItsOneWindowWithTheMarginBeyondThePicture) {
  Begin(TKind::Cage, "/usr/bin/cage", 1);
  int width = 0;
  int height = 0;
  int x = 0;
  int y = 0;
  const auto shot = ShotWhen(width, height, [&](const auto& s) {
    return test::FindClientArea(s, width, height, kButtonFace, x, y, 1);
  });
  test::WriteRgbPng(server_->Folder() + "/maximised.png", shot, width, height);
  ASSERT_TRUE(test::ExpectCrispWindow(shot, width, height, 1, kButtonFace, true, x, y));
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
}

TEST_F(CompositorTest, MutterAtScale2DrawsInBuffersOfTwiceTheSize) {
  Begin(TKind::Mutter, "/usr/bin/mutter", 2);
  // mutter alone offers a client no screenshot (GNOME Shell's is the shell's): what velmira
  // was told and what it drew with, from its protocol log.
  const std::string log = server_->ClientLog();
  EXPECT_TRUE(std::regex_search(log, std::regex{R"(wl_output@\d+\.scale\(2\))"}));
  EXPECT_TRUE(std::regex_search(log, std::regex{R"(set_buffer_scale\(2\))"}));
  // Four buffers of 1058 × 802, XRGB8888, one after the other in one pool.
  static const std::regex kBuffer{
      R"(create_buffer\(new id wl_buffer@\d+, \d+, 1058, 802, 4232, 1\))"};
  EXPECT_EQ(
      std::distance(std::sregex_iterator{log.begin(), log.end(), kBuffer}, std::sregex_iterator{}),
      4)
      << log.substr(0, 20'000);
  EXPECT_EQ(server_->StopClient(), 0);
}

}  // namespace
}  // namespace velmira
