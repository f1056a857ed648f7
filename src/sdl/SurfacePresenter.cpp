// SPDX-License-Identifier: MIT
// SurfacePresenter.cpp: the bitmap's changed pixels into SDL's window surface.
#include "SurfacePresenter.h"

#include "PixelPacking.h"
#include "WindowPicture.h"

namespace velmira {

namespace {

// SDL's window surfaces are 32-bit on every driver we run on; anything else is refused.
bool Packs(const SDL_PixelFormat* format) {
  // The masks must also fit TPixelPacking, since Create and Present let no pixel be stored through
  // a format that fails here.
  return format->BytesPerPixel == 4 &&
         TPixelPacking::Fits(format->Rmask, format->Gmask, format->Bmask);
}

TPixelPacking PackingOf(const SDL_Surface* surface) {
  // Read from the surface at each call, so the packing follows whatever surface SDL hands out for
  // this frame.
  return {surface->format->Rmask, surface->format->Gmask, surface->format->Bmask};
}

Uint32* Row(SDL_Surface* surface, int y) {
  // The pitch counts bytes, so the offset is added to a byte pointer before the cast to pixels.
  return reinterpret_cast<Uint32*>(static_cast<Uint8*>(surface->pixels) +
                                   static_cast<std::ptrdiff_t>(y) * surface->pitch);
}

}  // namespace

std::unique_ptr<TSurfacePresenter> TSurfacePresenter::Create(SDL_Window* window,
                                                             const TForm& form) {
  const SDL_Surface* surface = SDL_GetWindowSurface(window);
  if (surface == nullptr) return nullptr;
  if (!Packs(surface->format)) {
    // Leaves a reason in SDL_GetError(), which the caller reads after a null result.
    SDL_SetError("the window's pixel format %s is not 32-bit RGB",
                 SDL_GetPixelFormatName(surface->format->format));
    return nullptr;
  }
  // The constructor is private, out of reach of std::make_unique.
  return std::unique_ptr<TSurfacePresenter>{new TSurfacePresenter{window, form}};
}

TSurfacePresenter::TSurfacePresenter(SDL_Window* window, const TForm& form)
    : window_(window), damage_(form.ClientWidth, form.ClientHeight) {
  // Room for damage_.Capacity() boxes per image, so frames within that bound allocate nothing.
  boxes_.reserve(form.Images().size() * damage_.Capacity());
  rects_.reserve(boxes_.capacity());
}

bool TSurfacePresenter::Present(const TForm& form, bool everything) {
  // Fetched again for each frame and never kept: SDL owns the surface and may replace it, as after
  // a resize.
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface == nullptr) return false;
  // SDL_SetError returns -1, so the comparison both records the reason and yields false.
  if (!Packs(surface->format)) return SDL_SetError("the window's pixel format changed") == 0;
  const bool locked = SDL_MUSTLOCK(surface);
  if (locked && SDL_LockSurface(surface) != 0) return false;
  // Neither path returns past the unlock below, even when showing fails.
  const bool shown = everything ? PresentEverything(surface, form) : PresentDamage(surface, form);
  if (locked) SDL_UnlockSurface(surface);
  return shown;
}

bool TSurfacePresenter::PresentEverything(SDL_Surface* surface, const TForm& form) {
  frame_.Take(form, true);
  // The stride is in pixels: a pitch of 1200 bytes gives 300. It can exceed the width, as rows may
  // be padded.
  PaintWindow(form, form.Color, PackingOf(surface), Row(surface, 0), surface->w, surface->h,
              surface->pitch / 4);
  return SDL_UpdateWindowSurface(window_) == 0;
}

bool TSurfacePresenter::PresentDamage(SDL_Surface* surface, const TForm& form) {
  boxes_.clear();
  frame_.Take(form, false);
  // Single boxes are not enough here, so the whole window is painted and sent.
  if (frame_.Everything()) return PresentEverything(surface, form);
  CopyDamage(form, frame_, PackingOf(surface), Row(surface, 0), surface->pitch / 4, damage_,
             boxes_);
  // No pixel changed: a success, with nothing sent to SDL.
  if (boxes_.empty()) return true;
  rects_.clear();
  // Right and Bottom lie just past the box: Left 10 and Right 26 give a width of 16.
  for (const TRect r : boxes_)
    rects_.push_back({r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top});
  return SDL_UpdateWindowSurfaceRects(window_, rects_.data(), static_cast<int>(rects_.size())) == 0;
}

}  // namespace velmira
