// The game's entry point. Until the desktop front end exists it runs the game headless.
#include "engine/core/Log.h"

int main(int argc, char** argv) {
    engine::Log::Info("Tarn: running headless (no desktop front end yet)");
    return 0;
}
