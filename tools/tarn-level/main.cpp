// tarn-level: checks designers' level sources and converts them into level data JSON.
//   tarn-level build SRC -o OUT.json   convert (nothing is written when the source is bad)
//   tarn-level validate SRC...         check only
//   tarn-level graph LEVEL [-o OUT]    write the level graph as a generator template
//   tarn-level render LEVEL -o MAP.png [--size PX]   draw the level from above
// LEVEL is a level source (.tarn) or level data (.json).
// Exit status: 0 good, 2 bad input (messages "file:line:col: message" on stderr), 1 usage or I/O,
// 3 the level graph cannot express the level (the reasons on stderr).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "engine/platform/Image.h"
#include "level/AssetLoader.h"
#include "level/render/LevelRender.h"
#include "level/source/LevelSource.h"

namespace {

const char* kUsage =
    "usage: tarn-level build SRC -o OUT.json\n"
    "       tarn-level validate SRC...\n"
    "       tarn-level graph LEVEL [-o TEMPLATE.json]\n"
    "       tarn-level render LEVEL -o MAP.png [--size PX]\n"
    "       tarn-level solve LEVEL [--max N]\n"
    "       tarn-level --help\n"
    "\n"
    "build     checks SRC, plays its solution and writes the level data to OUT.json\n"
    "validate  checks each SRC the same way and writes nothing\n"
    "graph     derives the level graph (a node per room, an edge per barred passage, a pin per bar)\n"
    "          and writes a generator template for tarn-procedural (stdout unless -o)\n"
    "render    draws the level from above as a PNG, PX pixels high (default 512, portrait)\n"
    "solve     finds the shortest wins by the rules the checker plays (up to N moves, default 8)\n"
    "LEVEL is a level source (.tarn) or converted level data (.json).\n"
    "\n"
    "Exit status: 0 good, 2 bad input (\"file:line:col: message\" on stderr), 1 usage or I/O error,\n"
    "3 the level graph cannot express the level (grey crowds, keys, locks, crowds sharing a room or\n"
    "joined at the start, passages that need several bars); the reasons go to stderr.\n"
    "The source format is described in assets/levels/FORMAT.md.\n";

int Usage(const std::string& why) {
    std::cerr << "tarn-level: " << why << "\n" << kUsage;
    return 1;
}

// Writes through a temporary file so a failed write never leaves half a level behind.
bool WriteAtomically(const std::filesystem::path& out, const std::string& text) {
    std::filesystem::path tmp = out;
    tmp += ".tmp";
    {
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        if (!f) return false;
        f << text;
        if (!f.flush()) return false;
    }
    std::error_code ec;
    std::filesystem::rename(tmp, out, ec);
    if (ec) std::filesystem::remove(tmp, ec);
    return !ec;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) return Usage("no command");
    if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        std::cout << kUsage;
        return 0;
    }
    using namespace Tarn::LevelSource;
    if (args[0] == "validate") {
        if (args.size() < 2) return Usage("validate needs a source file");
        int status = 0;
        for (size_t i = 1; i < args.size(); ++i) {
            try {
                Level l = ParseFile(args[i]);
                std::cout << args[i] << ": ok (" << l.name << ", " << l.bars.size() << " bars, " << l.crowds.size()
                          << " crowds, " << l.regionCount << " rooms, solution of " << l.solution.size() << ")\n";
            } catch (const SourceError& e) {
                std::cerr << e.what() << "\n";
                status = 2;
            }
        }
        return status;
    }
    if (args[0] == "graph" || args[0] == "render") {
        const bool graph = args[0] == "graph";
        std::string src, out;
        int size = 512;
        for (size_t i = 1; i < args.size(); ++i) {
            if (args[i] == "-o" && i + 1 < args.size()) out = args[++i];
            else if (!graph && args[i] == "--size" && i + 1 < args.size()) {
                char* end = nullptr;
                long v = std::strtol(args[++i].c_str(), &end, 10);
                if (args[i].empty() || *end || v < 32 || v > 8192) return Usage("--size is a pixel count from 32 to 8192");
                size = static_cast<int>(v);
            } else if (src.empty() && !args[i].empty() && args[i][0] != '-') src = args[i];
            else return Usage("unexpected argument '" + args[i] + "'");
        }
        if (src.empty()) return Usage(args[0] + " needs a level file");
        if (!graph && out.empty()) return Usage("render needs -o MAP.png");
        Level l;
        try {
            l = LoadLevel(src, graph);
        } catch (const SourceError& e) {
            std::cerr << e.what() << "\n";
            return 2;
        }
        std::string text;
        if (graph) {
            GraphExport g = ExportGraph(l);
            for (auto& n : g.notes) std::cerr << src << ": note: " << n << "\n";
            if (!g.ok()) {
                std::cerr << src << ": the level graph cannot express this level:\n";
                for (auto& p : g.problems) std::cerr << src << ": " << p << "\n";
                return 3;
            }
            // One member per line, each value compact (the graph in its compact text form).
            text = "{";
            bool first = true;
            for (auto it = g.templ.begin(); it != g.templ.end(); ++it) {
                text += first ? "\n  " : ",\n  ";
                first = false;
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
            text.assign(png.begin(), png.end());
        }
        if (!WriteAtomically(out, text)) {
            std::cerr << "tarn-level: cannot write " << out << "\n";
            return 1;
        }
        return 0;
    }
    if (args[0] == "solve") {
        std::string src;
        int max = 8;
        for (size_t i = 1; i < args.size(); ++i) {
            if (args[i] == "--max" && i + 1 < args.size()) {
                char* end = nullptr;
                long v = std::strtol(args[++i].c_str(), &end, 10);
                if (args[i].empty() || *end || v < 1 || v > 20) return Usage("--max is a move count from 1 to 20");
                max = static_cast<int>(v);
            } else if (src.empty() && !args[i].empty() && args[i][0] != '-') src = args[i];
            else return Usage("unexpected argument '" + args[i] + "'");
        }
        if (src.empty()) return Usage("solve needs a level file");
        Level l;
        try {
            l = LoadLevel(src, false);
        } catch (const SourceError& e) {
            std::cerr << e.what() << "\n";
            return 2;
        }
        SolveStats st = SolveLevel(l, max);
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
    if (args[0] == "build") {
        std::string src, out;
        for (size_t i = 1; i < args.size(); ++i) {
            if (args[i] == "-o" && i + 1 < args.size()) out = args[++i];
            else if (src.empty() && !args[i].empty() && args[i][0] != '-') src = args[i];
            else return Usage("unexpected argument '" + args[i] + "'");
        }
        if (src.empty() || out.empty()) return Usage("build needs SRC and -o OUT.json");
        Tarn::LevelDataAsset asset;
        try {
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
    return Usage("unknown command '" + args[0] + "'");
}
