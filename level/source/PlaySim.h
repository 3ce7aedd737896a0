#pragma once
// The checker's player of the game's rules over a level source's map, shared by Play, the
// shortest-win search and the level analyzer, so that all of them play the very same rules.
// Which crowds can reach each other depends only on which bars stand where, so the rooms joined
// for each set of bar positions are worked out once and shared by every copy of a player.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <queue>
#include <utility>
#include <vector>

#include "level/source/LevelSource.h"

namespace Tarn::LevelSource {

bool SlotsReach(const Level& level, Cell centre, int slots, Cell key);

namespace detail {

inline Cell Step(Cell c, Dir d, int n) {
    switch (d) {
    case Dir::North: return {c.row - n, c.col};
    case Dir::South: return {c.row + n, c.col};
    case Dir::East: return {c.row, c.col + n};
    case Dir::West: return {c.row, c.col - n};
    }
    return c;
}

struct SimCrowd {
    ColorHuman color;
    int count;
    bool isKey;
};

// The pieces of floor joined for each set of bar positions (a bit per bar, set when the bar has
// moved from its starting end): a number per cell, 0 for blocked ones.
struct ReachCache {
    std::vector<std::vector<int>> byMask;  // empty until first asked
};

// What the last Move did, for the analyzer.
struct MoveInfo {
    bool moved = false;     // false: the bar was locked and only shook
    int pairs = 0;          // connected pairs of crowds with humans once the bar had moved
    int runner = -1, runInto = -1;  // crowd indexes; -1 when no pair resolved
    int nb = 0, ne = 0;
    ColorHuman cb = ColorHuman::Green, ce = ColorHuman::Green;
};

struct Sim {
    const Level* level;
    std::vector<bool> toggled;  // moved from its starting end
    std::vector<bool> locked;
    std::vector<SimCrowd> crowds;
    int numberHuman = 0;
    PlayResult::Outcome state = PlayResult::Outcome::Playing;
    bool keepHistory = true;  // the analyzer never undoes and keeps no records
    MoveInfo last;
    std::shared_ptr<ReachCache> reach = std::make_shared<ReachCache>();

    explicit Sim(const Level& l) : level(&l) {
        for (auto& b : l.bars) {
            toggled.push_back(false);
            locked.push_back(b.locked);
        }
        for (auto& c : l.crowds) {
            crowds.push_back({c.color, c.count, c.keyInside || c.roadKey.has_value()});
            numberHuman += c.count;
        }
    }

    uint32_t Mask() const {
        uint32_t m = 0;
        for (size_t b = 0; b < toggled.size(); ++b)
            if (toggled[b]) m |= 1u << b;
        return m;
    }

    std::vector<std::vector<bool>> Passable() const {
        const Level& l = *level;
        std::vector<std::vector<bool>> pass(l.height(), std::vector<bool>(l.width(), false));
        for (int r = 0; r < l.height(); ++r)
            for (int c = 0; c < l.width(); ++c) pass[r][c] = l.rows[r][c] != '#';
        for (size_t b = 0; b < l.bars.size(); ++b) {
            const Bar& bar = l.bars[b];
            bool inPassage = bar.startOpen == toggled[b];
            for (Cell c : bar.cells) {
                Cell at = inPassage ? c : Step(c, bar.dir, bar.travel);
                pass[at.row][at.col] = false;
            }
        }
        return pass;
    }

    // Pieces of open floor for the bars as they stand now.
    const std::vector<int>& Pieces() const {
        const uint32_t mask = Mask();
        if (reach->byMask.size() <= mask) reach->byMask.resize(size_t{1} << toggled.size());
        std::vector<int>& piece = reach->byMask[mask];
        if (!piece.empty()) return piece;
        const Level& l = *level;
        const int w = l.width(), h = l.height();
        auto pass = Passable();
        piece.assign(static_cast<size_t>(w * h), 0);
        int next = 0;
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < w; ++c) {
                if (!pass[r][c] || piece[r * w + c]) continue;
                const int id = ++next;
                std::queue<Cell> q;
                q.push({r, c});
                piece[r * w + c] = id;
                while (!q.empty()) {
                    Cell cur = q.front();
                    q.pop();
                    for (Dir d : {Dir::North, Dir::South, Dir::East, Dir::West}) {
                        Cell n = Step(cur, d, 1);
                        if (n.row < 0 || n.col < 0 || n.row >= h || n.col >= w) continue;
                        if (!pass[n.row][n.col] || piece[n.row * w + n.col]) continue;
                        piece[n.row * w + n.col] = id;
                        q.push(n);
                    }
                }
            }
        if (piece.empty()) piece.assign(1, 0);  // a map without floor still counts as worked out
        return piece;
    }

    bool Joined(const std::vector<int>& piece, Cell a, Cell b) const {
        const int w = level->width();
        const int pa = piece[a.row * w + a.col];
        return pa != 0 && pa == piece[b.row * w + b.col];
    }

    // Cells of a shortest walk from a to b, or empty when there is none.
    std::vector<Cell> Path(const std::vector<std::vector<bool>>& pass, Cell a, Cell b) const {
        const Level& l = *level;
        std::vector<std::vector<int>> from(l.height(), std::vector<int>(l.width(), -1));
        std::queue<Cell> q;
        q.push(a);
        from[a.row][a.col] = a.row * l.width() + a.col;
        while (!q.empty()) {
            Cell cur = q.front();
            q.pop();
            if (cur == b) break;
            for (Dir d : {Dir::North, Dir::South, Dir::East, Dir::West}) {
                Cell n = Step(cur, d, 1);
                if (n.row < 0 || n.col < 0 || n.row >= l.height() || n.col >= l.width()) continue;
                if (!pass[n.row][n.col] || from[n.row][n.col] >= 0) continue;
                from[n.row][n.col] = cur.row * l.width() + cur.col;
                q.push(n);
            }
        }
        if (from[b.row][b.col] < 0) return {};
        std::vector<Cell> path{b};
        for (Cell c = b; !(c == a);) {
            int f = from[c.row][c.col];
            c = {f / l.width(), f % l.width()};
            path.push_back(c);
        }
        return path;
    }

    void DeliverKey(size_t crowd) {
        if (!crowds[crowd].isKey) return;
        for (size_t b = 0; b < locked.size(); ++b)
            if (locked[b]) {
                locked[b] = false;
                crowds[crowd].isKey = false;
                return;
            }
    }

    bool AnyGreen() const {
        for (auto& c : crowds)
            if (c.count > 0 && c.color == ColorHuman::Green) return true;
        return false;
    }
    bool OneCrowdGreen() const {
        int with = 0;
        bool green = true;
        for (auto& c : crowds)
            if (c.count > 0) {
                ++with;
                green = c.color == ColorHuman::Green;
            }
        return with == 0 || (with == 1 && green);
    }

    // Whether `key` separates `from` and `to` on the floor open now: every walk between them crosses it.
    bool Separates(const std::vector<std::vector<bool>>& pass, Cell key, Cell from, Cell to) const {
        if (key == from || key == to) return true;
        auto blocked = pass;
        blocked[key.row][key.col] = false;
        return Path(blocked, from, to).empty();
    }

    // The first joined pair of crowds with humans (i before j in the order tried): crowd-list
    // order as the game tries them, or node order as the solver does.
    std::optional<std::pair<size_t, size_t>> FirstPair(bool nodeOrder) const {
        const Level& l = *level;
        const std::vector<int>& piece = Pieces();
        // The analyzer asks after every tap in list order: no list is built for that.
        std::vector<size_t> order;
        if (nodeOrder) {
            order.resize(crowds.size());
            for (size_t i = 0; i < order.size(); ++i) order[i] = i;
            std::stable_sort(order.begin(), order.end(),
                             [&](size_t a, size_t b) { return l.crowds[a].nodeID < l.crowds[b].nodeID; });
        }
        auto at = [&](size_t x) { return nodeOrder ? order[x] : x; };
        for (size_t x = 0; x < crowds.size(); ++x) {
            const size_t i = at(x);
            if (crowds[i].count == 0) continue;
            for (size_t y = x + 1; y < crowds.size(); ++y) {
                const size_t j = at(y);
                if (crowds[j].count == 0) continue;
                if (Joined(piece, l.crowds[i].cell, l.crowds[j].cell)) return std::make_pair(i, j);
            }
        }
        return std::nullopt;
    }

    // How many pairs of crowds with humans can reach each other now.
    int ConnectedPairs() const {
        const Level& l = *level;
        const std::vector<int>& piece = Pieces();
        int n = 0;
        for (size_t i = 0; i < crowds.size(); ++i) {
            if (crowds[i].count == 0) continue;
            for (size_t j = i + 1; j < crowds.size(); ++j)
                if (crowds[j].count > 0 && Joined(piece, l.crowds[i].cell, l.crowds[j].cell)) ++n;
        }
        return n;
    }

    // One move: a locked bar only shakes; otherwise toggle the bar, then resolve the first
    // connected pair in crowd-list order.
    void Move(int number) {
        last = MoveInfo{};
        if (number == kUndo) {
            Undo();
            return;
        }
        size_t b = static_cast<size_t>(number - 1);
        if (locked[b]) return;
        last.moved = true;
        toggled[b] = !toggled[b];
        const Level& l = *level;
        last.pairs = ConnectedPairs();
        int bi = -1, ei = -1;
        if (auto pair = FirstPair(false)) {
            const size_t i = pair->first, j = pair->second;
            const SimCrowd &ci = crowds[i], &cj = crowds[j];
            if (ci.count < cj.count) bi = int(j), ei = int(i);
            else if (ci.count > cj.count) bi = int(i), ei = int(j);
            else if (ci.color != cj.color) {
                if (ci.color == ColorHuman::Red) bi = int(i), ei = int(j);
                else bi = int(j), ei = int(i);
            } else if (l.crowds[j].nodeID < l.crowds[i].nodeID) bi = int(j), ei = int(i);
            else bi = int(i), ei = int(j);
        }
        if (bi < 0) return;
        // The game keeps a record per encounter; undo puts back the crowds and bars, not keys or locks.
        if (keepHistory) {
            history.push_back({toggled, crowds, numberHuman});
            history.back().toggled[b] = !toggled[b];
        }
        SimCrowd &begin = crowds[bi], &end = crowds[ei];
        const int nb = begin.count, ne = end.count;
        const ColorHuman cb = begin.color, ce = end.color;
        last.runner = bi, last.runInto = ei, last.nb = nb, last.ne = ne, last.cb = cb, last.ce = ce;
        end.count = nb + ne;
        end.color = cb;
        begin.count = 0;
        if (!AnyGreen()) state = PlayResult::Outcome::Lose;
        if (end.count >= numberHuman) state = cb == ColorHuman::Green ? PlayResult::Outcome::Win : PlayResult::Outcome::Lose;
        // Floor keys: green runners touch one on the cell every walk from their room to the other
        // crowd crosses, or where they stand once arrived (the runners and the humans they push
        // back fill the end crowd's first nb + ne slots).
        if (cb == ColorHuman::Green) {
            std::optional<std::vector<std::vector<bool>>> pass;
            for (size_t k = 0; k < crowds.size(); ++k)
                if (auto key = l.crowds[k].roadKey) {
                    if (!crowds[k].isKey) continue;  // delivered already: nothing left to touch
                    if (!pass) pass = Passable();
                    if (Separates(*pass, *key, l.crowds[bi].cell, l.crowds[ei].cell) ||
                        SlotsReach(l, l.crowds[ei].cell, nb + ne, *key))
                        DeliverKey(k);
                }
        }
        if (ce != cb && (ce == ColorHuman::Gray || cb == ColorHuman::Gray)) {
            end.count = nb - ne;
            numberHuman -= 2 * ne;
            // The grey encounter decides again: one crowd left, all green, wins; no green human
            // left loses (unless the move had ended the level already).
            if (OneCrowdGreen()) state = PlayResult::Outcome::Win;
            else if (state == PlayResult::Outcome::Playing && !AnyGreen()) state = PlayResult::Outcome::Lose;
        }
        if (state == PlayResult::Outcome::Playing && end.count > 0 && end.color == ColorHuman::Green)
            DeliverKey(static_cast<size_t>(ei));
    }

    struct Record {
        std::vector<bool> toggled;
        std::vector<SimCrowd> crowds;
        int numberHuman;
    };
    std::vector<Record> history;

    void Undo() {
        if (history.empty()) return;
        Record r = std::move(history.back());
        history.pop_back();
        toggled = std::move(r.toggled);
        for (size_t i = 0; i < crowds.size(); ++i) {
            crowds[i].count = r.crowds[i].count;
            crowds[i].color = r.crowds[i].color;
        }
        numberHuman = r.numberHuman;
    }
};

}  // namespace detail
}  // namespace Tarn::LevelSource
