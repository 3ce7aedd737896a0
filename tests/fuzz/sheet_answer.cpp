// The level-order sheet import: the first byte picks the export service's answer (a JSON list of
// rows, as the import receives it) or a CSV text; either way the rows then go into the level
// order as the import puts them there.
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "engine/platform/Http.h"
#include "modules/SheetImport.h"
#include "modules/SheetToCSV.h"

namespace {
void IntoLevelOrder(const _TarnModules::Rows& rows) {
    std::vector<Tarn::Param> list = {{1, 2}, {2, 1}};
    const std::vector<Tarn::Param> before = list;
    int change = 0;
    std::string error;
    if (!_TarnModules::SheetUtility::ParseCSVToConfigAsset(rows, list, "GameConfig", &change, &error)) {
        // Refused: the order is as it was, and the reason is given.
        if (error.empty() || list.size() != before.size()) __builtin_trap();
    } else if (list.empty()) {
        __builtin_trap();  // an accepted sheet never empties the order
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tarn_fuzz::Quiet();
    if (size == 0) return 0;
    std::string text(tarn_fuzz::Text(data + 1, size - 1));
    const bool skipFirstLine = data[0] & 2;
    if (data[0] % 2 == 0) {
        engine::HttpResponse answer;
        answer.ok = true;
        answer.status = 200;
        answer.body = std::move(text);
        _TarnModules::SheetToCSV::HandleResponse(answer, skipFirstLine, IntoLevelOrder, [](const std::string&) {});
    } else {
        IntoLevelOrder(_TarnModules::SheetToCSV::ParseCSV(text, skipFirstLine));
    }
    return 0;
}
