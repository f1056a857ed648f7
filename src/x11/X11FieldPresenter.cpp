// SPDX-License-Identifier: MIT
// X11FieldPresenter.cpp: the scaled field drawn into a presenter's picture, sent by boxes.
#include "X11FieldPresenter.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>

#include "X11PutImagePresenter.h"
#include "X11ShmPresenter.h"

namespace velmira {

namespace {

// Keeps a scaled copy of one of the form's images in a presenter's pixel buffer and shows the
// parts that changed. The constructor chooses the presenter, sizes the scaler and the tiles for
// the target and looks up the image's index. Present uses that index for both the picture and its
// damage, so the form's images must keep their order. The sizes are fixed at construction.
std::unique_ptr<TX11Presenter> MakePresenter(xcb_connection_t* connection,
                                             const TX11Target& target) {
  const char* asked = std::getenv("VELMIRA_PRESENT");
  std::unique_ptr<TX11Presenter> presenter;
  std::string no_shm;
  if (asked == nullptr || std::string_view{asked} != "put-image") {
    presenter = TX11ShmPresenter::Create(connection, target, no_shm);
  }
  // Reached when put-image was asked for or shared memory could not be set up, so the caller gets
  // a presenter either way.
  if (!presenter) presenter = std::make_unique<TX11PutImagePresenter>(connection, target);
  return presenter;
}

}  // namespace

TX11FieldPresenter::TX11FieldPresenter(xcb_connection_t* connection, const TX11Target& target,
                                       const TForm& form, const TImage& field)
    : target_(target),
      presenter_(MakePresenter(connection, target)),
      scaled_(field.Width, field.Height, target.Width, target.Height),
      tiles_(target.Width, target.Height) {
  const auto images = form.Images();
  // If the field is not among the images the index equals their count, which Present catches and
  // shows as black.
  field_index_ =
      static_cast<std::size_t>(std::find(images.begin(), images.end(), &field) - images.begin());
  // Clearing keeps this room, so a frame with no more boxes than this allocates nothing for the
  // list.
  boxes_.reserve(tiles_.Capacity());
}

void TX11FieldPresenter::Present(const TForm& form, const TFrameDamage& damage) {
  const auto images = form.Images();
  const TBitmap* picture = field_index_ < images.size() ? images[field_index_]->Picture() : nullptr;
  std::uint32_t* pixels = presenter_->Picture();
  // Without a picture there is nothing to scale, so even a small damage fills the whole window.
  if (damage.Everything() || picture == nullptr) {
    if (picture != nullptr) {
      scaled_.PaintAll(*picture, target_.Packing, pixels, target_.Width);
    } else {
      // Nothing drawn yet: the field is black, as the screen around it.
      std::fill_n(
          pixels,
          static_cast<std::size_t>(target_.Width) * static_cast<std::size_t>(target_.Height),
          target_.Packing.Pack(clBlack));
    }
    const TRect all{0, 0, target_.Width, target_.Height};
    presenter_->Show({&all, 1});
    return;
  }
  // The boxes are the last frame's until cleared; left in, they would be sent again.
  boxes_.clear();
  scaled_.CopyDamage(*picture, damage.Pixels(field_index_), target_.Packing, pixels, target_.Width,
                     tiles_, boxes_);
  // Damage may cover no window pixel, and then nothing is sent.
  if (!boxes_.empty()) presenter_->Show(boxes_);
}

}  // namespace velmira
