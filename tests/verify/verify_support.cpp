/*
 * Lets a test follow one list of pins through the solver that finds it, the graph model that
 * replays it and the headless game that plays it. Solve and PlayModel each load the template into
 * a level of their own, so a replay does not start from what a search left behind. PlayModel and
 * Encounters write merges in the same text form, which lets a test compare model and game
 * directly. Solve, PlayGame and ConvertedLevel report trouble as GoogleTest expectations and still
 * return, so callers must check what they get.
 */
#include "verify_support.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include <gtest/gtest.h>

#include "procedural/DataGraph.h"
#include "procedural/ProceduralTemplate.h"
#include "procedural/StateGraph.h"

namespace verify {

fs::path SourceDir() { return TARN_SOURCE_DIR; }
fs::path BuildAssetsDir() { return fs::path(TARN_BINARY_DIR) / "assets"; }
fs::path LevelSourcePath(const std::string& level) { return SourceDir() / "assets" / "levels" / (level + ".tarn"); }
fs::path TemplatePath(const std::string& level) {
    return SourceDir() / "assets" / "procedural" / ("Procedural_" + level + ".json");
}
fs::path RandomConfigPath() { return SourceDir() / "assets" / "config" / "ListLevelRandomConfig.json"; }

namespace {
// A directory that cannot be opened gives an empty list, because the error goes to ec and is not
// thrown. With prefix "Procedural_", the file "Procedural_Cave.json" gives "Cave"; an empty prefix
// matches every name.
std::vector<std::string> Stems(const fs::path& dir, const std::string& prefix, const std::string& ext) {
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) {
        std::string name = e.path().filename().string();
        if (e.path().extension() != ext || name.rfind(prefix, 0) != 0) continue;
        out.push_back(e.path().stem().string().substr(prefix.size()));
    }
    // Directory order is unspecified; sorting keeps test order and messages stable.
    std::sort(out.begin(), out.end());
    return out;
}
}  // namespace

std::vector<std::string> ShippedLevels() { return Stems(SourceDir() / "assets" / "levels", "", ".tarn"); }
std::vector<std::string> CommittedTemplates() {
    return Stems(SourceDir() / "assets" / "procedural", "Procedural_", ".json");
}

std::string Join(const std::vector<int>& moves) {
    std::string s;
    for (int m : moves) s += (s.empty() ? "" : " ") + std::to_string(m);
    return s.empty() ? "(none)" : s;
}

std::vector<std::string> Tokens(const std::vector<int>& moves) {
    std::vector<std::string> t;
    for (int m : moves) t.push_back(std::to_string(m));
    return t;
}

std::string JoinText(const std::vector<std::string>& parts) {
    std::string s;
    for (const auto& p : parts) s += (s.empty() ? "" : " ") + p;
    return s.empty() ? "(none)" : s;
}

std::optional<nlohmann::json> GraphTemplate(const Tarn::LevelSource::Level& level, std::vector<std::string>* problems) {
    auto g = Tarn::LevelSource::ExportGraph(level);
    // The list is overwritten on success too, so a caller's old problems do not linger.
    if (problems) *problems = g.problems;
    if (!g.ok()) return std::nullopt;
    // Going through text gives a plain nlohmann::json with sorted keys, whatever JSON type the
    // exporter uses.
    return nlohmann::json::parse(g.templ.dump());
}

Solved Solve(const nlohmann::json& templ, const std::optional<std::vector<int>>& numbers) {
    Tarn::ProceduralLevel level;
    Tarn::LoadProceduralTemplate(templ, level);
    // Set after the load and before the search, so the solver works on these crowds and not on the
    // template's own.
    if (numbers) level.levelNumberInRoom = *numbers;
    auto start = std::chrono::steady_clock::now();
    bool ran = level.StartFindSolution();
    Solved s;
    // Covers the search alone, without loading the template.
    s.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    EXPECT_TRUE(ran) << "the solver refused the template";
    s.result = level.LastSolveResult();
    // "NO SOLUTION" is a marker and not a list, so it must not reach the parser. The pins then
    // stay empty, which callers read as no win.
    if (level.minSolution != "NO SOLUTION") s.pins = Tarn::JsonToIntList(level.minSolution);
    return s;
}

ModelPlay PlayModel(const nlohmann::json& templ, const std::vector<int>& numbers, const std::vector<int>& moves) {
    Tarn::ProceduralLevel level;
    Tarn::LoadProceduralTemplate(templ, level);
    Tarn::StateGraph st(level.dataGraph, numbers);
    ModelPlay out;
    bool isWin = false;
    int result = 0;
    for (int pin : moves) {
        // Pins count from 1. With 6 pins, a move of 7 records "?7" and ends the play as "bad pin".
        if (pin < 1 || pin > level.dataGraph.GetPinCount()) {
            out.encounters.push_back("?" + std::to_string(pin));
            out.outcome = "bad pin";
            return out;
        }
        // A move toggles the pin, so naming it twice puts it back.
        st.SetPin(pin, !st.pins[static_cast<size_t>(pin - 1)]);
        int from = 0, to = 0;
        if (st.FindMergePair(from, to)) {
            // The signed sizes are read before SetMove changes the nodes.
            int a = st.nodes[static_cast<size_t>(from - 1)], b = st.nodes[static_cast<size_t>(to - 1)];
            int lo = std::min(std::abs(a), std::abs(b)), hi = std::max(std::abs(a), std::abs(b));
            out.encounters.push_back(std::to_string(lo) + "+" + std::to_string(hi));
            // The bigger crowd moves; on equal sizes an enemy absorbs a player crowd and of one
            // colour the lower node moves.
            bool fromMoves = std::abs(a) != std::abs(b) ? std::abs(a) > std::abs(b) : !((a > 0) > (b > 0));
            // On a tie of 4 and -4 the test 1 > 0 holds, so the enemy at "to" moves. With -4 and
            // 4, or with 4 and 4, it fails and "from" moves.
            if (fromMoves) st.SetMove(from, to);
            else st.SetMove(to, from);
        } else {
            out.encounters.push_back("-");
        }
        // Checked after each move: once the game is decided the remaining pins are ignored, so
        // encounters can be shorter than moves. If the pins run out first, the outcome stays
        // "playing".
        if (st.IsGameOver(isWin, result)) {
            out.outcome = isWin ? "win" : "lose";
            return out;
        }
    }
    return out;
}

std::vector<std::string> Encounters(const Tarn::SimResult& r) {
    std::vector<std::string> out;
    for (const auto& m : r.moves) {
        // Counts of 7 and 3 give "3+7" whichever crowd comes first, as in PlayModel.
        if (!m.connected) out.push_back("-");
        else
            out.push_back(std::to_string(std::min(m.beginCount, m.endCount)) + "+" +
                          std::to_string(std::max(m.beginCount, m.endCount)));
    }
    return out;
}

std::optional<Tarn::SimResult> PlayGame(const Tarn::LevelDataAsset& level, const std::vector<int>& moves,
                                        const Tarn::SimOptions& options) {
    Tarn::SimOptions o = options;
    // An empty directory stands for the build's assets; a caller's own choice is kept.
    if (o.assetsDir.empty()) o.assetsDir = BuildAssetsDir();
    std::string error;
    auto r = Tarn::PlaySimLevel(level, Tokens(moves), o, error);
    EXPECT_TRUE(r.has_value()) << "the simulation could not play " << Join(moves) << ": " << error;
    return r;
}

std::optional<Tarn::LevelDataAsset> ConvertedLevel(const std::string& level) {
    std::string error;
    // Reads the converted JSON from the build directory, not the .tarn source, so the assets must
    // have been built first.
    auto l = Tarn::LoadSimLevel(BuildAssetsDir() / "levels" / (level + ".json"), error);
    EXPECT_TRUE(l.has_value()) << error;
    return l;
}

}  // namespace verify
