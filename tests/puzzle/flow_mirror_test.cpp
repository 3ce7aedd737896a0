// Mirrored replay passes: a level generated on a mirrored pass is the mirror image in x of the
// same level generated plain (crowds, humans, keys on the floor and carried, bars and their end
// points, locks, arrows, number labels), and it plays the same way with the same bar numbers: the
// same encounters, keys, undo and outcome, and bars that slide and drag the mirrored way.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "PuzzleFixture.h"
#include "engine/render/Render.h"
#include "engine/ui/UiRect.h"
#include "puzzle/Human.h"
#include "puzzle/Key.h"

using namespace engine;

namespace {

// Green 2 carries the key of bar 2; red 4's key lies in red 2's room under bar 2, where green
// runners cross it on their way in; it opens bar 3. Nothing here is symmetric in x.
constexpr const char* kKeys = R"(name: MirrorKeys
solution: 1 2 3
minimal: no

map:
#############
#...#.......#
#.K.1...G...#
#...#.......#
#######2#####
#...#..b....#
#.B.3...A...#
#...#.......#
#############

bar 1: slide north 1
bar 2: slide east 1 locked
bar 3: slide north 1 locked
crowd G: green 3
crowd K: green 2 key
crowd A: red 2
crowd B: red 4
)";

// One bar sliding east between green 3 and red 2.
constexpr const char* kEastBar = R"(name: MirrorEastBar
solution: 1
minimal: yes

map:
#######
#..G..#
#.....#
###1###
#.....#
#..A..#
#######

bar 1: slide east 1
crowd G: green 3
crowd A: red 2
)";

Vector3 Mirror(Vector3 p) { return {-p.x, p.y, p.z}; }
float Dist(Vector3 a, Vector3 b) { return (a - b).Magnitude(); }
std::string Text(Vector3 v) {
    std::ostringstream s;
    s << "(" << v.x << ", " << v.y << ", " << v.z << ")";
    return s.str();
}
// The sign of the handedness of an object's world transform: negative when it is drawn mirrored.
float Handedness(const Transform& t) {
    Mat4 m = t.localToWorldMatrix();
    Vector3 x{m.at(0, 0), m.at(1, 0), m.at(2, 0)}, y{m.at(0, 1), m.at(1, 1), m.at(2, 1)},
        z{m.at(0, 2), m.at(1, 2), m.at(2, 2)};
    return Vector3::Dot(Vector3::Cross(x, y), z);
}

// Where everything of a level stands, in world space.
struct Picture {
    std::vector<Vector3> crowds;
    std::vector<std::vector<Vector3>> humans;
    std::vector<std::vector<Vector3>> slots;  // the formation slots of the members
    std::vector<float> humanHandedness;
    struct KeyPlace {
        Vector3 at;
        TypeKey type;
        bool collider;
        float handedness;
    };
    std::vector<KeyPlace> keys;  // crowds with keys, in crowd order
    struct Bar {
        Vector3 at, max01, max02, lock, arrow, arrowPoints;
        bool hasLock = false, hasArrow = false;
        float lockHandedness = 1;
    };
    std::vector<Bar> bars;  // in plug-door order
};

class FlowMirror : public PuzzleFixture {
protected:
    // The level as the 17th entry of a list of 17: level 17 plays it plain, level 18 mirrored.
    LevelControl* Generate(const std::string& source, bool mirrored) {
        auto data = ConvertSource(source);
        if (!data) return nullptr;
        Tarn::ListLevelDataConfig list;
        for (int i = 0; i < 17; ++i) {
            Tarn::LevelDataRef ref;
            ref.name = data->rootLevelObj.name;
            ref.asset = std::make_shared<Tarn::LevelDataAsset>(*data);
            list.dataLevels.push_back(ref);
        }
        config->listDataLevels = list;
        Player().level = mirrored ? 18 : 17;
        gamePlay->GenerateLevel();
        EXPECT_EQ(GameData().isFlipLevel, mirrored);
        StepSeconds(0.6);  // camera move in, walkable area back, agents running
        return gamePlay->levelCurrent;
    }

    Picture Take() const {
        Picture p;
        LevelControl* level = gamePlay->levelCurrent;
        for (Crowd* c : level->crowds) {
            p.crowds.push_back(c->transform().position());
            std::vector<Vector3> hs, slots;
            for (size_t i = 0; i < c->listHuman.size(); ++i) {
                Human* h = c->listHuman[i];
                hs.push_back(h->transform().position());
                p.humanHandedness.push_back(Handedness(h->transform()));
                if (i < c->listPositionHuman.size()) slots.push_back(c->listPositionHuman[i]->position());
            }
            p.humans.push_back(hs);
            p.slots.push_back(slots);
            if (c->keyCrowd) {
                Key* k = c->keyCrowd->Get<Key>();
                auto* box = c->keyCrowd->Get<BoxShape>();
                p.keys.push_back({c->keyCrowd->transform().position(), k->typeKey, box && box->enabled(),
                                  Handedness(c->keyCrowd->transform())});
            }
        }
        for (PlugDoor* d : level->plugDoors) {
            Picture::Bar b;
            b.at = d->transform().position();
            b.max01 = d->m_PositionMax01;
            b.max02 = d->m_PositionMax02;
            if (d->lockPlug) {
                b.hasLock = true;
                b.lock = d->lockPlug->transform().position();
                b.lockHandedness = Handedness(d->lockPlug->transform());
            }
            if (d->gameObjecArrow && !d->listArrow.empty()) {
                b.hasArrow = true;
                b.arrow = d->gameObjecArrow->position();
                // The way the first arrow sprite points: its own +x, with its scale, in the world.
                const Transform* a = d->listArrow[0];
                b.arrowPoints = (a->ToWorld({1, 0, 0}) - a->position()).Normalized();
            }
            p.bars.push_back(b);
        }
        return p;
    }

    // `mirrored` is the mirror image of `plain` (humans within humanTolerance: after a run the
    // agents jostle into place on their own; rooms are several units apart).
    static void ExpectMirrorImage(const Picture& plain, const Picture& mirrored, const std::string& when,
                                  float humanTolerance = 0.05f) {
        constexpr float kTolerance = 1e-3f;
        ASSERT_EQ(plain.crowds.size(), mirrored.crowds.size()) << when;
        for (size_t c = 0; c < plain.crowds.size(); ++c) {
            EXPECT_LT(Dist(mirrored.crowds[c], Mirror(plain.crowds[c])), kTolerance) << when << ": crowd " << c;
            ASSERT_EQ(plain.humans[c].size(), mirrored.humans[c].size()) << when << ": crowd " << c;
            ASSERT_EQ(plain.slots[c].size(), mirrored.slots[c].size()) << when << ": crowd " << c;
            for (size_t i = 0; i < plain.slots[c].size(); ++i)
                EXPECT_LT(Dist(mirrored.slots[c][i], Mirror(plain.slots[c][i])), kTolerance)
                    << when << ": slot " << i << " of crowd " << c;
            for (size_t h = 0; h < plain.humans[c].size(); ++h)
                EXPECT_LT(Dist(mirrored.humans[c][h], Mirror(plain.humans[c][h])), humanTolerance)
                    << when << ": human " << h << " of crowd " << c << " at " << Text(mirrored.humans[c][h])
                    << ", plain at " << Text(plain.humans[c][h]);
        }
        for (float h : mirrored.humanHandedness) EXPECT_GT(h, 0) << when << ": a human is drawn mirrored";
        ASSERT_EQ(plain.keys.size(), mirrored.keys.size()) << when;
        for (size_t k = 0; k < plain.keys.size(); ++k) {
            EXPECT_LT(Dist(mirrored.keys[k].at, Mirror(plain.keys[k].at)), kTolerance)
                << when << ": key " << k << " at " << Text(mirrored.keys[k].at) << ", plain at "
                << Text(plain.keys[k].at);
            EXPECT_EQ(mirrored.keys[k].type, plain.keys[k].type) << when << ": key " << k;
            EXPECT_EQ(mirrored.keys[k].collider, plain.keys[k].collider) << when << ": key " << k;
            EXPECT_GT(mirrored.keys[k].handedness, 0) << when << ": key " << k << " is drawn mirrored";
        }
        ASSERT_EQ(plain.bars.size(), mirrored.bars.size()) << when;
        for (size_t b = 0; b < plain.bars.size(); ++b) {
            const auto &p = plain.bars[b], &m = mirrored.bars[b];
            const std::string bar = when + ": bar " + std::to_string(b + 1);
            EXPECT_LT(Dist(m.at, Mirror(p.at)), kTolerance) << bar;
            EXPECT_LT(Dist(m.max01, Mirror(p.max01)), kTolerance) << bar << " open end";
            EXPECT_LT(Dist(m.max02, Mirror(p.max02)), kTolerance) << bar << " closed end";
            ASSERT_EQ(m.hasLock, p.hasLock) << bar;
            if (p.hasLock) {
                EXPECT_LT(Dist(m.lock, Mirror(p.lock)), kTolerance) << bar << " lock";
                EXPECT_GT(m.lockHandedness, 0) << bar << " lock is drawn mirrored";
            }
            ASSERT_EQ(m.hasArrow, p.hasArrow) << bar;
            if (p.hasArrow) {
                EXPECT_LT(Dist(m.arrow, Mirror(p.arrow)), 0.02f) << bar << " arrow";
                EXPECT_LT(Dist(m.arrowPoints, Mirror(p.arrowPoints)), kTolerance)
                    << bar << " arrow points " << Text(m.arrowPoints) << ", plain " << Text(p.arrowPoints);
            }
        }
    }

    // A move by tap, run until input is back or the level has ended.
    struct Played {
        std::vector<std::string> encounters;  // "begin>end:nb+ne" or "-"
        StateLevel state = StateLevel::Idle;
        std::vector<bool> keys;               // isKey of every crowd after the moves
        std::vector<bool> locks;              // isLock of every bar after the moves
    };
    Played Play(const std::vector<int>& bars) {
        Played out;
        LevelControl* level = gamePlay->levelCurrent;
        for (int bar : bars) {
            const int checks = gamePlay->crowdRunCheckCount;
            Tap(level->plugDoors.at(static_cast<size_t>(bar - 1)));
            EXPECT_TRUE(RunUntilIdle()) << "move " << bar;
            StepSeconds(0.6);  // key flights and bar slides end
            if (gamePlay->crowdRunCheckCount > checks && level->indexCrowdBegin >= 0)
                out.encounters.push_back(std::to_string(level->indexCrowdBegin) + ">" +
                                         std::to_string(level->indexCrowdEnd) + ":" +
                                         std::to_string(gamePlay->lastNumberBegin) + "+" +
                                         std::to_string(gamePlay->lastNumberEnd));
            else
                out.encounters.push_back("-");
            if (LevelEnded()) break;
        }
        out.state = level->stateLevel;
        for (Crowd* c : level->crowds) out.keys.push_back(c->isKey);
        for (PlugDoor* d : level->plugDoors) out.locks.push_back(d->isLock);
        return out;
    }
};

TEST_F(FlowMirror, AMirroredPassIsTheMirrorImageOfThePlainPass) {
    GameData().isDirectionPlug = true;
    ASSERT_NE(Generate(kKeys, false), nullptr);
    const Picture plain = Take();
    ASSERT_EQ(plain.keys.size(), 2u);
    EXPECT_EQ(plain.keys[0].type, TypeKey::InHuman);  // carried by green 2
    EXPECT_EQ(plain.keys[1].type, TypeKey::InRoad);   // lying in red 2's room
    ASSERT_NE(Generate(kKeys, true), nullptr);
    ExpectMirrorImage(plain, Take(), "after generation");
}

TEST_F(FlowMirror, AMirroredPassPlaysLikeThePlainPassWithTheSameBarNumbers) {
    GameData().isDirectionPlug = true;
    struct Run {
        Played played;
        Picture after1, after3;
        Vector2 labelBegin, labelEnd;
        float labelScale = 0;
    };
    auto run = [&](bool mirrored) {
        Run r;
        EXPECT_NE(Generate(kKeys, mirrored), nullptr);
        LevelControl* level = gamePlay->levelCurrent;
        // The number labels stand over the two crowds that meet, upright.
        Tap(level->plugDoors[0]);
        StepSeconds(0.3);
        EXPECT_TRUE(ui->numberBegin->entity()->ownActive());
        r.labelBegin = ui->numberBegin->uiRect()->anchorPos;
        r.labelEnd = ui->numberEnd->uiRect()->anchorPos;
        r.labelScale = ui->numberBegin->transform().scale().x;
        EXPECT_TRUE(RunUntilIdle());
        StepSeconds(0.6);
        r.after1 = Take();
        r.played = Play({2, 3});
        r.after3 = Take();
        return r;
    };
    const Run plain = run(false);
    const Run mirrored = run(true);

    EXPECT_EQ(plain.played.state, StateLevel::Win);
    EXPECT_EQ(mirrored.played.state, StateLevel::Win);
    EXPECT_EQ(mirrored.played.encounters, plain.played.encounters);
    EXPECT_EQ(mirrored.played.keys, plain.played.keys);
    EXPECT_EQ(mirrored.played.locks, (std::vector<bool>{false, false, false}));  // both keys delivered
    // Bar 1 open, bar 3 open: the bars stand at their mirrored ends.
    for (size_t b = 0; b < plain.after3.bars.size(); ++b)
        EXPECT_LT(Dist(mirrored.after3.bars[b].at, Mirror(plain.after3.bars[b].at)), 1e-3f) << "bar " << b + 1;
    ExpectMirrorImage(plain.after1, mirrored.after1, "after bar 1", 1.0f);

    // The UI camera sees the level centred: a mirrored crowd's label is the plain one's mirror.
    EXPECT_NEAR(mirrored.labelBegin.x, -plain.labelBegin.x, 2.0f);
    EXPECT_NEAR(mirrored.labelBegin.y, plain.labelBegin.y, 2.0f);
    EXPECT_NEAR(mirrored.labelEnd.x, -plain.labelEnd.x, 2.0f);
    EXPECT_NEAR(mirrored.labelEnd.y, plain.labelEnd.y, 2.0f);
    EXPECT_GT(std::fabs(plain.labelBegin.x - plain.labelEnd.x), 10.0f);  // two places, not one
    EXPECT_GT(mirrored.labelScale, 0);
}

TEST_F(FlowMirror, UndoOnAMirroredPassWalksBackToTheMirroredFormations) {
    GameData().isHaveUndo = true;
    auto undone = [&](bool mirrored) {
        EXPECT_NE(Generate(kKeys, mirrored), nullptr);
        LevelControl* level = gamePlay->levelCurrent;
        Tap(level->plugDoors[0]);
        EXPECT_TRUE(RunUntilIdle());
        EXPECT_TRUE(level->IsCanUndo());
        level->UndoLevel();
        EXPECT_TRUE(RunUntilIdle());
        StepSeconds(1.0);  // the bar slides back last
        EXPECT_EQ(level->plugDoors[0]->statePlug, StatePlug::Close);
        return Take();
    };
    const Picture plain = undone(false);
    ExpectMirrorImage(plain, undone(true), "after undo", 1.0f);
}

TEST_F(FlowMirror, BarsSlideTheMirroredWayUnderEveryInput) {
    enum class Input { Tap, Drag, Swipe };
    for (Input input : {Input::Tap, Input::Drag, Input::Swipe}) {
        for (bool mirrored : {false, true}) {
            const std::string name = std::string(input == Input::Tap ? "tap" : input == Input::Drag ? "drag" : "swipe") +
                                     (mirrored ? " mirrored" : " plain");
            GameData().isSlidingPlug = input == Input::Swipe;
            touchPlug->isDragEnabled = input == Input::Drag;
            ASSERT_NE(Generate(kEastBar, mirrored), nullptr) << name;
            PlugDoor* door = gamePlay->levelCurrent->plugDoors.at(0);
            const float opensTowards = mirrored ? -1.0f : 1.0f;  // east, or west when mirrored
            EXPECT_NEAR(door->m_PositionMax01.x - door->m_PositionMax02.x, opensTowards, 1e-3f) << name;

            auto script = std::make_shared<ScriptedInput>();
            rt->Service<InputSystem>().AddSource(script);
            Vector3 onBar = mapCamera->ProjectToScreen(door->entity()->Get<Collider>()->worldCenter());
            const Vector2 from{onBar.x, onBar.y};
            if (input == Input::Tap) {
                Tap(door);
            } else if (input == Input::Drag) {
                // Held half a unit towards the open end: the bar drifts there, then snaps open.
                const float unitPx = Screen::height() / (2 * uiCamera->orthographicSize);
                const Vector2 held{onBar.x + opensTowards * 0.5f * unitPx, onBar.y};
                script->AtFrame(rt->frameCount + 1).TouchDown(from).Wait(1).TouchMove(held).Wait(60).TouchUp(held);
            } else {
                script->AtFrame(rt->frameCount + 1).Drag(from, {from.x + opensTowards * 150, from.y}, 8, 4);
            }
            StepSeconds(1.5);
            EXPECT_EQ(door->statePlug, StatePlug::Open) << name;
            EXPECT_LT(Dist(door->transform().position(), door->m_PositionMax01), 1e-3f)
                << name << ": the bar stands at " << Text(door->transform().position());
            ASSERT_TRUE(RunUntilIdle()) << name;
            EXPECT_EQ(gamePlay->levelCurrent->stateLevel, StateLevel::Win) << name;
            rt->Service<InputSystem>().RemoveSource(script);
        }
    }
}

}  // namespace
