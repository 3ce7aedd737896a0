#pragma once
// The static level graph: rooms (nodes), passages (edges) and plug doors (pins), plus the text
// forms shared by the generator (compact JSON arrays, graph JSON).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace Tarn {

struct Vector2Int {
    int x = 0;
    int y = 0;
    bool operator==(const Vector2Int&) const = default;
};

struct Vector3Int {
    int x = 0;
    int y = 0;
    int z = 0;
    bool operator==(const Vector3Int&) const = default;
};

// Numbers of nodes, edges and pins start at 1; 0 means "none". Lists are indexed by number - 1.
struct DataGraph {
    std::vector<int> listNode;          // capacity of each node
    std::vector<Vector2Int> listEdge;   // edge j joins x and y (undirected)
    std::vector<Vector3Int> listPinA;   // edges a pin opens in position A (0 = none)
    std::vector<Vector3Int> listPinB;   // the same for position B

    int GetNodeCount() const { return static_cast<int>(listNode.size()); }
    int GetEdgeCount() const { return static_cast<int>(listEdge.size()); }
    int GetPinCount() const { return static_cast<int>(listPinA.size()); }

    // For edge (x, y): y when node = x, x when node = y, else 0.
    static int GetNodeConnect(const Vector2Int& edge, int node) {
        if (node == edge.x) return edge.y;
        if (node == edge.y) return edge.x;
        return 0;
    }

    bool operator==(const DataGraph&) const = default;
};

// Graph JSON: {"listNode":[..],"listEdge":[{"x":..,"y":..}],"listPinA":[{"x","y","z"}],"listPinB":[..]}.
nlohmann::ordered_json DataGraphToJsonValue(const DataGraph& graph);
std::string DataGraphToJsonText(const DataGraph& graph);
// Reads the vector members by name and ignores other members; a missing member reads as 0 and a
// missing list as empty. Throws std::invalid_argument naming the member on a wrong shape.
DataGraph DataGraphFromJsonValue(const nlohmann::json& j);
DataGraph DataGraphFromJsonText(std::string_view text);

// Compact JSON arrays, byte-identical to a compact nlohmann dump.
std::string JsonIntArray(const std::vector<int>& values);
std::string JsonBoolArray(const std::vector<bool>& values);
// A JSON array of integers; throws std::invalid_argument on any other shape.
std::vector<int> JsonToIntList(std::string_view text);

// Authoring check of a graph and its node numbers. Returns the first problem as
// "field[index]: reason" (index counted from 0 like the JSON array), or nothing when sound.
std::optional<std::string> ValidateDataGraph(const DataGraph& graph);
std::optional<std::string> ValidateNodeNumbers(const DataGraph& graph, const std::vector<int>& levelNumberInRoom);
std::optional<std::string> ValidateListRoom(const DataGraph& graph, const std::vector<int>& listRoom);

}  // namespace Tarn
