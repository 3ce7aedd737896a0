// tarn-level: checks designers' level sources and converts them into level data JSON.
//   tarn-level build SRC -o OUT.json   convert (nothing is written when the source is bad)
//   tarn-level validate SRC...         check only
//   tarn-level graph SRC               print the level graph and node numbers for the solver
// Exit status: 0 good, 2 bad input (messages "file:line:col: message" on stderr), 1 usage or I/O.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "level/AssetLoader.h"
#include "level/source/LevelSource.h"

namespace {

const char* kUsage =
    "usage: tarn-level build SRC -o OUT.json\n"
    "       tarn-level validate SRC...\n"
    "       tarn-level graph SRC\n"
    "       tarn-level --help\n"
    "\n"
    "build     checks SRC, plays its solution and writes the level data to OUT.json\n"
    "validate  checks each SRC the same way and writes nothing\n"
    "graph     prints the level graph JSON and the node-number list (one line each)\n"
    "\n"
    "Exit status: 0 good, 2 bad input (\"file:line:col: message\" on stderr), 1 usage or I/O error.\n"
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
    if (args[0] == "graph") {
        if (args.size() != 2) return Usage("graph needs one source file");
        try {
            Level l = ParseFile(args[1]);
            Tarn::Json graph = GraphJson(l);
            Tarn::Json numbers = NodeNumbers(l);
            std::cout << graph.dump() << "\n" << numbers.dump() << "\n";
        } catch (const SourceError& e) {
            std::cerr << e.what() << "\n";
            return 2;
        }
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
