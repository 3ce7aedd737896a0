#pragma once
// The level-order sheet: imports ListLevelTemplateConfig.listParams from the spreadsheet at its
// sheetDocUrl, and the editor command that does it for a configuration file on disk.
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <string>

#include "level/GameConfig.h"
#include "modules/FieldTable.h"

namespace _TarnModules {

template <>
struct FieldTable<Tarn::Param> {
    static const std::vector<Field<Tarn::Param>>& Get();
};

// Replaces cfg.listParams by the sheet's rows; done(true, change count) or done(false, error),
// with listParams untouched on failure (outside editor mode: "Must use in Engine Editor").
void SetDataFromSheetDoc(Tarn::ListLevelTemplateConfig& cfg, const std::string& assetName,
                         std::function<void(bool ok, int changeCount, const std::string& error)> done);

// The editor command: reads the game configuration JSON at `configFile`, imports its level-order
// rows from `sheetUrl` (empty: the file's sheetDocUrl), writes the file back and prints
// "<asset> Change Count: <n>" to out. Returns the exit code: 0 done, 1 the import failed, 2 bad input.
int ImportSheetCommand(const std::filesystem::path& configFile, const std::string& sheetUrl, std::ostream& out,
                       std::ostream& err);

}  // namespace _TarnModules
