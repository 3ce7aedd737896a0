#pragma once
// The solver's search on bit sets: for graphs of at most 64 nodes, edges and pins. Pins and open
// edges are 64-bit masks, a pin switch is two mask operations with the same last-write-wins
// result as switching edge by edge, and positions are packed into a few words for the memo.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "procedural/DataGraph.h"
#include "procedural/Solver.h"

namespace Tarn::detail {

class BitSearch {
public:
    static bool Fits(const DataGraph& g) {
        return g.GetNodeCount() <= 64 && g.GetEdgeCount() <= 64 && g.GetPinCount() <= 64;
    }

    BitSearch(const DataGraph& g, const std::vector<int>& numbers, const SolveLimits& limits, SolveResult& result,
              const std::function<void(const std::string&)>& emit, const std::atomic<bool>* stop);

    void Run();

private:
    void TryPin(int n, int difficult);
    bool FindMergePair(int& from, int& to);
    // Component mask of every node for the current open edges; cached per edge set.
    const uint64_t* Components();
    bool IsGameOver(bool& isWin) const;
    void PackKey(uint64_t* key) const;
    std::string TempTry() const;
    void RecordWin(int c, int d);

    // Memo with keys stored inline: m_KeyWords words then the value per slot; value -1 = empty.
    int* MemoFindOrInsert(const uint64_t* key, int fresh, bool& isNew);
    void MemoGrow();
    uint64_t Hash(const uint64_t* key) const;

    const DataGraph& m_G;
    const SolveLimits m_Limits;
    SolveResult& m_R;
    const std::function<void(const std::string&)>& m_Emit;
    const std::atomic<bool>* m_Stop;

    int m_NodeCount, m_PinCount;
    std::vector<uint64_t> m_OpenMask[2], m_ShutMask[2];  // [state][pin]: edges a switch opens / shuts
    std::vector<int> m_EdgeX, m_EdgeY;                   // endpoints, from 0
    uint64_t m_Edges = 0;
    uint64_t m_Pins = 0;  // bit set = position A
    std::vector<int> m_Nodes;
    int m_EmptyMoves = 0;
    std::vector<int> m_Steps;

    // Direct-mapped cache: edge set -> component masks (m_NodeCount words per entry).
    size_t m_CacheMask = 0;
    std::vector<uint64_t> m_CacheTag;
    std::vector<uint8_t> m_CacheValid;
    std::unique_ptr<uint64_t[]> m_CacheComps;

    int m_ValueBytes = 4;  // 1, 2 or 4: bytes per packed node value
    size_t m_KeyWords = 1;
    std::vector<uint64_t> m_Slots;
    size_t m_SlotWords = 2;
    size_t m_Capacity = 0;
    size_t m_Count = 0;
};

}  // namespace Tarn::detail
