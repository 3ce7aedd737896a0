/*
 * Turns level graphs and integer lists into JSON text and back, and checks graphs, node numbers
 * and room lists before a run uses them. Reading goes from text to an nlohmann value to the typed
 * result, and a wrong shape is thrown as std::invalid_argument with its position in the text.
 * Reading does not ask whether an edge or pin refers to something that exists; that is left to the
 * Validate functions, which return a message instead of throwing. The functions share no state, so
 * the only order to keep is to validate a graph before code indexes by its numbers.
 */
#include "procedural/DataGraph.h"

#include <charconv>
#include <stdexcept>

namespace Tarn {

namespace {

using OJson = nlohmann::ordered_json;

int ReadInt(const nlohmann::json& obj, const char* member, const std::string& where) {
    auto it = obj.find(member);
    if (it == obj.end() || it->is_null()) return 0;
    if (!it->is_number_integer()) throw std::invalid_argument(where + "." + member + ": expects an integer");
    // Fetched as 64 bits so that a value such as 3000000000 is still intact when compared with the
    // int range, instead of being narrowed first.
    auto v = it->get<long long>();
    if (v < INT32_MIN || v > INT32_MAX) throw std::invalid_argument(where + "." + member + ": out of 32-bit range");
    return static_cast<int>(v);
}

// The result points into `j`, so it must not outlive it. Null stands for both an absent list and a
// JSON null; a present value of another type throws.
const nlohmann::json* ListMember(const nlohmann::json& j, const char* member) {
    auto it = j.find(member);
    if (it == j.end() || it->is_null()) return nullptr;
    if (!it->is_array()) throw std::invalid_argument(std::string(member) + ": expects an array");
    return &*it;
}

// Builds the position text once per element, such as "listPinA[2]", and hands it to `read`, so
// that ReadInt can extend it to "listPinA[2].y". The first bad element throws and the elements
// read so far are dropped.
template <class T, class Read>
std::vector<T> ReadObjects(const nlohmann::json& j, const char* member, Read read) {
    std::vector<T> out;
    const auto* arr = ListMember(j, member);
    if (!arr) return out;
    for (size_t i = 0; i < arr->size(); ++i) {
        const auto& e = (*arr)[i];
        std::string where = std::string(member) + "[" + std::to_string(i) + "]";
        if (!e.is_object()) throw std::invalid_argument(where + ": expects an object");
        out.push_back(read(e, where));
    }
    return out;
}

// The longest int, -2147483648, takes 11 characters, so the 16-byte buffer cannot run out and the
// error code of to_chars needs no check.
void AppendInt(std::string& s, int v) {
    char buf[16];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    s.append(buf, r.ptr);
}

std::string Where(const char* list, size_t i) { return std::string(list) + "[" + std::to_string(i) + "]"; }

}  // namespace

// Uses ordered_json so that members come out in the order they are added here; the plain
// nlohmann::json would sort them by key.
nlohmann::ordered_json DataGraphToJsonValue(const DataGraph& g) {
    OJson j = OJson::object();
    j["listNode"] = g.listNode;
    OJson edges = OJson::array();
    for (const auto& e : g.listEdge) edges.push_back(OJson{{"x", e.x}, {"y", e.y}});
    j["listEdge"] = std::move(edges);
    for (const char* name : {"listPinA", "listPinB"}) {
        // "listPin" takes indexes 0 to 6, so index 7 holds the letter that tells the two lists
        // apart. A renamed list would break this test here and in ValidateDataGraph.
        const auto& pins = name[7] == 'A' ? g.listPinA : g.listPinB;
        OJson arr = OJson::array();
        for (const auto& p : pins) arr.push_back(OJson{{"x", p.x}, {"y", p.y}, {"z", p.z}});
        j[name] = std::move(arr);
    }
    return j;
}

std::string DataGraphToJsonText(const DataGraph& g) { return DataGraphToJsonValue(g).dump(); }

DataGraph DataGraphFromJsonValue(const nlohmann::json& j) {
    if (!j.is_object()) throw std::invalid_argument("graph: expects an object");
    DataGraph g;
    if (const auto* nodes = ListMember(j, "listNode")) {
        for (size_t i = 0; i < nodes->size(); ++i) {
            const auto& v = (*nodes)[i];
            if (!v.is_number_integer()) throw std::invalid_argument(Where("listNode", i) + ": expects an integer");
            g.listNode.push_back(v.get<int>());
        }
    }
    g.listEdge = ReadObjects<Vector2Int>(j, "listEdge", [](const nlohmann::json& e, const std::string& w) {
        return Vector2Int{ReadInt(e, "x", w), ReadInt(e, "y", w)};
    });
    auto readPin = [](const nlohmann::json& e, const std::string& w) {
        return Vector3Int{ReadInt(e, "x", w), ReadInt(e, "y", w), ReadInt(e, "z", w)};
    };
    g.listPinA = ReadObjects<Vector3Int>(j, "listPinA", readPin);
    g.listPinB = ReadObjects<Vector3Int>(j, "listPinB", readPin);
    return g;
}

DataGraph DataGraphFromJsonText(std::string_view text) {
    nlohmann::json j;
    try {
        j = nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception& e) {
        // Parse errors are rethrown as std::invalid_argument, so callers meet the same exception
        // type for broken JSON and for JSON of the wrong shape.
        throw std::invalid_argument(std::string("not valid JSON: ") + e.what());
    }
    return DataGraphFromJsonValue(j);
}

std::string JsonIntArray(const std::vector<int>& values) {
    std::string s;
    // Four characters per value is only an estimate, with two for the brackets; longer numbers
    // make the string grow.
    s.reserve(values.size() * 4 + 2);
    s.push_back('[');
    for (size_t i = 0; i < values.size(); ++i) {
        if (i) s.push_back(',');
        AppendInt(s, values[i]);
    }
    s.push_back(']');
    return s;
}

std::string JsonBoolArray(const std::vector<bool>& values) {
    std::string s = "[";
    for (size_t i = 0; i < values.size(); ++i) {
        if (i) s.push_back(',');
        s += values[i] ? "true" : "false";
    }
    s.push_back(']');
    return s;
}

// The error text gives only the index, such as "[3]: expects an integer", because this function
// does not know which field the text came from; callers put the name in front.
std::vector<int> JsonToIntList(std::string_view text) {
    nlohmann::json j;
    try {
        j = nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception& e) {
        throw std::invalid_argument(std::string("not valid JSON: ") + e.what());
    }
    if (!j.is_array()) throw std::invalid_argument("expects a JSON array of integers");
    std::vector<int> out;
    for (size_t i = 0; i < j.size(); ++i) {
        if (!j[i].is_number_integer()) throw std::invalid_argument("[" + std::to_string(i) + "]: expects an integer");
        auto v = j[i].get<long long>();
        if (v < INT32_MIN || v > INT32_MAX) throw std::invalid_argument("[" + std::to_string(i) + "]: out of 32-bit range");
        out.push_back(static_cast<int>(v));
    }
    return out;
}

// Checks run in a fixed order, edges, then list lengths, then pins A and B, and the first problem
// ends them. Fixing one message can therefore bring up another.
std::optional<std::string> ValidateDataGraph(const DataGraph& g) {
    const int n = g.GetNodeCount();
    const int e = g.GetEdgeCount();
    auto nodeOk = [n](int v) { return v >= 1 && v <= n; };
    for (size_t i = 0; i < g.listEdge.size(); ++i) {
        const auto& ed = g.listEdge[i];
        for (auto [name, v] : {std::pair{"x", ed.x}, std::pair{"y", ed.y}})
            if (!nodeOk(v))
                return "dataGraph.listEdge[" + std::to_string(i) + "]." + name + ": " + std::to_string(v) +
                       " is not a node number (1.." + std::to_string(n) + ")";
    }
    // The pin count is taken from listPinA, so listPinB must reach at least as far. Surplus
    // entries in listPinB are accepted, but the loop below still checks their edge numbers.
    if (g.listPinB.size() < g.listPinA.size())
        return "dataGraph.listPinB: has " + std::to_string(g.listPinB.size()) + " entries, listPinA has " +
               std::to_string(g.listPinA.size()) + " (needs at least as many)";
    for (const char* list : {"listPinA", "listPinB"}) {
        const auto& pins = list[7] == 'A' ? g.listPinA : g.listPinB;
        for (size_t i = 0; i < pins.size(); ++i) {
            const auto& p = pins[i];
            // Unlike a node number in an edge, 0 is allowed here. With 5 edges the accepted values
            // are 0 to 5.
            for (auto [name, v] : {std::pair{"x", p.x}, std::pair{"y", p.y}, std::pair{"z", p.z}})
                if (v < 0 || v > e)
                    return "dataGraph." + std::string(list) + "[" + std::to_string(i) + "]." + name + ": " +
                           std::to_string(v) + " is not an edge number (0 = none, 1.." + std::to_string(e) + ")";
        }
    }
    return std::nullopt;
}

std::optional<std::string> ValidateNodeNumbers(const DataGraph& g, const std::vector<int>& numbers) {
    if (numbers.size() != g.listNode.size())
        return "levelNumberInRoom: has " + std::to_string(numbers.size()) + " entries, dataGraph.listNode has " +
               std::to_string(g.listNode.size()) + " (needs one per node)";
    // Sizes are found by negating negative values, and 2147483648 does not fit in an int.
    for (size_t i = 0; i < numbers.size(); ++i)
        if (numbers[i] == INT32_MIN)
            return "levelNumberInRoom[" + std::to_string(i) + "]: -2147483648 has no size";
    return std::nullopt;
}

// An empty list has to be refused because the list run reads the first slot's room before it looks
// at how many slots there are.
std::optional<std::string> ValidateListRoom(const DataGraph& g, const std::vector<int>& listRoom) {
    if (listRoom.empty()) return std::string("listRoom: is empty (a list run needs at least one slot)");
    const int n = g.GetNodeCount();
    for (size_t i = 0; i < listRoom.size(); ++i)
        if (listRoom[i] < 1 || listRoom[i] > n)
            return "listRoom[" + std::to_string(i) + "]: " + std::to_string(listRoom[i]) + " is not a node number (1.." +
                   std::to_string(n) + ")";
    return std::nullopt;
}

}  // namespace Tarn
