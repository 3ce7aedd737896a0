// The game's entry point. Until the desktop front end exists it runs the game headless for a few
// seconds and says so.
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"

namespace {

// Both callers print this to stderr: --help, which then exits 0, and an unknown argument, which
// exits 2.
void Usage() {
    std::fprintf(stderr,
                 "usage: tarn [--seconds N] [--data-dir PATH]\n"
                 "  --seconds N      how long the headless run lasts (default 3)\n"
                 "  --data-dir PATH  where saved data lives (also TARN_DATA_DIR)\n");
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = 3.0;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // The i + 1 < argc test keeps argv[++i] inside the array. An option given last, with no
        // value after it, fails the test and ends in the unknown-argument branch.
        if (a == "--seconds" && i + 1 < argc) {
            char* end = nullptr;
            seconds = std::strtod(argv[++i], &end);
            // strtod leaves end at the first character it could not use, so "2.5s" stops at the
            // 's' and is refused, while "2.5" reaches the terminator and passes.
            if (!end || *end || seconds < 0) {
                std::fprintf(stderr, "tarn: --seconds needs a non-negative number, got '%s'\n", argv[i]);
                return 2;
            }
        } else if (a == "--data-dir" && i + 1 < argc) {
            ++i;  // read by the platform layer
        } else if (a == "--help" || a == "-h") {
            Usage();
            return 0;
        } else {
            std::fprintf(stderr, "tarn: unknown argument '%s'\n", a.c_str());
            Usage();
            return 2;
        }
    }

    engine::Runtime runtime;
    runtime.targetFrameRate = 60;
    std::printf("Tarn: no desktop front end yet, running the game headless for %.1f s\n", seconds);
    // seconds still holds 3.0 here unless --seconds replaced it.
    runtime.RunUntil(nullptr, seconds);
    std::printf("Tarn: headless run finished after %d frames\n", runtime.frameCount);
    return 0;
}
