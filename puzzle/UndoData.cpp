/*
 * Records the doors and crowds around one plug door move and puts the crowds' member lists back
 * afterwards. AddData stores door states and both crowds as one record at the end of the history,
 * and ResetCrowd works from such a record. Colours and positions are recorded with each human, but
 * ResetCrowd restores membership only.
 */
#include "puzzle/UndoData.h"

#include <algorithm>

#include "engine/core/Entity.h"
#include "puzzle/Crowd.h"
#include "puzzle/Human.h"
#include "puzzle/PlugDoor.h"

namespace Tarn {

namespace {
bool Listed(const std::vector<UndoHumanData>& list, const Human* h) {
    return std::any_of(list.begin(), list.end(), [h](const UndoHumanData& d) { return d.human == h; });
}

StatePlug Opposite(StatePlug s) { return s == StatePlug::Open ? StatePlug::Close : StatePlug::Open; }
}  // namespace

UndoCrowdData UndoCrowdData::Of(Crowd* crowd) {
    UndoCrowdData data;
    data.crowd = crowd;
    if (!crowd) return data;
    for (Human* h : crowd->listHuman) {
        if (!h) continue;
        data.listHumanData.push_back({h, h->colorHuman, h->transform().position()});
    }
    return data;
}

void UndoData::ResetCrowd() {
    Crowd* attacked = crowdAttackedData.crowd;
    Crowd* run = crowdRunData.crowd;
    if (attacked) {
        // The attacked crowd gets its recorded members back in recorded order (members a grey
        // encounter removed included), followed by anyone else it holds who did not run.
        std::vector<Human*> rebuilt;
        for (const auto& d : crowdAttackedData.listHumanData) rebuilt.push_back(d.human);
        for (Human* h : attacked->listHuman)
            if (!Listed(crowdRunData.listHumanData, h) && !Listed(crowdAttackedData.listHumanData, h))
                rebuilt.push_back(h);
        attacked->listHuman = std::move(rebuilt);
    }
    if (run) {
        // Runners are appended only if missing, so a repeated call or a runner who is still listed
        // adds no duplicate.
        for (const auto& d : crowdRunData.listHumanData)
            if (std::find(run->listHuman.begin(), run->listHuman.end(), d.human) == run->listHuman.end())
                run->listHuman.push_back(d.human);
    }
}

// Snapshots both crowds at the time of the call, so it must run before their members change if the
// old state is to be kept.
void LevelUndoData::AddData(PlugDoor* plugDoor, Crowd* moveCrowd, Crowd* attackedCrowd,
                            const std::vector<PlugDoor*>& levelDoors) {
    AddData(plugDoor, UndoCrowdData::Of(moveCrowd), UndoCrowdData::Of(attackedCrowd), levelDoors);
}

void LevelUndoData::AddData(PlugDoor* plugDoor, UndoCrowdData moveCrowd, UndoCrowdData attackedCrowd,
                            const std::vector<PlugDoor*>& levelDoors) {
    UndoData record;
    for (PlugDoor* door : levelDoors) {
        if (!door) continue;
        // The moved door is expected to have changed state already, so its earlier state is the
        // opposite: a door now Open is listed as Close. The other doors are listed as they stand,
        // while plugDoorData keeps the moved door's new state.
        StatePlug before = door == plugDoor ? Opposite(door->statePlug) : door->statePlug;
        record.listDoorData.push_back({door, before});
    }
    if (plugDoor) record.plugDoorData = {plugDoor, plugDoor->statePlug};
    record.crowdRunData = std::move(moveCrowd);
    record.crowdAttackedData = std::move(attackedCrowd);
    listData.push_back(std::move(record));
}

}  // namespace Tarn
