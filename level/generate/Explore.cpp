/*
 * Plays taps on a compact copy of a level and measures the graph of positions they lead to. A tap
 * toggles a bar, finds the first two living crowds that can now walk to each other and settles
 * their encounter, keys included. Measure numbers positions as it finds them, position 0 being the
 * start, keeps one successor per position and bar in a flat table, and reads its figures off that
 * table. PlayFast runs the same move code without the graph. Supported has to pass before a State
 * or Rules is made, since both have fixed limits.
 */
#include "level/generate/Explore.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <queue>
#include <string>
#include <unordered_map>

namespace Tarn::LevelGen {

using LevelSource::Cell;
using LevelSource::Level;
using Outcome = LevelSource::PlayResult::Outcome;

namespace {

// The result depends on the order of the calls, so callers that want an order-free hash sort their
// values first.
uint64_t Mix(uint64_t h, uint64_t v) {
    h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    h *= 0xff51afd7ed558ccdULL;
    return h ^ (h >> 33);
}

// Where the humans of a crowd stand: the formation the converter writes (slot 0 at the centre, a
// golden-angle spiral 0.3 apart), and the reach of a human's body into a floor key's box.
constexpr float kSlotSpacing = 0.3f;
constexpr float kGoldenAngle = 137.50776f * 3.14159265358979f / 180.0f;
constexpr float kKeyReach = 0.3f + 0.17f;

// Tests the first places of the formation against a square around the key, each axis on its own.
// Slot i stands 0.3 * sqrt(i) cells from the centre, so slot 4 is 0.6 cells out. A crowd on the
// key's own cell touches it with slot 0; a crowd of no slots touches nothing.
bool SlotsReach(const Level& level, Cell centre, int slots, Cell key) {
    const float s = level.cellSize;
    for (int i = 0; i < slots; ++i) {
        float r = kSlotSpacing * std::sqrt(static_cast<float>(i));
        float a = kGoldenAngle * static_cast<float>(i);
        // Offsets are counted in cells and scaled by the cell size, while kKeyReach is not scaled.
        // The row difference is taken the other way round from the column difference, as z falls
        // while rows rise.
        float dx = (centre.col - key.col) * s + r * std::cos(a) * s, dz = (key.row - centre.row) * s + r * std::sin(a) * s;
        if (std::abs(dx) <= kKeyReach && std::abs(dz) <= kKeyReach) return true;
    }
    return false;
}

constexpr int kMaxCrowds = 24;

// One position, small enough to copy for each tap. Bit b of toggled and locked is bar b; bit i of
// keys and slot i of the arrays is crowd i, all counted from 0. A count of 0 means the crowd is
// gone, whatever its colour slot still says.
struct State {
    uint16_t toggled = 0, locked = 0;
    uint32_t keys = 0;  // crowds still holding a key
    uint8_t count[kMaxCrowds] = {};
    uint8_t color[kMaxCrowds] = {};
    Outcome outcome = Outcome::Playing;

    // The raw bytes of the position, for use as a map key within one run; the outcome is not among
    // them. The number of crowds is fixed for a level, so its keys have equal length: 5 crowds
    // give 2 + 2 + 4 + 5 + 5 = 18 bytes.
    std::string Key(int crowds) const {
        std::string k(reinterpret_cast<const char*>(&toggled), 2);
        k.append(reinterpret_cast<const char*>(&locked), 2);
        k.append(reinterpret_cast<const char*>(&keys), 4);
        k.append(reinterpret_cast<const char*>(count), static_cast<size_t>(crowds));
        k.append(reinterpret_cast<const char*>(color), static_cast<size_t>(crowds));
        return k;
    }
};

// Which crowds a walk joins for each position of the bars, with and without each floor key's
// cell, computed once per bar position.
struct Rules {
    // Held by reference, so the level has to outlive the rules.
    const Level& level;
    int bars, crowds;
    struct Joins {
        bool done = false;
        std::vector<int> comp;                  // per crowd: its floor component
        std::vector<std::vector<int>> keyComp;  // per crowd with a floor key: components with that cell walled
    };
    // One entry per toggled mask: 4 bars make 16 entries, the 16 bars Supported allows make 65536.
    // The vector keeps its size after construction, so the references At hands out stay valid.
    std::vector<Joins> cache;

    explicit Rules(const Level& l)
        : level(l), bars(static_cast<int>(l.bars.size())), crowds(static_cast<int>(l.crowds.size())),
          cache(size_t{1} << l.bars.size()) {}

    // Numbers the connected floor areas for one setting of the bars by flood fill. Walls, cells
    // under a bar and the blocked cell get -1; two floor cells can reach each other when their
    // labels are equal.
    std::vector<int> Label(uint16_t toggled, const Cell* blocked) const {
        const int h = level.height(), w = level.width();
        std::vector<char> pass(static_cast<size_t>(h * w));
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < w; ++c) pass[r * w + c] = level.rows[r][c] != '#';
        for (int b = 0; b < bars; ++b) {
            const auto& bar = level.bars[b];
            // A bar that starts closed fills its passage until it is tapped, one that starts open
            // only after a tap. So startOpen false with bit 0 and startOpen true with bit 1 both
            // give true.
            bool inPassage = bar.startOpen == (((toggled >> b) & 1) != 0);
            for (Cell c : LevelSource::BarCellsAt(bar, inPassage)) pass[c.row * w + c.col] = 0;
        }
        if (blocked) pass[blocked->row * w + blocked->col] = 0;
        std::vector<int> label(static_cast<size_t>(h * w), -1);
        int next = 0;
        std::vector<int> stack;
        for (int i = 0; i < h * w; ++i) {
            if (!pass[i] || label[i] >= 0) continue;
            // Labelled when pushed, not when popped, so that no cell enters the stack twice.
            label[i] = next;
            stack.push_back(i);
            while (!stack.empty()) {
                int cur = stack.back();
                stack.pop_back();
                int r = cur / w, c = cur % w;
                // The column tests keep a step from wrapping into the next row: with w = 5, cell 4
                // has no right neighbour although cell 5 exists.
                const int nb[4] = {r > 0 ? cur - w : -1, r + 1 < h ? cur + w : -1, c > 0 ? cur - 1 : -1,
                                   c + 1 < w ? cur + 1 : -1};
                for (int n : nb)
                    if (n >= 0 && pass[n] && label[n] < 0) {
                        label[n] = next;
                        stack.push_back(n);
                    }
            }
            ++next;
        }
        return label;
    }

    // Fills the entry on first use, at the cost of one flood fill plus one per floor key. The
    // keyComp of a crowd without a floor key stays empty, so roadKey has to be tested before
    // indexing it.
    const Joins& At(uint16_t toggled) {
        Joins& j = cache[toggled];
        if (j.done) return j;
        const int w = level.width();
        auto crowdComps = [&](const std::vector<int>& label) {
            std::vector<int> out;
            for (const auto& c : level.crowds) out.push_back(label[c.cell.row * w + c.cell.col]);
            return out;
        };
        j.comp = crowdComps(Label(toggled, nullptr));
        j.keyComp.resize(static_cast<size_t>(crowds));
        for (int k = 0; k < crowds; ++k)
            if (level.crowds[k].roadKey) j.keyComp[k] = crowdComps(Label(toggled, &*level.crowds[k].roadKey));
        j.done = true;
        return j;
    }

    static bool AnyGreen(const State& s, int n) {
        for (int i = 0; i < n; ++i)
            if (s.count[i] > 0 && s.color[i] == static_cast<uint8_t>(ColorHuman::Green)) return true;
        return false;
    }

    // Opens the lowest-numbered bar still locked and uses up the crowd's key: the locked mask
    // 0b0110 becomes 0b0100. With nothing locked the key is kept, and a crowd without a key
    // changes nothing.
    void DeliverKey(State& s, int crowd) const {
        if (!((s.keys >> crowd) & 1)) return;
        for (int b = 0; b < bars; ++b)
            if ((s.locked >> b) & 1) {
                s.locked = static_cast<uint16_t>(s.locked & ~(1u << b));
                s.keys &= ~(1u << crowd);
                return;
            }
    }

    // One tap, as the checker plays it.
    State Move(const State& from, int b) {
        State s = from;
        // The position comes back as it was, so in the graph a tap on a locked bar is a step from
        // a position to itself.
        if ((s.locked >> b) & 1) return s;
        s.toggled = static_cast<uint16_t>(s.toggled ^ (1u << b));
        const Joins& j = At(s.toggled);
        // bi is the crowd that wins and walks, ei the one it walks to. The search stops at the
        // first pair in list order, so a tap settles at most one encounter and the order of
        // level.crowds can change the result.
        int bi = -1, ei = -1;
        for (int i = 0; i < crowds && bi < 0; ++i) {
            if (!s.count[i]) continue;
            for (int k = i + 1; k < crowds; ++k) {
                if (!s.count[k] || j.comp[i] != j.comp[k]) continue;
                // The larger crowd wins. At equal size red beats another colour, and between green
                // and grey the later one in the list wins. Equal crowds of one colour merge with
                // the lower nodeID walking.
                if (s.count[i] < s.count[k]) bi = k, ei = i;
                else if (s.count[i] > s.count[k]) bi = i, ei = k;
                else if (s.color[i] != s.color[k]) {
                    if (s.color[i] == static_cast<uint8_t>(ColorHuman::Red)) bi = i, ei = k;
                    else bi = k, ei = i;
                } else if (level.crowds[k].nodeID < level.crowds[i].nodeID) bi = k, ei = i;
                else bi = i, ei = k;
                break;
            }
        }
        if (bi < 0) return s;
        // Taken before the merge, to tell below whether these two crowds were everyone left.
        int total = 0;
        for (int i = 0; i < crowds; ++i) total += s.count[i];
        const int nb = s.count[bi], ne = s.count[ei];
        const auto cb = static_cast<ColorHuman>(s.color[bi]), ce = static_cast<ColorHuman>(s.color[ei]);
        // The winner takes over slot ei because it now stands on that crowd's cell. Seven green
        // walking to four red leave 11 green in slot ei and nobody in slot bi. If grey is
        // involved, the sum and the outcome set here are provisional and corrected further down.
        s.count[ei] = static_cast<uint8_t>(nb + ne);
        s.color[ei] = static_cast<uint8_t>(cb);
        s.count[bi] = 0;
        if (!AnyGreen(s, crowds)) s.outcome = Outcome::Lose;
        if (nb + ne >= total) s.outcome = cb == ColorHuman::Green ? Outcome::Win : Outcome::Lose;
        if (cb == ColorHuman::Green)
            for (int k = 0; k < crowds; ++k)
                if (auto key = level.crowds[k].roadKey) {
                    const Cell from_ = level.crowds[bi].cell, to = level.crowds[ei].cell;
                    // If walling the key's cell parts the two crowds, every route between them
                    // crosses it and the walk must have picked the key up.
                    bool separates = *key == from_ || *key == to || j.keyComp[k][bi] != j.keyComp[k][ei];
                    // The other way to get the key is the merged formation touching it on arrival.
                    // k is the crowd the key is listed under, which can be one that took no part
                    // in the encounter.
                    if (separates || SlotsReach(level, to, nb + ne, *key)) DeliverKey(s, k);
                }
        // Grey and another colour cancel out one for one instead of merging: 7 green against 4
        // grey leave 3 green, 5 against 5 leave nobody. Two grey crowds merge like others of one
        // colour.
        if (ce != cb && (ce == ColorHuman::Gray || cb == ColorHuman::Gray)) {
            s.count[ei] = static_cast<uint8_t>(nb - ne);
            int with = 0;
            bool green = true;
            for (int i = 0; i < crowds; ++i)
                if (s.count[i] > 0) {
                    ++with;
                    // Remembers the last living crowd seen, so it means something only when with
                    // is 1.
                    green = s.color[i] == static_cast<uint8_t>(ColorHuman::Green);
                }
            // An empty board is a win even where a loss was set above, as when the last 5 red meet
            // the last 5 grey.
            if (with == 0 || (with == 1 && green)) s.outcome = Outcome::Win;
            else if (s.outcome == Outcome::Playing && !AnyGreen(s, crowds)) s.outcome = Outcome::Lose;
        }
        // The key of slot ei goes to the green crowd now standing there. That takes survivors, so
        // an even fight with grey frees nothing here.
        if (s.outcome == Outcome::Playing && s.count[ei] > 0 && s.color[ei] == static_cast<uint8_t>(ColorHuman::Green))
            DeliverKey(s, ei);
        return s;
    }

    // Carried and floor keys share one bit per crowd; they differ in when Move delivers them.
    State Start() const {
        State s;
        for (int b = 0; b < bars; ++b)
            if (level.bars[b].locked) s.locked = static_cast<uint16_t>(s.locked | (1u << b));
        for (int i = 0; i < crowds; ++i) {
            const auto& c = level.crowds[i];
            s.count[i] = static_cast<uint8_t>(c.count);
            s.color[i] = static_cast<uint8_t>(c.color);
            if (c.keyInside || c.roadKey) s.keys |= 1u << i;
        }
        return s;
    }
};

// The limits are those of State: its crowd slots and the 16 bits of a bar mask.
bool Supported(const Level& l) { return l.crowds.size() <= kMaxCrowds && l.bars.size() <= 16 && !l.bars.empty(); }

// Green humans over everyone else: what the greedy player maximises.
int Lead(const State& s, int crowds) {
    // Grey counts against green just as red does: 7 green, 4 red and 2 grey score 1.
    int v = 0;
    for (int i = 0; i < crowds; ++i) v += s.color[i] == static_cast<uint8_t>(ColorHuman::Green) ? s.count[i] : -s.count[i];
    return v;
}

}  // namespace

// Moves count from 1, bars inside Rules from 0. Refused means a level beyond the limits or a move
// that names no bar. Moves after the end of the level are not looked at, and an empty list gives
// Playing.
Outcome PlayFast(const Level& level, const std::vector<int>& moves) {
    if (!Supported(level)) return Outcome::Refused;
    Rules rules(level);
    State s = rules.Start();
    for (int m : moves) {
        if (s.outcome != Outcome::Playing) break;
        if (m < 1 || m > rules.bars) return Outcome::Refused;
        s = rules.Move(s, m - 1);
    }
    return s.outcome;
}

Figures Measure(const Level& level, long maxStates) {
    Figures f;
    if (!Supported(level)) {
        f.capped = true;
        return f;
    }
    Rules rules(level);
    const int nb = rules.bars, nc = rules.crowds;
    std::vector<State> states{rules.Start()};
    // succ[s * nb + b] is the position after tapping bar b in s. The lookup works only while each
    // position appends exactly nb entries, in position order, so ended ones add themselves nb
    // times.
    std::vector<int> succ;  // nb per state
    std::unordered_map<std::string, int> index{{states[0].Key(nc), 0}};
    for (size_t i = 0; i < states.size(); ++i) {
        if (states[i].outcome != Outcome::Playing) {
            for (int b = 0; b < nb; ++b) succ.push_back(static_cast<int>(i));
            continue;
        }
        for (int b = 0; b < nb; ++b) {
            State n = rules.Move(states[i], b);
            // A new position gets the next free number, a known one keeps its old number. The
            // limit is tested before storing, and the figures are left unset then, as a partial
            // graph could give wrong ones.
            auto [it, fresh] = index.emplace(n.Key(nc), static_cast<int>(states.size()));
            if (fresh) {
                if (static_cast<long>(states.size()) >= maxStates) {
                    f.capped = true;
                    f.states = static_cast<long>(states.size());
                    return f;
                }
                states.push_back(n);
            }
            succ.push_back(it->second);
        }
    }
    const size_t n = states.size();
    f.states = static_cast<long>(n);
    auto outcome = [&](size_t s) { return states[s].outcome; };
    auto next = [&](size_t s, int b) { return static_cast<size_t>(succ[s * nb + b]); };
    // A tap on a locked bar is no move: the players never choose it and move lists never hold it.
    auto Locked = [&](size_t s, int b) { return ((states[s].locked >> b) & 1) != 0; };

    // Positions a win is still reachable from.
    std::vector<std::vector<int>> pred(n);
    for (size_t s = 0; s < n; ++s)
        if (outcome(s) == Outcome::Playing)
            for (int b = 0; b < nb; ++b) pred[next(s, b)].push_back(static_cast<int>(s));
    std::vector<char> canWin(n, 0);
    std::deque<int> q;
    for (size_t s = 0; s < n; ++s) {
        if (outcome(s) == Outcome::Win) canWin[s] = 1, q.push_back(static_cast<int>(s));
        if (outcome(s) == Outcome::Lose) f.canLose = true;
    }
    // Walks back from the wins, so a position is marked when some line of taps wins from it,
    // whatever its other taps do.
    while (!q.empty()) {
        int s = q.front();
        q.pop_front();
        for (int p : pred[s])
            if (!canWin[p]) canWin[p] = 1, q.push_back(p);
    }
    f.solvable = canWin[0];

    // Shortest win: breadth first from the start, keeping the first move list found.
    if (f.solvable && outcome(0) == Outcome::Playing) {
        // In from, -2 marks a position not reached yet and -1 the start.
        std::vector<int> from(n, -2), via(n, -1);
        from[0] = -1;
        std::deque<size_t> bq{0};
        size_t won = n;
        while (!bq.empty() && won == n) {
            size_t s = bq.front();
            bq.pop_front();
            if (outcome(s) != Outcome::Playing) continue;
            for (int b = 0; b < nb; ++b) {
                size_t t = next(s, b);
                if (from[t] != -2) continue;
                from[t] = static_cast<int>(s);
                via[t] = b;
                // Positions leave the queue in order of distance, so the first win met is a
                // shortest one.
                if (outcome(t) == Outcome::Win) {
                    won = t;
                    break;
                }
                bq.push_back(t);
            }
        }
        if (won == n) return f;  // cannot happen: a win is reachable
        for (size_t s = won; s != 0; s = static_cast<size_t>(from[s])) f.solution.push_back(via[s] + 1);
        std::reverse(f.solution.begin(), f.solution.end());
        f.shortest = static_cast<int>(f.solution.size());
        // Move lists of exactly that length that win.
        std::vector<double> ways(n, 0), nextWays(n, 0);
        // ways[s] counts the move lists of the current length that end in s. Ended positions pass
        // nothing on, so after the last step a win holds just the lists whose final tap made it.
        ways[0] = 1;
        double wins = 0;
        for (int step = 0; step < f.shortest; ++step) {
            std::fill(nextWays.begin(), nextWays.end(), 0.0);
            for (size_t s = 0; s < n; ++s) {
                if (!ways[s] || outcome(s) != Outcome::Playing) continue;
                for (int b = 0; b < nb; ++b)
                    if (!Locked(s, b)) nextWays[next(s, b)] += ways[s];
            }
            ways.swap(nextWays);
        }
        for (size_t s = 0; s < n; ++s)
            if (outcome(s) == Outcome::Win) wins += ways[s];
        f.shortestWins = static_cast<long>(wins);
    }

    for (int b = 0; b < nb; ++b) {
        if ((states[0].locked >> b) & 1) continue;
        ++f.firstMoves;
        size_t t = next(0, b);
        if (outcome(t) == Outcome::Lose) ++f.losingFirstMoves;
        if (!canWin[t]) ++f.deadFirstMoves;
    }

    // Random players: the chance of a win within the move budget.
    auto chance = [&](bool safe) {
        // After k rounds p[s] is the chance of a win within k taps from s. If one of two bars wins
        // and the other leads back to s, the rounds give 0.5, then 0.75.
        std::vector<double> p(n), np(n);
        for (size_t s = 0; s < n; ++s) p[s] = outcome(s) == Outcome::Win ? 1 : 0;
        for (int step = 0; step < kMovesMeasured; ++step) {
            for (size_t s = 0; s < n; ++s) {
                if (outcome(s) != Outcome::Playing) {
                    np[s] = p[s];
                    continue;
                }
                double sum = 0;
                int k = 0;
                for (int b = 0; b < nb; ++b) {
                    size_t t = next(s, b);
                    if (Locked(s, b) || (safe && outcome(t) == Outcome::Lose)) continue;
                    sum += p[t];
                    ++k;
                }
                // No tap to choose counts as no win; the safe player gets here when each open bar
                // loses at once.
                np[s] = k ? sum / k : 0;
            }
            p.swap(np);
        }
        return p[0];
    };
    f.pRandom20 = chance(false);
    f.pSafe20 = chance(true);

    // Greedy: the tap whose result scores highest (a win above all, else green humans over the
    // rest), never one that loses at once or leads back to a position already visited; on a tie a
    // tap that starts an encounter, then the lower bar number.
    {
        size_t s = 0;
        std::vector<char> seen(n, 0);
        auto meets = [&](size_t a, size_t b) {
            // An encounter empties the winner's old slot, so the counts differ after one; a tap
            // that just moves a bar leaves them equal.
            return std::memcmp(states[a].count, states[b].count, sizeof states[a].count) != 0;
        };
        for (int step = 0; step < kGreedyMoves && outcome(s) == Outcome::Playing; ++step) {
            seen[s] = 1;
            int best = -1, bestLead = 0;
            bool bestMeets = false;
            for (int b = 0; b < nb; ++b) {
                size_t t = next(s, b);
                // A locked bar leads back to s, which is already marked as seen, so it needs no
                // test of its own.
                if (seen[t] || outcome(t) == Outcome::Lose) continue;
                int lead = outcome(t) == Outcome::Win ? 1000 : Lead(states[t], nc);
                bool m = meets(s, t);
                if (best < 0 || lead > bestLead || (lead == bestLead && m && !bestMeets))
                    best = b, bestLead = lead, bestMeets = m;
            }
            if (best < 0) break;
            s = next(s, best);
        }
        f.greedyWins = outcome(s) == Outcome::Win;
    }

    // Decision-tree shape: positions refined by what their taps lead to, bar numbers left out.
    {
        std::vector<uint64_t> h(n), nh(n);
        for (size_t s = 0; s < n; ++s) h[s] = static_cast<uint64_t>(outcome(s)) + 1;
        std::vector<uint64_t> kids(static_cast<size_t>(nb));
        // Each round brings in the labels one tap further away, so after 12 rounds h[0] covers
        // lines of up to 12 taps.
        for (int round = 0; round < 12; ++round) {
            for (size_t s = 0; s < n; ++s) {
                // Taps that change nothing count as 0. Sorting drops the bar numbers, since Mix
                // depends on order.
                for (int b = 0; b < nb; ++b) kids[b] = next(s, b) == s ? 0 : h[next(s, b)];
                std::sort(kids.begin(), kids.end());
                uint64_t v = Mix(h[s], 77);
                for (uint64_t k : kids) v = Mix(v, k);
                nh[s] = v;
            }
            h.swap(nh);
        }
        f.treeHash = h[0];
    }
    return f;
}

uint64_t RoomGraphHash(const Level& level) {
    const int rooms = level.regionCount;
    // Indexed by nodeID. Slot 0 belongs to region 0, which is no room, and is left out of the
    // final hash.
    std::vector<uint64_t> label(static_cast<size_t>(rooms + 1), 1);
    for (const auto& c : level.crowds)
        label[static_cast<size_t>(c.nodeID)] =
            Mix(Mix(Mix(label[static_cast<size_t>(c.nodeID)], static_cast<uint64_t>(c.color) + 2),
                    static_cast<uint64_t>(c.count)),
                (c.keyInside ? 1u : 0u) + (c.roadKey ? 2u : 0u));
    // A bar's passage joins the rooms beside its cells.
    struct Edge {
        int a, b;
        uint64_t kind;
    };
    std::vector<Edge> edges;
    for (const auto& bar : level.bars) {
        std::vector<int> beside;
        for (Cell c : bar.cells)
            for (Cell d : {Cell{c.row - 1, c.col}, Cell{c.row + 1, c.col}, Cell{c.row, c.col - 1}, Cell{c.row, c.col + 1}}) {
                if (d.row < 0 || d.col < 0 || d.row >= level.height() || d.col >= level.width()) continue;
                int r = level.region[d.row][d.col];
                if (r && std::find(beside.begin(), beside.end(), r) == beside.end()) beside.push_back(r);
            }
        std::sort(beside.begin(), beside.end());
        // Starting open adds 1, a lock 2 and each cell 4, so a locked bar of two cells gets 10.
        uint64_t kind = (bar.startOpen ? 1u : 0u) + (bar.locked ? 2u : 0u) + 4u * bar.cells.size();
        for (size_t i = 0; i < beside.size(); ++i)
            for (size_t j = i + 1; j < beside.size(); ++j) edges.push_back({beside[i], beside[j], kind});
    }
    std::vector<uint64_t> h = label, nh(h.size());
    // Works like the tree hash: after six rounds a room's label reflects crowds and bars up to six
    // bars away. The labels are sorted here and again at the end, so neither bar nor room numbers
    // matter.
    for (int round = 0; round < 6; ++round) {
        for (int r = 1; r <= rooms; ++r) {
            std::vector<uint64_t> around;
            for (const Edge& e : edges)
                if (e.a == r || e.b == r) around.push_back(Mix(h[static_cast<size_t>(e.a == r ? e.b : e.a)], e.kind));
            std::sort(around.begin(), around.end());
            uint64_t v = Mix(h[static_cast<size_t>(r)], 5);
            for (uint64_t a : around) v = Mix(v, a);
            nh[static_cast<size_t>(r)] = v;
        }
        h.swap(nh);
    }
    std::vector<uint64_t> all(h.begin() + 1, h.end());
    std::sort(all.begin(), all.end());
    uint64_t v = 99;
    for (uint64_t a : all) v = Mix(v, a);
    return v;
}

}  // namespace Tarn::LevelGen
