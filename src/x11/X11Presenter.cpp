// SPDX-License-Identifier: MIT
// X11Presenter.cpp: the choice between the two ways.
#include "X11Presenter.h"

#include <cstdlib>
#include <string>
#include <string_view>

#include "X11PutImagePresenter.h"
#include "X11ShmPresenter.h"

namespace velmira {

std::unique_ptr<TX11Presenter> MakePresenter(xcb_connection_t* connection,
                                             const TX11Target& target) {
  const char* asked = std::getenv("VELMIRA_PRESENT");
  std::unique_ptr<TX11Presenter> presenter;
  if (asked == nullptr || std::string_view{asked} != "put-image") {
    // Why not goes unsaid: PutImage shows the same.
    if (auto shared = TX11ShmPresenter::Create(connection, target); shared.IsOk()) {
      presenter = std::move(shared).Value();
    }
  }
  if (!presenter) presenter = std::make_unique<TX11PutImagePresenter>(connection, target);
  return presenter;
}

}  // namespace velmira
