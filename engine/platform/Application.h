#pragma once
// Facts about the running application and where it may keep files.
#include <filesystem>
#include <string>

namespace engine {

class Application {
public:
    static std::string version();      // e.g. "0.1.0"
    static std::string identifier();   // e.g. "com.tarn.game" (store pages use it)
    static std::string productName();  // "Tarn"
    static std::string platform();     // "Linux", "Android", "iOS", "Windows", "macOS"

    // The editor flag: authoring builds set it at start (Log filter and editor-only stores read it).
    static bool isEditor();
    static void SetEditor(bool editor);

    // Folder for everything kept between runs; created on first use. Chosen, first match wins:
    // an explicit override (SetDataFolder or --data-dir), $TARN_DATA_DIR,
    // $XDG_DATA_HOME/Tarn, ~/.local/share/Tarn, ./TarnData.
    static std::string dataFolder();
    static void SetDataFolder(const std::filesystem::path& path);  // empty clears the override

    // Reads the options this layer understands (--data-dir PATH, --data-dir=PATH, --editor) and
    // leaves the rest alone. Returns false (and logs) when an option lacks its value.
    static bool ParseCommandLine(int argc, const char* const* argv);
};

}  // namespace engine
