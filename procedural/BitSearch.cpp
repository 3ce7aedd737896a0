#include "procedural/BitSearch.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace Tarn::detail {

namespace {
inline int Ctz(uint64_t v) { return __builtin_ctzll(v); }
inline uint64_t Bit(int i) { return uint64_t{1} << i; }
constexpr uint64_t kLowMask = (uint64_t{1} << 56) - 1;

long long TotalSize(const std::vector<int>& numbers) {
    long long total = 0;
    for (int v : numbers) total += v < 0 ? -static_cast<long long>(v) : v;
    return total;
}
}  // namespace

bool BitSearch::Fits(const DataGraph& g, const std::vector<int>& numbers) {
    // Crowds only merge, so no value ever exceeds the total size; keep it clear of 32-bit overflow.
    return g.GetNodeCount() <= 64 && g.GetEdgeCount() <= 64 && g.GetPinCount() <= 64 &&
           TotalSize(numbers) < (1ll << 30);
}

BitSearch::BitSearch(const DataGraph& g, const std::vector<int>& numbers, const SolveLimits& limits, SolveResult& result,
                     const std::function<void(const std::string&)>& emit, const std::atomic<bool>* stop)
    : m_Limits(limits), m_R(result), m_Emit(emit), m_Stop(stop) {
    m_NodeCount = g.GetNodeCount();
    m_PinCount = g.GetPinCount();
    for (int j = 0; j < g.GetEdgeCount(); ++j) {
        m_EdgeX[j] = g.listEdge[j].x - 1;
        m_EdgeY[j] = g.listEdge[j].y - 1;
    }
    // Net effect of one switch: per edge, whichever of the six writes (shut x, open x, shut y, ...)
    // comes last.
    for (int st = 0; st < 2; ++st) {
        for (int p = 0; p < m_PinCount; ++p) {
            const Vector3Int& open = st ? g.listPinA[p] : g.listPinB[p];
            const Vector3Int& shut = st ? g.listPinB[p] : g.listPinA[p];
            uint64_t o = 0, s = 0;
            for (auto [sv, ov] : {std::pair{shut.x, open.x}, std::pair{shut.y, open.y}, std::pair{shut.z, open.z}}) {
                if (sv > 0) {
                    s |= Bit(sv - 1);
                    o &= ~Bit(sv - 1);
                }
                if (ov > 0) {
                    o |= Bit(ov - 1);
                    s &= ~Bit(ov - 1);
                }
            }
            m_OpenMask[st][p] = o;
            m_ShutMask[st][p] = s;
        }
    }
    // An expansion starts by switching pin 1, which writes every edge that pin names in either
    // position, so an expansion never reads those edges as it found them: they are left out of
    // the keys of its caches. And every expansion leaves each edge a pin names as the last such
    // pin's own position sets it, so what it leaves behind follows from the edges kept.
    m_ReadEdges = m_PinCount > 0 ? ~(m_OpenMask[0][0] | m_ShutMask[0][0]) : ~uint64_t{0};
    for (int i = 0; i < m_NodeCount && i < static_cast<int>(numbers.size()); ++i) m_Nodes[i] = numbers[i];
    for (int i = 0; i < m_NodeCount; ++i) {
        if (m_Nodes[i] != 0) m_Occupied |= Bit(i);
        if (m_Nodes[i] < 0) m_Enemies |= Bit(i);
        Add(m_Nodes[i], +1);
    }

    const long long total = TotalSize(Nodes());
    m_ValueOffset = static_cast<uint64_t>(total);
    m_ValueBits = 1;
    while ((uint64_t{1} << m_ValueBits) <= 2 * static_cast<uint64_t>(total)) ++m_ValueBits;
    const int keyBits = m_PinCount + m_NodeCount * m_ValueBits;
    m_KeyWords = (keyBits + 8 + 63) / 64;
    m_FieldMask = m_ValueBits == 64 ? ~uint64_t{0} : (uint64_t{1} << m_ValueBits) - 1;
    for (int i = 0; i < m_NodeCount; ++i) SetField(i, m_Nodes[i]);
    // Every stored position costs one call, so twice the budget is always enough; start no larger
    // than 64K slots, because list runs make many short searches and hashing spreads even a few
    // positions over every page of the table.
    m_Capacity = 1024;
    const size_t want = 2 * static_cast<size_t>(std::max(0, limits.maxTryCount));
    while (m_Capacity < want && m_Capacity < (size_t{1} << 16)) m_Capacity *= 2;
    m_Slots.reset(static_cast<uint64_t*>(std::calloc(m_Capacity * m_KeyWords, 8)));
    if (!m_Slots) throw std::bad_alloc();

    const size_t entries = g.GetEdgeCount() >= 10 ? 1024 : size_t{1} << g.GetEdgeCount();
    m_CacheMask = entries - 1;
    m_CacheTag.reset(new uint64_t[entries]());
    m_CacheComps.reset(new uint64_t[entries * static_cast<size_t>(std::max(1, m_NodeCount))]);

    m_LeafOn = !limits.isLogSolve && m_KeyWords <= 2 && m_PinCount <= 16 && limits.maxStepCount >= 1;
    if (m_LeafOn) {
        // Small first: most searches meet few distinct leaves, and touching a big table costs
        // more than the search. It doubles while misses outnumber its entries.
        m_Leaf.assign(4096, Leaf{});
        m_LeafMask = 4095;
    }
    m_TreeOn = !limits.isLogSolve && m_KeyWords <= 2 && limits.maxStepCount >= 2;
    if (m_TreeOn) {
        // Reserved, not touched: pages are only paid for as subtrees are recorded.
        const size_t budget = static_cast<size_t>(std::max(0, limits.maxTryCount));
        m_Trees.reserve(std::min(kMaxTrees, budget / 8 + 1024));
        m_TreeCalls.reserve(std::min(kMaxTreeCalls, budget / 2 + 8192));
        TreeReset();
    }
}

void BitSearch::Add(int v, int sign) {
    if (v > 0) {
        m_PlayerCount += sign;
        m_PlayerSum += sign > 0 ? static_cast<uint32_t>(v) : 0u - static_cast<uint32_t>(v);
    } else if (v < 0) {
        m_EnemyCount += sign;
    }
}

void BitSearch::Run() {
    // A fresh state: every pin set to A in order.
    for (int p = 0; p < m_PinCount; ++p) {
        m_Pins |= Bit(p);
        m_Key[0] |= Bit(p);
        m_Edges = (m_Edges & ~m_ShutMask[1][p]) | m_OpenMask[1][p];
    }
    TryPin(0, 0);
}

// ---- memo ------------------------------------------------------------------------------------

inline __attribute__((always_inline)) uint64_t BitSearch::Hash(const uint64_t* key) const {
    if (m_KeyWords == 1) {
        const uint64_t h = (key[0] & kLowMask) * 0x9E3779B97F4A7C15ull;
        return h ^ (h >> 29);
    }
    uint64_t h = 0;
    for (int i = 0; i < m_KeyWords; ++i) h = (h ^ (key[i] & (i + 1 == m_KeyWords ? kLowMask : ~uint64_t{0}))) * 0x9E3779B97F4A7C15ull;
    return h ^ (h >> 29);
}

void BitSearch::MemoGrow() {
    auto old = std::move(m_Slots);
    const size_t oldCap = m_Capacity;
    m_Capacity *= 2;
    // Recorded subtrees name memo slots, which move now.
    if (m_TreeOn) {
        TreeReset();
        if (m_Capacity >= (size_t{1} << 30)) m_TreeOn = false;
    }
    m_Slots.reset(static_cast<uint64_t*>(std::calloc(m_Capacity * m_KeyWords, 8)));
    if (!m_Slots) throw std::bad_alloc();
    const size_t mask = m_Capacity - 1;
    const size_t w = static_cast<size_t>(m_KeyWords);
    for (size_t i = 0; i < oldCap; ++i) {
        const uint64_t* s = &old[i * w];
        if ((s[w - 1] >> 56) == 0) continue;
        size_t j = Hash(s) & mask;
        while ((m_Slots[j * w + w - 1] >> 56) != 0) j = (j + 1) & mask;
        std::memcpy(&m_Slots[j * w], s, w * 8);
    }
}

inline __attribute__((always_inline)) uint8_t* BitSearch::MemoFindOrInsert(const uint64_t* key, uint64_t hash,
                                                                           int fresh, bool& isNew) {
    if ((m_Count + 1) * 2 > m_Capacity) [[unlikely]] {
        MemoGrow();
        hash = Hash(key);
    }
    const size_t mask = m_Capacity - 1;
    const size_t w = static_cast<size_t>(m_KeyWords);
    if (w == 1) {
        // One-word positions: the whole slot is the key plus the value byte.
        uint64_t* slots = m_Slots.get();
        const uint64_t k = key[0] & kLowMask;
        for (size_t j = hash & mask;; j = (j + 1) & mask) {
            const uint64_t s = slots[j];
            if ((s >> 56) == 0) {
                slots[j] = k | (static_cast<uint64_t>(fresh + 1) << 56);
                ++m_Count;
                isNew = true;
                return reinterpret_cast<uint8_t*>(&slots[j]) + 7;
            }
            if ((s & kLowMask) == k) {
                isNew = false;
                return reinterpret_cast<uint8_t*>(&slots[j]) + 7;
            }
        }
    }
    for (size_t j = hash & mask;; j = (j + 1) & mask) {
        uint64_t* s = &m_Slots[j * w];
        const uint64_t last = s[w - 1];
        if ((last >> 56) == 0) {
            std::memcpy(s, key, (w - 1) * 8);
            s[w - 1] = (key[w - 1] & kLowMask) | (static_cast<uint64_t>(fresh + 1) << 56);
            ++m_Count;
            isNew = true;
            // The value byte is the top byte of the little-endian word.
            return reinterpret_cast<uint8_t*>(&s[w - 1]) + 7;
        }
        if (((last ^ key[w - 1]) & kLowMask) == 0 && (w == 1 || std::memcmp(s, key, (w - 1) * 8) == 0)) {
            isNew = false;
            return reinterpret_cast<uint8_t*>(&s[w - 1]) + 7;
        }
    }
}

inline __attribute__((always_inline)) void BitSearch::SetField(int i, int v) {
    const uint64_t x = static_cast<uint64_t>(static_cast<int64_t>(v)) + m_ValueOffset;
    const int pos = m_PinCount + i * m_ValueBits;
    const int word = pos >> 6, off = pos & 63;
    m_Key[word] = (m_Key[word] & ~(m_FieldMask << off)) | (x << off);
    if (off + m_ValueBits > 64) {
        const int spill = 64 - off;
        m_Key[word + 1] = (m_Key[word + 1] & ~(m_FieldMask >> spill)) | (x >> spill);
    }
}

// ---- position --------------------------------------------------------------------------------

inline __attribute__((always_inline)) const uint64_t* BitSearch::Components() {
    // Up to ten edges every edge set has its own entry; beyond, sets share entries by hash.
    const size_t slot = m_Edges <= m_CacheMask ? static_cast<size_t>(m_Edges)
                                               : static_cast<size_t>((m_Edges * 0x9E3779B97F4A7C15ull) >> 40) & m_CacheMask;
    uint64_t* comps = &m_CacheComps[slot * static_cast<size_t>(m_NodeCount)];
    // (With all 64 edges open the tag wraps to 0 and that set is simply never kept.)
    if (m_CacheTag[slot] == m_Edges + 1) return comps;
    uint64_t adj[64];
    for (int i = 0; i < m_NodeCount; ++i) adj[i] = 0;
    for (uint64_t e = m_Edges; e; e &= e - 1) {
        const int j = Ctz(e);
        adj[m_EdgeX[j]] |= Bit(m_EdgeY[j]);
        adj[m_EdgeY[j]] |= Bit(m_EdgeX[j]);
    }
    uint64_t left = m_NodeCount == 64 ? ~uint64_t{0} : Bit(m_NodeCount) - 1;
    while (left) {
        const int i = Ctz(left);
        uint64_t comp = Bit(i), frontier = Bit(i);
        while (frontier) {
            const int v = Ctz(frontier);
            frontier &= frontier - 1;
            const uint64_t fresh = adj[v] & ~comp;
            comp |= fresh;
            frontier |= fresh;
        }
        for (uint64_t c = comp; c; c &= c - 1) comps[Ctz(c)] = comp;
        left &= ~comp;
    }
    m_CacheTag[slot] = m_Edges + 1;
    return comps;
}

inline __attribute__((always_inline)) bool BitSearch::FindMergePair(int& from, int& to) {
    // The first occupied node whose component holds another occupied node, and the lowest such
    // node: the pair the node-order walk over all pairs meets first. (An occupied node sharing a
    // component with a lower occupied one is never reached: the lower one returns first.)
    const uint64_t* comps = Components();
    for (uint64_t o = m_Occupied; o; o &= o - 1) {
        const int i = Ctz(o);
        const uint64_t others = comps[i] & m_Occupied & ~Bit(i);
        if (others) {
            from = i;
            to = Ctz(others);
            return true;
        }
    }
    return false;
}

inline __attribute__((always_inline)) bool BitSearch::IsGameOver(bool& isWin) const {
    isWin = false;
    if (m_PlayerCount > 0 && m_EnemyCount == 0) return (isWin = m_PlayerCount == 1);
    if (m_PlayerCount > 0 && m_EnemyCount > 0) {
        // Undecided when the smallest enemy is no bigger than all player crowds together, that
        // is when any enemy is.
        const int sum = static_cast<int>(m_PlayerSum);
        for (uint64_t e = m_Enemies; e; e &= e - 1)
            if (-m_Nodes[Ctz(e)] <= sum) return false;
    }
    return true;
}

std::string BitSearch::TempTry(int n) const { return JsonIntArray(Steps(n)) + "---" + JsonIntArray(Nodes()); }

void BitSearch::RecordWin(int c, int d) {
    if (c < m_R.minSolutionStep) {
        m_R.minSolutionStep = c;
        m_R.minSolutionPins = Steps(c);
        m_R.minDifficult = d;
        m_R.minSolutionCount = 1;
    } else if (c == m_R.minSolutionStep) {
        if (d < m_R.minDifficult) {
            m_R.minSolutionPins = Steps(c);
            m_R.minDifficult = d;
        }
        ++m_R.minSolutionCount;
        // A shorter win changes every open subtree's guard, so only wins at the shortest length
        // are ever replayed.
        if (m_TreeOn) {
            if (m_WinSteps.size() + static_cast<size_t>(c) > kMaxWinSteps) {
                m_TreeOn = false;
                return;
            }
            m_Wins.push_back(WinRec{d, static_cast<uint32_t>(m_WinSteps.size()), c});
            m_WinSteps.insert(m_WinSteps.end(), m_Steps, m_Steps + c);
        }
    }
}

// ---- search ----------------------------------------------------------------------------------

inline void BitSearch::TryPin(int n, int difficult) {
    if (!(n < m_Limits.maxStepCount && n <= m_R.minSolutionStep && m_R.countTry < m_Limits.maxTryCount)) return;
    if (m_Stop && m_Stop->load(std::memory_order_relaxed)) return;
    ++m_R.countTry;
    if (m_EmptyMoves >= m_PinCount) return;
    // The position is looked up first; start loading its memo slot.
    const uint64_t hash = Hash(m_Key);
    __builtin_prefetch(&m_Slots[(hash & (m_Capacity - 1)) * static_cast<size_t>(m_KeyWords)]);
    Expand(n, difficult, hash);
}

void BitSearch::Expand(int n, int difficult, uint64_t hash) {
    bool isNew = false;
    uint8_t* seen = MemoFindOrInsert(m_Key, hash, n, isNew);
    const uint32_t slot = m_TreeOn ? SlotOf(seen) : 0;
    if (!isNew) {
        if (*seen - 1 < n) return;  // cut: stays cut, so the caller's record need not list it
        if (*seen - 1 > n && m_TreeOn) TreeDropAtSlot(slot);
        *seen = static_cast<uint8_t>(n + 1);
    }
    const int c = n + 1;
    uint32_t tree = kNoTree;
    // Leaf level: every child is cut by the entry guard (past the step limit, or longer than a
    // win already found, where a win changes nothing either).
    if (c >= m_Limits.maxStepCount || c > m_R.minSolutionStep) {
        const uint64_t edges = m_Edges;
        const int fails = m_R.countFail, wins = m_R.minSolutionCount, shortest = m_R.minSolutionStep;
        ExpandLeaf(n, difficult, hash);
        // A leaf that changed nothing (no counted loss or win, the open edges as they were) went
        // exactly as a cut call would: the caller's record need not depend on its memo value.
        if (m_Edges == edges && m_R.countFail == fails && m_R.minSolutionCount == wins &&
            m_R.minSolutionStep == shortest)
            return;
    } else if (m_TreeOn) {
        tree = ExpandTree(n, difficult);
    } else {
        bool storable = false;
        Moves(n, difficult, nullptr, false, storable);
    }
    m_CallKind = kCallExpanded;
    m_CallSlot = slot;
    m_CallTree = tree;
}

void BitSearch::ExpandLeaf(int n, int difficult, uint64_t hash) {
    bool unused = false;
    if (!m_LeafOn) {
        Moves(n, difficult, nullptr, false, unused);
        return;
    }
    const int c = n + 1;
    const uint64_t k0 = m_KeyWords == 1 ? (m_Key[0] & kLowMask) : m_Key[0];
    const uint64_t k1 = m_KeyWords == 2 ? (m_Key[1] & kLowMask) : 0;
    const uint64_t edgesBefore = m_Edges & m_ReadEdges;
    Leaf* leaf = &LeafSlot(hash, edgesBefore);
    if (leaf->valid && leaf->k0 == k0 && leaf->k1 == k1 && leaf->edges == edgesBefore) {
        if (c > 3) m_R.countFail += leaf->fails;
        for (uint32_t w = leaf->winPins; w; w &= w - 1) {
            const int p = Ctz(w);
            m_Steps[n] = p + 1;
            RecordWin(c, difficult + ((leaf->dearWins >> p) & 1 ? 2 : 1));
        }
        m_Steps[n] = m_PinCount;
        m_Edges = leaf->edgesAfter;
        return;
    }
    if (++m_LeafMisses > m_Leaf.size() && m_Leaf.size() < kMaxLeaves) {
        m_LeafMisses = 0;
        m_Leaf.assign(m_Leaf.size() * 2, Leaf{});
        m_LeafMask = m_Leaf.size() - 1;
        leaf = &LeafSlot(hash, edgesBefore);
    }
    leaf->valid = 0;
    leaf->fails = 0;
    leaf->winPins = 0;
    leaf->dearWins = 0;
    Moves(n, difficult, leaf, false, unused);
    leaf->k0 = k0;
    leaf->k1 = k1;
    leaf->edges = edgesBefore;
    leaf->edgesAfter = m_Edges;
    leaf->valid = 1;
}

uint32_t BitSearch::ExpandTree(int n, int difficult) {
    const uint64_t k0 = m_KeyWords == 1 ? (m_Key[0] & kLowMask) : m_Key[0];
    const uint64_t k1 = m_KeyWords == 2 ? (m_Key[1] & kLowMask) : 0;
    const int best = m_R.minSolutionStep;
    const int em0 = m_EmptyMoves;
    const uint64_t edges0 = m_Edges & m_ReadEdges;
    if (const uint32_t known = *TreeFind(k0, k1, edges0, n, em0, best); known != kNoTree) {
        // The replayed calls must all fit in the budget, as they did when recorded.
        if (static_cast<long long>(m_R.countTry) + m_Trees[known].calls <= m_Limits.maxTryCount &&
            m_Trees[known].valid && !(m_Stop && m_Stop->load(std::memory_order_relaxed))) {
            TreeReplay(known, n, difficult);
            return known;
        }
    }
    const size_t openBase = m_Open.size();
    const int count0 = m_R.countTry, fails0 = m_R.countFail;
    const size_t wins0 = m_Wins.size(), trees0 = m_TreeReset;
    bool storable = true;
    Moves(n, difficult, nullptr, true, storable);

    uint32_t made = kUnstorable;
    // Not kept: a shorter win found inside (the guards changed on the way), a call refused by
    // the budget or the stop flag, slots that moved, or full tables.
    storable = storable && m_TreeOn && trees0 == m_TreeReset && m_R.minSolutionStep == best &&
               m_R.countTry < m_Limits.maxTryCount && !(m_Stop && m_Stop->load(std::memory_order_relaxed)) &&
               m_Trees.size() < kMaxTrees && m_TreeCalls.size() + (m_Open.size() - openBase) <= kMaxTreeCalls;
    // A value lowered later in the same run, or a contained subtree dropped since it was run,
    // means the run would not go the same way now.
    const size_t w = static_cast<size_t>(m_KeyWords);
    for (size_t i = openBase; storable && i < m_Open.size(); ++i) {
        const OpenCall& call = m_Open[i];
        storable = static_cast<int>(m_Slots[call.slot * w + w - 1] >> 56) - 1 == n + 1 &&
                   (call.tree == kNoTree || m_Trees[call.tree].valid);
    }
    if (storable) {
        made = static_cast<uint32_t>(m_Trees.size());
        m_Trees.push_back(Tree{.k0 = k0,
                               .k1 = k1,
                               .edges = edges0,
                               .edgesAfter = m_Edges,
                               .best = best,
                               .difficult = difficult,
                               .calls = static_cast<uint32_t>(m_R.countTry - count0),
                               .fails = static_cast<uint32_t>(m_R.countFail - fails0),
                               .winBegin = static_cast<uint32_t>(wins0),
                               .winEnd = static_cast<uint32_t>(m_Wins.size()),
                               .containers = kNoCall,
                               .n = static_cast<uint8_t>(n),
                               .emptyMoves = static_cast<uint8_t>(em0),
                               .valid = 1});
        for (size_t i = openBase; i < m_Open.size(); ++i) {
            const OpenCall& call = m_Open[i];
            const uint32_t id = static_cast<uint32_t>(m_TreeCalls.size());
            TreeCall rec{made, m_SlotCalls[call.slot] - 1, kNoCall};
            m_SlotCalls[call.slot] = id + 1;
            if (call.tree != kNoTree) {
                rec.nextInTree = m_Trees[call.tree].containers;
                m_Trees[call.tree].containers = id;
            }
            m_TreeCalls.push_back(rec);
        }
        if ((m_Trees.size() + 1) * 2 > m_TreeIndex.size()) {
            std::vector<uint32_t> old(m_TreeIndex.size() * 2, kNoTree);
            old.swap(m_TreeIndex);
            for (uint32_t v : old)
                if (v != kNoTree) {
                    const Tree& o = m_Trees[v];
                    *TreeFind(o.k0, o.k1, o.edges, o.n, o.emptyMoves, o.best) = v;
                }
        }
        *TreeFind(k0, k1, edges0, n, em0, best) = made;
    }
    m_Open.resize(openBase);
    return made;
}

void BitSearch::Moves(int n, int difficult, Leaf* leaf, bool record, bool& storable) {
    const int c = n + 1;
    for (int p = 0; p < m_PinCount; ++p) {
        const uint64_t bit = Bit(p);
        const int s = (m_Pins & bit) ? 1 : 0;
        m_Steps[n] = p + 1;
        m_Pins ^= bit;
        m_Key[0] ^= bit;
        m_Edges = (m_Edges & ~m_ShutMask[s ^ 1][p]) | m_OpenMask[s ^ 1][p];

        int from = 0, into = 0, a = 0, b = 0, cost = 2, mover = 0;
        const bool merged = FindMergePair(from, into);
        if (merged) {
            a = m_Nodes[from];
            b = m_Nodes[into];
            const int absA = a < 0 ? -a : a;
            const int absB = b < 0 ? -b : b;
            int target = into;
            mover = from;
            if (absA < absB || (absA == absB && (a > 0) - (a < 0) > (b > 0) - (b < 0))) {
                mover = into;
                target = from;
            }
            const int mv = m_Nodes[mover];
            const int r = mv >= 0 ? absA + absB : -(absA + absB);
            Add(a, -1);
            Add(b, -1);
            Add(r, +1);
            SetNode(mover, 0);
            SetNode(target, r);
            m_Occupied &= ~Bit(mover);
            cost = a + b >= 0 ? 1 : 2;
        } else {
            ++m_EmptyMoves;
        }
        const int d = difficult + cost;

        bool isWin = false;
        if (!IsGameOver(isWin)) {
            if (m_Limits.isLogSolve) m_Emit("tempTry: " + TempTry(c));
            m_CallKind = kCallNone;
            TryPin(c, d);
            // Cut calls stay cut (memo values only fall), so only expanded ones are noted.
            if (record && m_CallKind == kCallExpanded) {
                m_Open.push_back(OpenCall{m_CallSlot, m_CallTree});
                if (m_CallTree == kUnstorable) storable = false;
            }
        } else if (!isWin) {
            if (c > 3) ++m_R.countFail;
            if (leaf) ++leaf->fails;
            if (m_Limits.isLogSolve) m_Emit("loseTry: " + TempTry(c));
        } else {
            if (m_Limits.isLogSolve)
                m_Emit("solution: " + JsonIntArray(Steps(c)) + " --- Steps: " + std::to_string(c) +
                       " --- Result: 0 --- Difficult: " + std::to_string(d));
            RecordWin(c, d);
            if (leaf) {
                leaf->winPins |= static_cast<uint16_t>(1u << p);
                if (cost == 2) leaf->dearWins |= static_cast<uint16_t>(1u << p);
            }
        }

        if (merged) {
            Add(m_Nodes[from] + m_Nodes[into], -1);  // the merged crowd (the other node is 0)
            Add(a, +1);
            Add(b, +1);
            SetNode(from, a);
            SetNode(into, b);
            m_Occupied |= Bit(mover);
        } else {
            --m_EmptyMoves;
        }
        // Switching back is the literal switch, not a restore: with shared edges it may leave a
        // different set of open edges than before the move.
        m_Pins ^= bit;
        m_Key[0] ^= bit;
        m_Edges = (m_Edges & ~m_ShutMask[s][p]) | m_OpenMask[s][p];
    }
}

// ---- recorded subtrees -----------------------------------------------------------------------

void BitSearch::TreeReset() {
    ++m_TreeReset;
    m_Trees.clear();
    m_TreeCalls.clear();
    m_TreeIndex.assign(4096, kNoTree);
    m_SlotCalls.reset(static_cast<uint32_t*>(std::calloc(m_Capacity, sizeof(uint32_t))));
    if (!m_SlotCalls) throw std::bad_alloc();
}

uint32_t* BitSearch::TreeFind(uint64_t k0, uint64_t k1, uint64_t edges, int n, int em, int best) {
    uint64_t h = k0 * 0x9E3779B97F4A7C15ull;
    h ^= (k1 + 0x632BE59BD9B4E019ull) * 0xC2B2AE3D27D4EB4Full;
    h ^= (edges + 0x165667B19E3779F9ull) * 0xD6E8FEB86659FD93ull;
    h ^= (static_cast<uint64_t>(n) | static_cast<uint64_t>(em) << 8 | static_cast<uint64_t>(static_cast<uint32_t>(best)) << 16) *
         0xFF51AFD7ED558CCDull;
    h ^= h >> 31;
    const size_t mask = m_TreeIndex.size() - 1;
    for (size_t j = h & mask;; j = (j + 1) & mask) {
        uint32_t& v = m_TreeIndex[j];
        if (v == kNoTree) return &v;
        const Tree& t = m_Trees[v];
        if (t.k0 == k0 && t.k1 == k1 && t.edges == edges && t.n == n && t.emptyMoves == em && t.best == best) return &v;
    }
}

void BitSearch::TreeDropAtSlot(uint32_t slot) {
    for (uint32_t c = m_SlotCalls[slot]; c != 0; c = m_TreeCalls[c - 1].nextAtSlot + 1) m_Dropping.push_back(m_TreeCalls[c - 1].owner);
    m_SlotCalls[slot] = 0;
    while (!m_Dropping.empty()) {
        Tree& t = m_Trees[m_Dropping.back()];
        m_Dropping.pop_back();
        if (!t.valid) continue;
        t.valid = 0;
        for (uint32_t c = t.containers; c != kNoCall; c = m_TreeCalls[c].nextInTree) m_Dropping.push_back(m_TreeCalls[c].owner);
        t.containers = kNoCall;
    }
}

void BitSearch::TreeReplay(uint32_t tree, int n, int difficult) {
    const Tree t = m_Trees[tree];
    m_R.countTry += static_cast<int>(t.calls);
    m_R.countFail += static_cast<int>(t.fails);
    for (uint32_t w = t.winBegin; w < t.winEnd; ++w) {
        const WinRec win = m_Wins[w];  // a copy: RecordWin appends to the log
        for (int k = n; k < win.c; ++k) m_Steps[k] = m_WinSteps[win.at + static_cast<uint32_t>(k)];
        RecordWin(win.c, win.d - t.difficult + difficult);
    }
    m_Steps[n] = m_PinCount;
    m_Edges = t.edgesAfter;
}

}  // namespace Tarn::detail
