// SPDX-License-Identifier: MIT
// LayerShellEndToEndTest.cpp: velmira --overlay and --background on the layer shell, watched
// from outside: on sway inside sway (two outputs of different sizes, one at scale 2, and more
// that come and go; grim's screenshots), on KWin's virtual outputs (its fractional scale) and
// on weston, which has no layer shell; what each output's surface is, from velmira's protocol
// log (WAYLAND_DEBUG=client); the lines docs/screensaver.md gives, run as it says.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "LayerCompositor.h"
#include "TestSupport.h"
#include "WestonServer.h"
#include "WindowChecks.h"

namespace velmira {
namespace {

using namespace std::chrono_literals;
using test::LayerCompositor;

const std::string kVelmira = VELMIRA_PATH;
constexpr int kFieldWidth = 512;
constexpr int kFieldHeight = 384;
constexpr int kOverlay = 3;  // zwlr_layer_shell_v1.layer
constexpr int kBackground = 0;

// What velmira's protocol log says of its layer surfaces: for each, the output it is on (by
// the output's global name), its layer and keyboard, its last buffer and scale, and how many
// of its frames were displayed. Object ids come back after a destroy: a surface is the one
// made last with its id.
struct TLayerSurface {
  int Surface = 0;
  std::uint32_t Output = 0;  // the wl_output global's name
  int Layer = -1;
  int Keyboard = -1;
  bool InputRegion = false;
  int BufferWidth = 0;
  int BufferHeight = 0;
  int BufferScale = 1;
  int ViewportWidth = 0;
  int ViewportHeight = 0;
  int Buffers = 0;  // attached, in all
  int Frames = 0;   // frame callbacks done
  bool Destroyed = false;
};

std::vector<TLayerSurface> LayerSurfaces(const std::string& log) {
  static const std::regex kLine{
      R"re(-> wl_registry@\d+\.bind\((\d+), "wl_output", \d+, new id \[unknown\]@(\d+)\))re"
      R"re(|-> zwlr_layer_shell_v1@\d+\.get_layer_surface\(new id zwlr_layer_surface_v1@(\d+), wl_surface@(\d+), wl_output@(\d+), (\d+), "velmira"\))re"
      R"re(|-> zwlr_layer_surface_v1@(\d+)\.(set_keyboard_interactivity\((\d+)\)|destroy\(\)))re"
      R"re(|-> wl_shm_pool@\d+\.create_buffer\(new id wl_buffer@(\d+), \d+, (\d+), (\d+),)re"
      R"re(|-> wl_surface@(\d+)\.(attach\(wl_buffer@(\d+)|set_buffer_scale\((\d+)\)|set_input_region|frame\(new id wl_callback@(\d+)\)))re"
      R"re(|-> wp_viewport@(\d+)\.set_destination\((-?\d+), (-?\d+)\))re"
      R"re(|-> wp_viewporter@\d+\.get_viewport\(new id wp_viewport@(\d+), wl_surface@(\d+)\))re"
      R"re(|wl_callback@(\d+)\.done\()re"};
  std::vector<TLayerSurface> surfaces;
  std::map<int, std::uint32_t> outputs;        // wl_output id: global name
  std::map<int, std::size_t> by_surface;       // wl_surface id: index
  std::map<int, std::size_t> by_layer;         // zwlr_layer_surface_v1 id: index
  std::map<int, std::pair<int, int>> buffers;  // wl_buffer id: size
  std::map<int, int> viewports;                // wp_viewport id: wl_surface id
  std::map<int, std::size_t> frames;           // wl_callback id: index
  std::istringstream in{log};
  for (std::string line; std::getline(in, line);) {
    std::smatch m;
    if (!std::regex_search(line, m, kLine)) continue;
    auto number = [&m](int i) { return std::stoi(m[i].str()); };
    auto surface = [&](int id) -> TLayerSurface* {
      const auto found = by_surface.find(id);
      return found == by_surface.end() ? nullptr : &surfaces[found->second];
    };
    if (m[1].matched) {
      outputs[number(2)] = static_cast<std::uint32_t>(std::stoul(m[1].str()));
    } else if (m[3].matched) {
      TLayerSurface made;
      made.Surface = number(4);
      made.Output = outputs[number(5)];
      made.Layer = number(6);
      by_surface[made.Surface] = surfaces.size();
      by_layer[number(3)] = surfaces.size();
      surfaces.push_back(made);
    } else if (m[7].matched) {
      const auto found = by_layer.find(number(7));
      if (found == by_layer.end()) continue;
      if (m[9].matched) {
        surfaces[found->second].Keyboard = number(9);
      } else {
        surfaces[found->second].Destroyed = true;
        by_surface.erase(surfaces[found->second].Surface);
        by_layer.erase(found);
      }
    } else if (m[10].matched) {
      buffers[number(10)] = {number(11), number(12)};
    } else if (m[13].matched) {
      TLayerSurface* s = surface(number(13));
      if (s == nullptr) continue;
      if (m[15].matched) {
        ++s->Buffers;
        std::tie(s->BufferWidth, s->BufferHeight) = buffers[number(15)];
      } else if (m[16].matched) {
        s->BufferScale = number(16);
      } else if (m[17].matched) {
        frames[number(17)] = by_surface[number(13)];
      } else {
        s->InputRegion = true;
      }
    } else if (m[18].matched) {
      TLayerSurface* s = surface(viewports[number(18)]);
      if (s == nullptr) continue;
      s->ViewportWidth = number(19);
      s->ViewportHeight = number(20);
    } else if (m[21].matched) {
      viewports[number(21)] = number(22);
    } else if (m[23].matched) {
      const auto found = frames.find(number(23));
      if (found == frames.end()) continue;
      ++surfaces[found->second].Frames;
      frames.erase(found);
    }
  }
  return surfaces;
}

std::vector<TLayerSurface> Live(const std::vector<TLayerSurface>& surfaces) {
  std::vector<TLayerSurface> live;
  std::copy_if(surfaces.begin(), surfaces.end(), std::back_inserter(live),
               [](const TLayerSurface& s) { return !s.Destroyed; });
  return live;
}

// Waits until `count` surfaces live, each on an output of its own with at least `frames` of
// its frames displayed.
bool WaitForSurfaces(const LayerCompositor& compositor, const std::string& log, std::size_t count,
                     int frames, std::chrono::milliseconds timeout = 15s) {
  return test::WaitUntil(timeout, [&] {
    const auto live = Live(LayerSurfaces(compositor.ReadLog(log)));
    std::vector<std::uint32_t> outputs(live.size());
    std::transform(live.begin(), live.end(), outputs.begin(),
                   [](const TLayerSurface& s) { return s.Output; });
    std::sort(outputs.begin(), outputs.end());
    return live.size() == count &&
           std::adjacent_find(outputs.begin(), outputs.end()) == outputs.end() &&
           std::all_of(live.begin(), live.end(),
                       [frames](const TLayerSurface& s) { return s.Frames >= frames; });
  });
}

const TLayerSurface* OfSize(const std::vector<TLayerSurface>& surfaces, int width, int height) {
  for (const auto& s : surfaces) {
    if (!s.Destroyed && s.BufferWidth == width && s.BufferHeight == height) return &s;
  }
  return nullptr;
}

// The line of velmira's protocol log that made each surface, for the failure message.
std::string Made(const std::string& log) {
  std::string made;
  std::istringstream in{log};
  for (std::string line; std::getline(in, line);) {
    if (line.find("get_layer_surface") != std::string::npos ||
        line.find("set_buffer_scale") != std::string::npos) {
      made += line + "\n";
    }
  }
  return made;
}

bool IsGrey(std::uint32_t p) {
  return (p & 0xFFU) == ((p >> 8U) & 0xFFU) && (p & 0xFFU) == ((p >> 16U) & 0xFFU);
}

// What a screenshot of one output shows of the field at `scale`, centred on black: the field's
// pixels (lit or not), one per block, row by row; and what is wrong (the first few lit pixels
// outside the field's place, or blocks of `scale` × `scale` that are not one grey; no stars), or
// nothing.
struct TFieldShot {
  std::vector<bool> Lit;
  std::string Wrong;
};

TFieldShot ReadField(const std::vector<std::uint32_t>& shot, int width, int height, int scale) {
  const int left = (width - kFieldWidth * scale) / 2;
  const int top = (height - kFieldHeight * scale) / 2;
  TFieldShot field{std::vector<bool>(static_cast<std::size_t>(kFieldWidth) * kFieldHeight), {}};
  int wrong = 0;
  int stars = 0;
  const auto say = [&](const char* what, int x, int y) {
    if (wrong++ < 5) {
      field.Wrong +=
          std::string{what} + " at " + std::to_string(x) + "," + std::to_string(y) + "\n";
    }
  };
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::uint32_t p = shot[static_cast<std::size_t>(y) * width + x] & 0xFFFFFFU;
      const int fx = x - left;
      const int fy = y - top;
      const bool inside =
          fx >= 0 && fy >= 0 && fx < kFieldWidth * scale && fy < kFieldHeight * scale;
      if (!inside) {
        if (p != 0) say("lit outside the field", x, y);
        continue;
      }
      const std::uint32_t corner = shot[static_cast<std::size_t>(top + fy / scale * scale) *
                                            static_cast<std::size_t>(width) +
                                        static_cast<std::size_t>(left + fx / scale * scale)] &
                                   0xFFFFFFU;
      if (p != corner || !IsGrey(p)) say("not a uniform grey block", x, y);
      if (fx % scale == 0 && fy % scale == 0 && p != 0) {
        field.Lit[static_cast<std::size_t>(fy / scale) * kFieldWidth + fx / scale] = true;
        ++stars;
      }
    }
  }
  if (stars <= 20) field.Wrong += "no stars: " + std::to_string(stars) + " lit\n";
  return field;
}

// The field on `output` (`width` × `height`) at `scale`, from a screenshot. Up to three are
// taken: once a nested sway under load showed one pixel of a star's block still black, where
// velmira's protocol log had the block damaged whole and never again. What velmira itself
// draws or damages wrong stays on the screen until that place changes, in the shots after.
std::vector<bool> ExpectField(const LayerCompositor& sway, const std::string& output, int width,
                              int height, int scale) {
  std::string wrong;
  for (int shots = 0; shots < 3; ++shots) {
    int shot_width = 0;
    int shot_height = 0;
    std::string error;
    const auto shot = sway.Screenshot(output, shot_width, shot_height, error);
    if (shot.empty()) {
      ADD_FAILURE() << output << ": " << error;
      return {};
    }
    if (shot_width != width || shot_height != height) {
      ADD_FAILURE() << output << ": a screenshot of " << shot_width << " x " << shot_height;
      return {};
    }
    TFieldShot field = ReadField(shot, width, height, scale);
    if (field.Wrong.empty()) return field.Lit;
    wrong += "shot " + std::to_string(shots + 1) + ":\n" + field.Wrong;
  }
  ADD_FAILURE() << output << " in three screenshots:\n" << wrong;
  return {};
}

// Keeps a screenshot for the eye, under the test's temporary folder.
void KeepShot(const LayerCompositor& compositor, const std::string& output) {
  std::error_code ec;
  const std::string kept = ::testing::TempDir() + "velmira-layer-" + output + ".png";
  std::filesystem::copy_file(compositor.Folder() + "/run/" + output + ".png", kept,
                             std::filesystem::copy_options::overwrite_existing, ec);
  std::cout << "screenshot of " << output << ": " << kept << "\n";
}

// The lines of the fenced block after the comment in docs/screensaver.md that starts with
// `marker`, verbatim.
std::vector<std::string> DocumentLines(const std::string& marker) {
  std::ifstream in{SCREENSAVER_DOC_PATH};
  std::vector<std::string> lines;
  bool marked = false;
  bool inside = false;
  for (std::string line; std::getline(in, line);) {
    if (inside && line == "```") return lines;
    if (inside) lines.push_back(line);
    if (marked && line == "```") inside = true;
    if (line.starts_with("<!-- " + marker)) marked = true;
  }
  return {};
}

// A line of the document with its 10 minutes of rest made one second, which a test can wait.
std::string Shortened(std::string line) {
  const std::string minutes = "timeout 600";
  const auto at = line.find(minutes);
  if (at != std::string::npos) line.replace(at, minutes.size(), "timeout 1");
  return line;
}

// The processes of the program file `program` whose arguments hold `argument`.
std::vector<pid_t> Running(const std::string& program, const std::string& argument) {
  std::vector<pid_t> found;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator{"/proc", ec}) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code link_error;
    if (std::filesystem::read_symlink(entry.path() / "exe", link_error) != program) continue;
    std::ifstream in{entry.path() / "cmdline", std::ios::binary};
    const std::string args{std::istreambuf_iterator<char>{in}, {}};
    // The arguments, each ended by a NUL: the one asked for, or one that ends with it.
    if (args.find(argument + '\0') != std::string::npos) {
      found.push_back(std::stoi(name));
    }
  }
  return found;
}

bool StillRunning(pid_t pid) {
  int status = 0;
  return ::waitpid(pid, &status, WNOHANG) == 0;
}

class SwayLayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sway_ = std::make_unique<LayerCompositor>(LayerCompositor::TKind::Sway, kVelmira);
    ASSERT_TRUE(sway_->Running()) << sway_->Log();
  }
  void TearDown() override {
    if (HasFailure()) {
      sway_->Keep();
      std::cout << "kept " << sway_->Folder() << "\n";
    }
  }
  // velmira with these arguments, its protocol logged to velmira.log; with the clock held
  // still, so that the fields differ only by what sets their outputs apart.
  pid_t StartVelmira(const std::string& argument) {
    const char* asan = std::getenv("ASAN_OPTIONS");
    return sway_->Start({sway_->Velmira(), argument}, "velmira.log",
                        {"WAYLAND_DEBUG=client", std::string{"LD_PRELOAD="} + LIBFAKETIME_PATH,
                         "FAKETIME=2026-12-26 12:00:00", "FAKETIME_DONT_FAKE_MONOTONIC=1",
                         std::string{"ASAN_OPTIONS="} + (asan != nullptr ? asan : "") +
                             ":verify_asan_link_order=0"});
  }
  std::string Log() const { return sway_->ReadLog("velmira.log"); }

  std::unique_ptr<LayerCompositor> sway_;
};

// Both outputs covered on the overlay layer, taking the keyboard, each at its scale: WL-1's
// 800 × 600 holds the field once, WL-2's 2560 × 1600 screen pixels (1280 × 800 at scale 2)
// four times, every star a block of 4 × 4. With the clock held still, the two show different
// stars once those every field starts from have gone (a star lives 100 frames). A key through
// the virtual keyboard (wtype, which waits a moment with its keyboard made, so that the key is
// pressed on the focused saver) ends it with code 0.
TEST_F(SwayLayerTest, OverlayCoversEveryOutputAtItsScaleAndEndsOnAKey) {
  const pid_t velmira = StartVelmira("--overlay");
  ASSERT_GT(velmira, 0);
  ASSERT_TRUE(WaitForSurfaces(*sway_, "velmira.log", 2, 110, 20s)) << Made(Log());
  const auto surfaces = LayerSurfaces(Log());
  const TLayerSurface* small = OfSize(surfaces, 800, 600);
  const TLayerSurface* large = OfSize(surfaces, 2560, 1600);
  ASSERT_NE(small, nullptr) << Made(Log());
  ASSERT_NE(large, nullptr) << Made(Log());
  EXPECT_EQ(small->BufferScale, 1);
  EXPECT_EQ(large->BufferScale, 2);
  for (const TLayerSurface* s : {small, large}) {
    EXPECT_EQ(s->Layer, kOverlay);
    EXPECT_EQ(s->Keyboard, 1);  // exclusive
    // Each frame waits for the one before it to be displayed: about as many frames as buffers.
    EXPECT_LE(s->Buffers, s->Frames + 2);
  }
  std::cout << Made(Log());

  const auto lit_one = ExpectField(*sway_, "WL-1", 800, 600, 1);
  const auto lit_two = ExpectField(*sway_, "WL-2", 2560, 1600, 4);
  KeepShot(*sway_, "WL-1");
  KeepShot(*sway_, "WL-2");
  ASSERT_FALSE(lit_one.empty());
  ASSERT_FALSE(lit_two.empty());
  const auto count = [](const std::vector<bool>& lit) {
    return static_cast<int>(std::count(lit.begin(), lit.end(), true));
  };
  int both = 0;
  for (std::size_t i = 0; i < lit_one.size(); ++i) both += lit_one[i] && lit_two[i] ? 1 : 0;
  // The same seed would draw the same spiral on both (every star of a frame comes from the same
  // seed while the clock stands still); different ones cross only here and there.
  EXPECT_LT(both * 2, std::min(count(lit_one), count(lit_two)))
      << both << " of " << count(lit_one) << " and " << count(lit_two)
      << " lit pixels in the same place";

  EXPECT_EQ(sway_->Run({"/usr/bin/wtype", "-s", "300", "q"}, "wtype.log"), 0)
      << sway_->ReadLog("wtype.log");
  EXPECT_EQ(test::WaitProgram(velmira, 5000), 0) << Log().substr(0, 2000);
}

// An output that comes gets a surface, one unplugged loses its own, a scale that changes
// remakes that output's buffers; SIGINT ends it with code 0 all the same.
TEST_F(SwayLayerTest, OverlayFollowsOutputsThatComeAndGo) {
  const pid_t velmira = StartVelmira("--overlay");
  ASSERT_GT(velmira, 0);
  ASSERT_TRUE(WaitForSurfaces(*sway_, "velmira.log", 2, 3)) << Made(Log());
  const auto first = LayerSurfaces(Log());
  const TLayerSurface* on_two = OfSize(first, 2560, 1600);
  ASSERT_NE(on_two, nullptr) << Made(Log());
  const std::uint32_t two = on_two->Output;

  ASSERT_TRUE(sway_->SwayCommand("create_output"));
  ASSERT_TRUE(sway_->SetOutput("WL-3", 1024, 768, 1));
  ASSERT_TRUE(WaitForSurfaces(*sway_, "velmira.log", 3, 3)) << Made(Log());
  EXPECT_NE(OfSize(LayerSurfaces(Log()), 1024, 768), nullptr) << Made(Log());

  ASSERT_TRUE(sway_->Unplug("WL-2")) << sway_->ReadLog("unplug.log");
  ASSERT_TRUE(test::WaitUntil(10s, [&] {
    const auto all = LayerSurfaces(Log());
    const auto live = Live(all);
    return live.size() == 2 &&
           std::none_of(live.begin(), live.end(),
                        [two](const TLayerSurface& s) { return s.Output == two; }) &&
           std::any_of(all.begin(), all.end(),
                       [two](const TLayerSurface& s) { return s.Destroyed && s.Output == two; });
  })) << Made(Log());
  EXPECT_TRUE(StillRunning(velmira));

  const int before = OfSize(LayerSurfaces(Log()), 800, 600)->Buffers;
  ASSERT_TRUE(sway_->SwayCommand("output WL-1 scale 2"));
  ASSERT_TRUE(test::WaitUntil(10s, [&] {
    const auto surfaces = LayerSurfaces(Log());
    const TLayerSurface* s = OfSize(surfaces, 800, 600);
    return s != nullptr && s->BufferScale == 2 && s->Buffers > before + 3;
  })) << Made(Log());
  ASSERT_TRUE(WaitForSurfaces(*sway_, "velmira.log", 2, 3));

  ::kill(velmira, SIGINT);
  EXPECT_EQ(test::WaitProgram(velmira, 5000), 0);
}

// A pointer through wlroots' virtual pointer: hidden over the saver (a null cursor at its
// enter), a move of 3 pixels leaves it running, one of 30 pixels or a click ends it with code 0.
TEST_F(SwayLayerTest, OverlayHidesThePointerAndEndsOnAMoveOrAClick) {
  const std::string pointer = sway_->Install(VIRTUAL_POINTER_PATH);
  ASSERT_FALSE(pointer.empty());
  static const std::regex kHidden{R"re(-> wl_pointer@\d+\.set_cursor\(\d+, nil, 0, 0\))re"};
  struct TCase {
    std::vector<std::string> Args;
    bool Ends;
  };
  for (const TCase& c :
       {TCase{{"3", "0"}, false}, TCase{{"30", "0"}, true}, TCase{{"0", "0", "click"}, true}}) {
    SCOPED_TRACE(c.Args[0] + " " + c.Args[1] + (c.Args.size() > 2 ? " click" : ""));
    const pid_t velmira = StartVelmira("--overlay");
    ASSERT_GT(velmira, 0);
    ASSERT_TRUE(WaitForSurfaces(*sway_, "velmira.log", 2, 3)) << Made(Log());
    std::vector<std::string> command{pointer};
    command.insert(command.end(), c.Args.begin(), c.Args.end());
    const pid_t moving = sway_->Start(command, "pointer.log");
    ASSERT_GT(moving, 0);
    ASSERT_TRUE(test::WaitUntil(5s, [&] { return std::regex_search(Log(), kHidden); }))
        << sway_->ReadLog("pointer.log");
    ::kill(moving, SIGUSR1);
    EXPECT_EQ(test::WaitProgram(moving, 5000), 0) << sway_->ReadLog("pointer.log");
    if (c.Ends) {
      EXPECT_EQ(test::WaitProgram(velmira, 5000), 0);
      continue;
    }
    // Still drawing, a few frames after the move.
    const int frames = Live(LayerSurfaces(Log())).front().Frames;
    EXPECT_TRUE(WaitForSurfaces(*sway_, "velmira.log", 2, frames + 10));
    EXPECT_TRUE(StillRunning(velmira));
    ::kill(velmira, SIGTERM);
    EXPECT_EQ(test::WaitProgram(velmira, 5000), 0);
  }
}

// The background: on the background layer of every output, no keyboard, an empty input region;
// a key does not end it, SIGTERM does, with code 0.
TEST_F(SwayLayerTest, BackgroundTakesNoInputAndEndsOnSigterm) {
  const pid_t velmira = StartVelmira("--background");
  ASSERT_GT(velmira, 0);
  ASSERT_TRUE(WaitForSurfaces(*sway_, "velmira.log", 2, 3)) << Made(Log());
  for (const auto& s : Live(LayerSurfaces(Log()))) {
    EXPECT_EQ(s.Layer, kBackground);
    EXPECT_EQ(s.Keyboard, 0);
    EXPECT_TRUE(s.InputRegion);
  }
  ExpectField(*sway_, "WL-1", 800, 600, 1);

  EXPECT_EQ(sway_->Run({"/usr/bin/wtype", "-s", "300", "q"}, "wtype.log"), 0)
      << sway_->ReadLog("wtype.log");
  const int frames = Live(LayerSurfaces(Log())).front().Frames;
  // Still drawing a second after the key.
  ASSERT_TRUE(WaitForSurfaces(*sway_, "velmira.log", 2, frames + 20));
  EXPECT_TRUE(StillRunning(velmira));
  ::kill(velmira, SIGTERM);
  EXPECT_EQ(test::WaitProgram(velmira, 5000), 0);
}

// docs/screensaver.md's lines for sway's config, as they are but for the 10 minutes of rest,
// which are one second here: the background from the start, the saver once the seat rests,
// and gone at a key.
TEST(SwayIdleTest, TheDocumentedConfigStartsTheBackgroundAndTheSaver) {
  const std::vector<std::string> lines = DocumentLines("sway's config");
  ASSERT_FALSE(lines.empty());
  std::string config;
  for (const std::string& line : lines) config += Shortened(line) + "\n";
  LayerCompositor sway{LayerCompositor::TKind::Sway, kVelmira, config};
  ASSERT_TRUE(sway.Running()) << sway.Log();
  ASSERT_TRUE(test::WaitUntil(10s, [&] {
    return Running(sway.Velmira(), "--background").size() == 1;
  })) << sway.Log();
  ASSERT_TRUE(test::WaitUntil(10s, [&] {
    return Running(sway.Velmira(), "--overlay").size() == 1;
  })) << sway.Log();
  int width = 0;
  int height = 0;
  std::string error;
  // The saver over everything: the field on every output, once it is drawn.
  ASSERT_TRUE(test::WaitUntil(5s, [&] {
    const auto shot = sway.Screenshot("WL-1", width, height, error);
    return std::count_if(shot.begin(), shot.end(),
                         [](std::uint32_t p) { return (p & 0xFFFFFFU) != 0; }) > 20;
  })) << error;
  const pid_t saver = Running(sway.Velmira(), "--overlay").front();
  EXPECT_EQ(sway.Run({"/usr/bin/wtype", "-s", "300", "q"}, "wtype.log"), 0);
  EXPECT_TRUE(test::WaitUntil(5s, [&] {
    const auto now = Running(sway.Velmira(), "--overlay");
    return std::find(now.begin(), now.end(), saver) == now.end();
  })) << sway.Log();
  EXPECT_EQ(Running(sway.Velmira(), "--background").size(), 1U);
}

// KWin: two virtual outputs at scale 2, which KWin says as a fractional scale of 240/120: each
// surface's buffers of 2048 × 1536 screen pixels shown through a viewport of 1024 × 768. SIGTERM
// ends it with code 0. And docs/screensaver.md's line for KWin, as it is but for the 10 minutes
// of rest, starts the saver once the seat rests.
TEST(KWinLayerTest, OverlayOnEveryOutputAtTheFractionalScaleAndStartedWhenIdle) {
  LayerCompositor kwin{LayerCompositor::TKind::KWin, kVelmira};
  ASSERT_TRUE(kwin.Running()) << kwin.Log();
  const pid_t velmira =
      kwin.Start({kwin.Velmira(), "--overlay"}, "velmira.log", {"WAYLAND_DEBUG=client"});
  ASSERT_GT(velmira, 0);
  const auto log = [&kwin] { return kwin.ReadLog("velmira.log"); };
  ASSERT_TRUE(test::WaitUntil(15s, [&] {
    const auto live = Live(LayerSurfaces(log()));
    return live.size() == 2 && std::all_of(live.begin(), live.end(), [](const TLayerSurface& s) {
             return s.BufferWidth == 2048 && s.Frames >= 3;
           });
  })) << Made(log());
  const auto live = Live(LayerSurfaces(log()));
  EXPECT_NE(live[0].Output, live[1].Output);
  for (const auto& s : live) {
    EXPECT_EQ(s.BufferHeight, 1536);
    EXPECT_EQ(s.BufferScale, 1);
    EXPECT_EQ(s.ViewportWidth, 1024);
    EXPECT_EQ(s.ViewportHeight, 768);
    EXPECT_EQ(s.Layer, kOverlay);
  }
  std::cout << Made(log());
  ::kill(velmira, SIGTERM);
  EXPECT_EQ(test::WaitProgram(velmira, 5000), 0);

  const std::vector<std::string> lines = DocumentLines("the line for KWin");
  ASSERT_EQ(lines.size(), 1U);
  // The login script the page describes, made executable as it says and run as Plasma runs it:
  // the line starts swayidle in the background.
  EXPECT_EQ(kwin.Run({"/bin/sh", "-c",
                      "printf '#!/bin/sh\\n%s\\n' \"$0\" > ~/velmira-idle.sh && "
                      "chmod +x ~/velmira-idle.sh && ~/velmira-idle.sh",
                      Shortened(lines.front())},
                     "swayidle.log"),
            0)
      << kwin.ReadLog("swayidle.log");
  EXPECT_TRUE(test::WaitUntil(10s, [&] {
    return Running(kwin.Velmira(), "--overlay").size() == 1;
  })) << kwin.ReadLog("swayidle.log");
  for (const pid_t idle : Running("/usr/bin/swayidle", "--overlay")) ::kill(idle, SIGTERM);
  for (const pid_t saver : Running(kwin.Velmira(), "--overlay")) ::kill(saver, SIGTERM);
}

// Where there is no layer shell, one line says which protocol is missing, and the code is 1;
// on X11, it says to use --root.
TEST(LayerRefusalTest, WestonAndX11) {
  test::WestonServer weston{"", false};
  ASSERT_TRUE(weston.Running()) << weston.Log();
  test::TempDir dir{"refusal"};
  for (const std::string option : {"--overlay", "--background"}) {
    std::vector<std::string> env = weston.ClientEnvironment();
    env.emplace_back("DISPLAY");
    const pid_t on_weston = test::StartProgram(kVelmira, {option}, env, dir.Path() + "/weston.log");
    EXPECT_EQ(test::WaitProgram(on_weston, 5000), 1) << option;
    const std::string said = test::ReadText(dir.Path() + "/weston.log");
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_NE(said.find("zwlr_layer_shell_v1"), std::string::npos) << said;

    const pid_t on_x11 = test::StartProgram(kVelmira, {option}, {"WAYLAND_DISPLAY", "DISPLAY=:97"},
                                            dir.Path() + "/x11.log");
    EXPECT_EQ(test::WaitProgram(on_x11, 5000), 1) << option;
    const std::string x11 = test::ReadText(dir.Path() + "/x11.log");
    EXPECT_EQ(std::count(x11.begin(), x11.end(), '\n'), 1) << x11;
    EXPECT_NE(x11.find("--root"), std::string::npos) << x11;
  }
}

}  // namespace
}  // namespace velmira
