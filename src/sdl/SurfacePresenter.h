// SPDX-License-Identifier: MIT
// SurfacePresenter.h: shows the window through SDL's window surface: the changed pixels are
// stored into it and sent as one box per tile that holds any. Works on every SDL driver.
#pragma once

#include <SDL.h>

#include <memory>
#include <vector>

#include "DamageTiles.h"
#include "LiveLoop.h"
#include "Presenter.h"

namespace velmira {

class TSurfacePresenter final : public TPresenter {
 public:
  // Null, with SDL_GetError(), when SDL gives the window no surface of 32-bit pixels.
  static std::unique_ptr<TSurfacePresenter> Create(SDL_Window* window, const TForm& form);

  bool Present(const TForm& form, bool everything) override;
  const char* Name() const override { return "sdl-surface"; }

 private:
  TSurfacePresenter(SDL_Window* window, const TForm& form);
  bool PresentEverything(SDL_Surface* surface, const TForm& form);
  bool PresentDamage(SDL_Surface* surface, const TForm& form);

  SDL_Window* window_;
  TDamageTiles damage_;
  TFrameDamage frame_;
  std::vector<TRect> boxes_;
  std::vector<SDL_Rect> rects_;
};

}  // namespace velmira
