#include "procedural/BitSearch.h"

#include <algorithm>
#include <cstring>

namespace Tarn::detail {

namespace {
inline int Ctz(uint64_t v) { return __builtin_ctzll(v); }
inline uint64_t Bit(int i) { return uint64_t{1} << i; }
}  // namespace

BitSearch::BitSearch(const DataGraph& g, const std::vector<int>& numbers, const SolveLimits& limits, SolveResult& result,
                     const std::function<void(const std::string&)>& emit, const std::atomic<bool>* stop)
    : m_G(g), m_Limits(limits), m_R(result), m_Emit(emit), m_Stop(stop) {
    m_NodeCount = g.GetNodeCount();
    m_PinCount = g.GetPinCount();
    for (const auto& e : g.listEdge) {
        m_EdgeX.push_back(e.x - 1);
        m_EdgeY.push_back(e.y - 1);
    }
    // Net effect of one switch: per edge, whichever of the six writes (shut x, open x, shut y, ...)
    // comes last.
    for (int st = 0; st < 2; ++st) {
        m_OpenMask[st].assign(m_PinCount, 0);
        m_ShutMask[st].assign(m_PinCount, 0);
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
    m_Nodes = numbers;
    m_Nodes.resize(m_NodeCount, 0);
    // Crowds only merge, so no value ever exceeds the total size: pack values as narrow as it allows.
    long long total = 0;
    for (int v : m_Nodes) total += v < 0 ? -static_cast<long long>(v) : v;
    m_ValueBytes = total <= 127 ? 1 : total <= 32767 ? 2 : 4;
    m_KeyWords = 1 + (static_cast<size_t>(m_NodeCount) * m_ValueBytes + 7) / 8;
    m_SlotWords = m_KeyWords + 1;
    m_Capacity = 1024;
    m_Slots.assign(m_Capacity * m_SlotWords, 0);
    for (size_t i = 0; i < m_Capacity; ++i) m_Slots[i * m_SlotWords + m_KeyWords] = ~uint64_t{0};
    m_Steps.reserve(128);
    const size_t entries = g.GetEdgeCount() >= 10 ? 1024 : size_t{1} << g.GetEdgeCount();
    m_CacheMask = entries - 1;
    m_CacheTag.assign(entries, 0);
    m_CacheValid.assign(entries, 0);
    m_CacheComps.reset(new uint64_t[entries * static_cast<size_t>(std::max(1, m_NodeCount))]);
}

void BitSearch::Run() {
    // A fresh state: every pin set to A in order.
    m_Pins = 0;
    for (int p = 0; p < m_PinCount; ++p) {
        m_Pins |= Bit(p);
        m_Edges = (m_Edges & ~m_ShutMask[1][p]) | m_OpenMask[1][p];
    }
    TryPin(0, 0);
}

uint64_t BitSearch::Hash(const uint64_t* key) const {
    uint64_t h = 0x9E3779B97F4A7C15ull;
    for (size_t i = 0; i < m_KeyWords; ++i) {
        h = (h ^ key[i]) * 0xBF58476D1CE4E5B9ull;
        h ^= h >> 31;
    }
    return h;
}

void BitSearch::MemoGrow() {
    std::vector<uint64_t> old = std::move(m_Slots);
    size_t oldCap = m_Capacity;
    m_Capacity *= 2;
    m_Slots.assign(m_Capacity * m_SlotWords, 0);
    for (size_t i = 0; i < m_Capacity; ++i) m_Slots[i * m_SlotWords + m_KeyWords] = ~uint64_t{0};
    const size_t mask = m_Capacity - 1;
    for (size_t i = 0; i < oldCap; ++i) {
        const uint64_t* s = &old[i * m_SlotWords];
        if (s[m_KeyWords] == ~uint64_t{0}) continue;
        size_t j = Hash(s) & mask;
        while (m_Slots[j * m_SlotWords + m_KeyWords] != ~uint64_t{0}) j = (j + 1) & mask;
        std::memcpy(&m_Slots[j * m_SlotWords], s, m_SlotWords * 8);
    }
}

int* BitSearch::MemoFindOrInsert(const uint64_t* key, int fresh, bool& isNew) {
    if ((m_Count + 1) * 2 > m_Capacity) MemoGrow();
    const size_t mask = m_Capacity - 1;
    for (size_t j = Hash(key) & mask;; j = (j + 1) & mask) {
        uint64_t* s = &m_Slots[j * m_SlotWords];
        if (s[m_KeyWords] == ~uint64_t{0}) {
            std::memcpy(s, key, m_KeyWords * 8);
            s[m_KeyWords] = static_cast<uint64_t>(fresh);
            ++m_Count;
            isNew = true;
            return reinterpret_cast<int*>(&s[m_KeyWords]);
        }
        bool same = true;
        for (size_t w = 0; w < m_KeyWords; ++w)
            if (s[w] != key[w]) {
                same = false;
                break;
            }
        if (same) {
            isNew = false;
            return reinterpret_cast<int*>(&s[m_KeyWords]);
        }
    }
}

void BitSearch::PackKey(uint64_t* key) const {
    key[0] = m_Pins;
    for (size_t w = 1; w < m_KeyWords; ++w) key[w] = 0;
    uint8_t* bytes = reinterpret_cast<uint8_t*>(key + 1);
    switch (m_ValueBytes) {
        case 1:
            for (int i = 0; i < m_NodeCount; ++i) bytes[i] = static_cast<uint8_t>(m_Nodes[i]);
            break;
        case 2:
            for (int i = 0; i < m_NodeCount; ++i) {
                uint16_t v = static_cast<uint16_t>(m_Nodes[i]);
                std::memcpy(bytes + 2 * i, &v, 2);
            }
            break;
        default:
            std::memcpy(bytes, m_Nodes.data(), 4 * static_cast<size_t>(m_NodeCount));
    }
}

const uint64_t* BitSearch::Components() {
    // Up to ten edges every edge set has its own entry; beyond, sets share entries by hash.
    size_t slot = m_Edges <= m_CacheMask ? static_cast<size_t>(m_Edges)
                                         : static_cast<size_t>((m_Edges * 0x9E3779B97F4A7C15ull) >> 40) & m_CacheMask;
    uint64_t* comps = &m_CacheComps[slot * static_cast<size_t>(m_NodeCount)];
    if (m_CacheValid[slot] && m_CacheTag[slot] == m_Edges) return comps;
    uint64_t adj[64];
    for (int i = 0; i < m_NodeCount; ++i) adj[i] = 0;
    for (uint64_t e = m_Edges; e; e &= e - 1) {
        int j = Ctz(e);
        adj[m_EdgeX[j]] |= Bit(m_EdgeY[j]);
        adj[m_EdgeY[j]] |= Bit(m_EdgeX[j]);
    }
    uint64_t left = m_NodeCount == 64 ? ~uint64_t{0} : Bit(m_NodeCount) - 1;
    while (left) {
        int i = Ctz(left);
        uint64_t comp = Bit(i), frontier = Bit(i);
        while (frontier) {
            int v = Ctz(frontier);
            frontier &= frontier - 1;
            uint64_t fresh = adj[v] & ~comp;
            comp |= fresh;
            frontier |= fresh;
        }
        for (uint64_t c = comp; c; c &= c - 1) comps[Ctz(c)] = comp;
        left &= ~comp;
    }
    m_CacheValid[slot] = 1;
    m_CacheTag[slot] = m_Edges;
    return comps;
}

bool BitSearch::FindMergePair(int& from, int& to) {
    uint64_t occupied = 0;
    for (int i = 0; i < m_NodeCount; ++i)
        if (m_Nodes[i] != 0) occupied |= Bit(i);
    // The first occupied node whose component holds another occupied node, and the lowest such
    // node: the pair the node-order walk over all pairs meets first. (An occupied node sharing a
    // component with a lower occupied one is never reached: the lower one returns first.)
    const uint64_t* comps = Components();
    for (uint64_t o = occupied; o; o &= o - 1) {
        int i = Ctz(o);
        uint64_t others = comps[i] & occupied & ~Bit(i);
        if (others) {
            from = i + 1;
            to = Ctz(others) + 1;
            return true;
        }
    }
    return false;
}

bool BitSearch::IsGameOver(bool& isWin) const {
    isWin = false;
    int p = 0, q = 0;
    uint32_t s = 0;
    long long m = 2147483647;
    for (int i = 0; i < m_NodeCount; ++i) {
        int v = m_Nodes[i];
        if (v > 0) {
            ++p;
            s += static_cast<uint32_t>(v);
        } else if (v < 0) {
            ++q;
            long long av = -static_cast<long long>(v);
            if (av < m) m = av;
        }
    }
    if (p > 0 && q == 0) return (isWin = p == 1);
    if (p > 0 && q > 0 && m <= static_cast<int>(s)) return false;
    return true;
}

std::string BitSearch::TempTry() const { return JsonIntArray(m_Steps) + "---" + JsonIntArray(m_Nodes); }

void BitSearch::RecordWin(int c, int d) {
    if (c < m_R.minSolutionStep) {
        m_R.minSolutionStep = c;
        m_R.minSolutionPins = m_Steps;
        m_R.minDifficult = d;
        m_R.minSolutionCount = 1;
    } else if (c == m_R.minSolutionStep) {
        if (d < m_R.minDifficult) {
            m_R.minSolutionPins = m_Steps;
            m_R.minDifficult = d;
        }
        ++m_R.minSolutionCount;
    }
}

void BitSearch::TryPin(int n, int difficult) {
    if (!(n < m_Limits.maxStepCount && n <= m_R.minSolutionStep && m_R.countTry < m_Limits.maxTryCount)) return;
    if (m_Stop && m_Stop->load(std::memory_order_relaxed)) return;
    ++m_R.countTry;
    if (m_EmptyMoves >= m_PinCount) return;

    uint64_t key[1 + 32];
    PackKey(key);
    bool isNew = false;
    int* seen = MemoFindOrInsert(key, n, isNew);
    if (!isNew) {
        if (*seen < n) return;
        *seen = n;
    }

    for (int p = 0; p < m_PinCount; ++p) {
        const uint64_t bit = Bit(p);
        const int s = (m_Pins & bit) ? 1 : 0;
        const int to = s ^ 1;
        const uint64_t edgesBefore = m_Edges;
        m_Steps.push_back(p + 1);
        m_Pins ^= bit;
        m_Edges = (m_Edges & ~m_ShutMask[to][p]) | m_OpenMask[to][p];

        int from = 0, into = 0, a = 0, b = 0, cost = 2;
        const bool merged = FindMergePair(from, into);
        if (merged) {
            a = m_Nodes[from - 1];
            b = m_Nodes[into - 1];
            const int absA = a < 0 ? -a : a;
            const int absB = b < 0 ? -b : b;
            int mover = from, target = into;
            if (absA < absB || (absA == absB && (a > 0) - (a < 0) > (b > 0) - (b < 0))) {
                mover = into;
                target = from;
            }
            const int mv = m_Nodes[mover - 1];
            const int size = static_cast<int>(static_cast<uint32_t>(absA) + static_cast<uint32_t>(absB));
            m_Nodes[mover - 1] = 0;
            m_Nodes[target - 1] = mv >= 0 ? size : -size;
            cost = static_cast<int64_t>(a) + b >= 0 ? 1 : 2;
        } else {
            ++m_EmptyMoves;
        }
        const int d = difficult + cost;

        bool isWin = false;
        if (!IsGameOver(isWin)) {
            if (m_Limits.isLogSolve) m_Emit("tempTry: " + TempTry());
            TryPin(n + 1, d);
        } else if (!isWin) {
            if (m_Steps.size() > 3) ++m_R.countFail;
            if (m_Limits.isLogSolve) m_Emit("loseTry: " + TempTry());
        } else {
            if (m_Limits.isLogSolve)
                m_Emit("solution: " + JsonIntArray(m_Steps) + " --- Steps: " + std::to_string(m_Steps.size()) +
                       " --- Result: 0 --- Difficult: " + std::to_string(d));
            RecordWin(static_cast<int>(m_Steps.size()), d);
        }

        if (merged) {
            m_Nodes[from - 1] = a;
            m_Nodes[into - 1] = b;
        } else {
            --m_EmptyMoves;
        }
        // Switching back is the literal switch, not a restore: with shared edges it may leave a
        // different set of open edges than before the move.
        (void)edgesBefore;
        m_Pins ^= bit;
        m_Edges = (m_Edges & ~m_ShutMask[s][p]) | m_OpenMask[s][p];
        m_Steps.pop_back();
    }
}

}  // namespace Tarn::detail
