/*
 * Brings the level rows of a spreadsheet into a configuration and, for the command, into its JSON
 * file. ImportSheetCommand parses the file, ReadSection fills a temporary config from it, and
 * SetDataFromSheetDoc downloads and parses the sheet through SheetUtility. The completion callback
 * then patches the new list into the parsed document and writes it back. Failures after the
 * download starts come through that callback as a SheetOutcome, which becomes the exit code.
 */
#include "modules/SheetImport.h"

#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>

#include "engine/core/Log.h"
#include "engine/platform/FileWrite.h"
#include "engine/platform/Json.h"
#include "modules/SheetToCSV.h"

namespace _TarnModules {

// ParseCSVToConfigAsset compares these names, lower-cased, with the normalised header cells. The
// table is static because the parser keeps pointers to its entries while it reads the rows.
const std::vector<Field<Tarn::Param>>& FieldTable<Tarn::Param>::Get() {
    static const std::vector<Field<Tarn::Param>> t = {
        MakeField("levelCurent", &Tarn::Param::levelCurent),
        MakeField("levelChange", &Tarn::Param::levelChange),
    };
    return t;
}

void SetDataFromSheetDoc(Tarn::ListLevelTemplateConfig& cfg, const std::string& assetName,
                         std::function<void(SheetOutcome, int, const std::string&)> done) {
    // The callbacks keep this pointer, so cfg must stay alive until one of them has run, which can
    // be after this function returns.
    Tarn::ListLevelTemplateConfig* target = &cfg;
    // The answer's shape is checked by the downloader; its errors all arrive here.
    SheetUtility::DownLoadCsvEditor(cfg.sheetDocUrl, false, [target, assetName, done](const Rows& rows) {
        // Parsed into a copy, so a refused sheet leaves the asset as it was.
        std::vector<Tarn::Param> list = target->listParams;
        int change = 0;
        std::string error;
        // The download keeps the header row, which the parser needs to map columns. `list` still
        // holds the old records here, so the count compares old with new: 3 old and 5 new rows
        // with one of the first three altered give 2 + 1 = 3.
        if (!SheetUtility::ParseCSVToConfigAsset(rows, list, assetName, &change, &error)) {
            if (done) done(SheetOutcome::Refused, 0, error);
            return;
        }
        target->SetDataFromRows(std::move(list));
        if (done) done(SheetOutcome::Done, change, {});
    }, [done](const std::string& error) {
        // A shape error of the answer is a refusal; the rest (editor mode, transport) did not fetch.
        bool refused = error.rfind(SheetToCSV::kBadAnswer, 0) == 0 || error == "Unknown Error, null Data";
        // The sorting goes by text, so both strings must stay equal to those HandleResponse
        // produces; rewording one there would turn a refusal into NotFetched.
        if (done) done(refused ? SheetOutcome::Refused : SheetOutcome::NotFetched, 0, error);
    });
}

namespace {

// The level-order section of a configuration file, or the reason it cannot be used.
std::optional<std::string> ReadSection(const engine::Json& doc, Tarn::ListLevelTemplateConfig& cfg) {
    // A returned text means failure and nullopt means usable. A file without the section is usable
    // too and leaves cfg at its defaults.
    if (!doc.is_object()) return std::string("the file is not a JSON object");
    auto section = doc.find("listTemplateLevels");
    if (section == doc.end()) return std::nullopt;
    if (!section->is_object()) return std::string("listTemplateLevels is not an object");
    if (auto url = section->find("sheetDocUrl"); url != section->end()) {
        if (!url->is_string()) return std::string("listTemplateLevels.sheetDocUrl is not a text");
        cfg.sheetDocUrl = url->get<std::string>();
    }
    auto list = section->find("listParams");
    // With no old list, every imported row counts as a change.
    if (list == section->end() || list->is_null()) return std::nullopt;
    if (!list->is_array()) return std::string("listTemplateLevels.listParams is not a list");
    for (std::size_t i = 0; i < list->size(); ++i) {
        const auto& p = (*list)[i];
        if (!p.is_object())
            return "listTemplateLevels.listParams[" + std::to_string(i) + "] is not an object";
        try {
            // The record is appended before it is filled, so a throw leaves a partial one in cfg;
            // the caller drops cfg whenever a text is returned.
            FromJson(p, cfg.listParams.emplace_back());
        } catch (const std::exception& e) {
            return "listTemplateLevels.listParams[" + std::to_string(i) + "]: " + e.what();
        }
    }
    return std::nullopt;
}

}  // namespace

int ImportSheetCommand(const std::filesystem::path& configFile, const std::string& sheetUrl, std::ostream& out,
                       std::ostream& err) {
    // Kept whole, outside the block below, so that the write puts back the file's other settings
    // too.
    engine::Json doc;
    {
        std::ifstream in(configFile);
        if (!in) {
            err << "cannot read " << configFile.string() << "\n";
            return 2;
        }
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        auto parsed = engine::ParseJson(text);
        if (!parsed) {
            err << configFile.string() << ": not valid JSON\n";
            return 2;
        }
        doc = std::move(*parsed);
    }
    Tarn::ListLevelTemplateConfig cfg;
    if (auto bad = ReadSection(doc, cfg)) {
        err << configFile.string() << ": " << *bad << "; nothing imported\n";
        return 2;
    }
    // The override lives only in cfg; the sheetDocUrl stored in the file is not changed by it.
    if (!sheetUrl.empty()) cfg.sheetDocUrl = sheetUrl;
    if (cfg.sheetDocUrl.empty()) {
        err << configFile.string() << ": listTemplateLevels.sheetDocUrl is empty; give the sheet address\n";
        return 2;
    }
    std::string asset = configFile.stem().string();
    // Starts at 1 so that the early return after a failed write needs no assignment.
    int rc = 1;
    SetDataFromSheetDoc(cfg, asset, [&](SheetOutcome outcome, int change, const std::string& error) {
        if (outcome != SheetOutcome::Done) {
            err << "import failed: " << error << "; " << configFile.string() << " is unchanged\n";
            rc = outcome == SheetOutcome::Refused ? 2 : 1;
            return;
        }
        engine::Json& section = doc["listTemplateLevels"];
        // Only a file that had no such section gets here without an object, since ReadSection
        // refuses other types.
        if (!section.is_object()) section = engine::Json::object();
        engine::Json list = engine::Json::array();
        for (const auto& p : cfg.listParams) list.push_back(ToJson(p));
        section["listParams"] = list;
        std::string why;
        if (!engine::WriteFileAtomic(configFile, doc.dump(2) + "\n", &why)) {
            err << "cannot write " << configFile.string() << ": " << why << "; the file is unchanged\n";
            return;
        }
        out << asset << " Change Count: " << change << "\n";
        rc = 0;
    });
    return rc;
}

}  // namespace _TarnModules
