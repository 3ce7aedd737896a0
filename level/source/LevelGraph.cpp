// Reading level data back into a map, and the level graph export for the generator.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <numeric>
#include <queue>
#include <set>
#include <sstream>

#include "level/AssetLoader.h"
#include "level/LevelCheck.h"
#include "level/source/LevelSource.h"

namespace Tarn::LevelSource {

namespace {

// Rows grow to the south and columns to the east. The result may lie outside the map, so callers
// test it with Inside before they index a grid with it.
Cell Next(Cell c, Dir d) {
    switch (d) {
    case Dir::North: return {c.row - 1, c.col};
    case Dir::South: return {c.row + 1, c.col};
    case Dir::East: return {c.row, c.col + 1};
    case Dir::West: return {c.row, c.col - 1};
    }
    return c;
}
constexpr Dir kDirs[] = {Dir::North, Dir::South, Dir::East, Dir::West};

bool Inside(const Level& l, Cell c) { return c.row >= 0 && c.col >= 0 && c.row < l.height() && c.col < l.width(); }

const char* Word(Dir d) {
    switch (d) {
    case Dir::North: return "north";
    case Dir::South: return "south";
    case Dir::East: return "east";
    case Dir::West: return "west";
    }
    return "east";
}

// A child with the wanted name wins wherever it stands; only when none has it does the position
// `fallback` decide. Child(root, "Crowds", 1) thus takes the second child of a root whose children
// have other names. The result is null when there are no children or too few. The pointer leads
// into o.childs, so it holds only as long as that list is left unchanged.
const LevelObject* Child(const LevelObject& o, const std::string& name, size_t fallback) {
    if (!o.childs) return nullptr;
    for (auto& c : *o.childs)
        if (c.name == name) return &c;
    return fallback < o.childs->size() ? &(*o.childs)[fallback] : nullptr;
}

// Walks the object and everything below it, adding to `walls` and overwriting `floor`, so the
// caller starts with an empty list and a null pointer. The floor test comes first: a cube named
// "Floor" is the floor and not a wall. If several objects match, the last one visited stays.
void Collect(const LevelObject& o, std::vector<const LevelObject*>& walls, const LevelObject*& floor) {
    if (o.name == "Floor" || (o.mesh && *o.mesh == "Floor")) floor = &o;
    else if (o.mesh && *o.mesh == "Cube") walls.push_back(&o);
    if (o.childs)
        for (auto& c : *o.childs) Collect(c, walls, floor);
}

// Rooms joined in one bar position; `moved` has bit b set when bar b+1 left its starting end.
// Returns, per room (index node - 1), the number of its connected group.
std::vector<int> JoinedRooms(const Level& l, unsigned moved) {
    const int h = l.height(), w = l.width();
    std::vector<std::vector<bool>> pass(h, std::vector<bool>(w));
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) pass[r][c] = l.rows[r][c] != '#';
    for (size_t b = 0; b < l.bars.size(); ++b) {
        bool toggled = (moved >> b) & 1u;
        // With `true`, BarCellsAt gives the cells in the passage, with `false` those in the
        // pocket. A bar that starts closed and has not moved gives false == false, hence the
        // passage; one that starts open gets there only once it has moved. The cells index `pass`
        // directly, so they must lie inside the map.
        for (Cell c : BarCellsAt(l.bars[b], l.bars[b].startOpen == toggled)) pass[c.row][c.col] = false;
    }
    std::vector<std::vector<int>> seen(h, std::vector<int>(w, 0));
    std::vector<int> group(static_cast<size_t>(l.regionCount), 0);
    int next = 0;
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) {
            int room = l.region[r][c];
            // Region 0 marks cells that belong to no room. A fill starts only from a room that has
            // no group yet, and groups count from 1 so that 0 can mean "not reached".
            if (!room || group[room - 1]) continue;
            ++next;
            std::queue<Cell> q;
            q.push({r, c});
            seen[r][c] = next;
            while (!q.empty()) {
                Cell cur = q.front();
                q.pop();
                // Cells of region 0 are walked as well but set no group. This is how a corridor
                // joins the rooms at its ends.
                if (int id = l.region[cur.row][cur.col]) group[id - 1] = next;
                for (Dir d : kDirs) {
                    Cell n = Next(cur, d);
                    if (Inside(l, n) && pass[n.row][n.col] && !seen[n.row][n.col]) {
                        // Marked when queued, not when taken out, so that a cell with several open
                        // neighbours enters the queue only once.
                        seen[n.row][n.col] = next;
                        q.push(n);
                    }
                }
            }
        }
    return group;
}

// Two room nodes, numbered from 1. BarEdges builds them with x smaller than y.
struct Edge {
    int x, y;
};

// The pairs of rooms a bar's passage joins once it is in its pocket.
std::vector<Edge> BarEdges(const Level& l, const Bar& bar) {
    // Only cells that the bar truly leaves count as freed. A bar on columns 4 and 5 that slides
    // one cell east stands on 5 and 6 afterwards, so column 4 alone is freed.
    std::vector<Cell> blocked = BarCellsAt(bar, false), freed;
    for (Cell c : bar.cells)
        if (std::find(blocked.begin(), blocked.end(), c) == blocked.end()) freed.push_back(c);
    // The set drops a pair found through two separate pieces of the passage, and its sorted order
    // makes the edge numbers repeatable.
    std::set<std::pair<int, int>> pairs;
    std::vector<bool> done(freed.size(), false);
    for (size_t i = 0; i < freed.size(); ++i) {
        if (done[i]) continue;
        // Each connected piece of freed cells gathers the rooms that touch it directly. The search
        // does not go on through other corridor cells, so a passage blocked by two bars side by
        // side gives neither bar the full edge; ExportGraph looks for that case afterwards.
        std::set<int> rooms;
        std::queue<size_t> q;
        q.push(i);
        done[i] = true;
        while (!q.empty()) {
            Cell cur = freed[q.front()];
            q.pop();
            for (Dir d : kDirs) {
                Cell n = Next(cur, d);
                if (!Inside(l, n)) continue;
                if (int id = l.region[n.row][n.col]) rooms.insert(id);
                for (size_t j = 0; j < freed.size(); ++j)
                    if (!done[j] && freed[j] == n) {
                        done[j] = true;
                        q.push(j);
                    }
            }
        }
        std::vector<int> r(rooms.begin(), rooms.end());
        // Every two rooms at the same piece are joined: rooms 1, 2 and 4 give (1,2), (1,4) and
        // (2,4).
        for (size_t a = 0; a < r.size(); ++a)
            for (size_t b = a + 1; b < r.size(); ++b) pairs.insert({r[a], r[b]});
    }
    std::vector<Edge> out;
    for (auto& [x, y] : pairs) out.push_back({x, y});
    return out;
}

// Turns the bit mask into bar numbers counted from 1, for messages: mask 5 with three bars gives
// "1, 3", and mask 0 gives "none".
std::string BarList(unsigned moved, size_t n) {
    std::string s;
    for (size_t b = 0; b < n; ++b)
        if ((moved >> b) & 1u) s += (s.empty() ? "" : ", ") + std::to_string(b + 1);
    return s.empty() ? "none" : s;
}

// Unused places are filled with 0, which cannot be mistaken for an edge because edge numbers start
// at 1: {4, 5} becomes x 4, y 5, z 0. Entries after the third are dropped; ExportGraph reports
// such a bar as a problem.
Json Triple(const std::vector<int>& e) {
    Json t = Json::object();
    t["x"] = e.size() > 0 ? e[0] : 0;
    t["y"] = e.size() > 1 ? e[1] : 0;
    t["z"] = e.size() > 2 ? e[2] : 0;
    return t;
}

}  // namespace

// Rebuilds the level as source text and lets Parse read it, so both kinds of input go through the
// same parser. Walls are stamped into the character grid first, then bars, then crowds and their
// keys. The order matters: telling a bar's passage from its pocket needs the walls, and each later
// object must find its cells still free.
Level FromLevelData(const LevelDataAsset& asset, const std::string& file) {
    auto fail = [&](const std::string& why) -> SourceError { return SourceError(file, 0, 0, "rootLevelObj: " + why); };
    const LevelObject& root = asset.rootLevelObj;
    const LevelObject* house = Child(root, "House", 0);
    const LevelObject* crowdsObj = Child(root, "Crowds", 1);
    const LevelObject* pinsObj = Child(root, "Pins", 2);
    if (!house || !crowdsObj || !pinsObj) throw fail("not level data of the converter's layout (House, Crowds, Pins)");
    std::vector<const LevelObject*> walls;
    const LevelObject* floor = nullptr;
    Collect(*house, walls, floor);
    if (!floor) throw fail("the level data has no floor");
    if (walls.empty()) throw fail("the level data has no walls");
    // The cell size is the smallest horizontal extent of any wall, so at least one wall must be
    // exactly one cell thick. The bounds below also refuse a zero or negative scale.
    float s = 1e9f;
    for (auto* wl : walls) s = std::min({s, wl->transData.scale.x, wl->transData.scale.z});
    if (!(s > 0.1f && s < 10.0f)) throw fail("cannot find the cell size from the walls");
    const int w = static_cast<int>(std::lround(floor->transData.scale.x / s));
    const int h = static_cast<int>(std::lround(floor->transData.scale.z / s));
    if (w < 3 || h < 3 || w > 200 || h > 200) throw fail("the floor is not a grid of cells");
    std::vector<std::string> rows(static_cast<size_t>(h), std::string(static_cast<size_t>(w), '.'));
    // The map is centred on the origin, with x to the east and z to the north, while rows count
    // southwards; hence the minus sign for z. With h = 9, w = 7 and s = 0.5, the point x = 1, z =
    // -0.5 falls in row 4 + 1 = 5 and column 2 + 3 = 5.
    auto cellOf = [&](engine::Vector3 p) {
        return Cell{static_cast<int>(std::lround((h - 1) / 2.0f - p.z / s)), static_cast<int>(std::lround(p.x / s + (w - 1) / 2.0f))};
    };
    auto inside = [&](Cell c) { return c.row >= 0 && c.col >= 0 && c.row < h && c.col < w; };
    for (auto* wl : walls) {
        const auto& t = wl->transData;
        int nc = static_cast<int>(std::lround(t.scale.x / s)), nr = static_cast<int>(std::lround(t.scale.z / s));
        // A wall is stored by its centre; half its length less half a cell leads to its north-west
        // cell. Three cells of size 1 centred on x = 0 start at x = -1.
        Cell first = cellOf({t.position.x - (nc - 1) * s / 2, 0, t.position.z + (nr - 1) * s / 2});
        for (int r = first.row; r < first.row + nr; ++r)
            for (int c = first.col; c < first.col + nc; ++c) {
                if (!inside({r, c})) throw fail("wall " + wl->name + " lies outside the floor");
                rows[r][c] = '#';
            }
    }
    std::ostringstream lines;
    // A bar is drawn in the map as a single digit, 1 to 9.
    if (pinsObj->childs && pinsObj->childs->size() > 9) throw fail("more than 9 plug doors");
    int number = 0;
    if (pinsObj->childs)
        for (const LevelObject& pin : *pinsObj->childs) {
            // Skipped before the count goes up, so bar numbers run without gaps in the order of
            // the doors.
            if (!pin.plugDoorData.isPlugDoor) continue;
            ++number;
            const LevelObject* bar = Child(pin, "Pin", 0);
            const LevelObject* other = Child(pin, "PointMax01", 1);
            if (!bar || !other) throw fail("plug door " + pin.name + " lacks its Pin or PointMax01");
            int length = std::max(1, static_cast<int>(std::lround(bar->transData.scale.x / s)));
            int travel = static_cast<int>(std::lround(other->transData.position.x / s));
            // The pin's own x axis, turned by the yaw, is the line of travel: 0 degrees points
            // east, 90 south, 180 west and 270 north. The larger component picks the direction
            // word, while the cells are computed along the exact axis.
            float yaw = pin.transData.rotation.y * engine::kDeg2Rad;
            float dx = std::cos(yaw), dz = -std::sin(yaw);
            Dir dir = std::abs(dx) > std::abs(dz) ? (dx > 0 ? Dir::East : Dir::West) : (dz > 0 ? Dir::North : Dir::South);
            engine::Vector3 axis{dx, 0, dz};
            // Lists the bar's cells when its centre has moved `along` world units from the pin's
            // position. For length 3 the offsets from the centre are -1, 0 and 1 cells.
            auto end = [&](float along) {
                std::vector<Cell> cs;
                for (int i = 0; i < length; ++i) cs.push_back(cellOf(pin.transData.position + axis * ((i - (length - 1) / 2.0f) * s + along)));
                return cs;
            };
            std::vector<Cell> a = end(0), b = end(static_cast<float>(travel) * s);
            auto walled = [&](const std::vector<Cell>& cs) {
                int n = 0;
                for (Cell c : cs) {
                    if (!inside(c)) throw fail("plug door " + pin.name + " reaches outside the floor");
                    n += rows[c.row][c.col] == '#';
                }
                return n;
            };
            // The end with fewer wall cells is the passage, since the pocket lies in the wall. `a`
            // is where the bar starts: with 2 wall cells at `a` and 0 at `b` it starts in its
            // pocket, so it is open. On a tie it counts as closed.
            bool startOpen = walled(b) < walled(a);
            const std::vector<Cell>& passage = startOpen ? b : a;
            for (Cell c : passage) {
                // Besides walls, this refuses a cell that already holds another bar's digit.
                if (rows[c.row][c.col] != '.') throw fail("plug door " + pin.name + " blocks no passage");
                rows[c.row][c.col] = static_cast<char>('0' + number);
            }
            Dir slide = dir;
            // The text names the way from passage to pocket, but the axis runs from the start to
            // the other end. For a bar that starts open these are opposite, so an axis to the east
            // is written as "slide west".
            if (startOpen) slide = dir == Dir::East ? Dir::West : dir == Dir::West ? Dir::East : dir == Dir::North ? Dir::South : Dir::North;
            lines << "bar " << number << ": slide " << Word(slide) << " " << travel << (startOpen ? " open" : "")
                  << (pin.plugDoorData.isLock ? " locked" : "") << "\n";
        }
    // Crowds keep the letter of their name ("Crowd_G" is G); others take the first letter left.
    const std::vector<LevelObject> none;
    const std::vector<LevelObject>& crowdList = crowdsObj->childs ? *crowdsObj->childs : none;
    std::map<char, int> claimed;
    // Accepts exactly "Crowd_" and one capital; any other name gives 0.
    auto ownLetter = [](const std::string& n) -> char {
        return n.size() == 7 && n.rfind("Crowd_", 0) == 0 && n[6] >= 'A' && n[6] <= 'Z' ? n[6] : 0;
    };
    // All letters are counted before any is given out, so that a crowd without one cannot take the
    // letter of a crowd later in the list.
    for (const LevelObject& c : crowdList)
        if (c.crowdData.isCrowd)
            if (char own = ownLetter(c.name)) ++claimed[own];
    std::set<char> used;
    for (const LevelObject& c : crowdList) {
        if (!c.crowdData.isCrowd) continue;
        char L = ownLetter(c.name);
        // When two crowds are both named "Crowd_G", neither keeps G: both take the first letter
        // that is neither used nor claimed, and G stays unused.
        if (!L || claimed[L] > 1 || used.count(L)) {
            L = 0;
            for (char t = 'A'; t <= 'Z' && !L; ++t)
                if (!used.count(t) && !claimed.count(t)) L = t;
            if (!L) throw fail("more than 26 crowds");
        }
        used.insert(L);
        Cell at = cellOf(c.transData.position);
        if (!inside(at) || rows[at.row][at.col] != '.') throw fail("crowd " + c.name + " does not stand on free floor");
        rows[at.row][at.col] = L;
        const auto& d = c.crowdData;
        const char* colour = d.colorHumanGroup == ColorHuman::Green ? "green" : d.colorHumanGroup == ColorHuman::Red ? "red" : "grey";
        // The key's position is an offset from its crowd. Up to half a cell it counts as carried
        // and adds the word "key"; beyond that it lies on the map. With cells of size 1, an offset
        // of 0.3 is carried and one of 2 lies on the floor.
        bool road = d.isKey && d.positionKey.Magnitude() > 0.5f * s;
        lines << "crowd " << L << ": " << colour << " " << d.numberHuman << (d.isKey && !road ? " key" : "") << "\n";
        if (road) {
            Cell k = cellOf(c.transData.position + d.positionKey);
            if (!inside(k) || rows[k.row][k.col] != '.') throw fail("the key of crowd " + c.name + " does not lie on free floor");
            // The key takes the small letter of its crowd, so the key of crowd G is g.
            rows[k.row][k.col] = static_cast<char>('a' + (L - 'A'));
        }
    }
    std::ostringstream text;
    text << "name: " << root.name << "\nsolution: 1\nminimal: no\ncell: " << s << "\n\nmap:\n";
    for (auto& r : rows) text << r << "\n";
    text << "\n" << lines.str();
    Level l;
    try {
        l = Parse(text.str(), file);
    } catch (const SourceError& e) {
        // The positions would name lines of the map rebuilt from the data, not of the file.
        throw fail("read as a map: " + e.message);
    }
    // The solution written into the text above was only a filler for the parser and does not come
    // from the asset.
    l.solution.clear();
    // The game indexes crowd-number lists by nodeID: it must be the crowd's room.
    int i = 0;
    for (const LevelObject& c : crowdList) {
        if (!c.crowdData.isCrowd) continue;
        // This pairing relies on l.crowds keeping the order of the crowd lines, which were written
        // in the order of crowdList. The index moves on only for real crowds, just as the lines
        // did.
        const Crowd& parsed = l.crowds[static_cast<size_t>(i++)];
        if (c.crowdData.nodeID != parsed.nodeID)
            throw fail("crowd " + c.name + " has nodeID " + std::to_string(c.crowdData.nodeID) + ", but its room is node " +
                       std::to_string(parsed.nodeID));
    }
    return l;
}

// The extension decides: ".json" is read as level data, anything else as source text.
// `checkSolution` matters only for source text, where it selects ParseFile instead of a plain
// Parse. Failures found here are thrown as SourceError.
Level LoadLevel(const std::string& path, bool checkSolution) {
    std::error_code ec;
    bool json = std::filesystem::path(path).extension() == ".json";
    if (!json && checkSolution) return ParseFile(path);
    // With the error code passed in, a failing file query counts as "not a regular file" instead
    // of throwing a filesystem error.
    if (!std::filesystem::is_regular_file(path, ec)) throw SourceError(path, json ? 0 : 1, json ? 0 : 1, "cannot read the file");
    if (!json) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return Parse(ss.str(), path);
    }
    auto j = AssetLoader::ReadJsonFile(path);
    if (!j) throw SourceError(path, 0, 0, "not a JSON file");
    LevelDataAsset asset;
    std::vector<std::string> errors;
    if (!LevelCheck::ReadLevel(*j, path, asset, errors)) {
        std::string all;
        // Each message is expected to begin with the escaped path and two separator characters.
        // They are cut off because SourceError receives the path itself.
        for (const std::string& e : errors) all += (all.empty() ? "" : "\n") + e.substr(LevelCheck::Escape(path).size() + 2);
        throw SourceError(path, 0, 0, all);
    }
    Level l = FromLevelData(asset, path);
    try {
        CheckFloorKeys(l);
    } catch (const SourceError& e) {
        // Thrown again without a position, because the caught one would refer to the map rebuilt
        // from the data.
        throw SourceError(path, 0, 0, "rootLevelObj: " + e.message);
    }
    return l;
}

// Problems are collected rather than thrown, so one run can report several. The template is filled
// in even then, so a caller has to look at `problems` before using `templ`.
GraphExport ExportGraph(const Level& l) {
    GraphExport out;
    auto& problems = out.problems;
    for (const Crowd& c : l.crowds) {
        std::string name = std::string("crowd ") + c.letter;
        if (c.color == ColorHuman::Gray) problems.push_back(name + " is grey: the graph has only green and red crowds");
        if (c.keyInside) problems.push_back(name + " carries a key: the graph has no keys");
        if (c.roadKey) problems.push_back("the key of " + name + " lies on the map: the graph has no keys");
    }
    for (const Bar& b : l.bars)
        if (b.locked) problems.push_back("bar " + std::to_string(b.number) + " is locked: the graph has no locks");
    // Mask 0 is the starting position. Crowds must begin in rooms cut off from each other; a pair
    // sharing one room gets only that message, not the one about connection as well.
    std::vector<int> start = JoinedRooms(l, 0);
    for (size_t i = 0; i < l.crowds.size(); ++i)
        for (size_t j = i + 1; j < l.crowds.size(); ++j) {
            const Crowd &a = l.crowds[i], &b = l.crowds[j];
            std::string pair = std::string("crowds ") + a.letter + " and " + b.letter;
            if (a.nodeID == b.nodeID) problems.push_back(pair + " stand in one room (node " + std::to_string(a.nodeID) + ")");
            else if (start[a.nodeID - 1] == start[b.nodeID - 1])
                problems.push_back(pair + " are connected at the start (nodes " + std::to_string(a.nodeID) + " and " +
                                   std::to_string(b.nodeID) + ")");
        }

    // Edges and pins.
    std::vector<Edge> edges;
    std::vector<int> pinOf;  // per edge: its bar (0-based)
    Json pinA = Json::array(), pinB = Json::array();
    for (size_t b = 0; b < l.bars.size(); ++b) {
        const Bar& bar = l.bars[b];
        std::vector<int> own;
        for (Edge e : BarEdges(l, bar)) {
            edges.push_back(e);
            pinOf.push_back(static_cast<int>(b));
            // The size after the push is the edge's number counted from 1, which leaves 0 free for
            // "no edge" in the triples.
            own.push_back(static_cast<int>(edges.size()));
        }
        if (own.size() > 3)
            problems.push_back("bar " + std::to_string(bar.number) + " joins " + std::to_string(own.size()) +
                               " pairs of rooms: a pin opens at most three edges");
        Json opens = Triple(own), none = Triple({});
        // listPinA holds the edges open while the bar is at its starting end, listPinB those open
        // after it has moved. A closed bar with edges 4 and 5 gets zeros in A and 4, 5, 0 in B.
        pinA.push_back(bar.startOpen ? opens : none);
        pinB.push_back(bar.startOpen ? none : opens);
    }
    // Every bar position must join the same rooms in the map as in the graph; passages that need
    // two bars at once (bars side by side in one corridor) are not edges of one pin.
    if (l.bars.size() <= 12) {
        // Each bar doubles the positions to compare; the limit of 12 bars keeps them to 4096.
        // Levels with more bars skip this comparison.
        const unsigned states = 1u << l.bars.size();
        for (unsigned moved = 0; moved < states; ++moved) {
            std::vector<int> geo = JoinedRooms(l, moved);
            std::vector<int> parent(static_cast<size_t>(l.regionCount));
            // The graph side is a union-find built afresh for each position, with room n at index
            // n - 1.
            std::iota(parent.begin(), parent.end(), 0);
            auto find = [&](int x) {
                while (parent[x] != x) x = parent[x] = parent[parent[x]];
                return x;
            };
            for (size_t e = 0; e < edges.size(); ++e) {
                const Bar& bar = l.bars[static_cast<size_t>(pinOf[e])];
                bool toggled = (moved >> pinOf[e]) & 1u;
                // A bar's edges are open when it starts open and has not moved, or starts closed
                // and has moved. This must stay the opposite of the test in JoinedRooms that puts
                // the bar across its passage.
                if (bar.startOpen != toggled) parent[find(edges[e].x - 1)] = find(edges[e].y - 1);
            }
            std::string mismatch;
            for (int a = 0; a < l.regionCount && mismatch.empty(); ++a)
                for (int b = a + 1; b < l.regionCount; ++b)
                    if ((geo[a] == geo[b]) != (find(a) == find(b))) {
                        // Group numbers and union-find roots are unrelated numberings, so only
                        // "same or different" is compared. Two bars side by side between rooms 1
                        // and 2 show up here once both have moved: the map joins the rooms, but no
                        // edge does.
                        mismatch = "with bars moved: " + BarList(moved, l.bars.size()) + ", rooms " + std::to_string(a + 1) +
                                   " and " + std::to_string(b + 1) + (geo[a] == geo[b] ? " are joined on the map but not in the graph"
                                                                                       : " are joined in the graph but not on the map") +
                                   " (a passage needs several bars)";
                        break;
                    }
            if (!mismatch.empty()) {
                problems.push_back(mismatch);
                // The first position that disagrees ends the search, so at most one such message
                // is added.
                break;
            }
        }
    }

    // Capacities: the largest formation the room holds around its crowd, or anywhere in it.
    std::vector<int> capacity(static_cast<size_t>(l.regionCount), 0);
    for (int r = 0; r < l.height(); ++r)
        for (int c = 0; c < l.width(); ++c)
            if (int id = l.region[r][c]) capacity[id - 1] = std::max(capacity[id - 1], FormationFit(l, {r, c}));
    std::vector<int> rooms;
    for (const Crowd& c : l.crowds) {
        // Must follow the scan of the whole map: for a room with a crowd, the fit around the
        // crowd's own cell replaces the largest fit found anywhere in the room, and may be
        // smaller.
        capacity[c.nodeID - 1] = FormationFit(l, c.cell);
        rooms.push_back(c.nodeID);
    }
    std::sort(rooms.begin(), rooms.end());
    rooms.erase(std::unique(rooms.begin(), rooms.end()), rooms.end());
    // Starting at 1 keeps the limits below in order even without crowds. Only rooms that hold a
    // crowd at the start count towards it.
    int maxCap = 1, greens = 0;
    for (int n : rooms) maxCap = std::max(maxCap, capacity[n - 1]);
    for (const Crowd& c : l.crowds) greens += c.color == ColorHuman::Green;

    // The game tries pairs in crowd-list order, the solver in node order: where they differ, no
    // move reachable in play may join a different first pair in the two orders.
    if (problems.empty())
        if (auto clash = OrderClash(l)) problems.push_back(*clash);

    Json graph = Json::object();
    // One entry per room in node order, including rooms without a crowd.
    graph["listNode"] = capacity;
    Json je = Json::array();
    for (Edge e : edges) {
        Json o = Json::object();
        o["x"] = e.x;
        o["y"] = e.y;
        je.push_back(o);
    }
    graph["listEdge"] = je;
    graph["listPinA"] = pinA;
    graph["listPinB"] = pinB;
    Json t = Json::object();
    t["dataGraph"] = graph;
    t["levelNumberInRoom"] = NodeNumbers(l);
    // The designers' default budget of 10000 calls ends before the search reaches a win on levels
    // of six bars or more; a complete search of the shipped levels takes well under a second.
    t["maxTryCount"] = kGraphMaxTryCount;
    // Ten steps at least, more when the stored solution is longer: 14 moves give 14. A level
    // rebuilt by FromLevelData has an empty solution and so gets 10.
    t["maxStepCount"] = std::max<int>(10, static_cast<int>(l.solution.size()));
    t["listRoom"] = rooms;
    t["limitTotal"] = l.TotalHumans();
    // Both ranges leave out 0: a largest capacity of 20 gives -20 to -1 here and 1 to 20 in
    // limitOver.
    t["limitUnder"] = Json{{"x", -maxCap}, {"y", -1}};
    t["limitOver"] = Json{{"x", 1}, {"y", maxCap}};
    t["numberOverRoom"] = std::max(1, greens);
    out.templ = std::move(t);
    return out;
}

}  // namespace Tarn::LevelSource
