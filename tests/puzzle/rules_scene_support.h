#pragma once
// Scene helpers of the level-controller tests: the end events, waiting for a move to settle, and
// the human bookkeeping every settled level must keep.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "framework/Controllers.h"
#include "framework/EventController.h"
#include "framework/Events.h"
#include "puzzle/Human.h"
#include "puzzle/PuzzleFixture.h"

namespace rulestest {

// Three rooms in a column behind bars 1 and 2, and a side room behind bar 3.
inline std::string Column(const std::string& g, const std::string& r, const std::string& e, const std::string& f) {
    return "name: T_Column\nsolution: 1 2 3\nminimal: no\n\nmap:\n"
           "###########\n"
           "#.....#...#\n"
           "#..G..3.F.#\n"
           "#.....#...#\n"
           "###1#######\n"
           "#.....#####\n"
           "#..R..#####\n"
           "#.....#####\n"
           "###2#######\n"
           "#.....#####\n"
           "#..E..#####\n"
           "#.....#####\n"
           "###########\n\n"
           "bar 1: slide east 1\nbar 2: slide east 1\nbar 3: slide north 1\n"
           "crowd G: " + g + "\ncrowd R: " + r + "\ncrowd E: " + e + "\ncrowd F: " + f + "\n";
}


// Records every event the dispatcher delivers.
class EventLog : public Tarn::_BaseBehaviour, public Tarn::IController, public Tarn::IEventListener {
public:
    std::vector<std::string> events;
    void LocateController() override { Tarn::Controllers::Add<EventLog>(this); }
    bool IsActive() override { return IsOwnActive(); }
    void OnEventRaise(const std::string& e, const Tarn::EventParam&) override { events.push_back(e); }
    bool Has(const std::string& e) const { return std::find(events.begin(), events.end(), e) != events.end(); }
};

inline constexpr const char* kWin = "GamePlay.LEVEL_WIN";
inline constexpr const char* kLose = "GamePlay.LEVEL_LOSE";

}  // namespace rulestest

class RulesScene : public PuzzleFixture {
protected:
    rulestest::EventLog* events = nullptr;
    puzzletest::LogCapture log;

    void SetUp() override {
        PuzzleFixture::SetUp();
        if (HasFatalFailure()) return;
        engine::Entity* go = rt->scene().CreateInactive("Events");
        go->Add<Tarn::EventController>();
        events = rt->scene().CreateObject("EventLog", go)->Add<rulestest::EventLog>();
        go->SetActive(true);
        GameData().isHaveUndo = true;
    }

    // A spawned level after its first frames (plug doors register with the level when they start).
    LevelControl* Spawn(const std::string& source) {
        LevelControl* lc = SpawnSource(source);
        Step(2);
        return lc;
    }
    LevelControl* SpawnData(const Tarn::LevelDataAsset& data) {
        LevelControl* lc = SpawnLevel(data);
        Step(2);
        return lc;
    }

    LevelControl* level() const { return gamePlay->levelCurrent; }
    bool Ended() const { return events->Has(rulestest::kWin) || events->Has(rulestest::kLose); }
    // Settled: the move (or undo) is over and input is back, or an end event was raised.
    bool Settled() const { return Ended() || (!level()->isCrowdRun && touchPlug->isCanTouch); }

    // Steps until settled; false after maxSeconds of game time.
    bool WaitSettled(double maxSeconds = 30.0) {
        double start = rt->time;
        do {
            Step();
            if (Settled()) return true;
        } while (rt->time - start < maxSeconds);
        return false;
    }
    // A tap, then waiting for the bar to stop and the move to settle.
    bool Move(PlugDoor* door, double maxSeconds = 30.0) {
        Tap(door);
        return WaitSettled(maxSeconds);
    }
    bool Undo(double maxSeconds = 30.0) {
        if (!level()->IsCanUndo()) return false;
        level()->UndoLevel();
        return WaitSettled(maxSeconds);
    }

    std::vector<Human*> AllHumans() const {
        std::vector<Human*> out;
        level()->entity()->FindAllInTree<Human>(out, true);
        return out;
    }
    int ActiveHumans() const {
        int n = 0;
        for (Human* h : AllHumans()) n += h->entity()->ownActive() ? 1 : 0;
        return n;
    }
    // Every settled level: each active human in exactly one crowd, none listed twice, and
    // numberHuman equal to the listed humans.
    void ExpectBookkeeping(const std::string& where) const {
        std::set<Human*> listed;
        int total = 0;
        for (Crowd* c : level()->crowds)
            for (Human* h : c->listHuman) {
                ++total;
                EXPECT_TRUE(listed.insert(h).second) << where << ": listed twice";
                EXPECT_TRUE(h->entity()->ownActive()) << where << ": an inactive human is listed";
            }
        EXPECT_EQ(total, level()->numberHuman) << where;
        EXPECT_EQ(ActiveHumans(), total) << where << ": active humans outside every crowd";
    }
    std::string ShownMaterial(Human* h) const {
        if (h->listMesh.empty() || !h->listMesh[0] || !h->listMesh[0]->material()) return "";
        return h->listMesh[0]->material()->name;
    }
};
