#pragma once
// The working state of one search over a DataGraph: open edges, pin positions, crowd values and
// the memo of positions already reached. Changed in place along a search path and undone on the
// way back.
#include <cstdint>
#include <string>
#include <vector>

#include "procedural/DataGraph.h"

namespace Tarn {

// Memo of search positions: fixed-length word keys (pin bits, then node values) to the shortest
// path length that reached them. Open addressing; keys live in one arena.
class StateDict {
public:
    void Reset(size_t keyWords);
    void Clear();
    size_t Count() const { return m_Count; }
    // Returns the stored value slot for key, inserting `fresh` when the key is new (isNew = true).
    int& FindOrInsert(const uint32_t* key, int fresh, bool& isNew);

private:
    uint64_t Hash(const uint32_t* key) const;
    void Grow();

    size_t m_KeyWords = 0;
    size_t m_Count = 0;
    std::vector<uint32_t> m_Arena;      // keys, m_KeyWords words each
    std::vector<int> m_Values;          // one per stored key
    std::vector<uint32_t> m_Slots;      // 0 = empty, else index + 1 into m_Values
    std::vector<uint32_t> m_SlotHash;   // low hash bits per slot, to skip most key compares
};

class StateGraph {
public:
    StateGraph(const DataGraph& dataGraph, const std::vector<int>& levelNumberInRoom);

    std::vector<bool> edges;       // one per edge, true = open
    std::vector<bool> pins;        // one per pin, true = position A
    std::vector<int> nodes;        // signed crowd value per node
    std::vector<bool> visitNodes;  // marks of the connectivity walk
    const DataGraph* dataGraph;    // shared, only read
    StateDict stateDict;           // position key -> shortest path length that reached it
    int countEmptyMove = 0;        // empty moves on the current path

    // Pin and node numbers start at 1.
    void SetPin(int pin, bool pinState);
    void SetMove(int nodeFrom, int nodeTo);
    bool IsEmptyNode(int node) const { return nodes[node - 1] == 0; }
    void ResetVisitNodes();
    bool IsNodeConnect(int nodeA, int nodeB);
    bool CheckIsNodeConnect(int nodeA, int nodeB);
    bool IsGameOver(bool& isWin, int& result) const;

    std::string JsonState() const;
    std::string GetTempTry(const std::vector<int>& pinSteps) const;

    // The first pair (nodeFrom < nodeTo, both occupied, in node order) that an open path joins;
    // false when none. Same answer as testing every pair with CheckIsNodeConnect, in one pass.
    bool FindMergePair(int& nodeFrom, int& nodeTo);
    // The position key the memo uses (same identity as JsonState); valid until the next call.
    const uint32_t* CompactKey();
    size_t CompactKeyWords() const { return m_PinWords + nodes.size(); }

private:
    int FindRoot(int v);

    size_t m_PinWords = 0;
    std::vector<uint32_t> m_Key;
    std::vector<int> m_Parent;   // union-find scratch, one per node
    std::vector<int> m_First;    // first / second occupied node per component root
    std::vector<int> m_Second;
};

}  // namespace Tarn
