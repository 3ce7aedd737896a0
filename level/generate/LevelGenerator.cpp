/*
 * Searches for levels of a wanted difficulty by drawing random layouts and improving random crowd
 * placements on them. Each attempt has its own random stream, draws one layout, then changes its
 * design step by step until the measured figures fall within the band or it gives up. A design
 * that fits is written as level text, parsed again and compared with the level checker and
 * analyzer. Generate runs attempts on several threads but takes their results in attempt order,
 * dropping copies, so the same options give the same levels whatever the number of threads.
 */
#include "level/generate/LevelGenerator.h"

#include "level/LevelCheck.h"
#include "level/source/LevelAnalysis.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <numeric>
#include <random>
#include <set>
#include <sstream>
#include <thread>

namespace Tarn::LevelGen {

using LevelSource::Level;
using Outcome = LevelSource::PlayResult::Outcome;

// Matches exactly, lower case included; an unknown name gives nullopt.
std::optional<Band> BandNamed(std::string_view name) {
    if (name == "easy") return Band::Easy;
    if (name == "medium") return Band::Medium;
    if (name == "hard") return Band::Hard;
    if (name == "expert") return Band::Expert;
    return std::nullopt;
}

const char* BandName(Band band) {
    switch (band) {
    case Band::Easy: return "easy";
    case Band::Medium: return "medium";
    case Band::Hard: return "hard";
    case Band::Expert: return "expert";
    }
    return "?";
}

// The chances of neighbouring bands meet without overlap, since InBand takes the lower limit in
// and leaves the upper out: 0.30 is easy, not medium. Easy ends at 1.01 so that a certain win
// still belongs to it. The last two numbers bound the bars of a layout; RandomDesign relies on
// there being at least two.
BandRange RangeOf(Band band) {
    switch (band) {
    case Band::Easy: return {0.30, 1.01, 2, 4, 1, false, 2, 4};
    case Band::Medium: return {0.08, 0.30, 3, 6, 1, false, 3, 6};
    case Band::Hard: return {0.015, 0.08, 4, 8, 1, true, 4, 7};
    case Band::Expert: return {0.0, 0.015, 5, 12, 1, true, 5, 8};
    }
    return {};
}

// Has to agree with Score, which reaches 0 for figures that pass here. Capped figures are turned
// down because they hold no measurements.
bool InBand(const Figures& f, Band band) {
    const BandRange r = RangeOf(band);
    return f.solvable && !f.capped && f.canLose && f.pSafe20 >= r.pSafeMin && f.pSafe20 < r.pSafeMax &&
           f.shortest >= r.shortestMin && f.shortest <= r.shortestMax && f.deadFirstMoves >= r.deadFirstMovesMin &&
           !(r.greedyLoses && f.greedyWins);
}

// Turns a comma-separated list into a mask: "grey,key" gives kGrey | kCarriedKey, and "plain" adds
// nothing. An unknown word refuses the whole list.
std::optional<unsigned> MechanicsNamed(std::string_view list) {
    unsigned m = 0;
    size_t at = 0;
    // The test allows at == size, so that a trailing comma yields one more, empty word. Empty
    // words are refused like unknown ones, and so is an empty list.
    while (at <= list.size()) {
        size_t end = list.find(',', at);
        std::string_view w = list.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
        if (w == "grey") m |= kGrey;
        else if (w == "key") m |= kCarriedKey;
        else if (w == "floorkey") m |= kFloorKey;
        else if (w == "open") m |= kOpenBar;
        else if (w == "all") m |= kAllMechanics;
        else if (w != "plain") return std::nullopt;
        if (end == std::string_view::npos) break;
        at = end + 1;
    }
    return m;
}

// A level too large for maxStates keeps a tree hash of 0, and then just its room hash tells it
// apart.
CopyKeys KeysOf(const Level& level, long maxStates) {
    return {Measure(level, maxStates).treeHash, RoomGraphHash(level)};
}

namespace {

using Rng = std::mt19937_64;

// Scrambles a number so that neighbouring inputs, such as attempts 7 and 8, start unrelated random
// streams.
uint64_t SplitMix(uint64_t x) {
    x += 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

// Both ends are included and lo must not exceed hi. Each draw moves the stream on, so adding,
// removing or reordering calls changes the levels that a given seed produces.
int Pick(Rng& rng, int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
bool Chance(Rng& rng, double p) { return std::uniform_real_distribution<double>(0, 1)(rng) < p; }

// A grid of blocks with one-cell walls between them. A block is a room, part of a room (joined to
// its neighbour through the whole wall or a one-cell doorway) or solid wall; bars sit in the
// walls between blocks of different rooms.
struct Layout {
    int rows = 0, cols = 0;
    std::vector<int> rowH, colW;
    std::vector<char> solid;         // per block
    std::vector<char> joinE, joinS;  // per block: 0 wall, 1 open wall, 2 doorway to the east / south
    std::vector<int> doorwayAt;      // per block*2 (+0 east, +1 south): offset of the doorway cell
    struct Door {
        int block;
        bool east;  // in the wall east of the block (else south)
        int len, offset;
        bool towardLow;  // slides north / west (else south / east)
    };
    std::vector<Door> doors;

    // Blocks are numbered row by row, so b + 1 is the block to the east and b + cols the one to
    // the south, if they exist.
    int Block(int r, int c) const { return r * cols + c; }
    // First map row of a block row: the outer wall, the rows above and one wall after each of
    // them. Heights 3, 3, 3 give 1, 5 and 9, and a map 13 high.
    int Y0(int r) const { return 1 + std::accumulate(rowH.begin(), rowH.begin() + r, 0) + r; }
    int X0(int c) const { return 1 + std::accumulate(colW.begin(), colW.begin() + c, 0) + c; }
    int Height() const { return Y0(rows - 1) + rowH[rows - 1] + 1; }
    int Width() const { return X0(cols - 1) + colW[cols - 1] + 1; }

    // Room of each block (-1 for solid): blocks joined by open walls or doorways.
    std::vector<int> Rooms() const {
        // Union-find over the joined blocks. Rooms are then numbered from 0 in the order of their
        // first block, without gaps, so the highest number plus one is the count.
        std::vector<int> parent(static_cast<size_t>(rows * cols));
        std::iota(parent.begin(), parent.end(), 0);
        std::function<int(int)> find = [&](int x) { return parent[x] == x ? x : parent[x] = find(parent[x]); };
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) {
                int b = Block(r, c);
                if (solid[b]) continue;
                if (c + 1 < cols && joinE[b]) parent[find(b)] = find(Block(r, c + 1));
                if (r + 1 < rows && joinS[b]) parent[find(b)] = find(Block(r + 1, c));
            }
        std::vector<int> room(parent.size(), -1);
        std::map<int, int> ids;
        for (int b = 0; b < rows * cols; ++b)
            if (!solid[b]) room[b] = ids.emplace(find(b), static_cast<int>(ids.size())).first->second;
        return room;
    }

    // Rounds toward the south and east when a side is even: a block 4 high has its centre at
    // offset 2.
    LevelSource::Cell Centre(int b) const {
        int r = b / cols, c = b % cols;
        return {Y0(r) + rowH[r] / 2, X0(c) + colW[c] / 2};
    }
    // The cell lies in the wall itself, one past the block's last column or row.
    LevelSource::Cell DoorwayCell(int b, bool east) const {
        int r = b / cols, c = b % cols, off = doorwayAt[b * 2 + (east ? 0 : 1)];
        return east ? LevelSource::Cell{Y0(r) + off, X0(c) + colW[c]} : LevelSource::Cell{Y0(r) + rowH[r], X0(c) + off};
    }
    std::vector<LevelSource::Cell> DoorCells(const Door& d) const {
        int r = d.block / cols, c = d.block % cols;
        std::vector<LevelSource::Cell> out;
        for (int i = 0; i < d.len; ++i)
            out.push_back(d.east ? LevelSource::Cell{Y0(r) + d.offset + i, X0(c) + colW[c]}
                                 : LevelSource::Cell{Y0(r) + rowH[r], X0(c) + d.offset + i});
        return out;
    }
    // The cells a door slides into, as many as the door is long, continuing along the same wall. A
    // door of length 2 at offset 0 that slides toward the high end covers 0 and 1 and has its
    // pocket at 2 and 3. Map leaves these cells as wall.
    std::vector<LevelSource::Cell> PocketCells(const Door& d) const {
        auto cells = DoorCells(d);
        std::vector<LevelSource::Cell> out;
        for (int i = 1; i <= d.len; ++i) {
            LevelSource::Cell c = d.towardLow ? cells.front() : cells.back();
            if (d.east) c.row += d.towardLow ? -i : i;
            else c.col += d.towardLow ? -i : i;
            out.push_back(c);
        }
        return out;
    }

    // Starts from solid wall and carves the blocks and their joins out of it. The wall cell at the
    // corner between four blocks stays even when all of them are joined.
    std::vector<std::string> Map() const {
        std::vector<std::string> m(static_cast<size_t>(Height()), std::string(static_cast<size_t>(Width()), '#'));
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) {
                int b = Block(r, c);
                if (solid[b]) continue;
                for (int y = 0; y < rowH[r]; ++y)
                    for (int x = 0; x < colW[c]; ++x) m[Y0(r) + y][X0(c) + x] = '.';
                if (c + 1 < cols && joinE[b] == 1)
                    for (int y = 0; y < rowH[r]; ++y) m[Y0(r) + y][X0(c) + colW[c]] = '.';
                if (r + 1 < rows && joinS[b] == 1)
                    for (int x = 0; x < colW[c]; ++x) m[Y0(r) + rowH[r]][X0(c) + x] = '.';
                if (c + 1 < cols && joinE[b] == 2) {
                    auto cell = DoorwayCell(b, true);
                    m[cell.row][cell.col] = '.';
                }
                if (r + 1 < rows && joinS[b] == 2) {
                    auto cell = DoorwayCell(b, false);
                    m[cell.row][cell.col] = '.';
                }
            }
        // Doors become the digits from '1' on in list order, which sets the bar numbers. One digit
        // is enough because the bands allow at most 8 bars.
        for (size_t i = 0; i < doors.size(); ++i)
            for (auto cell : DoorCells(doors[i])) m[cell.row][cell.col] = static_cast<char>('1' + i);
        return m;
    }
};

// A crowd's place in the design's list gives its letter on the map: the first is A and its floor
// key, if it has one, a.
struct CrowdPlan {
    int block;
    ColorHuman color;
    int count;
    bool key = false;       // carries its key
    int floorKey = -1;      // its key lies on the doorway east (2b) or south (2b+1) of block b
};

struct Design {
    Layout layout;
    std::vector<CrowdPlan> crowds;
    std::vector<char> open, locked;  // per door
};

// Shapes of layouts the generator draws from.
Layout RandomLayout(Rng& rng, const BandRange& range, unsigned mechanics) {
    for (;;) {
        Layout l;
        const int shape = Pick(rng, 0, 5);
        // 0: the shipped 3x3 rooms; 1: mixed sizes; 2: corridors between rooms; 3: a long strip;
        // 4: L and T shapes from joined blocks; 5: a wide grid with solid blocks
        int maxBlocks = range.barsMax + 2;
        switch (shape) {
        case 3: l.rows = Pick(rng, 1, 2), l.cols = Pick(rng, 3, 5); break;
        default: l.rows = Pick(rng, 1, 3), l.cols = Pick(rng, 2, 3); break;
        }
        if (shape == 5) l.rows = 3, l.cols = 3;
        // Limits the blocks to what the band's bars can link. Easy allows 4 bars, so at most 8
        // blocks, and a 3 by 3 grid shrinks to 2 by 3.
        if (l.rows * l.cols > maxBlocks + 2) l.rows = std::max(1, (maxBlocks + 2) / l.cols);
        // Turns the grid on its side half the time, so strips run down as well as across.
        if (Chance(rng, 0.5)) std::swap(l.rows, l.cols);
        for (int r = 0; r < l.rows; ++r) l.rowH.push_back(shape == 0 ? 3 : Pick(rng, 2, 4));
        for (int c = 0; c < l.cols; ++c) l.colW.push_back(shape == 0 ? 3 : Pick(rng, 2, 4));
        if (shape == 2) {
            // Corridors: a middle row or column one cell thin.
            if (l.rows >= 3) l.rowH[1] = 1;
            else if (l.cols >= 3) l.colW[1] = 1;
        }
        const int n = l.rows * l.cols;
        l.solid.assign(static_cast<size_t>(n), 0);
        l.joinE.assign(static_cast<size_t>(n), 0);
        l.joinS.assign(static_cast<size_t>(n), 0);
        l.doorwayAt.assign(static_cast<size_t>(n * 2), 0);
        if (shape == 5 || (shape != 0 && Chance(rng, 0.3)))
            for (int k = Pick(rng, 1, 2); k > 0; --k) l.solid[Pick(rng, 0, n - 1)] = 1;
        // Joined blocks form one room. The plain 3x3 shape joins none here, the L and T shape
        // about a third of its walls.
        const double joinChance = shape == 4 ? 0.35 : shape == 0 ? 0.0 : 0.12;
        const bool doorways = (mechanics & kFloorKey) != 0;
        for (int r = 0; r < l.rows; ++r)
            for (int c = 0; c < l.cols; ++c) {
                int b = l.Block(r, c);
                if (l.solid[b]) continue;
                if (c + 1 < l.cols && !l.solid[b + 1] && Chance(rng, joinChance)) {
                    l.joinE[b] = doorways && l.rowH[r] >= 1 && Chance(rng, 0.5) ? 2 : 1;
                    l.doorwayAt[b * 2] = Pick(rng, 0, l.rowH[r] - 1);
                }
                if (r + 1 < l.rows && !l.solid[b + l.cols] && Chance(rng, joinChance)) {
                    l.joinS[b] = doorways && Chance(rng, 0.5) ? 2 : 1;
                    l.doorwayAt[b * 2 + 1] = Pick(rng, 0, l.colW[c] - 1);
                }
            }
        if (doorways && shape != 0 && Chance(rng, 0.6)) {
            // At least one doorway for a floor key.
            int b = Pick(rng, 0, n - 1);
            int r = b / l.cols, c = b % l.cols;
            if (!l.solid[b] && c + 1 < l.cols && !l.solid[b + 1]) {
                l.joinE[b] = 2;
                l.doorwayAt[b * 2] = Pick(rng, 0, l.rowH[r] - 1);
            }
        }
        // Taken after the joins are settled, since these decide which walls part two rooms. A map
        // of solid blocks alone gives 0 rooms.
        auto room = l.Rooms();
        int rooms = 1 + *std::max_element(room.begin(), room.end());
        if (rooms < 2) continue;
        // Candidate door places: every wall between blocks of different rooms.
        struct Place {
            int block;
            bool east;
        };
        std::vector<Place> places;
        for (int r = 0; r < l.rows; ++r)
            for (int c = 0; c < l.cols; ++c) {
                int b = l.Block(r, c);
                if (l.solid[b]) continue;
                // A bar between two blocks of one room would separate nothing, so such walls are
                // left out.
                if (c + 1 < l.cols && !l.solid[b + 1] && room[b] != room[b + 1] && !l.joinE[b]) places.push_back({b, true});
                if (r + 1 < l.rows && !l.solid[b + l.cols] && room[b] != room[b + l.cols] && !l.joinS[b])
                    places.push_back({b, false});
            }
        std::shuffle(places.begin(), places.end(), rng);
        // A spanning set first (every room reachable), then extra doors up to the band's bar count.
        std::vector<int> parent(static_cast<size_t>(rooms));
        std::iota(parent.begin(), parent.end(), 0);
        std::function<int(int)> find = [&](int x) { return parent[x] == x ? x : parent[x] = find(parent[x]); };
        std::vector<char> used(places.size(), 0);
        std::set<std::pair<int, int>> pockets;
        // Tries up to six random lengths, offsets and directions for a bar in this wall. On
        // success it adds the door and reserves its pocket; on failure it changes nothing but the
        // random stream.
        auto tryDoor = [&](const Place& p) {
            int r = p.block / l.cols, c = p.block % l.cols;
            int side = p.east ? l.rowH[r] : l.colW[c];
            for (int tries = 0; tries < 6; ++tries) {
                Layout::Door d{p.block, p.east, side >= 3 && Chance(rng, 0.25) ? 2 : 1, 0, Chance(rng, 0.5)};
                if (d.len > side) continue;
                d.offset = Pick(rng, 0, side - d.len);
                // The pocket stays within this wall and its corners.
                int lowEnd = d.offset - d.len, highEnd = d.offset + 2 * d.len - 1;
                if (d.towardLow ? lowEnd < -1 : highEnd > side) continue;
                bool clash = false;
                // Two pockets can meet in a shared corner cell, and two bars must not slide into
                // the same place.
                for (auto cell : l.PocketCells(d)) clash = clash || pockets.count({cell.row, cell.col});
                if (clash) continue;
                for (auto cell : l.PocketCells(d)) pockets.insert({cell.row, cell.col});
                l.doors.push_back(d);
                return true;
            }
            return false;
        };
        for (size_t i = 0; i < places.size(); ++i) {
            auto [a, b] = std::pair{places[i].block, places[i].east ? places[i].block + 1 : places[i].block + l.cols};
            int ra = find(room[a]), rb = find(room[b]);
            // Rooms already linked need no bar in this pass. The shuffled order makes the links a
            // random tree, and a wall where no door fits leaves the two rooms to a later wall.
            if (ra == rb) continue;
            if (static_cast<int>(l.doors.size()) >= range.barsMax) break;
            if (tryDoor(places[i])) {
                parent[ra] = rb;
                used[i] = 1;
            }
        }
        // Extra bars make loops between rooms. The target may be missed; just barsMin is enforced
        // below.
        int target = Pick(rng, range.barsMin, range.barsMax);
        for (size_t i = 0; i < places.size() && static_cast<int>(l.doors.size()) < target; ++i)
            if (!used[i] && Chance(rng, 0.7)) used[i] = tryDoor(places[i]);
        bool connected = true;
        for (int x = 0; x < rooms; ++x) connected = connected && find(x) == find(0);
        if (!connected || static_cast<int>(l.doors.size()) < range.barsMin || l.Width() > 40 || l.Height() > 40) continue;
        return l;
    }
}

// ---- level text -----------------------------------------------------------------------------

struct Built {
    std::string text;
    std::optional<Level> level;
};

// Writes a design in the level source format. Letters follow the crowd's index in the design,
// while order sets just the sequence of the crowd lines, so reordering never renames a crowd.
// Generate replaces the name on the first line, which therefore has to stay first.
std::string SourceText(const Design& d, const std::string& name, const std::vector<int>& solution,
                       const std::string& notes, const std::vector<int>& order) {
    auto map = d.layout.Map();
    for (size_t i = 0; i < d.crowds.size(); ++i) {
        const auto& c = d.crowds[i];
        auto cell = d.layout.Centre(c.block);
        map[cell.row][cell.col] = static_cast<char>('A' + i);
        if (c.floorKey >= 0) {
            auto k = d.layout.DoorwayCell(c.floorKey / 2, c.floorKey % 2 == 0);
            map[k.row][k.col] = static_cast<char>('a' + i);
        }
    }
    std::ostringstream s;
    s << "name: " << name << "\nsolution:";
    for (int m : solution) s << " " << m;
    s << "\nminimal: yes\n";
    if (!notes.empty()) s << "notes: " << notes << "\n";
    s << "\nmap:\n";
    for (auto& row : map) s << row << "\n";
    s << "\n";
    for (size_t i = 0; i < d.layout.doors.size(); ++i) {
        const auto& door = d.layout.doors[i];
        // A bar in an east wall slides north or south, one in a south wall west or east.
        const char* dir = door.east ? (door.towardLow ? "north" : "south") : (door.towardLow ? "west" : "east");
        s << "bar " << i + 1 << ": slide " << dir << " " << door.len << (d.open[i] ? " open" : "")
          << (d.locked[i] ? " locked" : "") << "\n";
    }
    for (int i : order) {
        const auto& c = d.crowds[static_cast<size_t>(i)];
        const char* colour = c.color == ColorHuman::Green ? "green" : c.color == ColorHuman::Red ? "red" : "grey";
        s << "crowd " << static_cast<char>('A' + i) << ": " << colour << " " << c.count << (c.key ? " key" : "") << "\n";
    }
    return s.str();
}

// The design as a parsed level, crowds listed in room order (the order the level graph's solver
// tries them too); nullopt when the source does not parse.
std::optional<Level> Build(const Design& d, std::vector<int>* orderOut = nullptr) {
    std::vector<int> order(d.crowds.size());
    std::iota(order.begin(), order.end(), 0);
    try {
        // Parsed twice: the room numbers come from the parser, so the first pass is there to learn
        // them. The second gives the crowds in room order, which counts because a tap settles the
        // first pair in list order.
        Level first = LevelSource::Parse(SourceText(d, "Candidate", {1}, "", order), "candidate.tarn");
        std::vector<int> room(d.crowds.size());
        for (size_t i = 0; i < first.crowds.size(); ++i) room[static_cast<size_t>(first.crowds[i].letter - 'A')] = first.crowds[i].nodeID;
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return room[a] < room[b]; });
        // The caller needs this order to write the same level again, as another order could play
        // differently.
        if (orderOut) *orderOut = order;
        Level level = LevelSource::Parse(SourceText(d, "Candidate", {1}, "", order), "candidate.tarn");
        LevelSource::CheckFloorKeys(level);
        // A crowd larger than the formation that fits around its cell makes the design unusable,
        // just as a source error does.
        for (const auto& c : level.crowds)
            if (LevelSource::FormationFit(level, c.cell) < c.count) return std::nullopt;
        return level;
    } catch (const LevelSource::SourceError&) {
        return std::nullopt;
    }
}

// ---- search ---------------------------------------------------------------------------------

struct Candidate {
    Design design;
    Figures figures;
    // Worse than what Score gives, so a design that could not be rated loses to one that was.
    double score = 1e18;
};

// Distance from the band, 0 when all its conditions are met. The chance is compared on a log
// scale, 10 points per factor of ten: for hard, whose limit is 0.08, a chance of 0.8 costs 10 + 1
// = 11. Unsolvable and capped levels get fixed values far above such sums.
double Score(const Figures& f, const BandRange& r) {
    if (f.capped) return 1e9;
    if (!f.solvable) return 1e6;
    double s = 0;
    // The floor of 1e-7 keeps a chance of 0 from becoming minus infinity.
    const double lp = std::log10(std::max(f.pSafe20, 1e-7));
    const double lo = std::log10(std::max(r.pSafeMin, 1e-7)), hi = std::log10(r.pSafeMax);
    if (f.pSafe20 < r.pSafeMin) s += 10 * (lo - lp);
    // The extra 1 is needed because the upper limit itself is outside the band and the log
    // difference there is 0.
    if (f.pSafe20 >= r.pSafeMax) s += 10 * (lp - hi) + 1;
    if (f.shortest < r.shortestMin) s += 2 * (r.shortestMin - f.shortest);
    if (f.shortest > r.shortestMax) s += 2 * (f.shortest - r.shortestMax);
    if (!f.canLose) s += 3;
    if (f.deadFirstMoves < r.deadFirstMovesMin) s += 2;
    if (r.greedyLoses && f.greedyWins) s += 2;
    return s;
}

// One attempt from draw to result. Run sets the layout once, and capacity and room describe that
// layout, so they stay right while the crowds change. Options are held by reference and have to
// outlive the searcher.
struct Searcher {
    const Options& opt;
    const std::atomic<bool>* cancel = nullptr;  // the run has all it needs: give up
    BandRange range;
    Rng rng;
    std::vector<int> capacity;  // per block: humans a crowd at its centre holds
    std::vector<int> room;      // per block

    Searcher(const Options& o, long attempt)
        : opt(o), range(RangeOf(o.band)), rng(SplitMix(SplitMix(o.seed) ^ (static_cast<uint64_t>(attempt) * 0x51ed2701ULL) ^
                                                     (static_cast<uint64_t>(o.band) << 56))) {}

    unsigned Mechanics() {
        // Each attempt draws the mechanics it uses from those allowed, so a run mixes them.
        unsigned m = 0;
        // Each allowed mechanic comes in with chance 0.45, so an attempt can also end up with
        // none.
        for (unsigned bit : {kGrey, kCarriedKey, kFloorKey, kOpenBar})
            if ((opt.mechanics & bit) && Chance(rng, 0.45)) m |= bit;
        return m;
    }

    // Fills room and capacity, which FreeBlocks, RandomDesign and Fit read, so it has to run
    // before them. It measures with a trial level that has one crowd in the centre of each open
    // block; solid blocks keep capacity 0. False means that level did not parse.
    bool Capacities(const Layout& l) {
        Design probe;
        probe.layout = l;
        probe.open.assign(l.doors.size(), 0);
        probe.locked.assign(l.doors.size(), 0);
        room = l.Rooms();
        capacity.assign(room.size(), 0);
        // One probe crowd per block (letters run out past 26 blocks, which layouts never reach).
        for (int b = 0; b < static_cast<int>(room.size()); ++b)
            if (room[b] >= 0) probe.crowds.push_back({b, ColorHuman::Green, 1});
        std::vector<int> order(probe.crowds.size());
        std::iota(order.begin(), order.end(), 0);
        try {
            Level lv = LevelSource::Parse(SourceText(probe, "Probe", {1}, "", order), "probe.tarn");
            for (const auto& c : lv.crowds)
                capacity[static_cast<size_t>(probe.crowds[static_cast<size_t>(c.letter - 'A')].block)] =
                    LevelSource::FormationFit(lv, c.cell);
        } catch (const LevelSource::SourceError&) {
            return false;
        }
        return true;
    }

    int Total(const Design& d) const {
        int t = 0;
        for (auto& c : d.crowds) t += c.count;
        return t;
    }

    // Blocks free for a crowd: not solid, holding a few humans, in a room without a crowd.
    std::vector<int> FreeBlocks(const Design& d) const {
        std::set<int> taken;
        for (auto& c : d.crowds) taken.insert(room[static_cast<size_t>(c.block)]);
        std::vector<int> out;
        for (int b = 0; b < static_cast<int>(room.size()); ++b)
            if (room[b] >= 0 && capacity[b] >= 2 && !taken.count(room[b])) out.push_back(b);
        return out;
    }

    // Uses the numbering of floorKey: twice the block, plus 1 for a doorway to the south. Block 3
    // gives 6 for east and 7 for south.
    std::vector<int> Doorways(const Layout& l) const {
        std::vector<int> out;
        for (int b = 0; b < l.rows * l.cols; ++b) {
            if (l.joinE[b] == 2) out.push_back(b * 2);
            if (l.joinS[b] == 2) out.push_back(b * 2 + 1);
        }
        return out;
    }

    // The starting point of the climb. It need not be sound or playable, since Rate gives such a
    // design the worst score and Mutate goes on from it.
    Design RandomDesign(const Layout& l, unsigned mech) {
        Design d;
        d.layout = l;
        d.open.assign(l.doors.size(), 0);
        d.locked.assign(l.doors.size(), 0);
        auto free = FreeBlocks(d);
        std::shuffle(free.begin(), free.end(), rng);
        int rooms = static_cast<int>(free.size());
        // Between 2 and 9 crowds, and at most one more than there are doors: 4 doors allow up to
        // 5.
        int crowds = std::min(rooms, Pick(rng, 2, std::max(2, std::min(9, static_cast<int>(l.doors.size()) + 1))));
        for (int i = 0; i < crowds && i < rooms; ++i) {
            int b = free[static_cast<size_t>(i)];
            // The first crowd is green, so a new design has at least one. The others are mostly
            // red.
            ColorHuman col = i == 0 ? ColorHuman::Green : ColorHuman::Red;
            if (i > 0 && Chance(rng, 0.2)) col = ColorHuman::Green;
            if (i > 0 && (mech & kGrey) && Chance(rng, 0.25)) col = ColorHuman::Gray;
            int cap = std::min(capacity[static_cast<size_t>(b)], 20);
            d.crowds.push_back({b, col, Pick(rng, 1, std::max(1, cap))});
        }
        if (mech & kOpenBar)
            for (size_t i = 0; i < d.open.size(); ++i) d.open[i] = Chance(rng, 0.2);
        if (mech & (kCarriedKey | kFloorKey)) {
            // At most two locks and fewer than there are doors, so at least one bar can be tapped
            // at the start. The two draws may hit the same door, which leaves one lock.
            int locks = Pick(rng, 1, std::min(2, static_cast<int>(l.doors.size()) - 1));
            for (int k = 0; k < locks; ++k) d.locked[static_cast<size_t>(Pick(rng, 0, static_cast<int>(l.doors.size()) - 1))] = 1;
            auto ways = Doorways(l);
            for (int k = 0; k < locks; ++k) {
                // Starts at 1, so the first green crowd gets no key here. Two keys can go to the
                // same crowd; Sound turns the design down if that leaves too few.
                int who = Pick(rng, 1, std::max(1, static_cast<int>(d.crowds.size()) - 1));
                if (who >= static_cast<int>(d.crowds.size())) break;
                if ((mech & kFloorKey) && !ways.empty() && ((mech & kCarriedKey) == 0 || Chance(rng, 0.5)))
                    d.crowds[static_cast<size_t>(who)].floorKey = ways[static_cast<size_t>(Pick(rng, 0, static_cast<int>(ways.size()) - 1))];
                else
                    d.crowds[static_cast<size_t>(who)].key = true;
            }
        }
        Fit(d);
        return d;
    }

    // Sizes within the rooms and the level's 60 humans; at most one floor key per doorway.
    void Fit(Design& d) const {
        for (auto& c : d.crowds) c.count = std::clamp(c.count, 1, std::max(1, capacity[static_cast<size_t>(c.block)]));
        // Takes humans one at a time from the largest crowd, which keeps small crowds intact: 30,
        // 25 and 10 become 25, 25 and 10. No crowd falls below 1, since with at most 9 crowds a
        // total above 60 has one of at least 7.
        while (Total(d) > 60) {
            auto it = std::max_element(d.crowds.begin(), d.crowds.end(), [](auto& a, auto& b) { return a.count < b.count; });
            --it->count;
        }
        std::set<int> keys;
        // The first crowd in the list keeps a doorway that two of them claim.
        for (auto& c : d.crowds)
            if (c.floorKey >= 0 && !keys.insert(c.floorKey).second) c.floorKey = -1;
    }

    // Copies the design and makes one small change to it, a crowd's size in three draws out of
    // ten. A change may do nothing, for example when its mechanic is not in use or no block is
    // free. The result may be unsound; Rate decides that.
    Design Mutate(const Design& from, unsigned mech) {
        Design d = from;
        const int n = static_cast<int>(d.crowds.size());
        switch (Pick(rng, 0, 9)) {
        case 0:
        case 1:
        case 2: {
            auto& c = d.crowds[static_cast<size_t>(Pick(rng, 0, n - 1))];
            // Can drop to 0 or below: 2 less 3 gives -1, which Fit raises to 1 again.
            c.count += Chance(rng, 0.5) ? Pick(rng, 1, 3) : -Pick(rng, 1, 3);
            break;
        }
        case 3: {
            auto& c = d.crowds[static_cast<size_t>(Pick(rng, 0, n - 1))];
            int k = Pick(rng, 0, (mech & kGrey) ? 2 : 1);
            c.color = k == 0 ? ColorHuman::Red : k == 1 ? ColorHuman::Green : ColorHuman::Gray;
            break;
        }
        case 4: {
            auto free = FreeBlocks(d);
            // The crowd keeps its size and keys; Fit then cuts the size to what the new block
            // holds.
            if (!free.empty()) d.crowds[static_cast<size_t>(Pick(rng, 0, n - 1))].block = free[static_cast<size_t>(Pick(rng, 0, static_cast<int>(free.size()) - 1))];
            break;
        }
        case 5: {
            auto free = FreeBlocks(d);
            if (!free.empty() && n < 9) {
                int b = free[static_cast<size_t>(Pick(rng, 0, static_cast<int>(free.size()) - 1))];
                ColorHuman col = (mech & kGrey) && Chance(rng, 0.3) ? ColorHuman::Gray : Chance(rng, 0.25) ? ColorHuman::Green : ColorHuman::Red;
                d.crowds.push_back({b, col, Pick(rng, 1, 8)});
            }
            break;
        }
        case 6:
            // Two crowds have to remain for an encounter. A removed crowd takes its key along, and
            // the crowds after it move up one letter.
            if (n > 2) d.crowds.erase(d.crowds.begin() + Pick(rng, 0, n - 1));
            break;
        case 7: {
            int a = Pick(rng, 0, n - 1), b = Pick(rng, 0, n - 1);
            std::swap(d.crowds[static_cast<size_t>(a)].count, d.crowds[static_cast<size_t>(b)].count);
            break;
        }
        case 8:
            if (mech & kOpenBar) {
                size_t i = static_cast<size_t>(Pick(rng, 0, static_cast<int>(d.open.size()) - 1));
                d.open[i] = !d.open[i];
            }
            break;
        case 9:
            if (mech & (kCarriedKey | kFloorKey)) {
                // Move a lock, or a key to another crowd.
                if (Chance(rng, 0.5)) {
                    std::vector<size_t> locked, free;
                    // Sorts the doors by lock, then one lock is taken off and one put on, so their
                    // number stays the same.
                    for (size_t i = 0; i < d.locked.size(); ++i) (d.locked[i] ? locked : free).push_back(i);
                    if (!locked.empty() && !free.empty()) {
                        d.locked[locked[static_cast<size_t>(Pick(rng, 0, static_cast<int>(locked.size()) - 1))]] = 0;
                        d.locked[free[static_cast<size_t>(Pick(rng, 0, static_cast<int>(free.size()) - 1))]] = 1;
                    }
                } else {
                    int a = Pick(rng, 0, n - 1), b = Pick(rng, 0, n - 1);
                    // Both kinds of key change places together, so no key is lost or doubled.
                    std::swap(d.crowds[static_cast<size_t>(a)].key, d.crowds[static_cast<size_t>(b)].key);
                    std::swap(d.crowds[static_cast<size_t>(a)].floorKey, d.crowds[static_cast<size_t>(b)].floorKey);
                }
            }
            break;
        }
        Fit(d);
        return d;
    }

    // Whether the design still shows what it was drawn with: a green crowd, a key for every lock.
    static bool Sound(const Design& d) {
        int green = 0, keys = 0, locks = 0;
        for (auto& c : d.crowds) {
            green += c.color == ColorHuman::Green;
            keys += c.key || c.floorKey >= 0;
        }
        for (char l : d.locked) locks += l;
        return green > 0 && green < static_cast<int>(d.crowds.size()) && keys >= locks;
    }

    // A design that is unsound or does not build keeps the default figures and the worst score.
    Candidate Rate(const Design& d) {
        Candidate c;
        c.design = d;
        if (!Sound(d)) return c;
        auto level = Build(d);
        if (!level) return c;
        c.figures = Measure(*level, opt.maxStates);
        c.score = Score(c.figures, range);
        return c;
    }

    // Climbs from one random design, with the mechanics and the layout fixed, and returns a
    // candidate only when its score is 0.
    std::optional<Candidate> Run() {
        const unsigned mech = Mechanics();
        Layout l = RandomLayout(rng, range, mech);
        if (!Capacities(l)) return std::nullopt;
        // Two crowds need two free blocks; the empty design here leaves all rooms untaken.
        if (FreeBlocks(Design{l, {}, {}, {}}).size() < 2) return std::nullopt;
        Candidate best = Rate(RandomDesign(l, mech));
        for (int step = 0; step < 120 && best.score > 0; ++step) {
            // Tested at each step, so that Generate does not wait for a whole climb when it joins
            // its threads. Relaxed order is enough because the flag hands over no other data.
            if (cancel && cancel->load(std::memory_order_relaxed)) return std::nullopt;
            Candidate next = Rate(Mutate(best.design, mech));
            // Equal scores are accepted too, which lets the climb cross flat stretches such as a
            // row of unsolvable designs that all score 1e6.
            if (next.score <= best.score) best = std::move(next);
            // An attempt that goes nowhere gives up early; the next one draws a new layout.
            if (step == 40 && best.score > 20) break;
        }
        if (best.score > 0) return std::nullopt;
        return best;
    }
};

std::string Fixed(double v, int digits) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.*f", digits, v);
    return buf;
}

}  // namespace

namespace {

// Runs one attempt and checks its result against the slower code. There are three answers: nullopt
// for nothing usable, a level with a name for success, and a level with an empty name where the
// explorer and the other code disagree, which Generate counts.
std::optional<Generated> AttemptUnless(const Options& options, long attempt, const std::atomic<bool>* cancel) {
    Searcher s(options, attempt);
    s.cancel = cancel;
    auto found = s.Run();
    if (!found || !InBand(found->figures, options.band)) return std::nullopt;
    std::vector<int> order;
    // Built again for its crowd order, so that the written text plays like the level that was
    // measured.
    auto level = Build(found->design, &order);
    if (!level) return std::nullopt;
    const Figures& f = found->figures;
    Generated g;
    g.attempt = attempt;
    g.figures = f;
    g.name = "Candidate";
    std::string notes = std::string("generated (tarn-level generate --difficulty ") + BandName(options.band) +
                        " --seed " + std::to_string(options.seed) + "): pSafe20 " + Fixed(f.pSafe20, 4) + ", pRandom20 " + Fixed(f.pRandom20, 4) + ", shortest " +
                        std::to_string(f.shortest) + ", " + std::to_string(f.deadFirstMoves) + " of " +
                        std::to_string(f.firstMoves) + " first moves dead" + (f.greedyWins ? "" : ", greedy play loses");
    g.source = SourceText(found->design, g.name, f.solution, notes, order);
    try {
        // What the level check does, but the proof that nothing shorter wins: the explorer's
        // breadth-first search is that proof (the build repeats it where it is cheap enough).
        Level checked = LevelSource::Parse(g.source, "generated.tarn");
        LevelSource::CheckFloorKeys(checked);
        // A complaint from the level check drops the candidate without counting it as a
        // disagreement.
        if (!LevelCheck::CheckData(LevelSource::Convert(checked)).empty()) return std::nullopt;
        if (LevelSource::Play(checked, f.solution).outcome != Outcome::Win) {
            g.name.clear();
            return g;
        }
        // Taken from the level as parsed back from the final text, so it describes what is written
        // out.
        g.roomHash = RoomGraphHash(checked);
        // The level analyzer has the last word on the figures the band is written in.
        const LevelSource::Analysis a = LevelSource::Analyze(checked);
        // The chances are compared with a tolerance because two separate calculations can round
        // differently; the whole numbers have to match exactly.
        if (!a.complete || a.shortest != f.shortest || std::abs(a.pSafe - f.pSafe20) > 1e-9 ||
            std::abs(a.pRandom - f.pRandom20) > 1e-9 || a.greedyWins != f.greedyWins ||
            static_cast<int>(a.deadFirstMoves.size()) != f.deadFirstMoves) {
            g.name.clear();
            return g;
        }
        // The explorer plays by the checker's rules: on seeded random move lists they must agree.
        Rng check(SplitMix(static_cast<uint64_t>(attempt) + 17));
        const int bars = static_cast<int>(checked.bars.size());
        for (int k = 0; k < 40; ++k) {
            std::vector<int> moves;
            // Lists of 1 to 10 moves. They may tap locked bars or go on after the end, so those
            // cases are compared as well.
            for (int m = Pick(check, 1, 10); m > 0; --m) moves.push_back(Pick(check, 1, bars));
            auto slow = LevelSource::Play(checked, moves).outcome;
            if (slow != PlayFast(checked, moves)) {
                if (std::getenv("TARN_GEN_DEBUG")) {
                    std::string ml;
                    for (int m : moves) ml += std::to_string(m) + " ";
                    std::fprintf(stderr, "DISAGREE %s\nmoves %s slow %d fast %d\n", g.source.c_str(), ml.c_str(), int(slow), int(PlayFast(checked, moves)));
                }
                g.name.clear();  // marks a disagreement
                return g;
            }
        }
    } catch (const LevelSource::SourceError& e) {
        // A floor key the checker cannot decide: not a level to write.
        if (std::getenv("TARN_GEN_DEBUG")) std::fprintf(stderr, "REFUSED %s\n%s\n", e.what(), g.source.c_str());
        return std::nullopt;
    }
    return g;
}

}  // namespace

Result Generate(const Options& options) {
    Result result;
    // Without a limit of its own the run may take 4000 attempts for each level wanted, so it ends
    // even when the band is hard to hit.
    const long maxAttempts = options.maxAttempts > 0 ? options.maxAttempts : 4000L * std::max(1, options.count);
    int threads = options.threads > 0 ? options.threads : static_cast<int>(std::thread::hardware_concurrency());
    // hardware_concurrency may return 0 when it does not know.
    threads = std::max(1, threads);

    // Starts with the levels to keep away from; each accepted level is added later, so the run
    // does not repeat itself either.
    std::set<uint64_t> trees, rooms;
    for (const Level& l : options.against) {
        CopyKeys k = KeysOf(l);
        trees.insert(k.tree);
        rooms.insert(k.rooms);
    }

    // mu guards done and takenShared. Workers signal cv when a result is in, and the taking loop
    // signals ahead when it has used one up. stop is atomic because running attempts read it
    // without the lock.
    std::mutex mu;
    std::condition_variable cv, ahead;
    long takenShared = 0;
    std::map<long, std::optional<Generated>> done;
    std::atomic<long> nextAttempt{0};
    std::atomic<bool> stop{false};
    const auto started = std::chrono::steady_clock::now();

    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&] {
            for (;;) {
                // Each number goes to exactly one worker, and the numbers leave no gap, so the
                // loop below can wait for them one after another.
                long a = nextAttempt.fetch_add(1);
                {
                    // Not too far ahead of the attempts taken: work past the last level needed is lost.
                    std::unique_lock<std::mutex> lock(mu);
                    // With 8 threads an attempt may start once it is less than 16 ahead of those
                    // taken. The attempt being waited for always passes this test, so the two
                    // sides cannot block each other.
                    ahead.wait(lock, [&] { return stop || a < takenShared + 2L * threads; });
                }
                if (stop || a >= maxAttempts) return;
                auto g = AttemptUnless(options, a, &stop);
                std::lock_guard<std::mutex> lock(mu);
                // An attempt without a level is stored too, as nullopt; otherwise the taking loop
                // would wait for it forever.
                done[a] = std::move(g);
                cv.notify_one();
            }
        });

    // Taken in attempt order, so the result does not depend on which thread finished first.
    long taken = 0;
    while (static_cast<int>(result.levels.size()) < options.count && taken < maxAttempts) {
        std::optional<Generated> g;
        {
            std::unique_lock<std::mutex> lock(mu);
            // Waits for this very attempt, even when later ones are finished. Removing the entry
            // afterwards keeps the map small.
            cv.wait(lock, [&] { return done.count(taken) > 0; });
            g = std::move(done[taken]);
            done.erase(taken);
            takenShared = taken + 1;
        }
        ahead.notify_all();
        ++taken;
        if (!g) continue;
        if (g->name.empty()) {
            ++result.disagreements;
            continue;
        }
        // One matching key is enough: the same decision tree in other rooms is a copy, and so is
        // the same room graph with another tree.
        if (trees.count(g->figures.treeHash) || rooms.count(g->roomHash)) {
            ++result.copies;
            continue;
        }
        trees.insert(g->figures.treeHash);
        rooms.insert(g->roomHash);
        char idx[16];
        // Counts accepted levels, not attempts: with no prefix, the first easy level of seed 7
        // becomes Easy_7_01.
        std::snprintf(idx, sizeof idx, "%02d", static_cast<int>(result.levels.size()) + 1);
        std::string band = BandName(options.band);
        band[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(band[0])));
        g->name = options.prefix + band + "_" + std::to_string(options.seed) + "_" + idx;
        // Has to match the first line SourceText wrote with the name AttemptUnless gave it, as the
        // replacement goes by length and does not compare the text.
        const std::string from = "name: Candidate\n";
        g->source.replace(0, from.size(), "name: " + g->name + "\n");
        result.levels.push_back(std::move(*g));
        // Called on the thread that called Generate, so the callback needs no locking against the
        // workers.
        if (options.progress) {
            double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
            const Figures& f = result.levels.back().figures;
            options.progress(result.levels.back().name + ": " + std::to_string(result.levels.size()) + "/" +
                             std::to_string(options.count) + " after " + std::to_string(taken) + " attempts, " +
                             Fixed(secs, 1) + " s (pSafe20 " + Fixed(f.pSafe20, 4) + ", shortest " +
                             std::to_string(f.shortest) + ", " + std::to_string(f.states) + " positions)");
        }
    }
    // Attempts taken in order; those the workers had started beyond them are not counted.
    result.attempts = taken;
    {
        std::lock_guard<std::mutex> lock(mu);
        // Set under the lock, or a worker that had just tested the condition could go to sleep
        // after the notification and never wake.
        stop = true;
    }
    ahead.notify_all();
    // The threads use this function's locals by reference, so they have to end before it returns.
    for (auto& t : pool) t.join();
    return result;
}

}  // namespace Tarn::LevelGen
