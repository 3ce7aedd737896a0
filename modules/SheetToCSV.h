#pragma once
// Spreadsheet import: sheet addresses, the export request, a CSV reader and rows into a list of
// records of a configuration asset (through the record type's field table).
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Log.h"
#include "engine/platform/Http.h"
#include "modules/FieldTable.h"

namespace _TarnModules {

using Rows = std::vector<std::vector<std::string>>;
using RowsCallback = std::function<void(const Rows&)>;
using ErrorCallback = std::function<void(const std::string&)>;

// The unsent export request.
struct SheetRequest {
    std::string method = "POST";
    std::string url;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
};

class SheetToCSV : public engine::Component {
public:
    static constexpr const char* StartDocIdSearch = "spreadsheets/d/";
    static constexpr const char* EndDocIdSearch = "/";
    static constexpr const char* SpreadSheetId = "gid";
    // Start of every error about an answer that is not a list of rows of cells.
    static constexpr const char* kBadAnswer = "Error downloading: the export answer";

    // Settings: the spreadsheet service's document base address, the maker's sheet-export
    // endpoint (path "/sheet") and its access token.
    static inline std::string docBaseUrl = "https://sheets.invalid/spreadsheets/d/";
    static inline std::string exportEndpoint = "http://127.0.0.1:8787/sheet";
    static inline std::string accessToken = "CopperLynx1793";

    static std::string GetBetweenString(const std::string& text, const std::string& start, const std::string& end);
    static std::string GetDocId(const std::string& url);
    static std::optional<std::string> GetSheetId(const std::string& url);
    static std::map<std::string, std::string> DecodeQueryParameters(const std::string& uri);
    static std::string ParseSheetUrl(const std::string& url);
    static std::string ParseSheetUrl(const std::string& docId, const std::optional<std::string>& sheetId);
    static Rows ParseCSV(const std::string& text, bool skipFirstLine);

    // The export request for an export address.
    static SheetRequest GetWebRequestCsvFromAuthUrl(const std::string& url);
    // What the download does with an answer: rows to onComplete, or an error text to onError.
    static void HandleResponse(const engine::HttpResponse& response, bool skipFirstLine, const RowsCallback& onComplete,
                               const ErrorCallback& onError);

    // Starts the download; the answer comes back on the main thread in a later frame.
    void DownLoadCsv(const std::string& url, bool skipFirstLine, RowsCallback onComplete, ErrorCallback onError);
    void DownLoadCsv(const std::string& docId, const std::optional<std::string>& sheetId, bool skipFirstLine,
                     RowsCallback onComplete, ErrorCallback onError);
    // Blocking form for command-line tools.
    static void DownLoadCsvNow(const std::string& url, bool skipFirstLine, const RowsCallback& onComplete,
                               const ErrorCallback& onError);

private:
    std::unique_ptr<engine::HttpClient> m_Http;
};

class SheetUtility {
public:
    // Outside editor mode: logs "Must use in Engine Editor", calls onError with it, never
    // onComplete. In editor mode: downloads through the module root's downloader, or blocking
    // when there is none (command-line tools).
    static void DownLoadCsvEditor(const std::string& url, bool skipFirstLine, const RowsCallback& onComplete,
                                  const ErrorCallback& onError);

    // Rows (header first) into `list`. Logs "<assetName> Change Count: <n>" and returns true; on a
    // bad cell logs an error naming its row and column (1-based, header = row 1), returns false
    // and leaves `list` as it was. A sheet that would empty the list is refused the same way: no
    // header, a header naming none of the record's fields, or no record after the header (an
    // error page or a wrong sheet must not wipe the asset). The reason goes to *error too.
    template <class T>
    static bool ParseCSVToConfigAsset(const Rows& csvData, std::vector<T>& list, const std::string& assetName,
                                      int* changeCount = nullptr, std::string* error = nullptr);

    template <class T>
    static int CalculateChange(const std::vector<T>* originalList, const std::vector<T>* newList);

    static std::string NormaliseHeader(const std::string& cell);
};

template <class T>
int SheetUtility::CalculateChange(const std::vector<T>* a, const std::vector<T>* b) {
    if (!a || !b) return static_cast<int>(std::max(a ? a->size() : 0, b ? b->size() : 0));
    std::size_t n = std::min(a->size(), b->size());
    int change = static_cast<int>(a->size() > b->size() ? a->size() - b->size() : b->size() - a->size());
    for (std::size_t i = 0; i < n; ++i)
        if (ToJson((*a)[i]).dump() != ToJson((*b)[i]).dump()) ++change;
    return change;
}

template <class T>
bool SheetUtility::ParseCSVToConfigAsset(const Rows& csvData, std::vector<T>& list, const std::string& assetName,
                                         int* changeCount, std::string* error) {
    auto refuse = [&](const std::string& why) {
        engine::Log::Error(assetName + ": " + why);
        if (error) *error = why;
        return false;
    };
    if (csvData.empty()) return refuse("the sheet has no header row");
    const auto& fields = FieldTable<T>::Get();
    std::vector<const Field<T>*> columns;
    bool anyMapped = false;
    for (const std::string& h : csvData[0]) {
        std::string key = NormaliseHeader(h);
        const Field<T>* match = nullptr;
        for (const auto& f : fields)
            if (field_detail::Lower(f.name) == key) match = &f;
        columns.push_back(match);
        anyMapped = anyMapped || match;
    }
    if (!anyMapped) {
        std::string names, header;
        for (const auto& f : fields) names += (names.empty() ? "" : ", ") + f.name;
        for (const std::string& h : csvData[0]) header += (header.empty() ? "\"" : ", \"") + h + "\"";
        return refuse("the sheet's header (" + (header.empty() ? std::string("empty") : header) +
                      ") names none of the fields " + names);
    }
    std::vector<T> fresh;
    for (std::size_t r = 1; r < csvData.size(); ++r) {
        const auto& row = csvData[r];
        T record{};
        bool any = false;
        for (std::size_t c = 0; c < columns.size(); ++c) {
            if (!columns[c]) continue;
            const std::string& cell = c < row.size() ? row[c] : std::string();
            if (!field_detail::Trim(cell).empty()) any = true;
            try {
                columns[c]->setCell(record, cell);
            } catch (const FieldParseError& e) {
                return refuse("row " + std::to_string(r + 1) + " column " + std::to_string(c + 1) + " (" +
                              columns[c]->name + "): " + e.what());
            }
        }
        if (any) fresh.push_back(std::move(record));
    }
    if (fresh.empty())
        return refuse(csvData.size() == 1 ? "the sheet has a header but no rows"
                                          : "the sheet's rows are all blank under its fields");
    int change = CalculateChange(&list, &fresh);
    engine::Log::Info(assetName + " Change Count: " + std::to_string(change));
    if (changeCount) *changeCount = change;
    list = std::move(fresh);
    return true;
}

}  // namespace _TarnModules
