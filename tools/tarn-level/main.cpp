// tarn-level: checks designers' level sources and converts them into level data JSON.
//   tarn-level build SRC -o OUT.json   convert (nothing is written when the source is bad)
//   tarn-level validate SRC...         check only
//   tarn-level graph LEVEL [-o OUT]    write the level graph as a generator template
//   tarn-level render LEVEL -o MAP.png [--size PX]   draw the level from above
//   tarn-level solve LEVEL [--max N]                  the shortest wins
//   tarn-level generate --difficulty BAND --count N --seed S -o DIR   new levels in a band
//   tarn-level analyze LEVEL... [--json] [--wins]     every position of each level, and its figures
//   tarn-level curve [--config FILE] [--levels DIR]... [--json] [--each] [--min R]   difficulty along each list
// LEVEL is a level source (.tarn) or level data (.json).
// Exit status: 0 good, 2 bad input (messages "file:line:col: message" on stderr) or a bad command
// line, 1 I/O, 3 the level graph cannot express the level (the reasons on stderr), 4 a level list
// below curve's --min.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/platform/FileWrite.h"
#include "engine/platform/Image.h"
#include "engine/cli/Cli.h"
#include "level/AssetLoader.h"
#include "level/generate/LevelGenerator.h"
#include "level/render/LevelRender.h"
#include "level/source/LevelAnalysis.h"
#include "level/source/LevelSource.h"
#include "tools/tarn-level/Curve.h"

namespace {

// This text is written by hand and given to Setup, so a command or option added to the parser in
// main has to be added here as well.
constexpr const char* kSynopsis =
    "tarn-level build SRC -o OUT.json\n"
    "       tarn-level validate SRC...\n"
    "       tarn-level graph LEVEL [-o TEMPLATE.json]\n"
    "       tarn-level render LEVEL -o MAP.png [--size PX]\n"
    "       tarn-level solve LEVEL [--max N]\n"
    "       tarn-level generate --difficulty BAND --count N --seed S -o DIR\n"
    "       tarn-level analyze LEVEL... [--json] [--wins]\n"
    "       tarn-level curve [--config FILE] [--levels DIR]... [--json] [--each] [--min R]\n"
    "       tarn-level COMMAND --help";

// main also appends this to the footers of graph and analyze and hands it to AddCurveCommand, so a
// change here shows in several help pages. The statuses it lists are the values the command
// branches return.
constexpr const char* kFooter =
    "LEVEL is a level source (.tarn) or converted level data (.json).\n"
    "The source format is described in assets/levels/FORMAT.md.\n"
    "\n"
    "Exit status: 0 good; 2 bad input (\"file:line:col: message\" on stderr, \"file: field: message\"\n"
    "for level data) or a bad command line (one line \"tarn-level: message\"); 1 I/O error; 3 the\n"
    "level graph cannot express the level (grey crowds, keys, locks, crowds sharing a room or joined\n"
    "at the start, passages that need several bars, a crowd list order that joins other crowds first\n"
    "than the room order), the reasons on stderr.";

// Writes through a synced temporary file renamed into place: a failed write never leaves half a
// file behind, nor a stray temporary one, and says why.
bool WriteAtomically(const std::filesystem::path& out, const std::string& text) {
    // The reason is printed here, so a caller such as Generate can return 1 at once without a
    // message of its own.
    std::string why;
    if (engine::WriteFileAtomic(out, text, &why)) return true;
    std::cerr << "tarn-level: " << why << "\n";
    return false;
}

// Checks its arguments, loads the levels that must not be copied and makes the folder before the
// search starts, so bad input costs no search time. Returns 2 for bad input and 1 for a folder or
// write failure or too few levels. Levels are written before the shortfall test: a run that finds
// 18 of 20 leaves 18 files and returns 1.
int Generate(const std::string& bandName, int count, uint64_t seed, int threads, const std::string& mechanics,
             const std::vector<std::string>& against, const std::string& prefix, const std::string& outDir) {
    namespace fs = std::filesystem;
    namespace gen = Tarn::LevelGen;
    gen::Options opt;
    // Dereferenced without a test: bandName has to be one of the names that the --difficulty check
    // in main lets through. A name added to that check must be known to BandNamed too.
    opt.band = *gen::BandNamed(bandName);
    opt.count = count;
    opt.seed = seed;
    // main passes 0 when --threads is absent; the option's own range starts at 1, so 0 cannot be
    // typed.
    opt.threads = threads;
    opt.prefix = prefix;
    // The mechanics list is checked here and not by the parser, still before any folder is made,
    // so a bad list leaves nothing behind.
    if (auto m = gen::MechanicsNamed(mechanics)) {
        opt.mechanics = *m;
    } else {
        std::cerr << "tarn-level: --mechanics: unknown mechanic in '" << mechanics
                  << "' (plain, grey, key, floorkey, open, all)\n";
        return 2;
    }
    for (const std::string& path : against) {
        // A folder stands for the .tarn files directly inside it, without its subfolders. Any
        // other path, even one that does not exist, goes to LoadLevel as a single file whatever
        // its extension.
        std::vector<fs::path> files;
        std::error_code ec;
        if (fs::is_directory(path, ec)) {
            for (const auto& e : fs::directory_iterator(path, ec))
                if (e.path().extension() == ".tarn") files.push_back(e.path());
            // Directory iteration has no defined order. Sorting gives opt.against the same order
            // on each run, and the same file is reported first when several are bad.
            std::sort(files.begin(), files.end());
        } else {
            files.emplace_back(path);
        }
        for (const auto& f : files) {
            try {
                opt.against.push_back(Tarn::LevelSource::LoadLevel(f.string(), false));
            } catch (const Tarn::LevelSource::SourceError& e) {
                // One unreadable level ends the run: searching on without it could let a copy of
                // it through.
                std::cerr << e.what() << "\n";
                return 2;
            }
        }
    }
    std::error_code ec;
    // The result is not looked at, since create_directories also returns false when the folder
    // already exists. The is_directory test that follows decides for both cases.
    fs::create_directories(outDir, ec);
    if (!fs::is_directory(outDir, ec)) {
        std::cerr << "tarn-level: cannot make the folder " << outDir << "\n";
        return 1;
    }
    opt.progress = [](const std::string& line) { std::cerr << "generate: " << line << std::endl; };
    // A steady clock, so a change of the system time cannot distort the figure. The span covers
    // the search and the writing of the files.
    const auto started = std::chrono::steady_clock::now();
    gen::Result r = gen::Generate(opt);
    // The first failed write ends the run. Files written before it stay, each of them whole.
    for (const auto& g : r.levels)
        if (!WriteAtomically(fs::path(outDir) / (g.name + ".tarn"), g.source)) return 1;
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::cerr << "generate: " << r.levels.size() << " " << bandName << " levels in " << std::fixed
              << std::setprecision(1) << secs << " s from " << r.attempts << " attempts (" << r.copies
              << " near-copies refused)\n";
    // Reported for information only: disagreements do not change the exit status unless they also
    // leave fewer than count levels.
    if (r.disagreements)
        std::cerr << "generate: " << r.disagreements << " levels refused where the explorer and the checker disagree\n";
    if (static_cast<int>(r.levels.size()) < count) {
        std::cerr << "tarn-level: found only " << r.levels.size() << " of " << count << " levels\n";
        return 1;
    }
    return 0;
}

// Joins move numbers with single blanks, so {3, 1, 2} gives "3 1 2". An empty list gives "-",
// which keeps a labelled line of the report from ending in nothing.
std::string Moves(const std::vector<int>& moves) {
    std::string s;
    for (int m : moves) s += (s.empty() ? "" : " ") + std::to_string(m);
    return s.empty() ? "-" : s;
}

// Reports each level in turn and keeps going after a bad one. The status only ever rises from 0 to
// 2, so one bad level among ten still gives nine reports and exit status 2.
int Analyze(const std::vector<std::string>& paths, bool asJson, bool withWins) {
    using namespace Tarn::LevelSource;
    int status = 0;
    for (const std::string& path : paths) {
        Level l;
        try {
            l = LoadLevel(path, false);
        } catch (const SourceError& e) {
            std::cerr << e.what() << "\n";
            status = 2;
            continue;
        }
        const auto t0 = std::chrono::steady_clock::now();
        // One argument selects LevelSource's Analyze; the function of the same name here takes
        // three.
        Analysis a = Analyze(l);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        // An incomplete analysis counts as bad input, but the loop does not leave here: JSON mode
        // still prints its object, while text mode skips the figures further down.
        if (!a.complete) {
            std::cerr << path << ": cannot analyze: " << a.why << "\n";
            status = 2;
        }
        // With --json, stdout gets one line for each level that loads, complete or not. A level
        // that fails to load has only its message on stderr, so the number of lines can be smaller
        // than the number of paths.
        if (asJson) {
            Tarn::Json j;
            j["level"] = path;
            j["name"] = l.name;
            // update merges the figures in beside "level" and "name"; a figure under either of
            // those keys would replace the value set above.
            j.update(AnalysisJson(a, withWins));
            std::cout << j.dump() << "\n";
            continue;
        }
        if (!a.complete) continue;
        // The report is built in a stream of its own, so the number formats set below do not stick
        // to std::cout and a level's text goes out in one piece.
        std::ostringstream o;
        o << std::setprecision(4);
        // The time is printed with no decimals, then the format goes back to four significant
        // digits for the figures after it. Without that reset a pRandom of 0.12345 would print as
        // 0 instead of about 0.1235.
        o << path << " (" << l.name << "): " << a.states << " positions, " << a.moves << " taps, " << std::fixed
          << std::setprecision(0) << ms << " ms\n"
          << std::defaultfloat << std::setprecision(4);
        // winsByLength is indexed by the moves beyond the shortest win: with a shortest win of 5,
        // index 1 is printed as the count for 6 moves and index 2 as the count for 7. It therefore
        // needs at least three entries whenever shortest is set.
        if (a.shortest)
            o << "  shortest win      " << *a.shortest << " moves, " << a.shortestWins << " winning lists; "
              << a.winsByLength[1] << " of " << *a.shortest + 1 << ", " << a.winsByLength[2] << " of " << *a.shortest + 2
              << "\n";
        else
            o << "  shortest win      none\n";
        o << "  dead first taps   " << Moves(a.deadFirstMoves) << "\n"
          << "  losing first taps " << Moves(a.losingFirstMoves) << "\n"
          << "  pRandom20         " << a.pRandom << "\n"
          << "  pSafe20           " << a.pSafe << "\n"
          << "  greedy player     " << (a.greedyWins ? "wins: " : "fails: ") << Moves(a.greedyMoves) << "\n"
          << "  smallest margin   " << (a.smallestMargin ? std::to_string(*a.smallestMargin) : "-") << "\n";
        for (const auto& w : a.warnings) o << "  warning: " << w << "\n";
        if (withWins) {
            for (const auto& w : a.wins) o << "  win: " << Moves(w) << "\n";
            // Tells the reader that the printed list of wins is not the full one.
            if (a.winsCut) o << "  (more wins left out)\n";
        }
        std::cout << o.str();
    }
    // The flush brings out write errors that buffering had held back, such as a full disk. Such an
    // error gives 1 even when a bad level had already set the status to 2.
    return std::cout.flush() ? status : 1;
}

}  // namespace

// Declares every command with its options, parses once, then runs the branch of the command that
// was given. The options write into locals of main, so these have to outlive the parse and hold
// their defaults before the options are added.
int main(int argc, char** argv) {
    CLI::App app{"Checks designers' level sources and converts them into level data JSON.", "tarn-level"};
    Tarn::Cli::Setup(app, kSynopsis);
    app.footer(kFooter);

    std::vector<std::string> sources;
    // src and out are bound by several commands, and sources by validate and analyze. They can
    // share them because just one of the branches below runs.
    std::string src, out;
    // capture_default_str copies these values into the help text when the options are added, so
    // the defaults are changed here and nowhere else.
    int size = 512, max = 8;
    CLI::App* build =
        Tarn::Cli::AddCommand(app, "build", "Check SRC, play its solution and write the level data to OUT.json");
    build->add_option("SRC", src, "Level source (.tarn)")->type_name("")->required();
    build->add_option("-o", out, "Level data to write (nothing is written when SRC is bad)")
        ->type_name("OUT.json")
        ->required();
    CLI::App* validate = Tarn::Cli::AddCommand(app, "validate", "Check each SRC the same way and write nothing");
    validate->add_option("SRC", sources, "Level sources (.tarn)")->type_name("")->required();
    CLI::App* graph =
        Tarn::Cli::AddCommand(app, "graph", "Write the level graph as a generator template for tarn-procedural");
    graph->footer(std::string("The level graph has a node per room, an edge per barred passage, a pin per bar.\n\n") +
                  kFooter);
    graph->add_option("LEVEL", src, "Level source or level data")->type_name("")->required();
    // Not required, unlike the other -o options: an empty out later means that the template goes
    // to stdout.
    graph->add_option("-o", out, "Template to write (default: stdout)")->type_name("TEMPLATE.json");
    CLI::App* render = Tarn::Cli::AddCommand(app, "render", "Draw the level from above as a PNG, portrait");
    render->add_option("LEVEL", src, "Level source or level data")->type_name("")->required();
    render->add_option("-o", out, "Picture to write")->type_name("MAP.png")->required();
    // The check runs on what the user types, not on the default, so a new default has to be kept
    // within 32 to 8192 by hand.
    render->add_option("--size", size, "Picture height in pixels")
        ->type_name("PX")
        ->check(Tarn::Cli::Int(32, 8192, "a pixel count"))
        ->capture_default_str();
    CLI::App* solve = Tarn::Cli::AddCommand(app, "solve", "Find the shortest wins by the rules the checker plays");
    solve->add_option("LEVEL", src, "Level source or level data")->type_name("")->required();
    solve->add_option("--max", max, "Longest move list tried")
        ->type_name("N")
        ->check(Tarn::Cli::Int(1, 20, "a move count"))
        ->capture_default_str();
    std::string band = "medium", mechanics = "all", prefix;
    std::vector<std::string> against;
    // threads has no captured default, so help shows the words "every core" and not the 0 that
    // stands for an absent option.
    int count = 20, threads = 0;
    uint64_t seed = 1;
    CLI::App* generate = Tarn::Cli::AddCommand(app, "generate", "Generate new levels in a difficulty band");
    generate->footer(
        "Bands, mechanics and the figures they are measured by are described in assets/levels/FORMAT.md.\n"
        "The same seed gives the same levels whatever the thread count. Progress goes to stderr.");
    // Generate relies on this check and looks the name up without testing the result.
    generate->add_option("--difficulty", band, "Band: easy, medium, hard or expert")
        ->type_name("BAND")
        ->check(CLI::IsMember({"easy", "medium", "hard", "expert"}))
        ->required();
    generate->add_option("--count", count, "Levels to write")
        ->type_name("N")
        ->check(Tarn::Cli::Int(1, 1000, "a level count"))
        ->capture_default_str();
    generate->add_option("--seed", seed, "Seed of the search")->type_name("S")->capture_default_str();
    generate->add_option("-o", out, "Folder to write the level sources into")->type_name("DIR")->required();
    generate->add_option("--threads", threads, "Worker threads (default: every core)")
        ->type_name("N")
        ->check(Tarn::Cli::Int(1, 1024, "a thread count"));
    generate->add_option("--mechanics", mechanics, "Allowed: plain or a list of grey, key, floorkey, open")
        ->type_name("LIST")
        ->capture_default_str();
    generate->add_option("--against", against, "Level sources or folders the new levels must not copy")
        ->type_name("PATH");
    generate->add_option("--prefix", prefix, "Put before each level name")->type_name("TEXT");
    bool asJson = false, withWins = false;
    CLI::App* analyze = Tarn::Cli::AddCommand(
        app, "analyze", "Walk every position of each LEVEL by the game's rules and print its figures");
    analyze->footer(std::string("The figures are described in assets/levels/FORMAT.md.\n\n") + kFooter);
    analyze->add_option("LEVEL", sources, "Level sources or level data")->type_name("")->required();
    analyze->add_flag("--json", asJson, "One JSON object per level, one a line");
    analyze->add_flag("--wins", withWins, "Also every shortest winning move list");
    TarnLevelTool::CurveArgs curveArgs;
    CLI::App* curve = TarnLevelTool::AddCurveCommand(app, curveArgs, kFooter);
    // "tarn-level help" is the same as --help.
    std::vector<const char*> args(argv, argv + argc);
    // Only the bare two-word form is rewritten; "tarn-level help build" goes to the parser as
    // typed. The change is made in a copy of the pointers, so argv itself stays as it was.
    if (args.size() == 2 && std::string(args[1]) == "help") args[1] = "--help";
    // A value from Parse is the exit status to end with at once; no value means that a command is
    // to be run.
    if (auto rc = Tarn::Cli::Parse(app, static_cast<int>(args.size()), args.data())) return *rc;

    using namespace Tarn::LevelSource;
    // An App converts to true when its command was on the command line, which is what each branch
    // from here on tests.
    if (*validate) {
        int status = 0;
        for (const std::string& path : sources) {
            try {
                // The same ParseFile call that build makes, so both commands accept and refuse a
                // source at this step alike.
                Level l = ParseFile(path);
                std::cout << path << ": ok (" << l.name << ", " << l.bars.size() << " bars, " << l.crowds.size()
                          << " crowds, " << l.regionCount << " rooms, solution of " << l.solution.size()
                          << (l.unchecked.empty() ? "" : "; " + l.unchecked) << ")\n";
            } catch (const SourceError& e) {
                std::cerr << e.what() << "\n";
                // The loop carries on, so one run reports on every source; a single bad one is
                // enough for exit status 2.
                status = 2;
            }
        }
        return status;
    }
    // graph and render share the loading and the final write. Between them each one fills text
    // with the bytes of its output.
    if (*graph || *render) {
        const bool isGraph = graph->parsed();
        Level l;
        try {
            l = LoadLevel(src, isGraph);
        } catch (const SourceError& e) {
            std::cerr << e.what() << "\n";
            return 2;
        }
        std::string text;
        if (isGraph) {
            GraphExport g = ExportGraph(l);
            // Notes are printed and the export goes on, while problems end it with 3 before
            // anything is written, so a template already at the -o path is left alone.
            for (auto& n : g.notes) std::cerr << src << ": note: " << n << "\n";
            if (!g.ok()) {
                std::cerr << src << ": the level graph cannot express this level:\n";
                for (auto& p : g.problems) std::cerr << src << ": " << p << "\n";
                return 3;
            }
            // One member per line, each value compact (the graph in its compact text form).
            text = "{";
            // The first member gets no comma before it. Members a and b holding 1 and [2, 3] come
            // out as an opening brace, a line with "a": 1 and its comma, a line with "b": [2,3]
            // and a closing brace.
            bool first = true;
            for (auto it = g.templ.begin(); it != g.templ.end(); ++it) {
                text += first ? "\n  " : ",\n  ";
                first = false;
                // Dumping the key as a JSON string supplies its quotes and escapes.
                text += Tarn::Json(it.key()).dump() + ": " + it.value().dump();
            }
            text += "\n}\n";
            if (out.empty()) {
                std::cout << text;
                return std::cout.flush() ? 0 : 1;
            }
        } else {
            Tarn::LevelRender::Picture pic;
            try {
                // Render reports a level or size it cannot draw by throwing invalid_argument. That
                // is treated as bad input and gives 2, whereas a failed encoding below gives 1.
                pic = Tarn::LevelRender::Render(l, {size});
            } catch (const std::invalid_argument& e) {
                std::cerr << src << ": " << e.what() << "\n";
                return 2;
            }
            auto png = engine::EncodePng(pic.image);
            if (png.empty()) {
                std::cerr << "tarn-level: cannot encode the picture\n";
                return 1;
            }
            // A std::string can hold zero bytes, so the picture goes through the same
            // WriteAtomically as the template text.
            text.assign(png.begin(), png.end());
        }
        if (!WriteAtomically(out, text)) {
            std::cerr << "tarn-level: cannot write " << out << "\n";
            return 1;
        }
        return 0;
    }
    if (*solve) {
        Level l;
        try {
            l = LoadLevel(src, false);
        } catch (const SourceError& e) {
            std::cerr << e.what() << "\n";
            return 2;
        }
        SolveStats st = SolveLevel(l, max);
        // Three outcomes are kept apart: a search that could not be carried out gives 2, while a
        // search that found no win and one that found a win both give 0.
        if (!st.unsolved.empty()) {
            std::cerr << src << ": not solved: " << st.unsolved << "\n";
            return 2;
        }
        // An empty list means no win within max. That is an answer and not an error, so it goes to
        // stdout.
        if (st.first.empty()) {
            std::cout << src << ": no win within " << max << " moves\n";
            return 0;
        }
        std::cout << src << ": shortest win";
        for (int m : st.first) std::cout << " " << m;
        std::cout << " (" << st.first.size() << " moves; " << st.wins << " winning and " << st.losses
                  << " losing move lists up to that length)\n";
        return 0;
    }
    if (*generate) return Generate(band, count, seed, threads, mechanics, against, prefix, out);
    if (*analyze) return Analyze(sources, asJson, withWins);
    if (*curve) return TarnLevelTool::Curve(curveArgs);
    if (*build) {
        Tarn::LevelDataAsset asset;
        try {
            // Both calls stand inside the try, so an error from either one ends the command before
            // the output file is touched.
            asset = Convert(ParseFile(src));
        } catch (const SourceError& e) {
            std::cerr << e.what() << "\n";
            return 2;
        }
        Tarn::Json j = asset;
        if (!WriteAtomically(out, Tarn::AssetLoader::Dump(j))) {
            std::cerr << "tarn-level: cannot write " << out << "\n";
            return 1;
        }
        return 0;
    }
    return 1;  // Parse saw to it that a command was given
}
