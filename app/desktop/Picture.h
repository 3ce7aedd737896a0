#pragma once
// Pixels of a rendered frame are engine::Bitmap (written with engine::SavePng).
#include "engine/platform/Image.h"
