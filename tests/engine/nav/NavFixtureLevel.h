#pragma once
// A 10 × 14 test level: two columns × four rows of rooms, ten doorways, eight bars that slide
// 1.5 units along their wall to open, a pillar in every room. Shared by the tests and the benchmark.
#include <vector>

#include "engine/nav/NavWorld.h"

namespace navfixture {

using engine::NavBox;
using engine::Vector3;

struct Bar {
    NavBox closed;
    NavBox open;
};

struct Level {
    engine::NavGeometry geometry;
    std::vector<Bar> bars;
    std::vector<Vector3> roomCenters;  // index = row * 2 + column
    std::vector<Vector3> crowdPoints;  // two per room
};

inline constexpr float kWall = 0.2f;     // wall thickness
inline constexpr float kDoor = 1.2f;     // doorway width
inline constexpr float kBarLen = 1.6f;   // bar length (overlaps the wall 0.2 on each side)
inline constexpr float kSlide = 1.5f;

inline NavBox WallX(float x0, float x1, float z) {  // wall running along x
    return {{(x0 + x1) / 2, 0.5f, z}, {(x1 - x0) / 2, 0.5f, kWall / 2}, 0};
}
inline NavBox WallZ(float z0, float z1, float x) {  // wall running along z
    return {{x, 0.5f, (z0 + z1) / 2}, {kWall / 2, 0.5f, (z1 - z0) / 2}, 0};
}

inline Level MakeLevel() {
    Level lv;
    auto& g = lv.geometry;
    g.floorBoxes.push_back({{5, -0.05f, 7}, {5, 0.05f, 7}, 0});
    // Outer walls, inside the floor.
    g.wallBoxes.push_back(WallX(0, 10, kWall / 2));
    g.wallBoxes.push_back(WallX(0, 10, 14 - kWall / 2));
    g.wallBoxes.push_back(WallZ(0, 14, kWall / 2));
    g.wallBoxes.push_back(WallZ(0, 14, 10 - kWall / 2));
    // Middle wall along z at x = 5 with a doorway in every row.
    const float rowDoors[4] = {1.75f, 5.25f, 8.75f, 12.25f};
    float z = 0;
    for (float c : rowDoors) {
        g.wallBoxes.push_back(WallZ(z, c - kDoor / 2, 5));
        z = c + kDoor / 2;
        lv.bars.push_back({{{5, 0.5f, c}, {kWall / 2, 0.5f, kBarLen / 2}, 0},
                           {{5, 0.5f, c + kSlide}, {kWall / 2, 0.5f, kBarLen / 2}, 0}});
    }
    g.wallBoxes.push_back(WallZ(z, 14, 5));
    // Walls along x between the rows, a doorway per column. Two of them have no bar.
    const float rows[3] = {3.5f, 7.0f, 10.5f};
    for (int r = 0; r < 3; ++r) {
        float x = 0;
        for (int col = 0; col < 2; ++col) {
            float c = col == 0 ? 2.5f : 7.5f;
            g.wallBoxes.push_back(WallX(x, c - kDoor / 2, rows[r]));
            x = c + kDoor / 2;
            bool open = (r == 0 && col == 0) || (r == 2 && col == 1);
            if (!open)
                lv.bars.push_back({{{c, 0.5f, rows[r]}, {kBarLen / 2, 0.5f, kWall / 2}, 0},
                                   {{c + kSlide, 0.5f, rows[r]}, {kBarLen / 2, 0.5f, kWall / 2}, 0}});
        }
        g.wallBoxes.push_back(WallX(x, 10, rows[r]));
    }
    for (int r = 0; r < 4; ++r)
        for (int col = 0; col < 2; ++col) {
            Vector3 c{col == 0 ? 2.55f : 7.45f, 0, 1.75f + 3.5f * float(r)};
            lv.roomCenters.push_back(c);
            g.wallBoxes.push_back({{c.x + 1.0f, 0.5f, c.z + 0.6f}, {0.2f, 0.5f, 0.2f}, 0});  // pillar
            lv.crowdPoints.push_back(c + Vector3{-1.2f, 0, -0.5f});
            lv.crowdPoints.push_back(c + Vector3{0.3f, 0, -0.8f});
        }
    return lv;
}

}  // namespace navfixture
