// SPDX-License-Identifier: MIT
// Components.h: the small component layer the main window is written against: colours, a
// bitmap with its canvas, an image control, timers and the form with its title. It knows no
// window system; a back end drives the timers, delivers the mouse and shows the bitmap.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velmira {

// 24-bit colour packed as red + green * 256 + blue * 65536.
using TColor = std::uint32_t;

constexpr TColor clBlack = 0x000000;
// The button-face grey of the window and of an image that has no picture yet.
constexpr TColor clBtnFace = 0xF0F0F0;

// Reads `pixel` into the cache ahead of a write to it. A run of these reads keeps many misses in
// flight at once, so that writes scattered over a picture wait for memory together and not
// once each. A real read, not a prefetch hint: processors may drop a hint when the page's
// address is not at hand, as it mostly is not after a sleep between frames.
inline void ReadAhead(const TColor& pixel) {
  static_cast<void>(*static_cast<const volatile TColor*>(&pixel));
}

constexpr TColor Grey(std::uint32_t level) {
  return level * 0x010101U;
}
constexpr std::uint32_t RedOf(TColor c) {
  return c & 0xFFU;
}
constexpr std::uint32_t GreenOf(TColor c) {
  return (c >> 8U) & 0xFFU;
}
constexpr std::uint32_t BlueOf(TColor c) {
  return (c >> 16U) & 0xFFU;
}

// Right and Bottom are exclusive, as on the canvas.
struct TRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
};

struct TPixelPos {
  std::int16_t X = 0;
  std::int16_t Y = 0;
};

enum class TMouseButton { mbLeft, mbRight, mbMiddle, mbExtra1, mbExtra2 };

// A plain frame buffer that remembers which pixels changed since the back end last showed it.
// It also remembers which pixels differ from the colour of its last whole-surface fill, so
// clearing a surface that holds a few stars rewrites those stars only, not every pixel.
class TBitmap {
 public:
  TBitmap(int width, int height);

  int Width() const { return width_; }
  int Height() const { return height_; }
  TColor Pixel(int x, int y) const { return pixels_[Index(x, y)]; }
  std::span<const TColor> Pixels() const { return pixels_; }

  void Fill(TRect rect, TColor colour);
  // Pixels outside the bitmap are ignored.
  void SetPixel(int x, int y, TColor colour);
  // ReadAhead of pixel (x, y); outside the bitmap it does nothing.
  void ReadAhead(int x, int y) const {
    if (x >= 0 && y >= 0 && x < width_ && y < height_) velmira::ReadAhead(pixels_[Index(x, y)]);
  }

  // The most changed pixels the bitmap lists; past that it counts as wholly changed.
  static constexpr std::size_t kDamageCapacity = 4096;

  // What changed since the damage was last taken or cleared: everything, or the listed pixels.
  bool WhollyDamaged() const { return wholly_damaged_; }
  std::span<const TPixelPos> DamagedPixels() const { return damaged_; }
  void ClearDamage();
  void DamageAll() { wholly_damaged_ = true; }
  // Hands what changed to the caller and forgets it: the listed pixels go into `into` (its old
  // contents are dropped; the two lists swap storage, so a taker that keeps `into` allocates
  // nothing), and the result says whether everything changed.
  bool TakeDamage(std::vector<TPixelPos>& into);

 private:
  std::size_t Index(int x, int y) const {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
           static_cast<std::size_t>(x);
  }
  void Damage(int x, int y);
  void FillEverything(TColor colour);

  int width_;
  int height_;
  std::vector<TColor> pixels_;

  // Pixels that may differ from background_; valid while background_known_.
  bool background_known_ = false;
  TColor background_ = clBlack;
  std::vector<TPixelPos> foreground_;

  bool wholly_damaged_ = true;
  std::vector<TPixelPos> damaged_;
};

// Drawing operations on a bitmap, with the pen and brush the frame step sets.
class TCanvas {
 public:
  explicit TCanvas(TBitmap& bitmap) : bitmap_(bitmap) {}

  TColor PenColor = clBlack;
  TColor BrushColor = clBlack;

  int Width() const { return bitmap_.Width(); }
  int Height() const { return bitmap_.Height(); }
  void FillRect(TRect rect) { bitmap_.Fill(rect, BrushColor); }
  void SetPixel(int x, int y, TColor colour) { bitmap_.SetPixel(x, y, colour); }
  void ReadAhead(int x, int y) const { bitmap_.ReadAhead(x, y); }

 private:
  TBitmap& bitmap_;
};

class TForm;

using TNotifyEvent = std::function<void()>;
using TMouseEvent = std::function<void(TMouseButton button, int x, int y)>;

// A periodic timer; the back end calls Tick on the user-interface thread when it falls due.
class TTimer {
 public:
  explicit TTimer(TForm& owner);
  // Its owner holds its address.
  TTimer(const TTimer&) = delete;
  TTimer& operator=(const TTimer&) = delete;
  TTimer(TTimer&&) = delete;
  TTimer& operator=(TTimer&&) = delete;
  ~TTimer() = default;

  unsigned Interval = 1000;  // milliseconds
  bool Enabled = true;
  TNotifyEvent OnTimer;

  void Tick() const {
    if (Enabled && OnTimer) OnTimer();
  }
};

// A control that shows a bitmap, which it creates on the first use of its canvas.
class TImage {
 public:
  explicit TImage(TForm& owner);
  // Its owner holds its address, and its canvas its bitmap's.
  TImage(const TImage&) = delete;
  TImage& operator=(const TImage&) = delete;
  TImage(TImage&&) = delete;
  TImage& operator=(TImage&&) = delete;
  ~TImage() = default;

  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
  TMouseEvent OnMouseDown;
  TMouseEvent OnMouseUp;

  TCanvas& Canvas();
  // Null until the canvas is first used.
  TBitmap* Picture() { return HasPicture() ? &bitmap_ : nullptr; }
  const TBitmap* Picture() const { return HasPicture() ? &bitmap_ : nullptr; }
  bool HasPicture() const { return canvas_used_; }

  bool Contains(int client_x, int client_y) const {
    return client_x >= Left && client_x < Left + Width && client_y >= Top &&
           client_y < Top + Height;
  }
  // Mouse events in the image's own coordinates.
  void MouseDown(TMouseButton button, int x, int y) const {
    if (OnMouseDown) OnMouseDown(button, x, y);
  }
  void MouseUp(TMouseButton button, int x, int y) const {
    if (OnMouseUp) OnMouseUp(button, x, y);
  }

  // The bitmap is made when the size is set, so that its first use allocates nothing.
  void SetBounds(int left, int top, int width, int height);

 private:
  TBitmap bitmap_{0, 0};
  TCanvas canvas_{bitmap_};
  bool canvas_used_ = false;
};

enum class TBorderStyle { bsSingle, bsSizeable };

// A top-level window: its definition, its title and the components it owns.
class TForm {
 public:
  TForm();
  virtual ~TForm() = default;
  TForm(const TForm&) = delete;
  TForm& operator=(const TForm&) = delete;
  TForm(TForm&&) = delete;
  TForm& operator=(TForm&&) = delete;

  int Left = 0;
  int Top = 0;
  int ClientWidth = 0;
  int ClientHeight = 0;
  TBorderStyle BorderStyle = TBorderStyle::bsSizeable;
  bool Minimisable = true;
  bool Maximisable = true;
  TColor Color = clBtnFace;

  const std::string& Caption() const { return caption_; }
  // Raised whenever the caption changes, so a back end shows each new title once.
  std::uint64_t CaptionVersion() const { return caption_version_; }
  void SetCaption(std::string_view text);

  std::span<TTimer* const> Timers() const { return timers_; }
  std::span<TImage* const> Images() const { return images_; }
  // The image under a point of the client area, or null.
  TImage* ImageAt(int client_x, int client_y) const;

  // Mouse buttons at points of the client area, as the window system reports them. A press on
  // an image captures the mouse for it until every button is up, so that each release reaches
  // the image the buttons were pressed on, wherever the pointer is by then; a press outside
  // every image reaches none. A release of a button this form never saw pressed is ignored.
  void MouseDown(TMouseButton button, int client_x, int client_y);
  void MouseUp(TMouseButton button, int client_x, int client_y);
  // The window system took the capture away: every held button counts as released there.
  void MouseCaptureLost(int client_x, int client_y);

 private:
  friend class TTimer;
  friend class TImage;

  std::string caption_;
  std::uint64_t caption_version_ = 0;
  std::vector<TTimer*> timers_;
  std::vector<TImage*> images_;
  TImage* captured_ = nullptr;
  unsigned buttons_down_ = 0;
};

}  // namespace velmira
