// SPDX-License-Identifier: MIT
// X11GivenWindowSource.cpp: a window another program made, named by its id or by the screen
// saver daemon: adopted, the field alone at its size, a new picture when it changes size.
#include <cstdlib>

#include "X11Events.h"
#include "X11GivenWindow.h"
#include "X11WindowSource.h"

namespace velmira {

namespace {

class TX11GivenWindowSource : public TX11WindowSource {
 public:
  TResult<TX11Target> Open(TX11Connection& connection, const TMainForm& /*form*/) override {
    const TResult<xcb_window_t> id = WindowId(connection.Screen().root);
    if (!id.IsOk()) return id.Outcome();
    TResult<TX11GivenWindow> given = AdoptWindow(connection, id.Value());
    if (!given.IsOk()) return given.Outcome();
    screen_x_ = given->ScreenX;
    screen_y_ = given->ScreenY;
    id_ = id.Value();
    return std::move(given).Value().Target;
  }

  TPictureLayout Layout(std::size_t field) const override { return TPictureLayout::Field(field); }

  void Take(const TX11Event& event, const xcb_generic_event_t& /*raw*/,
            TX11SourceHost& host) override {
    // Its owner maps it, names it and ends it; only its size is ours to follow.
    if (event.Kind == TX11Event::TKind::Resized) host.Resize(event.Width, event.Height);
  }

  std::uint64_t SeedSalt() const override {
    // Window ids have 29 bits; the place takes the bits above them.
    const auto place = static_cast<std::uint64_t>(static_cast<std::uint16_t>(screen_x_)) << 16U |
                       static_cast<std::uint16_t>(screen_y_);
    return place << 32U | id_;
  }

 protected:
  // The window to adopt.
  virtual TResult<xcb_window_t> WindowId(xcb_window_t root) const = 0;

 private:
  xcb_window_t id_ = XCB_NONE;
  int screen_x_ = 0;  // its place
  int screen_y_ = 0;
};

class TX11NamedWindowSource final : public TX11GivenWindowSource {
 public:
  explicit TX11NamedWindowSource(xcb_window_t id) : id_(id) {}

 private:
  TResult<xcb_window_t> WindowId(xcb_window_t /*root*/) const override { return id_; }

  xcb_window_t id_;
};

class TX11SaverWindowSource final : public TX11GivenWindowSource {
  TResult<xcb_window_t> WindowId(xcb_window_t root) const override {
    return ScreenSaverWindow(std::getenv("XSCREENSAVER_WINDOW"), root);
  }
};

}  // namespace

std::unique_ptr<TX11WindowSource> MakeGivenWindow(xcb_window_t id) {
  return std::make_unique<TX11NamedWindowSource>(id);
}

std::unique_ptr<TX11WindowSource> MakeSaverWindow() {
  return std::make_unique<TX11SaverWindowSource>();
}

}  // namespace velmira
