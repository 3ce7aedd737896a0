// Level sources: errors with their positions, room numbering, what the converter writes, and the
// move-list player that checks solutions.
#include <gtest/gtest.h>

#include <filesystem>

#include "LevelTestUtil.h"
#include "level/source/LevelSource.h"

using namespace Tarn;
using namespace Tarn::LevelSource;
using engine::Vector3;

namespace {

// A two-room level; tests replace parts of it.
const std::string kGood = R"(name: T_Good
solution: 1
minimal: yes
notes: test

map:
#######
#.....#
#..G..#
#.....#
###1###
#.....#
#..R..#
#.....#
#######

bar 1: slide east 1
crowd G: green 5
crowd R: red 3
)";

// Only the first match is swapped, so the pattern has to be unique up to the place that is meant.
// A pattern that isn't found fails the test and leaves the text unchanged; without that check, a
// case could go on to test the unbroken level.
std::string Replace(std::string s, const std::string& from, const std::string& to) {
    auto p = s.find(from);
    EXPECT_NE(p, std::string::npos) << from;
    if (p != std::string::npos) s.replace(p, from.size(), to);
    return s;
}

struct BadCase {
    const char* what;
    std::string text;
    int line, col;
    const char* message;
};

}  // namespace

TEST(LevelSourceErrors, BadInputIsReportedWithItsPosition) {
    const std::vector<BadCase> cases = {
        {"unknown glyph", Replace(kGood, "#..G..#", "#..G.?#"), 9, 6, "unknown glyph '?'"},
        {"ragged row", Replace(kGood, "#..R..#", "#..R...#"), 13, 8, "ragged map"},
        {"short row", Replace(kGood, "#..R..#", "#..R.#"), 13, 7, "ragged map"},
        {"no travel room", Replace(kGood, "bar 1: slide east 1", "bar 1: slide south 1"), 12, 4, "no room to slide south 1"},
        {"travel off the map", Replace(kGood, "bar 1: slide east 1", "bar 1: slide east 4"), 17, 19, "leaves the map"},
        {"bar across its length", Replace(Replace(kGood, "###1###", "##11###"), "slide east 1", "slide north 1"), 17, 1,
         "slides along its length"},
        {"crowd not on the map", kGood + "crowd B: red 1\n", 20, 1, "outside the rooms"},
        {"crowd does not fit", Replace(kGood, "crowd G: green 5", "crowd G: green 60"), 9, 4, "does not fit"},
        {"missing solution", Replace(kGood, "solution: 1\n", ""), 1, 1, "missing header field 'solution'"},
        {"missing minimal", Replace(kGood, "minimal: yes\n", ""), 1, 1, "missing header field 'minimal'"},
        {"missing name", Replace(kGood, "name: T_Good\n", ""), 1, 1, "missing header field 'name'"},
        {"unknown header", Replace(kGood, "notes: test", "level: 3"), 4, 1, "unknown header field 'level'"},
        {"open border", Replace(kGood, "#.....#\n#..G", "......#\n#..G"), 8, 1, "open to the outside"},
        {"bar without line", Replace(kGood, "bar 1: slide east 1\n", ""), 11, 4, "has no 'bar 1:' line"},
        {"crowd without line", Replace(kGood, "crowd R: red 3\n", ""), 13, 4, "has no 'crowd R:' line"},
        {"bad colour", Replace(kGood, "red 3", "blue 3"), 19, 10, "a colour is green, red or grey"},
        {"bad direction", Replace(kGood, "east 1", "up-ish 1"), 17, 14, "a direction"},
        {"solution names no bar", Replace(kGood, "solution: 1", "solution: 1 4"), 2, 13, "bar 4, which does not exist"},
        {"key without crowd", Replace(kGood, "#..R..#", "#..Rq.#"), 13, 5, "belongs to no crowd Q"},
        {"two keys", Replace(Replace(kGood, "#..R..#", "#..Rr.#"), "red 3", "red 3 key"), 13, 5, "already carries"},
        {"bar gap", Replace(Replace(kGood, "###1###", "###2###"), "bar 1:", "bar 2:"), 17, 1, "bar 1 is missing"},
        {"solution loses", Replace(kGood, "green 5", "green 2"), 2, 1, "does not win: the moves lose"},
        {"text after map", Replace(kGood, "\nbar 1", "#x#\nbar 1"), 16, 4, "ragged map"},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            // Parse alone would not do here: it accepts a well-formed level whose solution loses,
            // which the play tests below rely on. The case "solution loses" fails only once its
            // moves are played, when green 2 meets red 3.
            ParseAndCheck(c.text, "lvl.tarn");
            // Reached only when nothing was thrown. An exception of another type passes the
            // handler below and fails the test as well.
            ADD_FAILURE() << "accepted";
        } catch (const SourceError& e) {
            EXPECT_EQ(e.file, "lvl.tarn");
            EXPECT_EQ(e.line, c.line) << e.what();
            EXPECT_EQ(e.col, c.col) << e.what();
            EXPECT_NE(e.message.find(c.message), std::string::npos) << e.what();
            // A search with rfind from position 0 can match only at the very start, so this
            // requires what() to begin with file, line and column.
            EXPECT_EQ(std::string(e.what()).rfind("lvl.tarn:" + std::to_string(c.line) + ":" + std::to_string(c.col) + ": ", 0), 0u);
        }
    }
}

TEST(LevelSourceErrors, MinimalIsChecked) {
    // Two moves win (bar 1 opens onto an empty room), but so does bar 2 alone.
    std::string text = R"(name: T_NotMinimal
solution: 1 2
minimal: yes

map:
#########
#...#...#
#.G.1...#
#...#...#
##2######
#.......#
#...R...#
#.......#
#########

bar 1: slide north 1
bar 2: slide west 1
crowd G: green 5
crowd R: red 3
)";
    try {
        ParseAndCheck(text, "m.tarn");
        ADD_FAILURE() << "accepted";
    } catch (const SourceError& e) {
        // The complaint is placed on the solution's line, not on the line that says minimal. The
        // length it names is 1, because bar 2 alone lets green 5 reach red 3.
        EXPECT_EQ(e.line, 2);
        EXPECT_NE(e.message.find("1 moves win already"), std::string::npos) << e.what();
    }
    // Only the claim changes here, so this shows that the two moves do win and that the claim
    // alone caused the error.
    EXPECT_NO_THROW(ParseAndCheck(Replace(text, "minimal: yes", "minimal: no"), "m.tarn"));
}

TEST(LevelSourceRooms, OpenDoorwaysJoinRoomsAndBarsSeparateThem) {
    // Rooms 1 and 2 are joined by an open doorway (one node); bar 1 and the start-open bar 2
    // each separate a room of their own.
    std::string text = R"(name: T_Rooms
solution: 1
minimal: no

map:
###########
#...#.....#
#.A......B#
#...#.....#
#####1#####
#...#.....#
#.D.2..C..#
#...#.....#
###########

bar 1: slide west 1
bar 2: slide north 1 open
crowd A: green 1
crowd B: green 1
crowd C: green 1
crowd D: red 1
)";
    Level l = Parse(text, "r.tarn");
    // Four boxed areas make three nodes, because the gap in row 2, column 4 joins the two at the
    // top.
    EXPECT_EQ(l.regionCount, 3);
    ASSERT_EQ(l.crowds.size(), 4u);
    EXPECT_EQ(l.crowds[0].nodeID, 1);  // A
    EXPECT_EQ(l.crowds[1].nodeID, 1);  // B, same room through the doorway
    EXPECT_EQ(l.crowds[2].nodeID, 3);  // C: reading order finds D's room (row 5, col 1) first
    EXPECT_EQ(l.crowds[3].nodeID, 2);  // D
    // The converted crowds keep the order of the crowd lines, so index 2 is still C, and its node
    // must come through unchanged.
    LevelDataAsset a = Convert(l);
    const auto& crowds = *(*a.rootLevelObj.childs)[1].childs;
    EXPECT_EQ(crowds[2].crowdData.nodeID, 3);
}

TEST(LevelSourceConvert, WritesTheLevelLayout) {
    std::string text = R"(name: T_Layout
solution: 1
minimal: no

map:
#########
#.......#
#..G.b..#
#.......#
##22##1##
#.......#
#...B...#
#.......#
#########

bar 1: slide east 1
bar 2: slide west 2 open locked
crowd G: green 2 key
crowd B: red 1
)";
    Level l = Parse(text, "c.tarn");  // the layout only: its map key is not one the checker decides
    LevelDataAsset a = Convert(l);
    const LevelObject& root = a.rootLevelObj;
    EXPECT_EQ(root.name, "T_Layout");
    // The three groups have a fixed order, and the tests reach them by index: house, crowds, pins.
    ASSERT_EQ(root.childs->size(), 3u);
    const LevelObject &house = (*root.childs)[0], &crowds = (*root.childs)[1], &pins = (*root.childs)[2];
    EXPECT_EQ(house.name, "House");
    EXPECT_EQ((*house.childs)[0].name, "Furniture");
    EXPECT_EQ((*(*house.childs)[0].childs)[0].mesh, "Floor");
    // One cell is one world unit, so the floor of a map of 9 by 9 cells is scaled to 9 by 9.
    EXPECT_EQ((*(*house.childs)[0].childs)[0].transData.scale, (Vector3{9, 1, 9}));
    // Walls: top and bottom rows, the two side columns, and the pieces of row 4 around the bars
    // (the bars' pockets are wall too).
    int walls = 0;
    // Summing areas keeps the check independent of how the wall cells are grouped into cubes,
    // since at one unit a cell the area is the number of cells. The 4 comes from row 4: nine
    // cells, less three bar cells, less the two ends already counted in the side columns. The
    // total is 18 + 14 + 4 = 36.
    float wallArea = 0;
    for (auto& w : *house.childs)
        if (w.name.rfind("wall_", 0) == 0) {
            ++walls;
            EXPECT_EQ(w.mesh, "Cube");
            wallArea += w.transData.scale.x * w.transData.scale.z;
        }
    EXPECT_GT(walls, 0);
    EXPECT_FLOAT_EQ(wallArea, 9 * 2 + 7 * 2 + 4);  // every wall cell exactly once

    ASSERT_EQ(crowds.childs->size(), 2u);
    const LevelObject& g = (*crowds.childs)[0];
    EXPECT_EQ(g.name, "Crowd_G");
    EXPECT_FALSE(g.childs);
    // G stands in row 2, column 3, so x = 3 - 4 = -1 and z = 4 - 2 = 2. Rows count southwards
    // while z grows to the north, hence the reversed subtraction.
    EXPECT_EQ(g.transData.position, (Vector3{-1, 0, 2}));  // centre cell (4, 4) is the origin
    EXPECT_EQ(g.crowdData.colorHumanGroup, ColorHuman::Green);
    EXPECT_EQ(g.crowdData.numberHuman, 2);
    // Two green and one red make three slots, although G starts with only two humans.
    EXPECT_EQ(g.crowdData.structure.size(), 3u);  // a slot for every human of the level
    EXPECT_EQ(g.crowdData.structure[0].position, (Vector3{0, 0, 0}));
    // The word "key" on the crowd's line puts the key inside the crowd. The small b on the map
    // belongs to crowd B, so G must end up without a road key.
    EXPECT_TRUE(g.crowdData.isKey);
    EXPECT_LT(g.crowdData.positionKey.x, 0.4f);  // carried among its humans
    EXPECT_FALSE(l.crowds[0].roadKey);

    ASSERT_EQ(pins.childs->size(), 2u);
    const LevelObject &p1 = (*pins.childs)[0], &p2 = (*pins.childs)[1];
    EXPECT_TRUE(p1.plugDoorData.isPlugDoor);
    EXPECT_FALSE(p1.plugDoorData.isLock);
    // Bar 1 is in row 4, column 6, so x = 6 - 4 = 2 and z = 0.
    EXPECT_EQ(p1.transData.position, (Vector3{2, 0, 0}));
    EXPECT_EQ(p1.transData.rotation, (Vector3{0, 0, 0}));  // local +x = east, the way it opens
    // The children's positions are local to the bar. Child 1 marks the far end of the slide and
    // child 2 the start, which is why child 2 stays at the origin.
    ASSERT_EQ(p1.childs->size(), 5u);
    EXPECT_EQ((*p1.childs)[1].name, "PointMax01");
    EXPECT_EQ((*p1.childs)[1].transData.position, (Vector3{1, 0, 0}));
    EXPECT_EQ((*p1.childs)[2].transData.position, (Vector3{0, 0, 0}));
    // Bar 2 starts open, two cells west of its passage; its first toggle goes east, into the passage.
    EXPECT_TRUE(p2.plugDoorData.isLock);
    // The pocket covers columns 0 and 1, whose middle is 0.5, and 0.5 - 4 = -3.5.
    EXPECT_EQ(p2.transData.position, (Vector3{-3.5f, 0, 0}));
    EXPECT_EQ(p2.transData.rotation, (Vector3{0, 0, 0}));
    // The passage covers columns 2 and 3, with its middle at 2.5 - 4 = -1.5. That is 2 units east
    // of the start.
    EXPECT_EQ((*p2.childs)[1].transData.position, (Vector3{2, 0, 0}));
    EXPECT_EQ(p2.plugDoorData.boxSize.x, 2);
    EXPECT_EQ((*p2.childs)[0].transData.scale.x, 2);
}

TEST(LevelSourceConvert, PointMax01LiesWhereTheFirstTapSlidesTheBar) {
    // The bar's local +x, turned by its yaw, must point from its starting end to the other end.
    const std::string across = "#########\n#...#...#\n#.G.1.R.#\n#...#...#\n#########\n";
    // Here the bar lies in an east-west wall and slides east or west. In the map above it stands
    // in a north-south wall and slides north or south, since a bar must slide along its length.
    const std::string along = "#######\n#.....#\n#..G..#\n#.....#\n###1###\n#.....#\n#..R..#\n#.....#\n#######\n";
    struct Case {
        const std::string* map;
        const char* bar;
        Vector3 firstTap;  // world direction of the first slide
    };
    // A bar that starts open begins in its pocket, so its first slide runs against the written
    // direction: "slide east 1 open" goes west, x = -1.
    const Case cases[] = {
        {&along, "slide east 1", {1, 0, 0}},      {&along, "slide west 1", {-1, 0, 0}},
        {&along, "slide east 1 open", {-1, 0, 0}}, {&across, "slide north 1", {0, 0, 1}},
        {&across, "slide south 1", {0, 0, -1}},   {&across, "slide north 1 open", {0, 0, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bar);
        std::string text = "name: T\nsolution: 1\nminimal: no\nmap:\n" + *c.map + "\nbar 1: " + c.bar +
                           "\ncrowd G: green 2\ncrowd R: red 1\n";
        LevelDataAsset a = Convert(Parse(text, "d.tarn"));
        const LevelObject& p = (*(*a.rootLevelObj.childs)[2].childs)[0];
        Vector3 local = (*p.childs)[1].transData.position;
        Vector3 world = engine::Quaternion::Euler(p.transData.rotation) * local;
        // Turning a vector by a quaternion leaves small rounding errors, so the result is compared
        // with a tolerance.
        EXPECT_NEAR(world.x, c.firstTap.x, 1e-4);
        EXPECT_NEAR(world.z, c.firstTap.z, 1e-4);
        EXPECT_EQ((*p.childs)[2].transData.position, (Vector3{0, 0, 0}));
    }
}

TEST(LevelSourcePlay, CrowdRules) {
    // Three rooms in a row: bar 1 parts A from B and bar 2 parts B from C. The solution line is
    // there because the parser demands one; the moves played come from each case.
    auto level = [](const std::string& crowds, const std::string& extraBars = "") {
        std::string text = "name: T\nsolution: 1\nminimal: no\nmap:\n"
                           "#############\n"
                           "#...#...#...#\n"
                           "#.A.1.B.2.C.#\n"
                           "#...#...#...#\n"
                           "#############\n\n"
                           "bar 1: slide north 1\nbar 2: slide north 1\n" +
                           extraBars + crowds;
        return Parse(text, "p.tarn");
    };
    using O = PlayResult::Outcome;
    struct Case {
        const char* what;
        std::string crowds;
        std::vector<int> moves;
        O outcome;
    };
    // In the first case green 3 takes red 2 and becomes 5, which then beats red 4. The two grey
    // cases differ only in the order of moves. Opening bar 1 first leaves green 5 - 2 = 3, which
    // loses the tie with red 3; opening bar 2 first cuts red to 3 - 2 = 1, and green 5 wins.
    const std::vector<Case> cases = {
        {"green converts smaller red", "crowd A: green 3\ncrowd B: red 2\ncrowd C: red 4\n", {1, 2}, O::Win},
        {"bigger red converts green", "crowd A: green 3\ncrowd B: red 4\ncrowd C: red 1\n", {1}, O::Lose},
        {"on a tie red runs", "crowd A: green 3\ncrowd B: red 3\ncrowd C: red 1\n", {1}, O::Lose},
        {"greens merge", "crowd A: green 2\ncrowd B: green 2\ncrowd C: red 3\n", {1, 2}, O::Win},
        {"grey takes two of five, then red wins the tie", "crowd A: green 5\ncrowd B: grey 2\ncrowd C: red 3\n", {1, 2}, O::Lose},
        {"grey cuts red to one first", "crowd A: green 5\ncrowd B: grey 2\ncrowd C: red 3\n", {2, 1}, O::Win},
        {"grey bigger than green", "crowd A: green 2\ncrowd B: grey 3\ncrowd C: red 1\n", {1}, O::Lose},
        {"green and grey cancel out completely", "crowd A: green 3\ncrowd B: grey 3\ncrowd C: green 1\n", {1}, O::Win},
        {"nothing connected changes nothing", "crowd A: green 3\ncrowd B: red 2\ncrowd C: red 1\n", {2, 2}, O::Playing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Play(level(c.crowds), c.moves).outcome, c.outcome);
    }
}

TEST(LevelSourcePlay, TheFirstConnectedPairInListOrderResolves) {
    // Bar 1 joins A, B and C at once (the other two bars start open). With green listed first it
    // takes red 2 and then, after a second move, red 4.
    auto text = [](const std::string& crowds) {
        return "name: T\nsolution: 1 1\nminimal: no\nmap:\n"
               "#############\n"
               "#...#...#...#\n"
               "#.A.2...3.B.#\n"
               "#...#...#...#\n"
               "######1######\n"
               "#...........#\n"
               "#.....G.....#\n"
               "#...........#\n"
               "#############\n\n"
               "bar 1: slide east 1\nbar 2: slide north 1 open\nbar 3: slide north 1 open\n" +
               crowds;
    };
    // Green 5 takes red 2 and becomes 7, enough for red 4. The second tap closes bar 1 again, so
    // this win also needs green to have left the lower room with the first move.
    EXPECT_EQ(Play(Parse(text("crowd G: green 5\ncrowd A: red 2\ncrowd B: red 4\n"), "o.tarn"), {1, 1}).outcome,
              PlayResult::Outcome::Win);
    // Listed last, green waits while the reds merge into 6, which then runs into green 5.
    EXPECT_EQ(Play(Parse(text("crowd A: red 2\ncrowd B: red 4\ncrowd G: green 5\n"), "o.tarn"), {1, 1}).outcome,
              PlayResult::Outcome::Playing);
    // Closing bar 3 cuts off B's room, yet red 6 still meets green 5, so the merged reds must
    // stand on A's side. The same list with moves 1, 1 is still playing because a move settles one
    // pair, not a chain of them.
    EXPECT_EQ(Play(Parse(text("crowd A: red 2\ncrowd B: red 4\ncrowd G: green 5\n"), "o.tarn"), {1, 3}).outcome,
              PlayResult::Outcome::Lose);
}

TEST(LevelSourcePlay, KeysOpenLockedBarsInBarOrder) {
    std::string text = R"(name: T_Keys
solution: 1 2 3
minimal: no

map:
#############
#...#...#...#
#.A.1.G.2.B.#
#...#...#...#
######3######
#...........#
#.....C.....#
#...........#
#############

bar 1: slide north 1
bar 2: slide north 1 locked
bar 3: slide east 1 locked
crowd G: green 3
crowd A: red 2 key
crowd B: red 4 key
crowd C: red 8
)";
    Level l = Parse(text, "k.tarn");
    // A tap on a locked bar shakes it: nothing moves and play goes on.
    PlayResult shaken = Play(l, {2});
    EXPECT_EQ(shaken.outcome, PlayResult::Outcome::Playing);
    // Counts follow the order of the crowd lines, here G, A, B, C, and not the order on the map.
    EXPECT_EQ(shaken.counts, (std::vector<int>{3, 2, 4, 8}));
    // Green 3 takes red 2, and the resulting 5 stand in A's slot while G's drops to 0. Bar 3 is
    // still locked, so the second tap leaves red 8 alone.
    EXPECT_EQ(Play(l, {1, 3}).counts, (std::vector<int>{0, 5, 4, 8}));  // the first key opened bar 2, not 3
    // Each win brings the key for the next bar: 3 + 2 = 5 unlocks bar 2, 5 + 4 = 9 unlocks bar 3,
    // and 9 beats red 8. Unlocking does not slide a bar, so each still needs its own tap.
    EXPECT_EQ(Play(l, {1, 2, 3}).outcome, PlayResult::Outcome::Win);
    // The early tap on the locked bar 2 must leave no trace, or the later tap would not open it.
    EXPECT_EQ(Play(l, {2, 1, 2, 3}).outcome, PlayResult::Outcome::Win);
}

TEST(LevelSourceFiles, EveryShippedSourceConvertsAndItsSolutionWins) {
    auto files = leveltest::Files(std::filesystem::path(TARN_SOURCE_DIR) / "assets" / "levels", ".tarn");
    // Without a lower bound, an empty folder would pass the loop below unnoticed.
    ASSERT_GE(files.size(), 20u);
    std::set<std::string> names;
    bool grey = false, key = false, roadKey = false, lock = false, open = false;
    for (auto& f : files) {
        SCOPED_TRACE(f.string());
        Level l;
        ASSERT_NO_THROW(l = ParseFile(f.string()));
        EXPECT_EQ(l.name, f.stem().string()) << "the file is named after the level";
        // The insertion reports false for a name already in the set, so two levels cannot share
        // one.
        EXPECT_TRUE(names.insert(l.name).second);
        EXPECT_EQ(Play(l, l.solution).outcome, PlayResult::Outcome::Win);
        for (auto& c : l.crowds) {
            // The flags gather over the whole set: no single level has to show every element, but
            // each element must occur in at least one.
            grey |= c.color == ColorHuman::Gray;
            key |= c.keyInside;
            roadKey |= c.roadKey.has_value();
        }
        for (auto& b : l.bars) {
            lock |= b.locked;
            open |= b.startOpen;
        }
        LevelDataAsset a = Convert(l);
        EXPECT_EQ((*a.rootLevelObj.childs)[2].childs->size(), l.bars.size());
    }
    EXPECT_TRUE(grey && key && roadKey && lock && open) << "the first set shows every element";
}

TEST(LevelSourceGraph, RoomsBarsAndCrowdsBecomeNodesEdgesPinsAndNumbers) {
    // Each bar gives one edge, written as the numbers of the two rooms it parts, counted from 1.
    // Pin A is the bar's starting position and pin B the other; x is the number of the edge that
    // is open there, or 0 for none. Bar 2 has 0 in A and 2 in B, so its first slide opens edge 2.
    // The comparison is on the whole text, so the order of the fields counts too.
    Level l = ParseFile(std::string(TARN_SOURCE_DIR) + "/assets/levels/L05_Corridor.tarn");
    // Rooms in reading order: green's room, the corridor, red 6's room, red 3's room.
    EXPECT_EQ(GraphJson(l).dump(),
              R"({"listNode":[13,13,13,13],"listEdge":[{"x":1,"y":2},{"x":2,"y":4},{"x":1,"y":3}],)"
              R"("listPinA":[{"x":0,"y":0,"z":0},{"x":0,"y":0,"z":0},{"x":0,"y":0,"z":0}],)"
              R"("listPinB":[{"x":1,"y":0,"z":0},{"x":2,"y":0,"z":0},{"x":3,"y":0,"z":0}]})");
    // One number for each room: green counts are positive, red counts negative, and the empty
    // corridor is 0.
    EXPECT_EQ(NodeNumbers(l), (std::vector<int>{4, 0, -6, -3}));
    // A bar that starts open opens its edge in position A.
    Level open = ParseFile(std::string(TARN_SOURCE_DIR) + "/assets/levels/L07_CloseFirst.tarn");
    Json g = GraphJson(open);
    EXPECT_EQ(g["listPinA"][0]["x"], 1);
    EXPECT_EQ(g["listPinB"][0]["x"], 0);
}
