// SPDX-License-Identifier: MIT
// OutputField.cpp: one output's surface, buffers, picture and form, seeded by the output.
#include "OutputField.h"

#include "UserLocale.h"

namespace velmira {

namespace {
std::size_t FieldImageOf(const TMainForm& form) {
  const auto images = form.Images();
  for (std::size_t i = 0; i < images.size(); ++i) {
    if (images[i] == &form.RenderAreaImage) return i;
  }
  return 0;
}
}  // namespace

TOutputField::TOutputField(const TWaylandConnection& connection, std::uint32_t name, int x, int y)
    : connection_(connection), name_(name), x_(x), y_(y) {}

// The application (its loop and form) goes before the picture that shows the form.
TOutputField::~TOutputField() = default;

TOutcome TOutputField::Create(zwlr_layer_shell_v1* shell, wl_output* output, TLayer layer) {
  if (!surface_.Create(connection_, shell, output, layer)) {
    return TOutcome::Failed("cannot make a surface on the layer shell");
  }
  return TOutcome::Ok();
}

TOutcome TOutputField::Follow(int output_scale) {
  if (!surface_.Configured()) return TOutcome::Ok();
  const TSurfaceSize size =
      LayerSizeFor(surface_.Width(), surface_.Height(), output_scale, surface_.PreferredScale120());
  if (shown_ == size) return TOutcome::Ok();
  picture_.reset();
  shown_ = size;
  if (std::string error;
      !buffers_.Make(connection_.Shm(), size.DeviceWidth, size.DeviceHeight, error)) {
    return TOutcome::Failed(error);
  }
  resized_ = true;
  if (!application_) {
    // Show makes the picture of the form it makes.
    application_.emplace(*this, UserNumberFormat());
    if (TEnding started = application_->Start(); !started.Failure.empty()) {
      return TOutcome::Failed(started.Failure);
    }
    return TOutcome::Ok();
  }
  picture_.emplace(*form_, TPictureLayout::Field(FieldImageOf(application_->MainForm())),
                   size.DeviceWidth, size.DeviceHeight, TShmBuffers::kPacking, clBlack);
  loop_->Repaint();
  return TOutcome::Ok();
}

TOutcome TOutputField::Show(TMainForm& form, TLiveLoop& loop) {
  form_ = &form;
  loop_ = &loop;
  picture_.emplace(form, TPictureLayout::Field(FieldImageOf(form)), shown_->DeviceWidth,
                   shown_->DeviceHeight, TShmBuffers::kPacking, clBlack);
  return TOutcome::Ok();
}

std::uint64_t TOutputField::SeedSalt() const {
  // As the X11 saver's: the place above 32 bits, the output's global name below them.
  const auto place = static_cast<std::uint64_t>(static_cast<std::uint16_t>(x_)) << 16U |
                     static_cast<std::uint16_t>(y_);
  return place << 32U | name_;
}

std::optional<TClockTime> TOutputField::WakeAt() const {
  if (!application_ || !surface_.Ready()) return std::nullopt;
  return loop_->WakeAt();
}

void TOutputField::Step() {
  if (application_ && surface_.Ready()) loop_->Step();
}

void TOutputField::AfterRelease() {
  if (loop_ != nullptr && buffers_.TakeReleaseAfterRefusal()) loop_->Repaint();
}

TOutcome TOutputField::Present(const TForm& form, const TFrameDamage& damage) {
  if (!picture_) return TOutcome::Ok();
  const TWaylandConnection::TLogSection section{connection_};
  if (resized_) surface_.Resize(*shown_);
  // Asked for before the commit that shows the frame; a refused frame leaves it for the next.
  surface_.RequestFrame();
  if (!buffers_.Show(form, *picture_, damage, surface_.Surface())) {
    return TOutcome::Failed("the compositor holds every buffer");
  }
  surface_.Committed();
  resized_ = false;
  return TOutcome::Ok();
}

}  // namespace velmira
