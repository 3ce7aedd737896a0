#pragma once
// Undo history of one level: references to live level objects, never saved.
#include <vector>

#include "engine/core/Math.h"
#include "puzzle/PuzzleTypes.h"

class PlugDoor;
class Crowd;
class Human;

namespace Tarn {

struct UndoDoorData {
    PlugDoor* door = nullptr;
    StatePlug state = StatePlug::Close;
};

struct UndoHumanData {
    Human* human = nullptr;
    ColorHuman color = ColorHuman::Green;
    engine::Vector3 pos;
};

struct UndoCrowdData {
    Crowd* crowd = nullptr;
    std::vector<UndoHumanData> listHumanData;

    // The crowd's members, colours and positions now.
    static UndoCrowdData Of(Crowd* crowd);
};

struct UndoData {
    UndoDoorData plugDoorData;
    std::vector<UndoDoorData> listDoorData;
    UndoCrowdData crowdRunData;
    UndoCrowdData crowdAttackedData;

    // Takes the runners out of the attacked crowd and gives them back to the running crowd.
    void ResetCrowd();
};

struct LevelUndoData {
    std::vector<UndoData> listData;  // oldest first

    // levelDoors: every plug door of the level in hierarchy order.
    void AddData(PlugDoor* plugDoor, Crowd* moveCrowd, Crowd* attackedCrowd, const std::vector<PlugDoor*>& levelDoors);
    // The same with both crowds as recorded earlier (when the pair was chosen).
    void AddData(PlugDoor* plugDoor, UndoCrowdData moveCrowd, UndoCrowdData attackedCrowd,
                 const std::vector<PlugDoor*>& levelDoors);
};

}  // namespace Tarn
