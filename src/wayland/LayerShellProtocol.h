// SPDX-License-Identifier: MIT
// LayerShellProtocol.h: wayland-scanner's header for wlroots' layer shell, made usable from
// C++: the protocol names a request's argument `namespace`, which is a keyword here.
#pragma once

#include <wayland-client.h>

// NOLINTBEGIN(cppcoreguidelines-macro-usage)
#define namespace layer_namespace
#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#undef namespace
// NOLINTEND(cppcoreguidelines-macro-usage)
