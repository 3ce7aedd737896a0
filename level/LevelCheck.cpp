/*
 * Turns level JSON into level data only when its checks find nothing wrong, and reports what they
 * find as text. ReadLevel drives it: JsonChecker walks the raw JSON, from_json then builds the
 * records, and CheckData looks at the result as a whole level. A stage runs only when the one
 * before it reported nothing, so the recursive reader meets only nesting that the iterative walk
 * has already bounded. The read step also takes problems from the thread's JsonReadProblems list,
 * which ReadLevel empties before and after use.
 */
#include "level/LevelCheck.h"

#include <cmath>
#include <cstdio>
#include <utility>

namespace Tarn::LevelCheck {

// Bytes are taken as unsigned so that UTF-8 bytes from 0x80 up pass through unchanged; as signed
// chars they would be negative and test below 0x20. A newline comes out as the four characters
// \x0a.
std::string Escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7f) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// An empty path, which Run gives to input that is not an object, shows as (top).
std::string Format(const std::string& file, const Problem& p) {
    return Escape(file) + ": " + Escape(p.path.empty() ? std::string("(top)") : p.path) + ": " + Escape(p.message);
}

namespace {

// Tests the same byte set that Escape rewrites, so a name accepted here appears unchanged in a
// message.
bool HasControlBytes(std::string_view s) {
    for (unsigned char c : s)
        if (c < 0x20 || c == 0x7f) return true;
    return false;
}

// Collects problems instead of stopping at the first. The field helpers accept a missing key but
// treat null as a wrong type; Object lets null through for mesh, and Run for childs.
struct JsonChecker {
    std::vector<Problem> problems;

    void Add(const std::string& path, std::string message) { problems.push_back({path, std::move(message)}); }

    // A whole number within [lo, hi]; floats count only when they are whole and in range, so a
    // 1e300 never reaches a float-to-int conversion.
    void Int(const Json& o, const char* key, const std::string& at, long lo, long hi) {
        auto it = o.find(key);
        if (it == o.end()) return;
        const std::string path = at + "." + key;
        double v;
        if (it->is_number_integer()) v = static_cast<double>(it->get<long long>());
        else if (it->is_number_unsigned()) v = static_cast<double>(it->get<unsigned long long>());
        else if (it->is_number_float()) v = it->get<double>();
        else return Add(path, "expects a whole number");
        // Negating the whole range test also catches NaN, for which both comparisons are false.
        // With limits 0 and 2, the values 2 and 2.0 pass, 3 fails the range and 1.5 fails the
        // floor comparison.
        if (!(v >= static_cast<double>(lo) && v <= static_cast<double>(hi)) || std::floor(v) != v)
            Add(path, "expects a whole number from " + std::to_string(lo) + " to " + std::to_string(hi));
    }
    void Bool(const Json& o, const char* key, const std::string& at) {
        auto it = o.find(key);
        if (it != o.end() && !it->is_boolean()) Add(at + "." + key, "expects true or false");
    }
    void Vec(const Json& o, const char* key, const std::string& at) {
        auto it = o.find(key);
        if (it == o.end()) return;
        const std::string path = at + "." + key;
        if (!it->is_object()) return Add(path, "expects an object {x, y, z}");
        // Components are checked one by one and may be missing. The limit is inclusive, so -1000
        // passes and 1000.5 is reported; NaN fails the negated comparison.
        for (const char* c : {"x", "y", "z"}) {
            auto v = it->find(c);
            if (v == it->end()) continue;
            if (!v->is_number()) Add(path + "." + c, "expects a number");
            else if (!(std::fabs(v->get<double>()) <= kMaxCoordinate))
                Add(path + "." + c, "is out of range (at most " + std::to_string(static_cast<int>(kMaxCoordinate)) +
                                        " either way)");
        }
    }
    void Transform(const Json& o, const char* key, const std::string& at) {
        auto it = o.find(key);
        if (it == o.end()) return;
        if (!it->is_object()) return Add(at + "." + key, "expects an object");
        for (const char* v : {"position", "rotation", "scale"}) Vec(*it, v, at + "." + key);
    }

    // One level object (not its children).
    void Object(const Json& o, const std::string& at) {
        if (auto n = o.find("name"); n != o.end()) {
            if (!n->is_string()) Add(at + ".name", "expects a string");
            else if (HasControlBytes(n->get_ref<const std::string&>())) Add(at + ".name", "a name has no control bytes");
        }
        Transform(o, "transData", at);
        if (auto m = o.find("mesh"); m != o.end() && !m->is_null() && !m->is_string()) Add(at + ".mesh", "expects a string or null");
        if (auto p = o.find("plugDoorData"); p != o.end()) {
            const std::string pa = at + ".plugDoorData";
            if (!p->is_object()) {
                Add(pa, "expects an object");
            } else {
                Bool(*p, "isPlugDoor", pa);
                Bool(*p, "isLock", pa);
                Vec(*p, "boxSize", pa);
                Vec(*p, "boxCenter", pa);
            }
        }
        if (auto c = o.find("crowdData"); c != o.end()) {
            const std::string ca = at + ".crowdData";
            if (!c->is_object()) {
                Add(ca, "expects an object");
            } else {
                Bool(*c, "isCrowd", ca);
                Bool(*c, "isKey", ca);
                Int(*c, "colorHumanGroup", ca, 0, 2);
                Int(*c, "numberHuman", ca, 0, kMaxCrowdHumans);
                Int(*c, "nodeID", ca, 0, kMaxNodeID);
                Vec(*c, "positionKey", ca);
                if (auto s = c->find("structure"); s != c->end()) {
                    // Up to four times the slot count, 240 entries, goes on to the per-entry
                    // check. A longer array gets a single report and its entries are not visited,
                    // which bounds the work and the messages. ApplyStructure uses no more entries
                    // than there are slots.
                    if (!s->is_array()) {
                        Add(ca + ".structure", "expects an array");
                    } else if (s->size() > static_cast<size_t>(kCrowdSlots) * 4) {
                        Add(ca + ".structure", "has " + std::to_string(s->size()) + " slots; a crowd has " +
                                                   std::to_string(kCrowdSlots));
                    } else {
                        for (size_t i = 0; i < s->size(); ++i) {
                            const std::string sa = ca + ".structure[" + std::to_string(i) + "]";
                            if (!(*s)[i].is_object()) Add(sa, "expects an object");
                            else
                                for (const char* v : {"position", "rotation", "scale"}) Vec((*s)[i], v, sa);
                        }
                    }
                }
            }
        }
    }

    // The tree without recursion: a file nested deeper than kMaxDepth is refused at that depth.
    void Run(const Json& j) {
        if (!j.is_object()) return Add("", "level data is a JSON object");
        auto root = j.find("rootLevelObj");
        if (root == j.end()) return Add("rootLevelObj", "missing: not level data");
        // The path travels with the node because a Json value does not know where it sits in the
        // tree. The node pointers refer into j, which must stay unchanged during the walk.
        struct Item {
            const Json* node;
            std::string path;
            int depth;
        };
        std::vector<Item> stack{{&*root, "rootLevelObj", 1}};
        // The limit of 50 is tested between objects, so one object with many bad fields can still
        // take the list past it.
        while (!stack.empty() && problems.size() < 50) {
            // Moved out first, because pop_back destroys the element.
            Item it = std::move(stack.back());
            stack.pop_back();
            if (!it.node->is_object()) {
                Add(it.path, "expects a level object");
                continue;
            }
            Object(*it.node, it.path);
            auto ch = it.node->find("childs");
            if (ch == it.node->end() || ch->is_null()) continue;
            if (!ch->is_array()) {
                Add(it.path + ".childs", "expects an array or null");
                continue;
            }
            if (ch->empty()) continue;
            // An empty or null childs at depth 32 has already been passed over above; a child here
            // would sit at depth 33. from_json recurses once per level, so this bound also limits
            // its stack use.
            if (it.depth >= kMaxDepth) {
                Add(it.path + ".childs", "level objects are nested more than " + std::to_string(kMaxDepth) + " deep");
                continue;
            }
            // Pushed last to first, so childs[0] is popped next and problems come out in document
            // order. Decrementing inside the condition keeps the body from seeing a wrapped
            // unsigned index: size 3 gives 2, 1, 0.
            for (size_t i = ch->size(); i-- > 0;)
                stack.push_back({&(*ch)[i], it.path + ".childs[" + std::to_string(i) + "]", it.depth + 1});
        }
    }
};

// The object pointer refers into the level passed to CheckData, so a Placed is of use only during
// that call.
struct Placed {
    const LevelObject* object;
    std::string path;
    engine::Vector3 position;  // in the level root's space (parents' rotations are not applied)
};

}  // namespace

std::vector<Problem> CheckJson(const Json& j) {
    JsonChecker c;
    c.Run(j);
    // A returned member is not moved implicitly; without std::move the vector would be copied.
    return std::move(c.problems);
}

// Walks the tree once to sort objects into crowds, plug doors, floors and walls, then tests each
// group. These rules depend on sums and positions across the level, which a field-by-field check
// cannot see.
std::vector<Problem> CheckData(const LevelDataAsset& level) {
    std::vector<Problem> problems;
    auto add = [&](std::string path, std::string message) { problems.push_back({std::move(path), std::move(message)}); };
    const LevelObject& root = level.rootLevelObj;
    if (root.name.empty()) add("rootLevelObj.name", "the level needs a name");
    else if (root.name.find('\0') != std::string::npos || HasControlBytes(root.name))
        add("rootLevelObj.name", "a level name has no control bytes");

    std::vector<Placed> crowds, doors, walls;
    const Placed* floor = nullptr;
    std::vector<Placed> floors;
    // The root starts at the origin whatever its own transData.position holds, so the positions
    // below are relative to it.
    std::vector<Placed> stack{{&root, "rootLevelObj", {}}};
    int depth = 0;
    while (!stack.empty()) {
        Placed p = std::move(stack.back());
        stack.pop_back();
        const LevelObject& o = *p.object;
        // The first match wins, so an object lands in at most one list: a plug door named "wall_1"
        // counts once, as a door.
        if (o.crowdData.isCrowd) crowds.push_back(p);
        else if (o.plugDoorData.isPlugDoor) doors.push_back(p);
        else if (o.name == "Floor" || (o.mesh && *o.mesh == "Floor")) floors.push_back(p);
        else if (o.name.find("wall") != std::string::npos) walls.push_back(p);
        // A plug door's own parts are skipped, so a part with "wall" in its name adds no obstacle.
        if (!o.childs || o.plugDoorData.isPlugDoor) continue;
        // The counter covers objects expanded over the whole walk, not the nesting level.
        if (++depth > 100000) break;  // bounded by the JSON check already; a guard for data built in code
        for (size_t i = o.childs->size(); i-- > 0;) {
            const LevelObject& c = (*o.childs)[i];
            // The offset is scaled by the direct parent and added to the parent's position: a
            // parent at x 10 with scale 2 puts a child with local x 3 at 16.
            engine::Vector3 s = o.transData.scale;
            engine::Vector3 local = c.transData.position;
            stack.push_back({&c, p.path + ".childs[" + std::to_string(i) + "]",
                             p.position + engine::Vector3{local.x * s.x, local.y * s.y, local.z * s.z}});
        }
    }

    int total = 0;
    // A count out of range is reported by itself and left out of the total, so it does not also
    // distort the sum. Three crowds of 25 are each valid but make 75, above the 60 slots.
    for (const Placed& c : crowds) {
        const CrowdData& d = c.object->crowdData;
        if (d.numberHuman < 1 || d.numberHuman > kMaxCrowdHumans)
            add(c.path + ".crowdData.numberHuman", "a crowd has 1 to " + std::to_string(kMaxCrowdHumans) + " humans");
        else total += d.numberHuman;
        if (d.colorHumanGroup != ColorHuman::Red && d.colorHumanGroup != ColorHuman::Green &&
            d.colorHumanGroup != ColorHuman::Gray)
            add(c.path + ".crowdData.colorHumanGroup", "unknown colour (0 red, 1 green, 2 grey)");
    }
    if (crowds.size() < 2) add("rootLevelObj", "a level needs at least two crowds");
    if (total > kCrowdSlots)
        add("rootLevelObj", "the level has " + std::to_string(total) + " humans; a crowd holds " +
                                std::to_string(kCrowdSlots) + ", so a level has at most that many");

    if (floors.empty()) {
        add("rootLevelObj", "the level has no floor (an object named Floor)");
    } else {
        // The first floor in tree order is the one measured. The list no longer grows here, so the
        // pointer stays valid.
        floor = &floors.front();
        const engine::Vector3 s = floor->object->transData.scale;
        // The x and z scale are read as side lengths in units. A negative scale mirrors the floor
        // but covers the same area, hence the absolute values.
        const float w = std::fabs(s.x), d = std::fabs(s.z);
        if (!(w > 0 && d > 0)) add(floor->path + ".transData.scale", "the floor has no area");
        else if (w > kMaxFloorSide || d > kMaxFloorSide) {
            char buf[160];
            // With %g a side of 80 prints as 80, where std::to_string would give 80.000000.
            std::snprintf(buf, sizeof buf, "the floor is %g x %g units; the walkable surface covers at most %g x %g", w, d,
                          kMaxFloorSide, kMaxFloorSide);
            add(floor->path + ".transData.scale", buf);
        } else {
            // The floor's position is its centre: at x 0 with scale 20 it covers -10 to 10, edges
            // included. This runs only for a floor of usable size, so a bad floor does not also
            // produce a message for each crowd.
            const float x0 = floor->position.x - w / 2, x1 = floor->position.x + w / 2;
            const float z0 = floor->position.z - d / 2, z1 = floor->position.z + d / 2;
            auto inside = [&](engine::Vector3 p) { return p.x >= x0 && p.x <= x1 && p.z >= z0 && p.z <= z1; };
            for (const Placed& c : crowds)
                if (!inside(c.position)) add(c.path + ".transData.position", "the crowd stands off the floor");
            for (const Placed& b : doors)
                if (!inside(b.position)) add(b.path + ".transData.position", "the plug door lies off the floor");
        }
    }
    // Walls and doors share one limit: 200 walls and 57 doors make 257, one too many.
    const int obstacles = static_cast<int>(walls.size() + doors.size());
    if (obstacles > kMaxObstacles)
        add("rootLevelObj", "the level has " + std::to_string(obstacles) + " walls and plug doors; the walkable surface carves at most " +
                                std::to_string(kMaxObstacles));
    return problems;
}

// Messages are appended to errors, so a caller can gather them over several files.
bool ReadLevel(const Json& j, const std::string& file, LevelDataAsset& level, std::vector<std::string>& errors) {
    std::vector<Problem> problems = CheckJson(j);
    LevelDataAsset read;
    if (problems.empty()) {
        // Entries left by an earlier read on this thread would otherwise be blamed on this file.
        JsonReadProblems().clear();
        // The reader throws on a wrong shape; catching it here turns the exception into one more
        // problem and a false result.
        try {
            from_json(j, read);
        } catch (const std::exception& e) {
            problems.push_back({"rootLevelObj", e.what()});
        }
        for (const std::string& p : JsonReadProblems()) {
            // Splits at the first colon and space: "a.b: too big" becomes path a.b and message too
            // big. An entry without that separator becomes the message, with an empty path.
            auto colon = p.find(": ");
            problems.push_back({colon == std::string::npos ? std::string() : p.substr(0, colon),
                                colon == std::string::npos ? p : p.substr(colon + 2)});
        }
        JsonReadProblems().clear();
        // A level that was not read cleanly is not examined further, since its gaps could raise
        // misleading follow-up problems.
        if (problems.empty()) problems = CheckData(read);
    }
    for (const Problem& p : problems) errors.push_back(Format(file, p));
    if (!problems.empty()) return false;
    // Assigned last, so on failure the caller's level stays exactly as it was passed in.
    level = std::move(read);
    return true;
}

}  // namespace Tarn::LevelCheck
