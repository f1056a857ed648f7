// SPDX-License-Identifier: MIT
// MonitorField.cpp: one more form, seeded by its monitor's place, in its part of the picture.
#include "MonitorField.h"

#include "Monitors.h"
#include "UserLocale.h"

namespace velmira {

std::size_t FieldImageOf(const TMainForm& form) {
  const auto images = form.Images();
  for (std::size_t i = 0; i < images.size(); ++i) {
    if (images[i] == &form.RenderAreaImage) return i;
  }
  return 0;
}

TMonitorField::TMonitorField(TWin32Application& saver, TRect area)
    : saver_(saver), area_(area), application_(*this, UserNumberFormat()) {}

TOutcome TMonitorField::Show(TMainForm& form, TLiveLoop& /*loop*/) {
  TWin32Presenter* presenter = saver_.Presenter();
  if (presenter == nullptr) return TOutcome::Failed("no window to draw in");
  presenter->Show(form, TPictureLayout::Field(FieldImageOf(form)), area_, clBlack);
  return TOutcome::Ok();
}

std::uint64_t TMonitorField::SeedSalt() const {
  return PlaceOf(area_);
}

TOutcome TMonitorField::Present(const TForm& form, const TFrameDamage& damage) {
  return saver_.Present(form, damage);
}

}  // namespace velmira
