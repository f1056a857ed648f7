// SPDX-License-Identifier: MIT
// Win32Presenter.cpp: a part per form over one DIB section, each a TWindowPicture of its area.
#include "Win32Presenter.h"

#include <algorithm>
#include <utility>

namespace velmira {

// Shares one pixel buffer among several forms, each drawing into its own rectangle of it. Creation
// blacks the whole buffer, so whatever no form covers stays black. Show must come first for a
// form, since it registers the rectangle that Present looks up by the form's address; Present then
// updates the pixels and invalidates the changed boxes for a later paint.
TResult<std::unique_ptr<TWin32Presenter>> TWin32Presenter::Create(HWND window, int width,
                                                                  int height) {
  auto made = TDibPicture::Create(window, width, height);
  if (!made.IsOk()) return made.Outcome();
  std::unique_ptr<TDibPicture> picture = std::move(made).Value();
  const std::uint32_t black = TDibPicture::kPacking.Pack(clBlack);
  std::fill_n(picture->Pixels(), static_cast<std::ptrdiff_t>(picture->Width()) * picture->Height(),
              black);
  return std::unique_ptr<TWin32Presenter>{new TWin32Presenter{std::move(picture)}};
}

TWin32Presenter::TWin32Presenter(std::unique_ptr<TDibPicture> picture)
    : picture_(std::move(picture)) {}

void TWin32Presenter::Show(const TForm& form, TPictureLayout layout, TRect area, TColor margin) {
  area = {std::max(area.Left, 0), std::max(area.Top, 0), std::min(area.Right, Width()),
          std::min(area.Bottom, Height())};
  // An area wholly outside collapses to empty, not negative: in a picture 800 wide, 900 to 1000 is
  // cut to 900 to 800, then becomes 900 to 900.
  area.Right = std::max(area.Right, area.Left);
  area.Bottom = std::max(area.Bottom, area.Top);
  const int width = area.Right - area.Left;
  const int height = area.Bottom - area.Top;
  auto part =
      std::find_if(parts_.begin(), parts_.end(), [&](const TPart& p) { return p.Form == &form; });
  if (part == parts_.end()) {
    // A frame invalidates at most a box per tile of the part.
    picture_->Reserve(TDamageTiles{std::max(width, 1), std::max(height, 1)}.Capacity());
    // Growing the vector may move its storage, so the iterator is taken again afterwards.
    parts_.push_back({&form, area, std::nullopt});
    part = parts_.end() - 1;
  }
  part->Area = area;
  part->Picture.emplace(form, layout, width, height, TDibPicture::kPacking, margin);
}

std::uint32_t* TWin32Presenter::PixelsOf(const TPart& part) {
  // With a width of 800, a part at left 5, top 2 starts at pixel 1605.
  return picture_->Pixels() + static_cast<std::ptrdiff_t>(part.Area.Top) * Width() + part.Area.Left;
}

TOutcome TWin32Presenter::Present(const TForm& form, const TFrameDamage& damage) {
  const auto part =
      std::find_if(parts_.begin(), parts_.end(), [&](const TPart& p) { return p.Form == &form; });
  if (part == parts_.end()) return TOutcome::Ok();  // not shown here
  // GDI may still be reading the pixels for a paint it has queued.
  TDibPicture::Flush();
  // The stride is the whole picture's width, not the part's, because a part's rows lie that far
  // apart.
  const auto boxes = part->Picture->Update(damage, PixelsOf(*part), Width());
  return picture_->Invalidate(boxes, part->Area.Left, part->Area.Top);
}

const TWindowPicture* TWin32Presenter::PictureOf(const TForm& form) const {
  const auto part =
      std::find_if(parts_.begin(), parts_.end(), [&](const TPart& p) { return p.Form == &form; });
  // The pointer leads into the vector, so it must not be kept across a Show that adds a form.
  return part == parts_.end() ? nullptr : &*part->Picture;
}

}  // namespace velmira
