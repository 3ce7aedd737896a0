#pragma once
// The generator's own measure of a level: every position reachable by taps (no undo), by the
// checker's rules, and the figures the difficulty bands are written in. Fast enough to rate
// thousands of candidates a second; the shipped figures come from the level analyzer.
#include <cstdint>
#include <vector>

#include "level/source/LevelSource.h"

namespace Tarn::LevelGen {

inline constexpr int kMovesMeasured = 20;  // the random players' move budget
inline constexpr int kGreedyMoves = 30;    // the greedy player's

struct Figures {
    bool solvable = false;
    bool capped = false;        // more positions than the explorer was allowed; nothing else is set
    long states = 0;            // positions reachable from the start
    int shortest = 0;           // moves of the shortest win (0 when none)
    long shortestWins = 0;      // move lists of that length that win
    std::vector<int> solution;  // the first shortest win, bars tried in number order
    int firstMoves = 0;         // bars that move at the start
    int losingFirstMoves = 0;   // first taps that lose at once
    int deadFirstMoves = 0;     // first taps after which no win is left (losing ones included)
    double pRandom20 = 0;       // a player tapping any bar at random wins within 20 taps
    double pSafe20 = 0;         // the same, never taking a tap that loses at once
    bool greedyWins = false;    // the greedy player (FORMAT.md) wins
    bool canLose = false;       // some taps lose the level
    uint64_t treeHash = 0;      // shape of the decision tree: equal for the same tree with bars renumbered
};

// Explores at most maxStates positions.
Figures Measure(const LevelSource::Level& level, long maxStates = 200000);

// The room graph with its crowds (colour, size, key) and bars (open, locked), with rooms and
// bars renumbered away: equal for the same level drawn on another grid.
uint64_t RoomGraphHash(const LevelSource::Level& level);

// Plays a move list (no undos) by the explorer's rules: the outcome, for checking the explorer
// against the level checker.
LevelSource::PlayResult::Outcome PlayFast(const LevelSource::Level& level, const std::vector<int>& moves);

}  // namespace Tarn::LevelGen
