// The Glide module's drawing device over plat::Glide, which its back-end table hands
// the core.
#pragma once

struct ScreenDevice;

const ScreenDevice& GlideDevice();
