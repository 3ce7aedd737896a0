#pragma once
// The solver's search on bit sets, for graphs of at most 64 nodes, edges and pins. Pins and open
// edges are 64-bit masks; a pin switch is two mask operations with the same last-write-wins
// result as switching edge by edge. Positions are packed bit by bit (pins, then node values in
// as few bits as the level's total crowd size needs) into a few words, with the memo value in the
// top byte of the last word. Expansions that come back are taken from caches (leaves below the
// step limit, and whole recorded subtrees) with the counts they would give, call for call.
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "procedural/DataGraph.h"
#include "procedural/Solver.h"

namespace Tarn::detail {

class BitSearch {
public:
    static bool Fits(const DataGraph& g, const std::vector<int>& numbers);

    BitSearch(const DataGraph& g, const std::vector<int>& numbers, const SolveLimits& limits, SolveResult& result,
              const std::function<void(const std::string&)>& emit, const std::atomic<bool>* stop);

    void Run();

private:
    static constexpr int kMaxKeyWords = 40;
    static constexpr int kMaxDepth = 160;  // merges < 64 plus empty moves <= 64 bound every path

    // One search step: the entry guard, the call count and the empty-move limit (inlined into the
    // caller), then the memo and the moves.
    void TryPin(int n, int difficult);
    void Expand(int n, int difficult, uint64_t hash);
    void ExpandLeaf(int n, int difficult, uint64_t hash);
    uint32_t ExpandTree(int n, int difficult);
    bool FindMergePair(int& from, int& to);
    const uint64_t* Components();
    bool IsGameOver(bool& isWin) const;
    // Writes node i's value into its bit field of the position key.
    void SetField(int i, int v);
    void SetNode(int i, int v) {
        m_Nodes[i] = v;
        SetField(i, v);
        if (v < 0) m_Enemies |= uint64_t{1} << i;
        else m_Enemies &= ~(uint64_t{1} << i);
    }
    std::vector<int> Steps(int n) const { return std::vector<int>(m_Steps, m_Steps + n); }
    std::vector<int> Nodes() const { return std::vector<int>(m_Nodes, m_Nodes + m_NodeCount); }
    std::string TempTry(int n) const;
    void RecordWin(int c, int d);
    void Add(int v, int sign);

    // Memo: m_KeyWords words per slot; the top byte of the last word is 0 when the slot is empty,
    // else the stored path length + 1 (paths are shorter than 255 moves).
    uint8_t* MemoFindOrInsert(const uint64_t* key, uint64_t hash, int fresh, bool& isNew);
    void MemoGrow();
    uint64_t Hash(const uint64_t* key) const;

    const SolveLimits m_Limits;
    SolveResult& m_R;
    const std::function<void(const std::string&)>& m_Emit;
    const std::atomic<bool>* m_Stop;

    int m_NodeCount, m_PinCount;
    // Fixed arrays, not vectors: the move loop reads them on every switch.
    uint64_t m_OpenMask[2][64] = {}, m_ShutMask[2][64] = {};  // [position][pin]: edges a switch to it opens / shuts
    int m_EdgeX[64] = {}, m_EdgeY[64] = {};                  // endpoints, from 0
    uint64_t m_Edges = 0;
    uint64_t m_ReadEdges = ~uint64_t{0};  // edges an expansion reads before writing them
    uint64_t m_Pins = 0;  // bit set = position A
    int m_Nodes[64] = {};
    uint64_t m_Occupied = 0;
    uint64_t m_Enemies = 0;  // nodes with a negative value
    int m_PlayerCount = 0, m_EnemyCount = 0;
    uint32_t m_PlayerSum = 0;
    int m_EmptyMoves = 0;
    int m_Steps[kMaxDepth + 1] = {};

    // Edge set -> component mask of every node, direct-mapped.
    size_t m_CacheMask = 0;
    std::unique_ptr<uint64_t[]> m_CacheTag;  // the edge set + 1, 0 for none
    std::unique_ptr<uint64_t[]> m_CacheComps;

    int m_ValueBits = 32;
    uint64_t m_ValueOffset = 0;
    int m_KeyWords = 1;
    uint64_t m_Key[kMaxKeyWords] = {};  // the current position, kept up to date move by move
    uint64_t m_FieldMask = 0;
    struct FreeDeleter {
        void operator()(void* p) const { std::free(p); }
    };
    std::unique_ptr<uint64_t[], FreeDeleter> m_Slots;
    size_t m_Capacity = 0;
    size_t m_Count = 0;

    // Expansions one move above the step limit: every child is cut by the entry guard, so the
    // outcome (losses, and the winning switches with their costs) and the open edges left behind
    // depend only on the position and the open edges at entry. Kept direct-mapped.
    struct Leaf {
        uint64_t k0 = 0, k1 = 0, edges = 0, edgesAfter = 0;
        uint8_t valid = 0, fails = 0;
        uint16_t winPins = 0, dearWins = 0;  // switches that win, and those of them costing 2
    };
    // Every switch from the current position, in pin order. With `leaf`, the outcome is written
    // into it; with `record`, each counted call is noted for the subtree being recorded.
    void Moves(int n, int difficult, Leaf* leaf, bool record, bool& storable);
    bool m_LeafOn = false;
    size_t m_LeafMask = 0;
    size_t m_LeafMisses = 0;
    static constexpr size_t kMaxLeaves = size_t{1} << 16;
    std::vector<Leaf> m_Leaf;
    Leaf& LeafSlot(uint64_t hash, uint64_t edges) {
        return m_Leaf[(hash ^ (edges * 0xC2B2AE3D27D4EB4Full) ^ (edges >> 31)) & m_LeafMask];
    }

    // Subtrees. A position expanded again at the same depth, with the same open edges, empty moves
    // and shortest win, runs exactly as before as long as every call in it meets the memo as it
    // did. Memo values only fall: a cut call stays cut and an insertion changes no call, so only
    // an expanded call whose value is lowered later goes differently. Each recorded subtree is
    // listed under the memo slot of every call it expanded and under each subtree it contains; a
    // lowered value drops the subtrees listed under its slot and, through them, every subtree
    // containing them. A replay adds the recorded counts, wins and open edges.
    struct Tree {
        uint64_t k0, k1, edges, edgesAfter;
        int best, difficult;
        uint32_t calls, fails, winBegin, winEnd;
        uint32_t containers;  // first call naming this subtree as its own, or kNoCall
        uint8_t n, emptyMoves, valid;
    };
    struct TreeCall {  // an expanded call inside a recorded subtree, as listed for dropping
        uint32_t owner;                   // the subtree it belongs to
        uint32_t nextAtSlot, nextInTree;  // the next call with the same memo slot / the same own subtree
    };
    struct OpenCall {
        uint32_t slot, tree;
    };
    struct WinRec {
        int d;
        uint32_t at;  // its steps in m_WinSteps
        int c;
    };
    static constexpr uint32_t kNoTree = 0xFFFFFFFFu, kUnstorable = 0xFFFFFFFEu, kNoCall = 0xFFFFFFFFu;
    enum CallKind : uint8_t { kCallNone, kCallExpanded };
    uint32_t* TreeFind(uint64_t k0, uint64_t k1, uint64_t edges, int n, int em, int best);
    void TreeDropAtSlot(uint32_t slot);
    void TreeReplay(uint32_t tree, int n, int difficult);
    void TreeReset();
    uint32_t SlotOf(const uint8_t* value) const {
        return static_cast<uint32_t>((reinterpret_cast<const uint64_t*>(value - 7) - m_Slots.get()) >> (m_KeyWords - 1));
    }

    // Caps on what the subtree records may take (about 70 MB): past them, nothing new is recorded.
    static constexpr size_t kMaxTrees = size_t{1} << 19, kMaxTreeCalls = size_t{1} << 21, kMaxWinSteps = size_t{1} << 24;
    bool m_TreeOn = false;
    uint64_t m_TreeReset = 0;  // bumped whenever the recorded subtrees are dropped
    CallKind m_CallKind = kCallNone;  // whether the last TryPin expanded its position, for the caller's record
    uint32_t m_CallSlot = 0, m_CallTree = kNoTree;
    std::vector<Tree> m_Trees;
    std::vector<TreeCall> m_TreeCalls;
    std::vector<uint32_t> m_TreeIndex;  // open addressing over m_Trees by key
    std::vector<OpenCall> m_Open;       // expanded calls of the subtrees being recorded, innermost last
    std::unique_ptr<uint32_t[], FreeDeleter> m_SlotCalls;  // per memo slot: first call + 1, 0 for none
    std::vector<uint32_t> m_Dropping;
    std::vector<WinRec> m_Wins;         // every win at the shortest length, in order
    std::vector<uint8_t> m_WinSteps;
};

}  // namespace Tarn::detail
