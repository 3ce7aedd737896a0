/*
 * Turns the text of a level into a checked Level, plays moves on it, and converts it to the game's
 * level data and to a graph of rooms and bars. Text goes through Parser line by line, then through
 * a final pass that cross-checks map, bars and crowds. ParseAndCheck adds the tests that need a
 * whole level: floor keys, the converted data, the listed solution and its minimality. Problems in
 * the text leave as a SourceError with line and column, and the first one found ends the work.
 * Play and OrderClash run on Sim, while the rest works on the Level's map rows, room numbers, bars
 * and crowds.
 */
#include "level/source/LevelSource.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <map>
#include <queue>
#include <set>
#include <sstream>

#include "level/LevelCheck.h"
#include "level/source/LevelAnalysis.h"
#include "level/source/PlaySim.h"

namespace Tarn::LevelSource {

namespace {
// One "file: message" line per problem.
std::string DataMessage(const std::string& file, const std::string& message) {
    // Splits the message at its newlines so that the file name leads each line: file "f" with
    // "a\nb" gives "f: a" and "f: b". Splitting comes before escaping, so the newlines between
    // problems survive as line breaks. An empty message gives an empty string.
    std::string out, part;
    std::stringstream in(message);
    while (std::getline(in, part)) out += (out.empty() ? "" : "\n") + LevelCheck::Escape(file) + ": " + LevelCheck::Escape(part);
    return out;
}
}  // namespace

// Line 0: a problem of level data, whose message names the field itself. Control bytes of bad
// input never reach a terminal raw.
SourceError::SourceError(std::string file_, int line_, int col_, const std::string& message_)
    : std::runtime_error(line_ > 0 ? LevelCheck::Escape(file_) + ":" + std::to_string(line_) + ":" + std::to_string(col_) +
                                         ": " + LevelCheck::Escape(message_)
                                   : DataMessage(file_, message_)),
      file(std::move(file_)), line(line_), col(col_), message(message_) {}

// This sum bounds any crowd that joining can produce, so Finish holds it against the slot limit,
// Convert writes that many slots per crowd, and GraphJson uses it as the number of every room.
int Level::TotalHumans() const {
    int n = 0;
    for (auto& c : crowds) n += c.count;
    return n;
}

namespace {

// Formation: slot i of a crowd at radius kSlotSpacing * sqrt(i) on a golden-angle spiral, slot 0
// at the centre. The crowd's own humans must stand on floor of its room.
constexpr float kSlotSpacing = 0.3f;
// In degrees; SlotOffset converts the product to radians.
constexpr float kGoldenAngle = 137.50776f;
// World units, not scaled by the cell size, unlike a wall's length and width.
constexpr float kWallHeight = 1.0f;
constexpr float kPinHeight = 0.636f;
constexpr float kKeyInsideOffset = 0.2f;  // within 0.4 of slot 0: the key stands among the humans
// A human touches a floor key when its body (radius 0.17) enters the key's 0.6 box.
constexpr float kKeyReach = 0.3f + 0.17f;

// The offset is in cells, so callers that need world units multiply it by the cell size. It
// depends on i alone, so a crowd of n stands on the first n slots of any larger crowd. Slot 4, for
// example, has radius 0.3 * 2 = 0.6 and angle 550.03, that is 190.03 degrees, which puts it near x
// -0.59, z -0.10.
engine::Vector3 SlotOffset(int i) {
    float r = kSlotSpacing * std::sqrt(static_cast<float>(i));
    float a = kGoldenAngle * static_cast<float>(i) * engine::kDeg2Rad;
    return {r * std::cos(a), 0, r * std::sin(a)};
}

// Rounds to four decimals. A tiny negative such as -0.00001 rounds to -0, which compares equal to
// 0 and so is replaced by plain 0.
float Round4(float v) {
    float r = std::round(v * 10000.0f) / 10000.0f;
    return r == 0.0f ? 0.0f : r;  // no -0 in files
}
// Rounds component by component, so no part of a written vector carries -0.
engine::Vector3 Round4(engine::Vector3 v) { return {Round4(v.x), Round4(v.y), Round4(v.z)}; }

// The casts to unsigned char matter: isspace is undefined for negative values, which bytes above
// 127 become where char is signed. A text of blanks only gives an empty string, because the second
// loop stops at b.
std::string Trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return std::string(s.substr(b, e - b));
}

// A word of a source line together with the place it came from, so that a later complaint can
// point at the word and not just at the line.
struct Token {
    std::string text;
    int col;  // 1-based
};
// Splits at blanks and commas, so "1, 2" and "1 2" read the same. Scanning begins at index `from`,
// but columns count from the start of the whole line: in "solution: 1, 2" with `from` 9, the
// tokens get columns 11 and 14. Empty tokens do not occur, and a `from` at or past the end gives
// an empty list.
std::vector<Token> Tokens(const std::string& line, size_t from) {
    std::vector<Token> out;
    size_t i = from;
    while (i < line.size()) {
        while (i < line.size() && (std::isspace(static_cast<unsigned char>(line[i])) || line[i] == ',')) ++i;
        if (i >= line.size()) break;
        size_t b = i;
        while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i])) && line[i] != ',') ++i;
        out.push_back({line.substr(b, i - b), static_cast<int>(b) + 1});
    }
    return out;
}

// Accepts digits only, so a sign, a decimal point or an empty text gives nullopt. The limit of six
// characters keeps the value at 999999 or less, which is why stoi cannot overflow here. Leading
// zeros pass: "007" is 7.
std::optional<int> ToInt(const std::string& s) {
    if (s.empty() || s.size() > 6) return std::nullopt;
    for (char c : s)
        if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
    return std::stoi(s);
}

// Used on keywords and flags of the source, which makes "Slide EAST" and "slide east" equal;
// header names and crowd letters are compared as written.
std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The words for error messages; they match the spelling that ParseBar accepts.
const char* DirName(Dir d) {
    switch (d) {
    case Dir::North: return "north";
    case Dir::South: return "south";
    case Dir::East: return "east";
    case Dir::West: return "west";
    }
    return "?";
}
// Rows grow to the south and columns to the east. The result may lie outside the map, so callers
// test it before they index the rows with it.
Cell Step(Cell c, Dir d, int n) {
    switch (d) {
    case Dir::North: return {c.row - n, c.col};
    case Dir::South: return {c.row + n, c.col};
    case Dir::East: return {c.row, c.col + n};
    case Dir::West: return {c.row, c.col - n};
    }
    return c;
}
// Needed for bars that start open, whose first slide runs against their declared direction.
Dir Opposite(Dir d) {
    switch (d) {
    case Dir::North: return Dir::South;
    case Dir::South: return Dir::North;
    case Dir::East: return Dir::West;
    case Dir::West: return Dir::East;
    }
    return d;
}

// State for reading one level text. The line methods store what they read without asking whether
// it agrees with the map, since the declarations may come in any order; Finish makes those
// comparisons once every line is in. The maps keep bars and crowds sorted by number and letter,
// and a crowd's or bar's map cells stay unset until Finish.
struct Parser {
    std::string file;
    std::vector<std::string> lines;
    Level level;
    std::map<std::string, int> headerLine;
    std::map<int, Bar> bars;
    std::map<char, Crowd> crowds;
    // Crowd letters in the order of their declaration. That order, not the alphabetical one of the
    // map, becomes the order of level.crowds.
    std::vector<char> crowdOrder;

    // Every problem the parser finds ends here, so parsing stops at the first one and no
    // half-filled Level gets out.
    [[noreturn]] void Fail(int line, int col, const std::string& msg) { throw SourceError(file, line, col, msg); }

    // Source position of a map cell.
    int LineOf(Cell c) const { return level.mapLine + c.row; }
    // One start column serves for all rows because Run refuses a map row that begins in another
    // column than the first.
    int ColOf(Cell c) const { return level.mapCol + c.col; }
    [[noreturn]] void FailAt(Cell c, const std::string& msg) { Fail(LineOf(c), ColOf(c), msg); }

    // No bounds check: the cell must lie inside the map, and the rows must already be known to
    // have equal lengths.
    char At(Cell c) const { return level.rows[c.row][c.col]; }
    bool Inside(Cell c) const { return c.row >= 0 && c.col >= 0 && c.row < level.height() && c.col < level.width(); }

    // Splits the text into lines, then sends each line to the map, a bar, a crowd or a header.
    // Carriage returns are dropped, so both common line endings read alike and do not shift
    // columns.
    void Run(std::string_view text) {
        std::string cur;
        for (char ch : text) {
            if (ch == '\n') {
                lines.push_back(cur);
                cur.clear();
            } else if (ch != '\r') {
                cur += ch;
            }
        }
        // A last line without a newline still counts.
        if (!cur.empty()) lines.push_back(cur);

        bool inMap = false, mapSeen = false;
        for (size_t n = 0; n < lines.size(); ++n) {
            int lineNo = static_cast<int>(n) + 1;
            std::string raw = lines[n];
            // Cutting the tail off leaves the columns of what stays unchanged. The cut applies to
            // every line, so a header value cannot hold "//" either.
            if (auto p = raw.find("//"); p != std::string::npos) raw = raw.substr(0, p);
            std::string t = Trim(raw);
            // Map glyphs never include ':', so a colon is enough to tell a declaration from a row;
            // the line then falls through to the branches below.
            if (inMap && t.find(':') != std::string::npos) inMap = false;  // a declaration ends the map
            if (inMap) {
                // A blank line, or one with nothing but a comment, closes the map, even directly
                // after "map:". Rows further down would then be read as declarations and refused.
                if (t.empty()) {
                    inMap = false;
                    continue;
                }
                // The first row fixes the origin from which LineOf and ColOf compute the position
                // of any cell.
                if (level.rows.empty()) level.mapLine = lineNo;
                int col = static_cast<int>(raw.find_first_not_of(" \t")) + 1;
                if (level.rows.empty()) level.mapCol = col;
                else if (col != level.mapCol)
                    Fail(lineNo, col, "map row starts in column " + std::to_string(col) + ", the first row in column " +
                                          std::to_string(level.mapCol));
                if (lineNo != level.mapLine + static_cast<int>(level.rows.size()))
                    Fail(lineNo, col, "map rows must follow one another");
                level.rows.push_back(t);
                continue;
            }
            if (t.empty()) continue;
            // The trimmed line must be exactly this. With text behind the colon it goes to
            // ParseHeader, which refuses "map" as an unknown field.
            if (t == "map:") {
                if (mapSeen) Fail(lineNo, 1, "a second map");
                mapSeen = inMap = true;
                continue;
            }
            // The colon may be absent. A line that starts with "bar" or "crowd" is still sent to
            // its own method then, so the message shows the form such a line should have.
            auto colon = raw.find(':');
            std::string head = Trim(raw.substr(0, colon == std::string::npos ? raw.size() : colon));
            if (head.rfind("bar ", 0) == 0 || head == "bar") {
                ParseBar(raw, lineNo, colon);
            } else if (head.rfind("crowd ", 0) == 0 || head == "crowd") {
                ParseCrowd(raw, lineNo, colon);
            } else if (colon != std::string::npos) {
                ParseHeader(head, raw, lineNo, colon);
            } else {
                int col = static_cast<int>(raw.find_first_not_of(" \t")) + 1;
                Fail(lineNo, col, "expected a header field (name:, solution:, minimal:, notes:), 'map:', a bar or a crowd line");
            }
        }
        // Runs after the last line because the map may precede the bars and crowds it refers to.
        Finish();
    }

    // Reads one "key: value" line. The key must be spelled in lower case, and a repeated key is
    // refused before its value is looked at. The solution's bar numbers are only checked for form
    // here, as the bars may be declared further down.
    void ParseHeader(const std::string& key, const std::string& raw, int lineNo, size_t colon) {
        int keyCol = static_cast<int>(raw.find_first_not_of(" \t")) + 1;
        if (headerLine.count(key)) Fail(lineNo, keyCol, "header field '" + key + "' given twice");
        std::string value = Trim(raw.substr(colon + 1));
        int valueCol = static_cast<int>(raw.find_first_not_of(" \t", colon + 1));
        // With no value, the search gives -1 after the cast, and the column becomes the one just
        // past the line's end: "name:" is 5 characters long, so the message points at column 6.
        valueCol = valueCol < 0 ? static_cast<int>(raw.size()) + 1 : valueCol + 1;
        if (key == "name") {
            if (value.empty()) Fail(lineNo, valueCol, "the level needs a name");
            // The value begins at valueCol, so adding i points at the offending character: in
            // "name: a b" the value starts in column 7 and the blank is reported in column 8.
            for (size_t i = 0; i < value.size(); ++i)
                if (!std::isalnum(static_cast<unsigned char>(value[i])) && value[i] != '_' && value[i] != '-')
                    Fail(lineNo, valueCol + static_cast<int>(i), "a level name has only letters, digits, '_' and '-'");
            level.name = value;
        } else if (key == "solution") {
            // Tokens is given the whole line and not the trimmed value, so the columns stored for
            // Finish are columns of the source line.
            for (const Token& tk : Tokens(raw, colon + 1)) {
                auto v = ToInt(tk.text);
                if (!v || *v < 1) Fail(lineNo, tk.col, "a move is a bar number, not '" + tk.text + "'");
                level.solution.push_back(*v);
                solutionCols.push_back(tk.col);
            }
            if (level.solution.empty()) Fail(lineNo, valueCol, "the solution lists at least one move");
        } else if (key == "minimal") {
            std::string v = Lower(value);
            if (v == "yes" || v == "true") level.minimal = true;
            else if (v == "no" || v == "false") level.minimal = false;
            else Fail(lineNo, valueCol, "minimal is yes or no");
        } else if (key == "notes") {
            // Free text, which may be empty.
            level.notes = value;
        } else if (key == "cell") {
            // strtof stops at the first character it cannot use, so a nonzero *end means trailing
            // text such as "1.5m". The range test is written as a negated "inside", which also
            // refuses NaN. Both limits are excluded: 0.1 and 10 themselves fail.
            char* end = nullptr;
            float f = std::strtof(value.c_str(), &end);
            if (value.empty() || *end || !(f > 0.1f && f < 10.0f)) Fail(lineNo, valueCol, "cell is a size between 0.1 and 10");
            level.cellSize = f;
        } else {
            Fail(lineNo, keyCol, "unknown header field '" + key + "'");
        }
        // Recorded once the value has been accepted. Finish looks here for the required fields and
        // for the line to blame when a later check fails.
        headerLine[key] = lineNo;
    }
    // Runs parallel to level.solution: entry i is the source column of move i.
    std::vector<int> solutionCols;

    // Reads the words before the colon ("bar 2") and after it ("slide east 3 open") separately.
    // The number is limited to 9 because a bar is drawn on the map as a single digit. The cells
    // come from the map later; here the bar has only its direction, travel and flags.
    void ParseBar(const std::string& raw, int lineNo, size_t colon) {
        auto tk = Tokens(raw.substr(0, colon == std::string::npos ? raw.size() : colon), 0);
        int col0 = tk.empty() ? 1 : tk[0].col;
        if (colon == std::string::npos || tk.size() != 2) Fail(lineNo, col0, "a bar line reads 'bar N: slide DIRECTION CELLS [open] [locked]'");
        auto number = ToInt(tk[1].text);
        if (!number || *number < 1 || *number > 9) Fail(lineNo, tk[1].col, "bars are numbered 1 to 9");
        if (bars.count(*number)) Fail(lineNo, tk[1].col, "bar " + tk[1].text + " declared twice");
        Bar bar;
        bar.number = *number;
        bar.line = lineNo;
        bar.col = col0;
        // From here on the colon is known to exist, so colon + 1 is a valid start.
        auto args = Tokens(raw, colon + 1);
        if (args.size() < 3 || Lower(args[0].text) != "slide")
            Fail(lineNo, args.empty() ? static_cast<int>(colon) + 2 : args[0].col, "expected 'slide DIRECTION CELLS'");
        std::string d = Lower(args[1].text);
        if (d == "north" || d == "up") bar.dir = Dir::North;
        else if (d == "south" || d == "down") bar.dir = Dir::South;
        else if (d == "east" || d == "right") bar.dir = Dir::East;
        else if (d == "west" || d == "left") bar.dir = Dir::West;
        else Fail(lineNo, args[1].col, "a direction is north, south, east or west");
        auto travel = ToInt(args[2].text);
        if (!travel || *travel < 1 || *travel > 20) Fail(lineNo, args[2].col, "the slide is 1 to 20 cells");
        bar.travel = *travel;
        // Kept for Finish, which can tell that a slide leaves the map only when the bar's cells
        // are known, and then points at this number.
        barTravelCol[bar.number] = args[2].col;
        // Flags may come in any order. Of "open" and "closed" the later one counts, and a bar with
        // neither keeps the default of Bar.
        for (size_t i = 3; i < args.size(); ++i) {
            std::string f = Lower(args[i].text);
            if (f == "open") bar.startOpen = true;
            else if (f == "closed") bar.startOpen = false;
            else if (f == "locked") bar.locked = true;
            else Fail(lineNo, args[i].col, "unknown bar flag '" + args[i].text + "' (open, closed, locked)");
        }
        bars[bar.number] = bar;
    }
    std::map<int, int> barTravelCol;

    // Reads "crowd X: COLOUR COUNT [key]". The letter must be a capital because the map uses the
    // lower-case form of the same letter for the crowd's key on the floor. Cell and room number
    // are filled in by Finish.
    void ParseCrowd(const std::string& raw, int lineNo, size_t colon) {
        auto tk = Tokens(raw.substr(0, colon == std::string::npos ? raw.size() : colon), 0);
        int col0 = tk.empty() ? 1 : tk[0].col;
        if (colon == std::string::npos || tk.size() != 2 || tk[1].text.size() != 1 ||
            !std::isupper(static_cast<unsigned char>(tk[1].text[0])))
            Fail(lineNo, col0, "a crowd line reads 'crowd X: COLOUR COUNT [key]' with X a capital letter");
        char letter = tk[1].text[0];
        if (crowds.count(letter)) Fail(lineNo, tk[1].col, std::string("crowd ") + letter + " declared twice");
        Crowd c;
        c.letter = letter;
        c.line = lineNo;
        c.col = col0;
        auto args = Tokens(raw, colon + 1);
        if (args.size() < 2) Fail(lineNo, static_cast<int>(colon) + 2, "expected 'COLOUR COUNT'");
        std::string colour = Lower(args[0].text);
        if (colour == "green") c.color = ColorHuman::Green;
        else if (colour == "red") c.color = ColorHuman::Red;
        else if (colour == "grey" || colour == "gray") c.color = ColorHuman::Gray;
        else Fail(lineNo, args[0].col, "a colour is green, red or grey");
        auto count = ToInt(args[1].text);
        if (!count || *count < 1 || *count > 60) Fail(lineNo, args[1].col, "a crowd has 1 to 60 humans");
        c.count = *count;
        for (size_t i = 2; i < args.size(); ++i) {
            // The crowd carries its key from the start; Finish refuses a second key of the same
            // crowd on the floor.
            if (Lower(args[i].text) == "key") c.keyInside = true;
            else Fail(lineNo, args[i].col, "unknown crowd flag '" + args[i].text + "' (key)");
        }
        crowds[letter] = c;
        crowdOrder.push_back(letter);
    }

    // Compares the declarations with the map and fills in the rest of the Level. The order of the
    // steps counts: row lengths are proven equal before At indexes by column, bars and crowds are
    // matched with their glyphs before their cells are used, and rooms are numbered before a crowd
    // gets its nodeID or is tested for fit.
    void Finish() {
        for (const char* f : {"name", "solution", "minimal"})
            if (!headerLine.count(f)) Fail(1, 1, std::string("missing header field '") + f + "'");
        if (level.rows.empty()) Fail(static_cast<int>(lines.size()) + 1, 1, "missing map (a 'map:' line followed by rows)");

        // Glyphs and row lengths.
        const int w = static_cast<int>(level.rows[0].size());
        // Filled row by row and left to right, so each bar's cells are sorted from west to east or
        // from north to south. The test for a straight line below depends on that.
        std::map<int, std::vector<Cell>> barCells;
        std::map<char, Cell> crowdCells, keyCells;
        for (int r = 0; r < level.height(); ++r) {
            const std::string& row = level.rows[r];
            for (int c = 0; c < static_cast<int>(row.size()); ++c) {
                char g = row[c];
                Cell cell{r, c};
                if (g == '#' || g == '.') continue;
                if (g >= '1' && g <= '9') barCells[g - '0'].push_back(cell);
                else if (std::isupper(static_cast<unsigned char>(g))) {
                    if (crowdCells.count(g)) FailAt(cell, std::string("crowd ") + g + " appears twice on the map");
                    crowdCells[g] = cell;
                } else if (std::islower(static_cast<unsigned char>(g))) {
                    if (keyCells.count(g)) FailAt(cell, std::string("key ") + g + " appears twice on the map");
                    keyCells[g] = cell;
                } else {
                    FailAt(cell, std::string("unknown glyph '") + g + "'");
                }
            }
            // The message points at the first cell that differs. If the first row has 8 cells, a
            // row of 6 is reported just past its end at mapCol + 6, and a row of 10 at its first
            // extra cell, mapCol + 8.
            if (static_cast<int>(row.size()) != w)
                Fail(LineOf({r, 0}), level.mapCol + std::min<int>(w, static_cast<int>(row.size())),
                     "ragged map: this row has " + std::to_string(row.size()) + " cells, the first row " + std::to_string(w));
        }
        // Rooms must be walled in.
        for (int r = 0; r < level.height(); ++r)
            for (int c = 0; c < w; ++c)
                if ((r == 0 || c == 0 || r == level.height() - 1 || c == w - 1) && At({r, c}) != '#')
                    FailAt({r, c}, "open to the outside: the map's border must be wall");

        // Bars.
        for (auto& [n, cells] : barCells)
            if (!bars.count(n)) FailAt(cells[0], "bar " + std::to_string(n) + " has no 'bar " + std::to_string(n) + ":' line");
        // The map runs through the numbers in ascending order, so looking at n - 1 alone finds the
        // first gap: with bars 1, 2 and 4, bar 4 reports that bar 3 is missing.
        for (auto& [n, bar] : bars) {
            if (!barCells.count(n)) Fail(bar.line, bar.col, "bar " + std::to_string(n) + " is not on the map");
            if (n > 1 && !bars.count(n - 1))
                Fail(bar.line, bar.col, "bars are numbered from 1 without gaps; bar " + std::to_string(n - 1) + " is missing");
            bar.cells = barCells[n];
            const auto& cs = bar.cells;
            // For a bar of one cell both `row` and `col` are true.
            bool row = std::all_of(cs.begin(), cs.end(), [&](Cell c) { return c.row == cs[0].row; });
            bool col = std::all_of(cs.begin(), cs.end(), [&](Cell c) { return c.col == cs[0].col; });
            for (size_t i = 1; i < cs.size(); ++i) {
                // The cells are sorted, so in an unbroken line each is the direct neighbour of the
                // one before: one column further in a row, or one row further in a column.
                bool next = (row && cs[i].col == cs[i - 1].col + 1) || (col && cs[i].row == cs[i - 1].row + 1);
                if (!next) FailAt(cs[i], "bar " + std::to_string(n) + " is not one straight unbroken line");
            }
            bool horizontalDir = bar.dir == Dir::East || bar.dir == Dir::West;
            // A longer bar must slide along its own length. A single cell has no length to follow
            // and may slide in any of the four directions.
            if (cs.size() > 1 && row != horizontalDir)
                Fail(bar.line, bar.col, "bar " + std::to_string(n) + " lies " + (row ? "east-west" : "north-south") +
                                            " and slides along its length, not " + DirName(bar.dir));
            for (Cell c : cs) {
                Cell to = Step(c, bar.dir, bar.travel);
                if (!Inside(to))
                    Fail(bar.line, barTravelCol[n], "bar " + std::to_string(n) + " has no room to slide " + DirName(bar.dir) +
                                                        " " + std::to_string(bar.travel) + ": it leaves the map");
                // A slide shorter than the bar lands partly on the bar's own cells, which is
                // allowed. A bar in columns 3 to 5 that slides east by 1 lands on 4, 5 and 6: the
                // first two are its own, and column 6 must be wall.
                bool own = std::find(cs.begin(), cs.end(), to) != cs.end();
                if (At(to) != '#' && !own)
                    FailAt(to, "bar " + std::to_string(n) + " has no room to slide " + DirName(bar.dir) + " " +
                                   std::to_string(bar.travel) + ": this cell is not wall");
            }
        }
        // Until this point the moves were known only to be positive numbers.
        for (size_t i = 0; i < level.solution.size(); ++i)
            if (!bars.count(level.solution[i]))
                Fail(headerLine["solution"], solutionCols[i],
                     "the solution moves bar " + std::to_string(level.solution[i]) + ", which does not exist");

        // Crowds and keys.
        for (auto& [g, cell] : crowdCells)
            if (!crowds.count(g)) FailAt(cell, std::string("crowd ") + g + " has no 'crowd " + g + ":' line");
        // Key 'a' belongs to crowd 'A'. The key may be drawn anywhere on the map, but its crowd
        // must be declared and must not carry a key already.
        for (auto& [g, cell] : keyCells) {
            char owner = static_cast<char>(std::toupper(static_cast<unsigned char>(g)));
            if (!crowds.count(owner)) FailAt(cell, std::string("key ") + g + " belongs to no crowd " + owner);
            Crowd& c = crowds[owner];
            if (c.keyInside) FailAt(cell, std::string("crowd ") + owner + " already carries its key");
            c.roadKey = cell;
        }
        for (char g : crowdOrder) {
            Crowd& c = crowds[g];
            if (!crowdCells.count(g)) Fail(c.line, c.col, std::string("crowd ") + g + " is outside the rooms: it is not on the map");
            c.cell = crowdCells[g];
        }
        if (crowdOrder.size() < 2) Fail(headerLine["name"], 1, "a level needs at least two crowds");

        // Must come before the loop, which takes each crowd's nodeID from level.region and
        // compares the cells of its humans with it.
        NumberRegions();
        for (char g : crowdOrder) {
            Crowd& c = crowds[g];
            c.nodeID = level.region[c.cell.row][c.cell.col];
            // Adding 0.5 and taking the floor finds the cell whose square holds the human. The row
            // subtracts o.z because z grows to the north and rows to the south. For a crowd at row
            // 5, column 5, slots 0 to 3 stay in that cell, but slot 4 at x -0.59 gives floor(4.91)
            // = 4, so a fifth human needs floor to the west. Bar cells have region 0 and never
            // count as the crowd's room.
            for (int i = 0; i < c.count; ++i) {
                engine::Vector3 o = SlotOffset(i);
                int cc = static_cast<int>(std::floor(c.cell.col + o.x + 0.5f));
                int rr = static_cast<int>(std::floor(c.cell.row - o.z + 0.5f));
                if (!Inside({rr, cc}) || level.region[rr][cc] != c.nodeID)
                    FailAt(c.cell, std::string("crowd ") + g + " of " + std::to_string(c.count) +
                                       " does not fit: its humans stand outside its room (give it more floor around)");
            }
            level.crowds.push_back(c);
        }
        // The limit is on the sum over all crowds, since joining can bring the humans of several
        // crowds into one. The last declared crowd gets the blame.
        if (level.TotalHumans() > LevelCheck::kCrowdSlots) {
            const Crowd& last = level.crowds.back();
            Fail(last.line, last.col, "the level has " + std::to_string(level.TotalHumans()) + " humans; a crowd holds " +
                                          std::to_string(LevelCheck::kCrowdSlots) + ", so a level has at most that many");
        }
        // Bars are numbered from 1 without gaps and the map is sorted, so bar n ends up at index n
        // - 1 of level.bars.
        for (auto& [n, bar] : bars) level.bars.push_back(bar);
        level.file = file;
        level.file = file;
    }

    // Rooms: floor joined through open floor; bar cells belong to no room.
    void NumberRegions() {
        // Fills level.region by flood fill, with rooms numbered from 1 in the order in which a
        // scan by rows meets their first cell. Walls and bar cells keep 0, so a bar always
        // separates the floor on its two sides, wherever it starts. These numbers serve as crowd
        // nodeIDs and as the node numbers of the graph.
        const int h = level.height(), w = level.width();
        level.region.assign(h, std::vector<int>(w, 0));
        auto isRoom = [&](Cell c) {
            char g = At(c);
            return g == '.' || std::isalpha(static_cast<unsigned char>(g));
        };
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < w; ++c) {
                if (!isRoom({r, c}) || level.region[r][c]) continue;
                int id = ++level.regionCount;
                std::queue<Cell> q;
                q.push({r, c});
                // Cells are marked when they enter the queue, not when they leave it, so none is
                // queued twice.
                level.region[r][c] = id;
                while (!q.empty()) {
                    Cell cur = q.front();
                    q.pop();
                    for (Dir d : {Dir::North, Dir::South, Dir::East, Dir::West}) {
                        Cell n = Step(cur, d, 1);
                        if (Inside(n) && isRoom(n) && !level.region[n.row][n.col]) {
                            level.region[n.row][n.col] = id;
                            q.push(n);
                        }
                    }
                }
            }
    }
};

}  // namespace

namespace {

// The same tests as in Parser, for the checks that run on a finished Level.
bool Inside(const Level& l, Cell c) { return c.row >= 0 && c.col >= 0 && c.row < l.height() && c.col < l.width(); }
char At(const Level& l, Cell c) { return l.rows[c.row][c.col]; }
// Relies on level.file, mapLine and mapCol, which the parser has filled in.
[[noreturn]] void FailAt(const Level& l, Cell c, const std::string& msg) {
    throw SourceError(l.file, l.mapLine + c.row, l.mapCol + c.col, msg);
}

// A floor cell whose floor neighbours fall apart without it: a corridor or doorway one cell wide.
bool IsGate(const Level& level, Cell at) {
    // Bar cells count as floor here, unlike in NumberRegions: anything but '#' can be walked over
    // once the bars have moved.
    std::vector<Cell> around;
    for (Dir d : {Dir::North, Dir::South, Dir::East, Dir::West})
        if (Cell n = Step(at, d, 1); Inside(level, n) && At(level, n) != '#') around.push_back(n);
    // A dead end has a single neighbour, so nothing can fall apart and the cell is no gate.
    if (around.size() < 2) return false;
    std::vector<std::vector<bool>> seen(level.height(), std::vector<bool>(level.width(), false));
    // Marking the cell itself as seen takes it out of the map for the flood below.
    seen[at.row][at.col] = true;
    std::queue<Cell> q;
    q.push(around[0]);
    seen[around[0].row][around[0].col] = true;
    while (!q.empty()) {
        Cell cur = q.front();
        q.pop();
        for (Dir d : {Dir::North, Dir::South, Dir::East, Dir::West}) {
            Cell n = Step(cur, d, 1);
            if (Inside(level, n) && At(level, n) != '#' && !seen[n.row][n.col]) {
                seen[n.row][n.col] = true;
                q.push(n);
            }
        }
    }
    // The flood started from one neighbour. Any other neighbour it missed is connected only
    // through this cell. In a corridor that runs west to east the two sides stay apart, unless a
    // loop elsewhere joins them, and then the cell is not a gate.
    return std::any_of(around.begin(), around.end(), [&](Cell n) { return !seen[n.row][n.col]; });
}

// The checker decides a floor key only where every walk past it crosses it: in a corridor or
// doorway one cell wide. In open floor a runner may pass over it or beside it, at places only the
// game's paths know; and a key green humans stand on from the start is the game's to decide too.
void CheckFloorKey(const Level& level, const Crowd& owner) {
    // The owner must have a key on the floor; CheckFloorKeys ensures that.
    const Cell key = *owner.roadKey;
    const char g = static_cast<char>(std::tolower(static_cast<unsigned char>(owner.letter)));
    if (!IsGate(level, key))
        FailAt(level, key, std::string("key ") + g +
                               " lies in open floor, where the checker cannot tell whether green humans touch it; put it "
                               "in a corridor or doorway one cell wide");
    // Looks at every green crowd and not just the owner, with as many slots as the crowd has
    // humans at the start.
    for (const Crowd& c : level.crowds)
        if (c.color == ColorHuman::Green && SlotsReach(level, c.cell, c.count, key))
            FailAt(level, key, std::string("key ") + g + " lies where the green humans of crowd " + c.letter +
                                   " stand at the start");
}

}  // namespace

// Throws a SourceError at the key's cell for the first key that fails. Crowds without a key, or
// with the key inside, pass unexamined.
void CheckFloorKeys(const Level& level) {
    for (const Crowd& c : level.crowds)
        if (c.roadKey) CheckFloorKey(level, c);
}

// Tells how many humans can stand around `centre` before the first one would leave the room; a
// crowd of that size or less fits, since smaller crowds use the same first slots. A wall or bar
// cell gives 0, and a room of a single cell gives 4, because slot 4 lands in the cell to the west.
// The cell must lie inside the map. The top value 60 is also the largest count ParseCrowd accepts.
int FormationFit(const Level& level, Cell centre) {
    const int id = level.region[centre.row][centre.col];
    if (!id) return 0;
    for (int i = 0; i < 60; ++i) {
        engine::Vector3 o = SlotOffset(i);
        int cc = static_cast<int>(std::floor(centre.col + o.x + 0.5f));
        int rr = static_cast<int>(std::floor(centre.row - o.z + 0.5f));
        if (rr < 0 || cc < 0 || rr >= level.height() || cc >= level.width() || level.region[rr][cc] != id) return i;
    }
    return 60;
}

// Whether one of a crowd's first `slots` humans, standing at `centre`, touches a key on `key`.
bool SlotsReach(const Level& level, Cell centre, int slots, Cell key) {
    // The spacing of the humans grows with the cell size, while kKeyReach is a fixed world
    // distance.
    const float s = level.cellSize;
    for (int i = 0; i < slots; ++i) {
        engine::Vector3 o = SlotOffset(i) * s;
        // The human's position relative to the key, tested per axis as a square and not as a
        // radius. With cell size 1 and the crowd one cell east of the key, slot 4 gives dx = 1 -
        // 0.59 = 0.41 and dz = -0.10, both within 0.47. Five humans therefore touch that key,
        // while four do not.
        float dx = (centre.col - key.col) * s + o.x, dz = (key.row - centre.row) * s + o.z;
        if (std::abs(dx) <= kKeyReach && std::abs(dz) <= kKeyReach) return true;
    }
    return false;
}

// The map draws a bar in its passage, so those cells are returned as they are; otherwise each is
// moved by the full travel. Cells of the two positions can overlap: columns 3 to 5 with travel 1
// become 4 to 6.
std::vector<Cell> BarCellsAt(const Bar& bar, bool inPassage) {
    std::vector<Cell> out;
    for (Cell c : bar.cells) out.push_back(inPassage ? c : Step(c, bar.dir, bar.travel));
    return out;
}

namespace {

// ---- play -----------------------------------------------------------------------------------

using detail::Sim;
using detail::SimCrowd;

}  // namespace

// Searches for a position in which the pair of crowds that joins first depends on the order in
// which crowds are looked at. Returns nullopt if there is none, otherwise a message with the moves
// that lead there. When nodeIDs rise strictly along the crowd list, both orders are the same and
// no search is made; two crowds in one room already count as out of order.
std::optional<std::string> OrderClash(const Level& level) {
    bool inOrder = true;
    for (size_t i = 1; i < level.crowds.size(); ++i) inOrder = inOrder && level.crowds[i].nodeID > level.crowds[i - 1].nodeID;
    if (inOrder) return std::nullopt;
    std::string order;
    for (const Crowd& c : level.crowds) order += c.letter;
    // Names a position by its bars and crowds: one digit per bar, then each count followed by a
    // letter for the colour. The letter also separates the counts, so that 1 and 12 cannot be
    // confused with 11 and 2.
    auto keyOf = [](const Sim& s) {
        std::string k;
        for (bool t : s.toggled) k += t ? '1' : '0';
        for (const SimCrowd& c : s.crowds) k += std::to_string(c.count) + char('a' + int(c.color));
        return k;
    };
    // Bounds time and memory. Going over it returns a message too, so a level that could not be
    // searched to the end is not reported as free of clashes.
    constexpr size_t kMaxStates = 200000;
    std::set<std::string> seen;
    Sim start(level);
    // The search copies a Sim for every tap it tries and never plays an undo.
    start.keepHistory = false;
    // Used as a stack, so the search goes deep first, and the moves named in a message need not be
    // the shortest way to the clash.
    std::vector<std::pair<Sim, std::vector<int>>> todo{{start, {}}};
    seen.insert(keyOf(todo[0].first));
    while (!todo.empty()) {
        auto [sim, moves] = std::move(todo.back());
        todo.pop_back();
        for (size_t b = 1; b <= sim.toggled.size(); ++b) {
            if (sim.locked[b - 1]) continue;
            // Switches the bar by hand on a copy, to ask for the first pair under both orders at
            // the moment the bar has moved and before any crowds have been joined.
            Sim next = sim;
            next.toggled[b - 1] = !next.toggled[b - 1];
            auto game = next.FirstPair(false), solver = next.FirstPair(true);
            // The same two crowds in swapped positions are no clash, so (2, 0) and (0, 2) are made
            // equal before the comparison.
            auto unordered = [](std::optional<std::pair<size_t, size_t>> p) {
                if (p && p->first > p->second) std::swap(p->first, p->second);
                return p;
            };
            std::vector<int> path = moves;
            path.push_back(static_cast<int>(b));
            if (unordered(game) != unordered(solver)) {
                std::string list;
                for (int m : path) list += (list.empty() ? "" : " ") + std::to_string(m);
                return "the crowd list order (" + order + ") is not the node order, and after the moves " + list +
                       " the game joins crowds " + level.crowds[game->first].letter + " and " + level.crowds[game->second].letter +
                       " while the solver joins " + level.crowds[solver->first].letter + " and " + level.crowds[solver->second].letter;
            }
            // Starts again from the untouched position, because Move switches the bar itself; on
            // the copy above, the bar would be switched twice.
            next = sim;
            next.Move(static_cast<int>(b));
            // Won and lost positions are not followed further, as no move comes after them.
            if (next.state != PlayResult::Outcome::Playing) continue;
            if (!seen.insert(keyOf(next)).second) continue;
            if (seen.size() > kMaxStates)
                return "the crowd list order (" + order + ") is not the node order, and the level has too many positions to "
                       "check that both orders join the same crowds first";
            todo.push_back({std::move(next), std::move(path)});
        }
    }
    return std::nullopt;
}

// Checks the text and the map only. Floor keys, the converted data and the solution are left to
// ParseAndCheck, so a Level from here may have a solution that does not win.
Level Parse(std::string_view text, const std::string& file) {
    Parser p;
    p.file = file;
    p.Run(text);
    return std::move(p.level);
}

Level ParseFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw SourceError(path, 1, 1, "cannot read the file");
    std::stringstream ss;
    ss << in.rdbuf();
    return ParseAndCheck(ss.str(), path);
}

// Plays the moves in order and reports how the level stands at the end, with colours and counts of
// the crowds. An empty list reports the starting position.
PlayResult Play(const Level& level, const std::vector<int>& moves) {
    Sim sim(level);
    PlayResult r;
    auto done = [&](PlayResult::Outcome outcome, std::string message) {
        r.outcome = outcome;
        r.message = std::move(message);
        for (const SimCrowd& c : sim.crowds) {
            r.colors.push_back(c.color);
            r.counts.push_back(c.count);
        }
        return r;
    };
    // The state is tested before each move, so moves left over after the end are not played. If
    // the second of three moves wins, the outcome stays Win, movesPlayed is 2, and the message
    // says that the level is already won after move 2.
    for (size_t i = 0; i < moves.size(); ++i) {
        if (sim.state != PlayResult::Outcome::Playing)
            return done(sim.state, std::string(sim.state == PlayResult::Outcome::Win ? "the level is already won"
                                                                                    : "the level is lost") +
                                       " after move " + std::to_string(i));
        // kUndo is let through before the range test because it is no bar number. A refused move
        // never reaches the Sim, and movesPlayed keeps the count of the moves before it.
        if (moves[i] != kUndo && (moves[i] < 1 || moves[i] > static_cast<int>(level.bars.size())))
            return done(PlayResult::Outcome::Refused, "move " + std::to_string(i + 1) + " names no bar");
        sim.Move(moves[i]);
        r.movesPlayed = static_cast<int>(i) + 1;
    }
    if (sim.state == PlayResult::Outcome::Lose) return done(sim.state, "the moves lose the level");
    if (sim.state == PlayResult::Outcome::Playing) return done(sim.state, "the moves leave the level unfinished");
    return done(sim.state, "");
}

// The checks run from cheap to costly, and each relies on the ones before: the level is converted
// once its text is sound, played once its data passes, and searched for a shorter win once its
// solution is known to win.
Level ParseAndCheck(std::string_view text, const std::string& file) {
    Level level = Parse(text, file);
    CheckFloorKeys(level);
    // The level data it converts to passes the game's own check (sizes the walkable surface holds).
    for (const LevelCheck::Problem& p : LevelCheck::CheckData(Convert(level)))
        throw SourceError(file, level.mapLine, level.mapCol, p.message);
    // Stays 1 if the scan below finds no such line.
    int line = 1;
    {
        // The solution's header line, for messages about it.
        std::string s(text);
        size_t pos = 0;
        int n = 1;
        while (pos < s.size()) {
            size_t e = s.find('\n', pos);
            std::string l = Trim(std::string_view(s).substr(pos, e == std::string::npos ? std::string::npos : e - pos));
            // The line must begin with the word, so a mention inside a comment is passed over.
            if (l.rfind("solution", 0) == 0 && l.find(':') != std::string::npos) {
                line = n;
                break;
            }
            if (e == std::string::npos) break;
            pos = e + 1;
            ++n;
        }
    }
    PlayResult r = Play(level, level.solution);
    if (r.outcome != PlayResult::Outcome::Win) throw SourceError(file, line, 1, "the solution does not win: " + r.message);
    if (level.minimal && level.solution.size() > 1) {
        // Only a win in fewer moves contradicts "minimal", so a solution of 5 moves is searched to
        // depth 4. A solution of one move needs no search.
        const int depth = static_cast<int>(level.solution.size()) - 1;
        ShortestSearch search = FindShortestWin(level, depth);
        if (search.shortest)
            throw SourceError(file, line, 1, "marked minimal, but " + std::to_string(*search.shortest) + " moves win already");
        // Running out of positions is no error: the level is accepted, and the note in `unchecked`
        // says that the claim remains open.
        if (!search.complete)
            level.unchecked = "minimal not checked: more than " + std::to_string(search.states) + " positions within " +
                              std::to_string(depth) + " moves";
    }
    return level;
}

// ---- conversion -----------------------------------------------------------------------------

namespace {

// Gives the object an empty child list rather than none, which lets Convert add children through
// childs-> at once. Position and scale are rounded here, so callers pass raw values.
LevelObject Plain(std::string name, engine::Vector3 pos, engine::Vector3 scale = engine::Vector3::One()) {
    LevelObject o;
    o.name = std::move(name);
    o.transData.position = Round4(pos);
    o.transData.scale = Round4(scale);
    o.childs = std::vector<LevelObject>{};
    return o;
}

// The turn about the vertical axis that points an object's own +x along the direction. East is 0
// and the angle grows clockwise seen from above, so a bar's children can be laid out along x
// whatever its direction.
float YawOf(Dir d) {
    switch (d) {
    case Dir::East: return 0;
    case Dir::South: return 90;
    case Dir::West: return 180;
    case Dir::North: return 270;
    }
    return 0;
}

}  // namespace

// Builds the tree House, Crowds, Pins under a root named after the level. The map's centre lies at
// the world origin, columns run along +x and rows along -z.
LevelDataAsset Convert(const Level& level) {
    const float s = level.cellSize;
    const int w = level.width(), h = level.height();
    // Subtracting half of w - 1 centres the cell centres, not their edges: 7 columns of size 1 run
    // from -3 to 3, and 8 columns from -3.5 to 3.5.
    auto X = [&](float col) { return (col - (w - 1) / 2.0f) * s; };
    auto Z = [&](float row) { return ((h - 1) / 2.0f - row) * s; };
    auto At = [&](Cell c) { return engine::Vector3{X(float(c.col)), 0, Z(float(c.row))}; };

    LevelObject house = Plain("House", {});
    LevelObject furniture = Plain("Furniture", {});
    // One floor plate lies under the whole map, walls included.
    LevelObject floor = Plain("Floor", {}, {w * s, 1, h * s});
    floor.mesh = "Floor";
    floor.materials = {"Floor"};
    furniture.childs->push_back(floor);
    house.childs->push_back(furniture);

    // Walls: runs of wall cells per row, stacked into rectangles where rows repeat the same run.
    struct Rect { int r0, r1, c0, c1; };
    // A closed room on a map of 5 by 5 cells gives four rectangles: the top row, the left and
    // right columns of three cells each, and the bottom row.
    std::vector<Rect> rects;
    std::map<std::pair<int, int>, size_t> open;  // run -> rect index, for the previous row
    for (int r = 0; r < h; ++r) {
        std::map<std::pair<int, int>, size_t> now;
        for (int c = 0; c < w;) {
            if (level.rows[r][c] != '#') { ++c; continue; }
            int c0 = c;
            while (c < w && level.rows[r][c] == '#') ++c;
            // A rectangle grows only if the row above has a run with the same first and last
            // column. A run that merely overlaps starts a new one, so the rectangles never share a
            // cell.
            auto key = std::make_pair(c0, c - 1);
            if (auto it = open.find(key); it != open.end()) {
                rects[it->second].r1 = r;
                now[key] = it->second;
            } else {
                rects.push_back({r, r, c0, c - 1});
                now[key] = rects.size() - 1;
            }
        }
        // Runs that this row did not repeat are dropped, so a rectangle cannot continue across a
        // gap.
        open = std::move(now);
    }
    int wallNo = 0;
    for (const Rect& rc : rects) {
        // The middle between the first and last cell centres is the centre of the rectangle. Half
        // the wall height lifts the cube so that its foot rests at height 0.
        engine::Vector3 pos{(X(float(rc.c0)) + X(float(rc.c1))) / 2, kWallHeight / 2, (Z(float(rc.r0)) + Z(float(rc.r1))) / 2};
        LevelObject wall = Plain("wall_" + std::to_string(++wallNo), pos,
                                 {(rc.c1 - rc.c0 + 1) * s, kWallHeight, (rc.r1 - rc.r0 + 1) * s});
        wall.mesh = "Cube";
        wall.materials = {"Wall"};
        house.childs->push_back(std::move(wall));
    }

    LevelObject crowds = Plain("Crowds", {});
    // A crowd gets slots for all humans of the level and not only for its own, since it may take
    // in others during play. Only its own starting humans were tested for room.
    const int total = level.TotalHumans();
    for (const Crowd& c : level.crowds) {
        LevelObject o;
        o.name = std::string("Crowd_") + c.letter;
        o.transData.position = Round4(At(c.cell));
        o.crowdData.isCrowd = true;
        o.crowdData.colorHumanGroup = c.color;
        o.crowdData.numberHuman = c.count;
        for (int i = 0; i < total; ++i) {
            TransformData slot;
            slot.position = Round4(SlotOffset(i) * s);
            o.crowdData.structure.push_back(slot);
        }
        // The key's position is relative to the crowd. At most one of the two sources is set, as
        // Finish refuses a crowd that has both.
        o.crowdData.isKey = c.keyInside || c.roadKey.has_value();
        if (c.keyInside) o.crowdData.positionKey = Round4(engine::Vector3{kKeyInsideOffset * s, 0, 0});
        else if (c.roadKey) o.crowdData.positionKey = Round4(At(*c.roadKey) - At(c.cell));
        o.crowdData.nodeID = c.nodeID;
        crowds.childs->push_back(std::move(o));
    }

    LevelObject pins = Plain("Pins", {});
    for (const Bar& b : level.bars) {
        engine::Vector3 centre{};
        for (Cell c : b.cells) centre += At(c);
        centre = centre / static_cast<float>(b.cells.size());
        // All cells of a bar move by the same vector, so the first one serves for the whole bar.
        engine::Vector3 slide = At(Step(b.cells[0], b.dir, b.travel)) - At(b.cells[0]);
        // The object stands where the bar starts, and its +x points to its other position. A bar
        // that slides east by 2 and starts open is placed 2 cells east of its passage and turned
        // by 180 degrees, so PointMax01 falls back on the passage.
        engine::Vector3 start = b.startOpen ? centre + slide : centre;
        Dir towardsOther = b.startOpen ? Opposite(b.dir) : b.dir;
        const float length = static_cast<float>(b.cells.size()) * s, travel = static_cast<float>(b.travel) * s;

        LevelObject o = Plain("PlugDoor_" + std::to_string(b.number), start);
        o.transData.rotation = {0, YawOf(towardsOther), 0};
        o.plugDoorData.isPlugDoor = true;
        // The length lies along the local x axis. That agrees with the turn above because bars
        // longer than one cell slide along their length.
        o.plugDoorData.boxSize = Round4(engine::Vector3{length, 1, 1.89f});
        o.plugDoorData.boxCenter = Round4(engine::Vector3{0, 0.5f, 0});
        o.plugDoorData.isLock = b.locked;
        o.childs->push_back(Plain("Pin", {0, kPinHeight, 0}, {length, 1, 1}));
        // The two ends of the slide in the bar's own frame: PointMax01 is the far position and
        // PointMax02, at the origin, the starting one.
        o.childs->push_back(Plain("PointMax01", {travel, 0, 0}));
        o.childs->push_back(Plain("PointMax02", {}));
        o.childs->push_back(Plain("BeginCylinder", {-length / 2, kPinHeight, 0}));
        o.childs->push_back(Plain("EndCylinder", {length / 2, kPinHeight, 0}));
        pins.childs->push_back(std::move(o));
    }

    LevelDataAsset asset;
    asset.assetName = level.name;
    asset.rootLevelObj = Plain(level.name, {});
    asset.rootLevelObj.childs->push_back(std::move(house));
    asset.rootLevelObj.childs->push_back(std::move(crowds));
    asset.rootLevelObj.childs->push_back(std::move(pins));
    return asset;
}

// ---- graph ----------------------------------------------------------------------------------

Json GraphJson(const Level& level) {
    // Describes rooms as nodes, and as edges the pairs of rooms that a bar joins. Node and edge
    // numbers start at 1, so 0 is free to mean "no edge". For each bar, listPinA holds the edges
    // open in its starting position and listPinB those open after it has moved.
    Json nodes = Json::array(), edges = Json::array(), pinA = Json::array(), pinB = Json::array();
    for (int i = 0; i < level.regionCount; ++i) nodes.push_back(level.TotalHumans());
    int edgeNo = 0;
    for (const Bar& b : level.bars) {
        // The set drops repeated rooms and sorts the rest, so x is smaller than y in every edge.
        // Walls and bar cells have region 0 and are skipped.
        std::set<int> rooms;
        for (Cell c : b.cells)
            for (Dir d : {Dir::North, Dir::South, Dir::East, Dir::West}) {
                Cell n = Step(c, d, 1);
                if (n.row >= 0 && n.col >= 0 && n.row < level.height() && n.col < level.width() && level.region[n.row][n.col])
                    rooms.insert(level.region[n.row][n.col]);
            }
        std::vector<int> own;
        std::vector<int> r(rooms.begin(), rooms.end());
        // Takes every pair of rooms the bar touches: rooms 1, 2 and 3 give the edges 1-2, 1-3 and
        // 2-3. Two bars between the same rooms get an edge each, so that either can open by
        // itself.
        for (size_t i = 0; i < r.size(); ++i)
            for (size_t j = i + 1; j < r.size(); ++j) {
                edges.push_back(Json{{"x", r[i]}, {"y", r[j]}});
                own.push_back(++edgeNo);
            }
        // A bar has three fields, x, y and z, for its edges. Three rooms fill them, and a fourth
        // would make six pairs.
        if (own.size() > 3)
            throw SourceError(level.file, b.line, b.col, "bar " + std::to_string(b.number) + " joins more than three pairs of rooms");
        // Fills the unused places with 0.
        own.resize(3, 0);
        Json opens{{"x", own[0]}, {"y", own[1]}, {"z", own[2]}}, none{{"x", 0}, {"y", 0}, {"z", 0}};
        pinA.push_back(b.startOpen ? opens : none);
        pinB.push_back(b.startOpen ? none : opens);
    }
    return Json{{"listNode", nodes}, {"listEdge", edges}, {"listPinA", pinA}, {"listPinB", pinB}};
}

// The number of room n is at index n - 1: green humans count up, red ones down, and grey ones add
// nothing, so a room with grey humans alone reads 0 like an empty one. Crowds that share a room
// are summed: 5 green and 3 red give 2.
std::vector<int> NodeNumbers(const Level& level) {
    std::vector<int> v(static_cast<size_t>(level.regionCount), 0);
    for (const Crowd& c : level.crowds) {
        int s = c.color == ColorHuman::Green ? 1 : c.color == ColorHuman::Red ? -1 : 0;
        v[static_cast<size_t>(c.nodeID - 1)] += s * c.count;
    }
    return v;
}

}  // namespace Tarn::LevelSource
