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

enum class SheetOutcome {
    Done,
    NotFetched,  // outside editor mode ("Must use in Engine Editor") or the download failed
    Refused,     // the answer is not a usable sheet: not a list of rows, no rows, no matching header, a bad cell
};

// Replaces cfg.listParams by the sheet's rows; done(Done, change count, "") or done(other, 0,
// error), with listParams untouched on failure.
void SetDataFromSheetDoc(Tarn::ListLevelTemplateConfig& cfg, const std::string& assetName,
                         std::function<void(SheetOutcome, int changeCount, const std::string& error)> done);

// The editor command: reads the game configuration JSON at `configFile`, imports its level-order
// rows from `sheetUrl` (empty: the file's sheetDocUrl), writes the file back (atomically: a full
// disk leaves the old file) and prints "<asset> Change Count: <n>" to out. Returns the exit code:
// 0 done, 1 nothing fetched or the file could not be written, 2 a bad configuration file or a
// refused answer; on any failure the file is left as it was.
int ImportSheetCommand(const std::filesystem::path& configFile, const std::string& sheetUrl, std::ostream& out,
                       std::ostream& err);

}  // namespace _TarnModules
