#pragma once
// Pixels of a rendered frame are engine::Bitmap (written with engine::SavePng).
#include "engine/platform/Image.h"

namespace Tarn::Desktop {

// Averages factor x factor blocks into one pixel (supersampled screenshots).
engine::Bitmap Downsample(const engine::Bitmap& picture, int factor);

}  // namespace Tarn::Desktop
