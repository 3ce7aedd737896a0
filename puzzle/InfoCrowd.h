#pragma once
#include "engine/core/Math.h"
#include "level/ColorHuman.h"

namespace engine {
class Transform;
}

// A crowd's count, anchor and label colour for the number display.
struct InfoCrowd {
    int number = 0;
    engine::Transform* positionShow = nullptr;
    engine::Color colorCrowd;

    static engine::Color LabelColor(ColorHuman c) {
        switch (c) {
            case ColorHuman::Green: return {0, 1, 0, 1};
            case ColorHuman::Red: return {1, 0, 0, 1};
            default: return {0.5f, 0.5f, 0.5f, 1};
        }
    }
};
