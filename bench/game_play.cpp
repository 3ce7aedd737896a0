// How fast the puzzle plays headless: game time per wall-clock second over the shipped levels, the
// cost of one frame while many humans run, and the pair search after a move.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>

#include "app/game/GameScene.h"
#include "bench/RunningHumans.h"
#include "app/game/LevelSim.h"
#include "engine/core/Entity.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/nav/NavComponents.h"
#include "engine/platform/Prefs.h"
#include "engine/tween/Task.h"
#include "engine/tween/Tween.h"
#include "engine/world/Input.h"
#include "engine/world/Physics.h"
#include "framework/Controllers.h"
#include "framework/Pool.h"
#include "level/AssetLoader.h"
#include "level/GameConfig.h"
#include "level/source/LevelSource.h"
#include "puzzle/GamePlayGroup.h"
#include "puzzle/Human.h"
#include "puzzle/LevelControl.h"
#include "puzzle/PuzzleTemplates.h"
#include "puzzle/TouchPlugDoor.h"

namespace fs = std::filesystem;

namespace {

// Three headless benchmarks of the puzzle, each on a manual clock or the level simulator, so game
// time advances as fast as the machine allows. The first plays whole levels from their solutions,
// the second times single frames with a chosen number of running humans, and the third times the
// crowd pair search alone. Loading and scene building stay outside the timed loops, except for
// what the simulator does itself in each play. The last two swap in a temporary preferences store
// and clear the pool and controllers before building their runtime, then again after it is gone.
constexpr double kFrame = 1.0 / 60.0;

fs::path SourceLevels() { return fs::path(TARN_SOURCE_DIR) / "assets" / "levels"; }

// Ties the silent log sink to a scope, so early returns from a benchmark drop it too. Log output
// would otherwise add to the measured time.
struct Quiet {
    Quiet() { engine::Log::SetSink([](engine::LogType, const std::string&) {}); }
    ~Quiet() { engine::Log::SetSink(nullptr); }
};

// Every shipped level played by its stated solution; the rate is game seconds per wall second.
void BM_PlayShippedLevels(benchmark::State& state) {
    Quiet quiet;
    struct Case {
        Tarn::LevelDataAsset level;
        std::vector<std::string> moves;
    };
    std::vector<Case> cases;
    for (auto& e : fs::directory_iterator(SourceLevels())) {
        if (e.path().extension() != ".tarn") continue;
        std::string error;
        auto level = Tarn::LoadSimLevel(e.path(), error);
        // A file that fails to load, or whose moves fail to parse below, is left out; the levels
        // counter shows how many remain.
        if (!level) continue;
        // The file is parsed a second time because the solution is taken from its source form, not
        // from the loaded level asset.
        Tarn::LevelSource::Level src = Tarn::LevelSource::ParseFile(e.path().string());
        std::string list;
        // Joins the bar numbers with commas, with none before the first: 2, 1, 3 becomes "2,1,3",
        // the text form that ParseMoveList reads.
        for (int m : src.solution) list += (list.empty() ? "" : ",") + std::to_string(m);
        auto moves = Tarn::ParseMoveList(list, error);
        if (moves) cases.push_back({*level, *moves});
    }
    double gameSeconds = 0;
    int frames = 0;
    // Adds up over all iterations, unlike the levels counter: a level that misses its win in each
    // of the three iterations counts 3 here.
    int notWon = 0;
    for (auto _ : state) {
        for (auto& c : cases) {
            std::string error;
            Tarn::SimOptions options;
            options.assetsDir = fs::path(TARN_BINARY_DIR) / "assets";
            auto r = Tarn::PlaySimLevel(c.level, c.moves, options, error);
            if (!r) {
                state.SkipWithError(("cannot play " + c.level.rootLevelObj.name + ": " + error).c_str());
                return;
            }
            // Whether each solution wins is the tests' business; here every level only costs time.
            if (r->outcome != "win") ++notWon;
            gameSeconds += r->gameTime;
            frames += r->frames;
        }
    }
    state.counters["levels"] = static_cast<double>(cases.size());
    state.counters["not_won"] = notWon;
    // A rate counter is divided by the elapsed time, which UseRealTime below makes wall time: 600
    // game seconds played in 2 s give 300.
    state.counters["game_s_per_wall_s"] = benchmark::Counter(gameSeconds, benchmark::Counter::kIsRate);
    state.counters["frames_per_s"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PlayShippedLevels)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// N humans from the game's template run across an open 14 x 18 field to arrival sensors, as in an
// encounter; one iteration is one frame while they run.
void BM_FrameHumansRunning(benchmark::State& state) {
    Quiet quiet;
    RunningHumans scene(static_cast<int>(state.range(0)));
    scene.Send();
    int framesThisLeg = 0;
    for (auto _ : state) {
        scene.rt->Step(kFrame);
        if (++framesThisLeg == 150) {  // 2.5 s: turn them round while still running
            state.PauseTiming();
            scene.Send();
            framesThisLeg = 0;
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_FrameHumansRunning)->Arg(50)->Arg(200)->Arg(500)->Unit(benchmark::kMicrosecond);

// Ten crowds in ten closed rooms: the pair search after a move tries all 45 pairs and finds none.
constexpr const char* kTenRooms = R"(name: Bench_TenRooms
solution: 1
minimal: no

map:
################
#A.#B.#C.#D.#E.#
#..1..2..3..4..#
################
#F.#G.#H.#I.#J.#
#..5..6..7..8..#
################

bar 1: slide north 1
bar 2: slide north 1
bar 3: slide north 1
bar 4: slide north 1
bar 5: slide north 1
bar 6: slide north 1
bar 7: slide north 1
bar 8: slide north 1
crowd A: green 3
crowd B: red 2
crowd C: red 2
crowd D: red 2
crowd E: red 2
crowd F: red 2
crowd G: red 2
crowd H: red 2
crowd I: red 2
crowd J: red 2
)";

void BM_PairSearch10Crowds(benchmark::State& state) {
    Quiet quiet;
    Tarn::LevelDataAsset level = Tarn::LevelSource::Convert(Tarn::LevelSource::Parse(kTenRooms, "bench"));
    fs::path prefsFile = fs::temp_directory_path() / "tarn-bench-prefs2.sqlite";
    engine::Prefs::Use(std::make_shared<engine::PrefsStore>(prefsFile));
    Tarn::Pool::ClearAll();
    Tarn::Controllers::Clear();
    {
        Tarn::AssetLoader loader({fs::path(TARN_BINARY_DIR) / "assets"});
        loader.LoadAll();
        auto config = std::make_shared<Tarn::GameConfig>(loader.Get<Tarn::GameConfig>("GameConfig"));
        Tarn::ListLevelDataConfig list;
        Tarn::LevelDataRef ref;
        ref.name = "Bench_TenRooms";
        ref.asset = std::make_shared<Tarn::LevelDataAsset>(level);
        list.dataLevels.push_back(ref);
        config->listDataLevels = list;
        // The version lists are replaced along with the main one, so the ten-room level is found
        // through either.
        for (auto& v : config->listLevelVer) v.listData = list;

        engine::Runtime rt{std::make_unique<engine::ManualClock>()};
        Tarn::GameSceneOptions options;
        options.config = config;
        options.gameSwitches.emplace_back("isDebugReset", "true");
        Tarn::GameScene scene = Tarn::BuildGameScene(rt, options);
        for (int i = 0; i < 120; ++i) rt.Step(kFrame);  // camera move in
        LevelControl* lc = scene.gamePlay->levelCurrent;
        // The figure stands for 10 * 9 / 2 = 45 pairs, so any other number of crowds would time a
        // different search.
        if (!lc || lc->crowds.size() != 10) {
            state.SkipWithError("the ten-room level did not spawn");
            return;
        }
        for (auto _ : state) {
            // No bar moves and no frame is stepped between calls, so each iteration searches the
            // same unchanged level.
            lc->RunCheckCrowd();
            benchmark::DoNotOptimize(lc->isCrowdRun);
        }
        // The full cost is measured just when no pair is found. A crowd set running would mean the
        // search had met a connected pair, so the result is marked as an error.
        if (lc->isCrowdRun) state.SkipWithError("a pair connected");
    }
    Tarn::Pool::ClearAll();
    Tarn::Controllers::Clear();
    engine::Prefs::Use(nullptr);
    std::error_code ec;
    fs::remove(prefsFile, ec);
}
BENCHMARK(BM_PairSearch10Crowds)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
