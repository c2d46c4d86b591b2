// The layer shell's generated client header, which names an argument "namespace": a C
// header, read here as C++ with that word renamed for its length.
#pragma once

#define namespace layer_namespace
#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#undef namespace
