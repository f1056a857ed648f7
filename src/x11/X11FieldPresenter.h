// SPDX-License-Identifier: MIT
// X11FieldPresenter.h: the star field alone on a whole window, as a screen saver shows it:
// scaled to the window and centred on black. Each frame works out only the window pixels the
// field's changed pixels cover, and sends those boxes through the way the server allows
// (shared memory or PutImage), so its cost follows the damage, not the window's size.
#pragma once

#include <xcb/xcb.h>

#include <cstddef>
#include <memory>
#include <vector>

#include "Components.h"
#include "DamageTiles.h"
#include "LiveLoop.h"
#include "ScaledField.h"
#include "X11Presenter.h"
#include "X11Target.h"

namespace velmira {

class TX11FieldPresenter {
 public:
  // `field` is the form's image that holds the star field. VELMIRA_PRESENT=put-image sends
  // pixels without shared memory even where the server has it. Asks the server, so it waits
  // for replies.
  TX11FieldPresenter(xcb_connection_t* connection, const TX11Target& target, const TForm& form,
                     const TImage& field);

  // The frame: the whole window when damage.Everything(), else what the field's damage covers.
  void Present(const TForm& form, const TFrameDamage& damage);
  // The window's `area` again, from the picture as last presented.
  void Repaint(TRect area) { presenter_->Repaint(area); }
  const TScaledField& Scaled() const { return scaled_; }
  const char* Name() const { return presenter_->Name(); }

 private:
  TX11Target target_;
  std::unique_ptr<TX11Presenter> presenter_;
  TScaledField scaled_;
  std::size_t field_index_ = 0;  // in the form's images
  TDamageTiles tiles_;
  std::vector<TRect> boxes_;
};

}  // namespace velmira
