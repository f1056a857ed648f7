// SPDX-License-Identifier: MIT
// X11OwnWindowSource.cpp: the window of the program's own: its scale, place and pixel format,
// the window itself, and what the window manager asks of it.
#include <algorithm>
#include <optional>

#include "X11Events.h"
#include "X11Scale.h"
#include "X11Window.h"
#include "X11WindowSource.h"

namespace velmira {

namespace {

// The logical pixel that device pixel `device` lies in at `scale`, rounded toward minus
// infinity, so that a point left of or above the window stays outside.
int LogicalOf(TScale scale, int device) {
  const long long scaled = static_cast<long long>(device) * scale.Denominator;
  const long long n = scale.Numerator;
  return static_cast<int>(scaled >= 0 ? scaled / n : -((-scaled + n - 1) / n));
}

class TX11OwnWindowSource final : public TX11WindowSource {
 public:
  explicit TX11OwnWindowSource(std::optional<int> scale) : asked_(scale) {}

  TResult<TX11Target> Open(TX11Connection& connection, const TMainForm& form) override {
    connection_ = &connection;
    xcb_connection_t* c = connection.Get();
    const xcb_screen_t& screen = connection.Screen();
    const TX11WorkArea area = WorkAreaOf(c, screen);
    scale_ = FittingScale(asked_ ? TScale{*asked_, 1} : ScaleOfScreen(c, screen.root),
                          form.ClientWidth, form.ClientHeight, area);
    const int width = scale_.Device(form.ClientWidth);
    const int height = scale_.Device(form.ClientHeight);
    // The designed place at the same scale, moved in where the window would cross the work
    // area's far edge.
    const int x = std::max(std::min(scale_.Device(form.Left), area.X + area.Width - width), area.X);
    const int y =
        std::max(std::min(scale_.Device(form.Top), area.Y + area.Height - height), area.Y);
    TResult<TX11PixelFormat> format =
        FormatOf(c, screen.root_visual, screen.root_depth, screen.default_colormap);
    if (!format.IsOk()) return format.Outcome();
    TResult<std::unique_ptr<TX11Window>> window =
        TX11Window::Create(connection, form, scale_, x, y, format->Pixel(form.Color));
    if (!window.IsOk()) return window.Outcome();
    window_ = std::move(window).Value();
    return TX11Target{window_->Id(), width, height, screen.root_depth,
                      std::make_shared<const TX11PixelFormat>(std::move(format).Value())};
  }

  TPictureLayout Layout(std::size_t /*field*/) const override {
    return TPictureLayout::Window(scale_);
  }
  void Shown() override { window_->Map(); }
  bool ShowsCaption() const override { return true; }
  void SetTitle(const std::string& title) override { window_->SetTitle(title); }

  void Take(const TX11Event& event, const xcb_generic_event_t& raw, TX11SourceHost& host) override {
    switch (event.Kind) {
      case TX11Event::TKind::Unmapped:
        // A window that is not viewable loses the grab a held button gave it: no release.
        host.LoseCapture();
        break;
      case TX11Event::TKind::Close:
        host.Quit();
        break;
      case TX11Event::TKind::Ping:
        AnswerPing(raw);
        break;
      default:
        break;  // its size is the window manager's business: the picture stays as it is
    }
  }

  TPixelPos Outside(int x, int y) const override {
    return {static_cast<std::int16_t>(LogicalOf(scale_, x)),
            static_cast<std::int16_t>(LogicalOf(scale_, y))};
  }

 private:
  void AnswerPing(const xcb_generic_event_t& event) {
    // The same message back to the root window, which tells the window manager we are alive.
    xcb_client_message_event_t pong = reinterpret_cast<const xcb_client_message_event_t&>(event);
    pong.response_type = XCB_CLIENT_MESSAGE;
    pong.window = connection_->Screen().root;
    xcb_send_event(connection_->Get(), 0, pong.window,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&pong));
    xcb_flush(connection_->Get());
  }

  TX11Connection* connection_ = nullptr;
  std::unique_ptr<TX11Window> window_;
  std::optional<int> asked_;  // VELMIRA_SCALE's, as the front end read it
  TScale scale_;
};

}  // namespace

std::unique_ptr<TX11WindowSource> MakeOwnWindow(std::optional<int> scale) {
  return std::make_unique<TX11OwnWindowSource>(scale);
}

}  // namespace velmira
