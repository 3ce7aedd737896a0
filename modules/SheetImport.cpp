/*
 * Replaces the level rows of a configuration with those of a spreadsheet. SetDataFromSheetDoc
 * works on an object in memory and reports through a callback. ImportSheetCommand wraps it for a
 * JSON file: it loads the document, fills a temporary configuration from it, and writes the
 * document back inside that callback.
 */
#include "modules/SheetImport.h"

#include <fstream>
#include <ostream>

#include "engine/core/Log.h"
#include "engine/platform/Json.h"
#include "modules/SheetToCSV.h"

namespace _TarnModules {

const std::vector<Field<Tarn::Param>>& FieldTable<Tarn::Param>::Get() {
    static const std::vector<Field<Tarn::Param>> t = {
        MakeField("levelCurent", &Tarn::Param::levelCurent),
        MakeField("levelChange", &Tarn::Param::levelChange),
    };
    return t;
}

void SetDataFromSheetDoc(Tarn::ListLevelTemplateConfig& cfg, const std::string& assetName,
                         std::function<void(bool, int, const std::string&)> done) {
    // The download callback keeps this address, so cfg must stay alive until done has been called.
    Tarn::ListLevelTemplateConfig* target = &cfg;
    SheetUtility::DownLoadCsvEditor(cfg.sheetDocUrl, false, [target, assetName, done](const Rows& rows) {
        // Parsed into a copy, so a bad cell leaves the asset as it was.
        std::vector<Tarn::Param> list = target->listParams;
        int change = 0;
        if (!SheetUtility::ParseCSVToConfigAsset(rows, list, assetName, &change)) {
            if (done) done(false, 0, "the sheet has a bad cell (see the log)");
            return;
        }
        target->SetDataFromRows(std::move(list));
        if (done) done(true, change, {});
    }, [done](const std::string& error) {
        if (done) done(false, 0, error);
    });
}

int ImportSheetCommand(const std::filesystem::path& configFile, const std::string& sheetUrl, std::ostream& out,
                       std::ostream& err) {
    engine::Json doc;
    try {
        std::ifstream in(configFile);
        if (!in) {
            err << "cannot read " << configFile.string() << "\n";
            return 2;
        }
        doc = engine::Json::parse(in);
    } catch (const std::exception& e) {
        err << configFile.string() << ": " << e.what() << "\n";
        return 2;
    }
    // This is a reference into doc, and a missing key is created. Changing it changes the document
    // that is dumped later, so the other settings are written back along with the new rows.
    engine::Json& section = doc["listTemplateLevels"];
    if (!section.is_object()) section = engine::Json::object();
    Tarn::ListLevelTemplateConfig cfg;
    // A given address wins for this import, but it is not stored: the sheetDocUrl in the file
    // stays as it was.
    cfg.sheetDocUrl = sheetUrl.empty() ? section.value("sheetDocUrl", std::string()) : sheetUrl;
    if (cfg.sheetDocUrl.empty()) {
        err << configFile.string() << ": listTemplateLevels.sheetDocUrl is empty; give the sheet address\n";
        return 2;
    }
    if (auto it = section.find("listParams"); it != section.end() && it->is_array())
        for (const auto& p : *it) FromJson(p, cfg.listParams.emplace_back());
    std::string asset = configFile.stem().string();
    int rc = 1;
    // The callback uses locals by reference and rc is returned right after, so the import has to
    // finish within this call. It does on the direct path, taken when no SheetToCSV component is
    // registered. As rc starts at 1, each early return in the callback reports failure.
    SetDataFromSheetDoc(cfg, asset, [&](bool ok, int change, const std::string& error) {
        if (!ok) {
            err << "import failed: " << error << "\n";
            return;
        }
        engine::Json list = engine::Json::array();
        for (const auto& p : cfg.listParams) list.push_back(ToJson(p));
        section["listParams"] = list;
        std::ofstream o(configFile);
        o << doc.dump(2) << "\n";
        // Writing to a stream that did not open sets its fail state, so this test covers a failed
        // open too.
        if (!o) {
            err << "cannot write " << configFile.string() << "\n";
            return;
        }
        out << asset << " Change Count: " << change << "\n";
        rc = 0;
    });
    return rc;
}

}  // namespace _TarnModules
