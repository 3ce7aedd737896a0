#include "level/source/LevelAnalysis.h"

#include <algorithm>
#include <climits>
#include <limits>
#include <stdexcept>
#include <string>

#include "level/source/PlaySim.h"

namespace Tarn::LevelSource {

namespace {

using detail::Sim;
using Outcome = PlayResult::Outcome;

constexpr int kUnreached = INT_MAX;
constexpr int kNoMargin = INT_MIN;

struct Edge {
    int bar;
    int to;
    int pairs;       // pairs joined once the bar moved
    bool encounter;  // a pair resolved
    int margin;      // green lead when green met red or grey, else kNoMargin
};

struct Node {
    Outcome outcome;
    int green = 0, other = 0;  // humans
    int idleA = -1, idleB = -1;  // a pair joined and standing idle after the move, crowd indexes
    int dist = 0;
    int parent = -1, parentBar = 0;
    uint32_t firstEdge = 0, edgeCount = 0;
};

struct Graph {
    std::vector<Node> nodes;
    std::vector<Edge> edges;
    bool complete = true;
    bool stoppedAtWin = false;
};

// A position as bits: bar positions and locks and the keys still to deliver in the first word,
// then per crowd its size and colour in 16 bits (joined crowds outgrow a byte: a level holds up to
// 26 crowds of 60). Humans in play follow from the sizes. Fixed size, so no position allocates.
constexpr size_t kMaxKeyCrowds = 28;
struct Key {
    std::array<uint64_t, 1 + kMaxKeyCrowds / 4> w{};
    bool operator==(const Key&) const = default;
};
struct KeyHash {
    size_t operator()(const Key& k) const {
        uint64_t h = 0x9E3779B97F4A7C15ull;
        for (uint64_t x : k.w) {
            h ^= x + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
            h *= 0xFF51AFD7ED558CCDull;
        }
        return static_cast<size_t>(h ^ (h >> 32));
    }
};

Key KeyOf(const Sim& s) {
    Key k;
    const size_t bars = s.toggled.size();
    for (size_t b = 0; b < bars; ++b) k.w[0] |= uint64_t{s.toggled[b]} << b | uint64_t{s.locked[b]} << (bars + b);
    for (size_t i = 0; i < s.crowds.size(); ++i) {
        const auto& c = s.crowds[i];
        if (c.isKey) k.w[0] |= uint64_t{1} << (2 * bars + i);
        k.w[1 + i / 4] |= uint64_t(static_cast<uint16_t>(c.count << 2 | static_cast<int>(c.color))) << (16 * (i % 4));
    }
    return k;
}

// The position back from its key, into a player of the same level: only positions still in play
// are expanded, and the humans in play are the crowds' sizes summed.
void Load(Sim& s, const Key& k) {
    const size_t bars = s.toggled.size();
    s.numberHuman = 0;
    for (size_t b = 0; b < bars; ++b) {
        s.toggled[b] = (k.w[0] >> b) & 1;
        s.locked[b] = (k.w[0] >> (bars + b)) & 1;
    }
    for (size_t i = 0; i < s.crowds.size(); ++i) {
        auto& c = s.crowds[i];
        const auto v = static_cast<uint16_t>(k.w[1 + i / 4] >> (16 * (i % 4)));
        c.isKey = (k.w[0] >> (2 * bars + i)) & 1;
        c.count = v >> 2;
        c.color = static_cast<ColorHuman>(v & 3);
        s.numberHuman += c.count;
    }
    s.state = Outcome::Playing;
}

// Position keys to node numbers: open addressing over the keys the graph keeps anyway, so a
// position costs its key and one slot, not a map node of its own.
class Index {
public:
    explicit Index(const std::vector<Key>& keys) : keys_(keys), slots_(1024, -1) {}
    // The node of `k`, or -1 after reserving `fresh` for it (the caller appends the key).
    int FindOrAdd(const Key& k, int fresh) {
        if (2 * (used_ + 1) > slots_.size()) Grow();
        size_t i = Slot(k);
        for (; slots_[i] >= 0; i = (i + 1) & (slots_.size() - 1))
            if (keys_[static_cast<size_t>(slots_[i])] == k) return slots_[i];
        slots_[i] = fresh;
        ++used_;
        return -1;
    }

private:
    // The hash's top bits after one more multiply: slots are a power of two.
    size_t Slot(const Key& k) const {
        return static_cast<size_t>((uint64_t{KeyHash{}(k)} * 0x9E3779B97F4A7C15ull) >> (64 - bits_));
    }
    void Grow() {
        ++bits_;
        std::vector<int> old(slots_.size() * 2, -1);
        old.swap(slots_);
        for (int id : old) {
            if (id < 0) continue;
            size_t i = Slot(keys_[static_cast<size_t>(id)]);
            while (slots_[i] >= 0) i = (i + 1) & (slots_.size() - 1);
            slots_[i] = id;
        }
    }
    const std::vector<Key>& keys_;
    std::vector<int> slots_;
    int bits_ = 10;
    size_t used_ = 0;
};

Node NodeOf(const Sim& s) {
    Node n;
    n.outcome = s.state;
    for (const auto& c : s.crowds) (c.color == ColorHuman::Green ? n.green : n.other) += c.count;
    if (s.state == Outcome::Playing)
        if (auto p = s.FirstPair(false)) n.idleA = static_cast<int>(p->first), n.idleB = static_cast<int>(p->second);
    return n;
}

// Every position reachable from the start, breadth first (so nodes come in order of distance and
// a node's parent is on a shortest way to it). Ends are not expanded; nor, with `maxDepth`,
// positions that far away.
Graph Explore(const Level& level, size_t maxStates, int maxDepth, bool stopAtWin) {
    Graph g;
    // The parser allows 9 bars and 26 crowds: 2 * 9 + 26 bits in the first word.
    if (level.crowds.size() > kMaxKeyCrowds || 2 * level.bars.size() + level.crowds.size() > 64)
        throw std::invalid_argument("more bars or crowds than a position key holds");
    std::vector<Key> keys;
    Index index(keys);
    Sim next(level);
    next.keepHistory = false;
    keys.push_back(KeyOf(next));
    index.FindOrAdd(keys[0], 0);
    g.nodes.push_back(NodeOf(next));
    for (size_t u = 0; u < g.nodes.size(); ++u) {
        g.nodes[u].firstEdge = static_cast<uint32_t>(g.edges.size());
        if (g.nodes[u].outcome != Outcome::Playing || g.nodes[u].dist >= maxDepth) continue;
        const Key here = keys[u];  // keys grows below
        for (size_t b = 1; b <= level.bars.size(); ++b) {
            if ((here.w[0] >> (level.bars.size() + b - 1)) & 1) continue;  // locked: no move
            Load(next, here);
            next.Move(static_cast<int>(b));
            const auto& m = next.last;
            int margin = kNoMargin;
            if (m.runner >= 0 && (m.cb == ColorHuman::Green) != (m.ce == ColorHuman::Green))
                margin = m.cb == ColorHuman::Green ? m.nb - m.ne : m.ne - m.nb;
            const Key k = KeyOf(next);
            int to = index.FindOrAdd(k, static_cast<int>(g.nodes.size()));
            const bool added = to < 0;
            if (added) {
                if (g.nodes.size() >= maxStates) {
                    g.complete = false;
                    return g;
                }
                to = static_cast<int>(g.nodes.size());
                keys.push_back(k);
                Node n = NodeOf(next);
                n.dist = g.nodes[u].dist + 1;
                n.parent = static_cast<int>(u);
                n.parentBar = static_cast<int>(b);
                g.nodes.push_back(n);
            }
            g.edges.push_back({static_cast<int>(b), to, m.pairs, m.runner >= 0, margin});
            ++g.nodes[u].edgeCount;
            if (added && stopAtWin && g.nodes.back().outcome == Outcome::Win) {
                g.stoppedAtWin = true;
                return g;
            }
        }
    }
    return g;
}

uint64_t Add(uint64_t a, uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }

std::vector<int> PathTo(const Graph& g, int node) {
    std::vector<int> moves;
    for (int n = node; g.nodes[n].parent >= 0; n = g.nodes[n].parent) moves.push_back(g.nodes[n].parentBar);
    std::reverse(moves.begin(), moves.end());
    return moves;
}

std::string ListText(const std::vector<int>& moves) {
    std::string s;
    for (int m : moves) s += (s.empty() ? "" : " ") + std::to_string(m);
    return s.empty() ? "(none)" : s;
}

}  // namespace

ShortestSearch FindShortestWin(const Level& level, int maxMoves, size_t maxStates) {
    Graph g = Explore(level, maxStates, maxMoves, true);
    ShortestSearch r;
    r.states = g.nodes.size();
    if (g.stoppedAtWin) r.shortest = g.nodes.back().dist;
    else r.complete = g.complete;
    return r;
}

std::optional<int> ShortestWin(const Level& level, int maxMoves) { return FindShortestWin(level, maxMoves).shortest; }

SolveStats SolveLevel(const Level& level, int maxMoves, size_t maxStates) {
    SolveStats stats;
    AnalyzeOptions options;
    options.maxWinLists = 1;
    options.maxStates = maxStates;
    Analysis a = Analyze(level, options);
    if (!a.complete) {
        stats.unsolved = a.why;
        return stats;
    }
    if (!a.shortest || *a.shortest > maxMoves) return stats;
    stats.first = a.wins.front();
    stats.wins = static_cast<long>(a.shortestWins);
    stats.losses = static_cast<long>(a.lossesUpToShortest);
    return stats;
}

Analysis Analyze(const Level& level, const AnalyzeOptions& options) {
    Analysis a;
    Graph g = Explore(level, options.maxStates, INT_MAX, false);
    a.states = g.nodes.size();
    a.moves = g.edges.size();
    if (!g.complete) {
        a.complete = false;
        a.why = "more than " + std::to_string(options.maxStates) + " positions";
        return a;
    }
    const size_t n = g.nodes.size();
    auto isWin = [&](int v) { return g.nodes[v].outcome == Outcome::Win; };
    auto isLose = [&](int v) { return g.nodes[v].outcome == Outcome::Lose; };
    auto edgesOf = [&](size_t u) {
        const Node& nd = g.nodes[u];
        return std::pair{g.edges.begin() + nd.firstEdge, g.edges.begin() + nd.firstEdge + nd.edgeCount};
    };

    // Taps to the nearest win from every position, backwards from the wins.
    std::vector<int> winDist(n, kUnreached);
    {
        std::vector<uint32_t> revStart(n + 1, 0), rev(g.edges.size());
        for (const Edge& e : g.edges) ++revStart[e.to + 1];
        for (size_t i = 0; i < n; ++i) revStart[i + 1] += revStart[i];
        std::vector<uint32_t> fill(revStart.begin(), revStart.end() - 1);
        for (size_t u = 0; u < n; ++u) {
            auto [b, e] = edgesOf(u);
            for (auto it = b; it != e; ++it) rev[fill[it->to]++] = static_cast<uint32_t>(u);
        }
        std::vector<int> queue;
        for (size_t v = 0; v < n; ++v)
            if (isWin(static_cast<int>(v))) winDist[v] = 0, queue.push_back(static_cast<int>(v));
        for (size_t q = 0; q < queue.size(); ++q) {
            const int v = queue[q];
            for (uint32_t i = revStart[v]; i < revStart[v + 1]; ++i) {
                const uint32_t u = rev[i];
                if (winDist[u] != kUnreached) continue;
                winDist[u] = winDist[v] + 1;
                queue.push_back(static_cast<int>(u));
            }
        }
    }

    // First taps.
    {
        auto [b, e] = edgesOf(0);
        for (auto it = b; it != e; ++it) {
            if (isLose(it->to)) a.losingFirstMoves.push_back(it->bar);
            if (winDist[it->to] == kUnreached) a.deadFirstMoves.push_back(it->bar);
        }
    }

    // Move lists by length: walks from the start that stop at their end.
    if (winDist[0] != kUnreached) {
        const int s = winDist[0];
        a.shortest = s;
        std::vector<uint64_t> count(n, 0), next(n, 0);
        count[0] = 1;
        for (int k = 1; k <= s + 2; ++k) {
            std::fill(next.begin(), next.end(), 0);
            uint64_t wins = 0, losses = 0;
            for (size_t u = 0; u < n; ++u) {
                if (!count[u]) continue;
                auto [b, e] = edgesOf(u);
                for (auto it = b; it != e; ++it) {
                    if (isWin(it->to)) wins = Add(wins, count[u]);
                    else if (isLose(it->to)) losses = Add(losses, count[u]);
                    else next[it->to] = Add(next[it->to], count[u]);
                }
            }
            if (k <= s) a.lossesUpToShortest = Add(a.lossesUpToShortest, losses);
            if (k >= s) a.winsByLength[static_cast<size_t>(k - s)] = wins;
            std::swap(count, next);
        }
        a.shortestWins = a.winsByLength[0];

        // The shortest wins run only through positions as far from the start as from a win's end
        // allows; every tap between two such positions lies on one.
        auto onWay = [&](int u, int k) { return g.nodes[u].dist == k && winDist[u] == s - k; };
        // Lists that avoid idle joined crowds, to count the ones that pass them.
        std::vector<uint64_t> calm(n, 0);  // ways from here to a win's end through calm positions only
        std::vector<int> order;
        for (size_t u = 0; u < n; ++u)
            if (g.nodes[u].dist + (winDist[u] == kUnreached ? s + 1 : winDist[u]) == s) order.push_back(static_cast<int>(u));
        std::sort(order.begin(), order.end(), [&](int x, int y) { return g.nodes[x].dist > g.nodes[y].dist; });
        for (int u : order) {
            if (isWin(u)) {
                calm[u] = 1;
                continue;
            }
            if (g.nodes[u].idleA >= 0) continue;
            auto [b, e] = edgesOf(static_cast<size_t>(u));
            for (auto it = b; it != e; ++it)
                if (onWay(it->to, g.nodes[u].dist + 1)) {
                    calm[u] = Add(calm[u], calm[it->to]);
                    if (it->margin != kNoMargin && (!a.smallestMargin || it->margin < *a.smallestMargin))
                        a.smallestMargin = it->margin;
                }
        }
        // The margin also counts on taps out of idle positions.
        for (int u : order) {
            if (isWin(u) || g.nodes[u].idleA < 0) continue;
            auto [b, e] = edgesOf(static_cast<size_t>(u));
            for (auto it = b; it != e; ++it)
                if (onWay(it->to, g.nodes[u].dist + 1) && it->margin != kNoMargin &&
                    (!a.smallestMargin || it->margin < *a.smallestMargin))
                    a.smallestMargin = it->margin;
        }
        a.idleShortestWins = a.shortestWins >= calm[0] ? a.shortestWins - calm[0] : 0;

        // Every shortest win, bars in number order.
        std::vector<int> path;
        std::vector<std::pair<int, uint32_t>> stack{{0, 0}};  // node, edge offset tried next
        std::vector<int> firstIdle;  // a shortest win that passes idle crowds, and where
        int firstIdleStep = -1, firstIdleNode = -1;
        if (g.nodes[0].idleA >= 0) firstIdleStep = 0, firstIdleNode = 0;
        while (!stack.empty()) {
            auto& [u, i] = stack.back();
            const Node& nd = g.nodes[u];
            if (isWin(u)) {
                if (a.wins.size() < options.maxWinLists) a.wins.push_back(path);
                else a.winsCut = true;
                stack.pop_back();
                if (!path.empty()) path.pop_back();
                continue;
            }
            if (i >= nd.edgeCount || a.winsCut) {
                stack.pop_back();
                if (!path.empty()) path.pop_back();
                continue;
            }
            const Edge& e = g.edges[nd.firstEdge + i++];
            if (!onWay(e.to, nd.dist + 1)) continue;
            path.push_back(e.bar);
            if (firstIdleStep < 0 && !isWin(e.to) && g.nodes[e.to].idleA >= 0) {
                firstIdleStep = static_cast<int>(path.size());
                firstIdleNode = e.to;
                firstIdle = path;  // completed below, from the node on
            }
            stack.push_back({e.to, 0});
        }
        if (firstIdleNode >= 0) {
            // Finish that list along any shortest way from the idle position.
            for (int u = firstIdleNode; !isWin(u);) {
                auto [b, e] = edgesOf(static_cast<size_t>(u));
                for (auto it = b; it != e; ++it)
                    if (onWay(it->to, g.nodes[u].dist + 1)) {
                        firstIdle.push_back(it->bar);
                        u = it->to;
                        break;
                    }
            }
            const Node& idle = g.nodes[firstIdleNode];
            a.warnings.push_back(std::to_string(a.idleShortestWins) + " of the " + std::to_string(a.shortestWins) +
                                 " shortest wins pass joined crowds that stand idle (first: " + ListText(firstIdle) +
                                 (firstIdleStep ? ", after move " + std::to_string(firstIdleStep) : std::string(", at the start")) + " crowds " +
                                 level.crowds[idle.idleA].letter + " and " + level.crowds[idle.idleB].letter +
                                 " can meet and wait for the next tap)");
        }
    }

    // Taps that join more than one pair: the crowd order decides which meets.
    {
        int example = -1, exampleBar = 0;
        for (size_t u = 0; u < n; ++u) {
            auto [b, e] = edgesOf(u);
            for (auto it = b; it != e; ++it)
                if (it->pairs > 1) {
                    ++a.multiPairTaps;
                    if (example < 0) example = static_cast<int>(u), exampleBar = it->bar;
                }
        }
        if (example >= 0) {
            auto moves = PathTo(g, example);
            moves.push_back(exampleBar);
            a.warnings.push_back(std::to_string(a.multiPairTaps) +
                                 " taps join more than one pair of crowds, and the crowd order decides which pair "
                                 "meets (first: " +
                                 ListText(moves) + ")");
        }
    }
    if (a.smallestMargin && *a.smallestMargin <= 0)
        a.warnings.push_back("a shortest win has green meet red or grey without a lead (margin " +
                             std::to_string(*a.smallestMargin) + ")");

    // Random players, worked out over positions and taps left.
    {
        std::vector<double> pr(n, 0), ps(n, 0), nr(n, 0), ns(n, 0);
        auto value = [&](const std::vector<double>& p, int v) { return isWin(v) ? 1.0 : isLose(v) ? 0.0 : p[v]; };
        for (int t = 1; t <= options.randomTaps; ++t) {
            for (size_t u = 0; u < n; ++u) {
                nr[u] = ns[u] = 0;
                if (g.nodes[u].outcome != Outcome::Playing) continue;
                auto [b, e] = edgesOf(u);
                double sumR = 0, sumS = 0;
                int all = 0, safe = 0;
                for (auto it = b; it != e; ++it) {
                    ++all;
                    sumR += value(pr, it->to);
                    if (!isLose(it->to)) {
                        ++safe;
                        sumS += value(ps, it->to);
                    }
                }
                if (all) nr[u] = sumR / all;
                if (safe) ns[u] = sumS / safe;
            }
            std::swap(pr, nr);
            std::swap(ps, ns);
        }
        a.pRandom = pr[0];
        a.pSafe = ps[0];
        if (g.nodes[0].outcome == Outcome::Win) a.pRandom = a.pSafe = 1;
    }

    // The greedy player.
    {
        std::vector<bool> seen(n, false);
        int u = 0;
        seen[0] = true;
        for (int t = 0; t < options.greedyTaps && g.nodes[u].outcome == Outcome::Playing; ++t) {
            auto [b, e] = edgesOf(static_cast<size_t>(u));
            const Edge* best = nullptr;
            auto score = [&](const Edge& x) {
                return isWin(x.to) ? INT_MAX : g.nodes[x.to].green - g.nodes[x.to].other;
            };
            for (auto it = b; it != e; ++it) {
                if (isLose(it->to) || seen[it->to]) continue;
                if (!best || score(*it) > score(*best) || (score(*it) == score(*best) && it->encounter && !best->encounter))
                    best = &*it;
            }
            if (!best) break;
            a.greedyMoves.push_back(best->bar);
            u = best->to;
            seen[u] = true;
        }
        a.greedyWins = isWin(u);
    }
    return a;
}

Json AnalysisJson(const Analysis& a, bool withWins) {
    Json j;
    j["complete"] = a.complete;
    if (!a.complete) {
        j["why"] = a.why;
        return j;
    }
    j["states"] = a.states;
    j["moves"] = a.moves;
    j["shortest"] = a.shortest ? Json(*a.shortest) : Json(nullptr);
    j["shortestWins"] = a.shortestWins;
    j["winsByLength"] = a.winsByLength;
    if (withWins) {
        j["wins"] = a.wins;
        if (a.winsCut) j["winsCut"] = true;
    }
    j["deadFirstMoves"] = a.deadFirstMoves;
    j["losingFirstMoves"] = a.losingFirstMoves;
    j["pRandom20"] = a.pRandom;
    j["pSafe20"] = a.pSafe;
    j["greedyWins"] = a.greedyWins;
    j["greedyMoves"] = a.greedyMoves;
    j["smallestMargin"] = a.smallestMargin ? Json(*a.smallestMargin) : Json(nullptr);
    j["multiPairTaps"] = a.multiPairTaps;
    j["idleShortestWins"] = a.idleShortestWins;
    j["warnings"] = a.warnings;
    return j;
}

}  // namespace Tarn::LevelSource
