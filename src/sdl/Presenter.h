// SPDX-License-Identifier: MIT
// Presenter.h: how a back end shows a form's window: the margin in the form's colour and each
// image's bitmap at its place, all of it or only the pixels that changed.
#pragma once

#include "Components.h"

namespace velmira {

class TPresenter {
 public:
  TPresenter() = default;
  virtual ~TPresenter() = default;
  TPresenter(const TPresenter&) = delete;
  TPresenter& operator=(const TPresenter&) = delete;
  TPresenter(TPresenter&&) = delete;
  TPresenter& operator=(TPresenter&&) = delete;

  // Shows the pixels of the form's images that changed since the last call (the whole window
  // when `everything`, or when a bitmap lost track), and forgets their damage. False when the
  // window system refused; SDL_GetError() then says why.
  virtual bool Present(const TForm& form, bool everything) = 0;
  // Which way this is, for tests and reports.
  virtual const char* Name() const = 0;
};

}  // namespace velmira
