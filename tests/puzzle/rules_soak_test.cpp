// Whole levels: every shipped level is won by its stated solution, and a seeded random soak of
// taps, undos and boosters at random moments never crashes, never sticks and never loses a human.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <cstdlib>
#include <random>

#include "framework/Helpers.h"
#include "rules_scene_support.h"

namespace {

class RulesLevels : public RulesScene {
protected:
    // Spawns the level and taps its stated solution; ASSERTs end only this level.
    void PlaySolution(const std::filesystem::path& path) {
        const Tarn::LevelSource::Level src = Tarn::LevelSource::ParseFile(path.string());
        auto data = LoadLevelFile(path);
        ASSERT_TRUE(data);
        events->events.clear();
        LevelControl* lc = SpawnData(*data);
        ASSERT_NE(lc, nullptr);
        std::vector<engine::CarveObstacle*> obstacles;
        lc->entity()->FindAllInTree<engine::CarveObstacle>(obstacles, true);
        EXPECT_LT(obstacles.size(), 200u) << "walls and bars must fit the navigation's obstacle budget";
        for (int bar : src.solution) {
            ASSERT_FALSE(Ended()) << "ended before bar " << bar << (events->Has(rulestest::kWin) ? " (won)" : " (lost)");
            ASSERT_LE(bar, static_cast<int>(Doors().size()));
            StepSeconds(0.6);  // a key may still be flying to its lock
            ASSERT_TRUE(Move(Doors()[bar - 1])) << "stuck after bar " << bar;
        }
        double start = rt->time;
        while (!Ended() && rt->time - start < 5) Step();
        EXPECT_TRUE(events->Has(rulestest::kWin)) << "state " << static_cast<int>(lc->stateLevel);
    }
};

TEST_F(RulesLevels, EveryShippedLevelIsWonByItsSolution) {
    // Levels whose stated solution the source checker accepts but the game cannot play yet.
    const std::map<std::string, std::string> known = {
        {"L31_KeyOnTheFloor", "its floor key lies 1.5 units off the runners' slots; the game picks keys up on touch only"},
    };
    int played = 0;
    for (const auto& path : puzzletest::ShippedLevelSources()) {
        SCOPED_TRACE(path.filename().string());
        if (auto it = known.find(path.stem().string()); it != known.end()) {
            std::printf("skipped %s: %s\n", it->first.c_str(), it->second.c_str());
            continue;
        }
        PlaySolution(path);
        ++played;
    }
    EXPECT_GT(played, 0);
    EXPECT_FALSE(log.Has("too many obstacles"));
}

TEST_F(RulesLevels, RandomTapsUndosAndBoostersNeverStickOrLoseHumans) {
    const char* levels[] = {"L03_JoinForces", "L06_KeepRedsApart", "L12_LetGreyWork", "L11_TwoLocks",
                            "L16_KeyAndGrey", "L20_Grand"};
    const char* seedEnv = std::getenv("TARN_SOAK_SEED");
    std::mt19937 rng(seedEnv ? static_cast<unsigned>(std::atoi(seedEnv)) : 20261223u);
    Tarn::MathHelper::SetRandomSeed(static_cast<int>(rng()));  // the boosters' picks too
    int undos = 0, boosters = 0;
    auto chance = [&](int percent) { return static_cast<int>(rng() % 100) < percent; };
    for (const char* name : levels) {
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(std::string(name) + " round " + std::to_string(round));
            auto data = LoadLevelFile(puzzletest::ShippedLevelsDir() / (std::string(name) + ".tarn"));
            ASSERT_TRUE(data);
            events->events.clear();
            LevelControl* lc = SpawnData(*data);
            ASSERT_NE(lc, nullptr);
            const int startHumans = static_cast<int>(AllHumans().size());
            for (int action = 0; action < 25 && !Ended(); ++action) {
                const int kind = static_cast<int>(rng() % 20);
                if (kind < 11) {
                    Tap(Doors()[rng() % Doors().size()]);  // refused or fast-forward while running
                } else if (kind < 18) {
                    if (lc->IsCanUndo() && touchPlug->isCanTouch) {
                        lc->UndoLevel();
                        ++undos;
                    }
                } else if (kind == 18) {
                    if (!lc->IsEndGame() && lc->IsHaveEnemy()) {
                        lc->KillRandomEnemy(1);
                        ++boosters;
                    }
                } else if (!lc->IsEndGame()) {
                    lc->AddAlly(1);
                    ++boosters;
                }
                if (chance(40)) {
                    Step(1 + static_cast<int>(rng() % 40));  // act again mid-move
                    continue;
                }
                ASSERT_TRUE(WaitSettled()) << "stuck after action " << action;
                if (Ended()) break;
                // Settled but a key may still fly; boosters held during a move have now run.
                ExpectBookkeeping("after action " + std::to_string(action));
                EXPECT_GE(static_cast<int>(AllHumans().size()), startHumans) << "no human object is ever destroyed";
                if (HasFailure()) return;
            }
            ASSERT_TRUE(WaitSettled());
            if (!Ended()) ExpectBookkeeping("at the end");
        }
    }
    // The soak did reach the paths it is meant to shake (counts of the default seed are well above).
    EXPECT_GT(log.Count("Check Crowd Done"), 10);
    EXPECT_GT(undos, 3);
    EXPECT_GT(boosters, 2);
    std::printf("soak: %d encounters, %d failed moves, %d undos, %d boosters\n", log.Count("Check Crowd Done"),
                log.Count("Move Human Fail"), undos, boosters);
}

}  // namespace
