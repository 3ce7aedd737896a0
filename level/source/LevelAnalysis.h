#pragma once
// The level analyzer: every position a level can reach under the game's rules (bars, locks and
// keys, greys, joined crowds; a tap on a locked bar is no move; no undo), each position once, and
// the figures designers and the level generator rate a level by. The fields are described in
// assets/levels/FORMAT.md.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "level/JsonFields.h"
#include "level/source/LevelSource.h"

namespace Tarn::LevelSource {

struct AnalyzeOptions {
    int randomTaps = 20;       // taps the random players get (pRandom, pSafe)
    int greedyTaps = 30;       // taps the greedy player gets
    size_t maxStates = kMaxPositions;  // positions before the analysis gives up (Analysis::complete false)
    size_t maxWinLists = 100000;  // shortest winning move lists kept in Analysis::wins
};

struct Analysis {
    bool complete = true;  // false: more positions than maxStates; `why` says so and no figure is set
    std::string why;
    size_t states = 0;  // positions reached, ends included
    size_t moves = 0;   // taps between them

    std::optional<int> shortest;             // moves of the shortest win
    uint64_t shortestWins = 0;               // move lists of exactly that length that win
    std::array<uint64_t, 3> winsByLength{};  // winning lists of length shortest, +1, +2
    uint64_t lossesUpToShortest = 0;         // lists of at most that length that lose
    std::vector<std::vector<int>> wins;      // every shortest winning list (bar numbers), in bar order
    bool winsCut = false;                    // more than maxWinLists: `wins` holds the first ones

    std::vector<int> deadFirstMoves;    // first taps after which nothing wins (instant losses too)
    std::vector<int> losingFirstMoves;  // first taps that lose at once

    double pRandom = 0;  // random taps among the bars that move win within randomTaps
    double pSafe = 0;    // the same, never a tap that loses at once

    bool greedyWins = false;
    std::vector<int> greedyMoves;

    std::optional<int> smallestMargin;  // least green lead in an encounter of green with red or grey on a shortest win
    uint64_t multiPairTaps = 0;         // taps after which more than one pair of crowds is joined
    uint64_t idleShortestWins = 0;      // shortest wins that pass joined crowds standing idle
    std::vector<std::string> warnings;  // the last two, and the margin when it is 0 or less, in words
};

Analysis Analyze(const Level& level, const AnalyzeOptions& options = {});
// The figures as one JSON object; the move lists of the shortest wins only when `withWins`.
Json AnalysisJson(const Analysis& a, bool withWins);

// Breadth-first search of the positions only as far as the first win (or `maxMoves`): the length
// of the shortest win. `complete` false when more than `maxStates` positions lie within reach.
struct ShortestSearch {
    std::optional<int> shortest;
    bool complete = true;
    size_t states = 0;
};
ShortestSearch FindShortestWin(const Level& level, int maxMoves, size_t maxStates = AnalyzeOptions{}.maxStates);

}  // namespace Tarn::LevelSource
