/*
 * Keeps one position of a search over a graph, plus a hash memo of the positions met so far.
 * SetPin rewrites edge flags, FindMergePair finds two occupied nodes joined by open edges, SetMove
 * merges their values and IsGameOver judges what remains. CompactKey packs pins and nodes into the
 * fixed-width words that StateDict::FindOrInsert looks up. No undo record is kept, so a caller
 * that backtracks has to save and restore the old values itself.
 */
#include "procedural/StateGraph.h"

#include <climits>
#include <cstdlib>
#include <cstring>

namespace Tarn {

// ---- StateDict -------------------------------------------------------------------------------

void StateDict::Reset(size_t keyWords) {
    // A width of 0 is raised to 1, so a graph without pins or nodes still has one word to hash;
    // StateGraph allocates a spare key word that makes this read valid.
    m_KeyWords = keyWords == 0 ? 1 : keyWords;
    Clear();
}

void StateDict::Clear() {
    m_Count = 0;
    m_Arena.clear();
    m_Values.clear();
    // The slot count must stay a power of two, because probing uses size - 1 as a bit mask; Grow
    // keeps this by doubling.
    m_Slots.assign(1024, 0);
    m_SlotHash.assign(1024, 0);
}

uint64_t StateDict::Hash(const uint32_t* key) const {
    uint64_t h = 0x9E3779B97F4A7C15ull ^ m_KeyWords;
    for (size_t i = 0; i < m_KeyWords; ++i) {
        h ^= key[i];
        h *= 0xBF58476D1CE4E5B9ull;
        h ^= h >> 29;
    }
    h *= 0x94D049BB133111EBull;
    // Folds the high half into the low bits, which pick the slot and are kept in m_SlotHash.
    h ^= h >> 32;
    return h;
}

// Probes linearly from the hashed slot until it meets the key or an empty slot. The returned
// reference points into m_Values, so a later insertion can reallocate and invalidate it.
int& StateDict::FindOrInsert(const uint32_t* key, int fresh, bool& isNew) {
    if (m_Slots.empty()) Clear();
    // Keeps the table at most half full, which guarantees an empty slot to end the probe loop.
    // With 1024 slots, 512 keys fit; the next call gives 513 * 2 = 1026 and doubles the table
    // first.
    if ((m_Count + 1) * 2 > m_Slots.size()) Grow();
    uint64_t h = Hash(key);
    size_t mask = m_Slots.size() - 1;
    size_t i = h & mask;
    for (;; i = (i + 1) & mask) {
        uint32_t s = m_Slots[i];
        if (s == 0) break;
        if (m_SlotHash[i] == static_cast<uint32_t>(h) &&
            std::memcmp(&m_Arena[(s - 1) * m_KeyWords], key, m_KeyWords * 4) == 0) {
            isNew = false;
            return m_Values[s - 1];
        }
    }
    isNew = true;
    // Arena, values and count grow together: stored key k starts at word k * m_KeyWords, its value
    // is m_Values[k] and its slot holds k + 1, as 0 marks an empty slot.
    m_Arena.insert(m_Arena.end(), key, key + m_KeyWords);
    m_Values.push_back(fresh);
    ++m_Count;
    m_Slots[i] = static_cast<uint32_t>(m_Count);
    m_SlotHash[i] = static_cast<uint32_t>(h);
    return m_Values.back();
}

// Rebuilds only the slots from the arena. Stored keys are distinct, so no compare is needed, and
// their indexes and values stay as they are.
void StateDict::Grow() {
    size_t cap = m_Slots.size() * 2;
    m_Slots.assign(cap, 0);
    m_SlotHash.assign(cap, 0);
    size_t mask = cap - 1;
    for (size_t k = 0; k < m_Count; ++k) {
        uint64_t h = Hash(&m_Arena[k * m_KeyWords]);
        size_t i = h & mask;
        while (m_Slots[i] != 0) i = (i + 1) & mask;
        m_Slots[i] = static_cast<uint32_t>(k + 1);
        m_SlotHash[i] = static_cast<uint32_t>(h);
    }
}

// ---- StateGraph ------------------------------------------------------------------------------

StateGraph::StateGraph(const DataGraph& graph, const std::vector<int>& levelNumberInRoom)
    : edges(graph.listEdge.size(), false),
      pins(graph.listPinA.size(), true),
      nodes(levelNumberInRoom),
      visitNodes(graph.listNode.size(), false),
      dataGraph(&graph) {
    // A short number list is padded with empty nodes and a long one is cut to the node count.
    nodes.resize(graph.listNode.size(), 0);
    m_PinWords = (pins.size() + 31) / 32;
    m_Key.assign(m_PinWords + nodes.size() + 1, 0);
    // Node numbers start at 1 and index these arrays directly, hence the extra element.
    m_Parent.assign(nodes.size() + 1, 0);
    m_First.assign(nodes.size() + 1, 0);
    m_Second.assign(nodes.size() + 1, 0);
    stateDict.Reset(CompactKeyWords());
    // Edges start closed; putting the pins in position A in ascending order opens theirs, and for
    // an edge named by several pins the last write counts.
    for (int p = 1; p <= graph.GetPinCount(); ++p) SetPin(p, true);
}

void StateGraph::SetPin(int pin, bool pinState) {
    pins[pin - 1] = pinState;
    const Vector3Int& a = dataGraph->listPinA[pin - 1];
    const Vector3Int& b = dataGraph->listPinB[pin - 1];
    const Vector3Int& open = pinState ? a : b;
    const Vector3Int& shut = pinState ? b : a;
    // Component by component, shut first then open: the last write wins for shared edges.
    if (shut.x > 0) edges[shut.x - 1] = false;
    if (open.x > 0) edges[open.x - 1] = true;
    // Can close an edge opened just before. With A = (1,2,0) and B = (3,1,0), moving to A closes
    // 3, opens 1, closes 1 and opens 2, so only edge 2 ends open.
    if (shut.y > 0) edges[shut.y - 1] = false;
    if (open.y > 0) edges[open.y - 1] = true;
    if (shut.z > 0) edges[shut.z - 1] = false;
    if (open.z > 0) edges[open.z - 1] = true;
}

// Empties nodeFrom and gives nodeTo the sum of both magnitudes with the sign of nodeFrom: 5 moved
// onto -3 leaves 8, while -3 moved onto 5 leaves -8.
void StateGraph::SetMove(int nodeFrom, int nodeTo) {
    int a = nodes[nodeFrom - 1];
    int b = nodes[nodeTo - 1];
    // Summed wide and clamped: a merged crowd near the 32-bit range must not change sides.
    long long size = std::llabs(static_cast<long long>(a)) + std::llabs(static_cast<long long>(b));
    if (size > INT_MAX) size = INT_MAX;
    nodes[nodeFrom - 1] = 0;
    nodes[nodeTo - 1] = static_cast<int>(a >= 0 ? size : -size);
}

void StateGraph::ResetVisitNodes() { visitNodes.assign(visitNodes.size(), false); }

// Depth-first walk over open edges. Marks left by an earlier walk would cut this one short, so
// start it through CheckIsNodeConnect, which clears them.
bool StateGraph::IsNodeConnect(int nodeA, int nodeB) {
    if (visitNodes[nodeA - 1]) return false;
    visitNodes[nodeA - 1] = true;
    const int e = dataGraph->GetEdgeCount();
    for (int j = 1; j <= e; ++j) {
        if (!edges[j - 1]) continue;
        int o = DataGraph::GetNodeConnect(dataGraph->listEdge[j - 1], nodeA);
        if (o > 0 && (o == nodeB || IsNodeConnect(o, nodeB))) return true;
    }
    return false;
}

bool StateGraph::CheckIsNodeConnect(int nodeA, int nodeB) {
    ResetVisitNodes();
    return IsNodeConnect(nodeA, nodeB);
}

// Returns true when play has ended, with isWin telling how. One positive node and no negative one
// is a win; several positive ones alone play on. With both signs, [3,-2,-9] continues because 2 <=
// 3, while [3,-4] ends without a win. No positive node also ends without a win.
bool StateGraph::IsGameOver(bool& isWin, int& result) const {
    isWin = false;
    result = 0;
    int p = 0, q = 0;
    long long s = 0;
    long long m = INT_MAX;
    for (int v : nodes) {
        if (v > 0) {
            ++p;
            s += v;
        } else if (v < 0) {
            ++q;
            // Negated in 64 bits because the lowest int has no positive counterpart.
            long long av = -static_cast<long long>(v);
            if (av < m) m = av;
        }
    }
    // The player side's total is a 32-bit sum in the model.
    s = static_cast<int>(static_cast<uint32_t>(s));
    if (p > 0 && q == 0) {
        if (p == 1) {
            isWin = true;
            return true;
        }
        return false;
    }
    // A tie plays on. The wrapped total can be negative: two crowds of 2000000000 give -294967296,
    // which ends the game against any negative node.
    if (p > 0 && q > 0 && m <= s) return false;
    return true;
}

std::string StateGraph::JsonState() const { return JsonBoolArray(pins) + JsonIntArray(nodes); }

std::string StateGraph::GetTempTry(const std::vector<int>& pinSteps) const {
    return JsonIntArray(pinSteps) + "---" + JsonIntArray(nodes);
}

int StateGraph::FindRoot(int v) {
    while (m_Parent[v] != v) {
        // Halves the path while climbing, which keeps later lookups short.
        m_Parent[v] = m_Parent[m_Parent[v]];
        v = m_Parent[v];
    }
    return v;
}

// Joins the ends of open edges into components with union-find, then picks the pair. The output
// arguments are left untouched when the result is false.
bool StateGraph::FindMergePair(int& nodeFrom, int& nodeTo) {
    const int n = static_cast<int>(nodes.size());
    for (int i = 1; i <= n; ++i) {
        m_Parent[i] = i;
        m_First[i] = 0;
        m_Second[i] = 0;
    }
    const int e = static_cast<int>(edges.size());
    const Vector2Int* list = dataGraph->listEdge.data();
    for (int j = 0; j < e; ++j) {
        if (!edges[j]) continue;
        int ra = FindRoot(list[j].x), rb = FindRoot(list[j].y);
        if (ra != rb) m_Parent[ra] = rb;
    }
    // Per component, its two lowest occupied nodes; the lexicographically first pair belongs to the
    // component whose lowest occupied node is lowest among those with two.
    for (int i = 1; i <= n; ++i) {
        if (nodes[i - 1] == 0) continue;
        int r = FindRoot(i);
        if (m_First[r] == 0) m_First[r] = i;
        else if (m_Second[r] == 0) m_Second[r] = i;
    }
    for (int i = 1; i <= n; ++i) {
        if (nodes[i - 1] == 0) continue;
        int r = FindRoot(i);
        // Holds only for the lowest occupied node of a component, so the ascending scan yields the
        // lowest nodeFrom. With 1, 2 and 5 occupied and only 2 and 5 joined, node 1 is passed over
        // and the pair is (2,5).
        if (m_First[r] == i && m_Second[r] != 0) {
            nodeFrom = i;
            nodeTo = m_Second[r];
            return true;
        }
    }
    return false;
}

// Sets one bit per pin in position A, so pin index 33 lands in word 1, bit 1. Node values follow
// as raw 32-bit words, which keeps 5 and -5 distinct. The shared buffer is overwritten by each
// call.
const uint32_t* StateGraph::CompactKey() {
    for (size_t w = 0; w < m_PinWords; ++w) m_Key[w] = 0;
    for (size_t p = 0; p < pins.size(); ++p)
        if (pins[p]) m_Key[p >> 5] |= 1u << (p & 31);
    for (size_t i = 0; i < nodes.size(); ++i) m_Key[m_PinWords + i] = static_cast<uint32_t>(nodes[i]);
    return m_Key.data();
}

}  // namespace Tarn
