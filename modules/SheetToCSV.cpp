/*
 * Turns a spreadsheet address into an export request, sends it and hands back rows of text cells.
 * The address is split into document and sheet ids and rebuilt as an export address, which travels
 * in a JSON body to exportEndpoint. The queued and the blocking download both end in
 * HandleResponse, which reports either rows or an error. Answers are JSON arrays, so ParseCSV, the
 * reader for raw CSV text, has no part in that path. The static settings are read anew for each
 * request.
 */
#include "modules/SheetToCSV.h"

#include <algorithm>

#include "engine/platform/Application.h"
#include "engine/platform/Json.h"
#include "modules/ModuleController.h"
#include "services/ServicesConfig.h"

namespace _TarnModules {

using field_detail::Lower;
using field_detail::Trim;

// Takes the text from the first `start` to the last `end`. In "spreadsheets/d/AB/edit" the start
// marker ends at 15 and the last slash is at 17, which gives "AB".
std::string SheetToCSV::GetBetweenString(const std::string& text, const std::string& start, const std::string& end) {
    auto s = text.find(start);
    auto e = text.rfind(end);
    if (s == std::string::npos || e == std::string::npos) return {};
    s += start.size();
    // Without a slash after the id, the last one found lies inside the start marker, before s. The
    // comparison then yields an empty text; the unsigned e - s would wrap round.
    return e > s ? text.substr(s, e - s) : std::string();
}

std::string SheetToCSV::GetDocId(const std::string& url) { return GetBetweenString(url, StartDocIdSearch, EndDocIdSearch); }

std::optional<std::string> SheetToCSV::GetSheetId(const std::string& url) {
    std::string u = url;
    // The sheet id may sit in the fragment: "edit#gid=42" becomes "edit?gid=42" and yields "42".
    // No gid gives nullopt, while "gid=" gives an empty text.
    std::replace(u.begin(), u.end(), '#', '?');
    auto q = DecodeQueryParameters(u);
    auto it = q.find(SpreadSheetId);
    if (it == q.end()) return std::nullopt;
    return it->second;
}

std::map<std::string, std::string> SheetToCSV::DecodeQueryParameters(const std::string& uri) {
    std::map<std::string, std::string> out;
    auto qpos = uri.find('?');
    if (qpos == std::string::npos) return out;
    std::string query = uri.substr(qpos + 1);
    std::string part;
    auto flush = [&] {
        // Doubled or trailing separators, as in "a=1&&b=2", add no entry.
        if (part.empty()) return;
        std::vector<std::string> bits;
        std::size_t from = 0;
        for (std::size_t eq; (eq = part.find('=', from)) != std::string::npos; from = eq + 1)
            bits.push_back(part.substr(from, eq - from));
        bits.push_back(part.substr(from));
        std::string value;
        // Only the first '=' separates key from value; later ones are put back, so "a=b=c" gives
        // "b=c" for a. A part without '=' gets an empty value.
        for (std::size_t i = 1; i < bits.size(); ++i) value += (i > 1 ? "=" : "") + bits[i];
        auto [it, fresh] = out.emplace(bits[0], value);
        // A repeated key collects its values in order: "k=1&k=2" gives "1,2".
        if (!fresh) it->second += "," + value;
        part.clear();
    };
    for (char c : query) {
        if (c == '&' || c == ';') flush();
        else part += c;
    }
    // The last parameter has no separator after it to trigger the flush.
    flush();
    return out;
}

std::string SheetToCSV::ParseSheetUrl(const std::string& docId, const std::optional<std::string>& sheetId) {
    std::string url = docBaseUrl + docId + "/export?format=csv";
    // Leaving gid out differs from sending it empty, hence the optional.
    if (sheetId) url += "&gid=" + *sheetId;
    return url;
}

std::string SheetToCSV::ParseSheetUrl(const std::string& url) { return ParseSheetUrl(GetDocId(url), GetSheetId(url)); }

// Cells split at commas outside quotes; a quoted cell may hold commas and line breaks. A doubled
// quote is the sheets' apostrophe (stored sheets are written that way), inside quotes or not; a
// cell that is just "" stays empty. Every line yields a row (a blank line: one empty cell) except
// after the text's last line break; rows keep at most as many cells as the first row has.
Rows SheetToCSV::ParseCSV(const std::string& text, bool skipFirstLine) {
    Rows rows;
    std::vector<std::string> row;
    std::string cell;
    // `pending` marks a row begun but not yet closed; `cellStarted` tells a cell that is just ""
    // from an apostrophe at a cell's start.
    bool quoted = false, pending = false, cellStarted = false;
    // A moved-from string has an unspecified value, so it is cleared before reuse.
    auto endCell = [&] { row.push_back(std::move(cell)); cell.clear(); cellStarted = false; };
    auto endRow = [&] { endCell(); rows.push_back(std::move(row)); row.clear(); pending = false; };
    auto delimiterAt = [&](std::size_t i) { return i >= text.size() || text[i] == ',' || text[i] == '\r' || text[i] == '\n'; };
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        const bool doubled = c == '"' && i + 1 < text.size() && text[i + 1] == '"';
        if (quoted) {
            // The pair is tested before the closing quote, and its second quote is skipped: "a""b"
            // reads as a'b.
            if (doubled) cell += '\'', ++i;
            else if (c == '"') quoted = false;
            else cell += c;
            continue;
        }
        pending = true;
        // In a,"",b the pair opens a cell and a delimiter follows, so the cell stays empty; in
        // it""s it becomes an apostrophe.
        if (doubled) {
            // An empty quoted cell, or an apostrophe.
            if (!(!cellStarted && delimiterAt(i + 2))) cell += '\'';
            cellStarted = true;
            ++i;
        } else if (c == '"') quoted = cellStarted = true;
        else if (c == ',') endCell();
        else if (c == '\r' || c == '\n') {
            // Two different break characters in a row count as one line break, two equal ones as
            // two, so "\n\n" keeps its blank line.
            if (i + 1 < text.size() && text[i + 1] != c && (text[i + 1] == '\r' || text[i + 1] == '\n')) ++i;
            endRow();
        } else cell += c, cellStarted = true;
    }
    // Closes a last row that has no line break after it, including one whose quote was never
    // closed.
    if (pending || !cell.empty() || !row.empty()) endRow();
    if (rows.empty()) return rows;
    // Measured before the first line may be erased, so the header sets the width even when it is
    // skipped. Shorter rows are not padded.
    std::size_t columns = rows[0].size();
    for (auto& r : rows)
        if (r.size() > columns) r.resize(columns);
    if (skipFirstLine) rows.erase(rows.begin());
    return rows;
}

SheetRequest SheetToCSV::GetWebRequestCsvFromAuthUrl(const std::string& url) {
    SheetRequest req;
    req.url = exportEndpoint;
    engine::Json body = engine::Json::object();
    body["token"] = accessToken;
    // This is the address of the sheet's export; the request itself goes to exportEndpoint.
    body["sheetUrl"] = url;
    // HandleResponse accepts only an array of arrays, so the two must change together.
    body["format"] = "jsonarray";
    req.body = body.dump();
    req.headers = {{"Content-Type", "application/json"}};
    return req;
}

void SheetToCSV::HandleResponse(const engine::HttpResponse& response, bool skipFirstLine,
                                const RowsCallback& onComplete, const ErrorCallback& onError) {
    if (!response.ok) {
        // This text lacks the kBadAnswer prefix, for example "HTTP 503", so SetDataFromSheetDoc
        // reports it as NotFetched.
        std::string error = response.error.empty() ? "HTTP " + std::to_string(response.status) : response.error;
        engine::Log::Error("Error downloading: " + error);
        if (onError) onError(error);
        return;
    }
    engine::Log::Info("csvContent: " + response.body);
    Rows rows;
    std::string error;
    // An error page or an object answered with status 200 must not read as an empty sheet: the
    // answer has to be a list of rows, each a list of cells.
    auto kind = [](const engine::Json& j) -> std::string {
        return j.is_object() ? "an object" : j.is_string() ? "a text" : j.is_number() ? "a number"
             : j.is_boolean() ? "a boolean" : "an array";
    };
    // An empty body is treated as JSON null and so gets the null Data error, not the one about
    // invalid JSON.
    if (auto j = response.body.empty() ? std::optional<engine::Json>(engine::Json()) : engine::ParseJson(response.body);
        !j) {
        error = std::string(kBadAnswer) + " is not JSON";
    } else if (j->is_null()) {
        error = "Unknown Error, null Data";
    } else if (!j->is_array()) {
        error = std::string(kBadAnswer) + " is " + kind(*j) + ", not a list of rows";
    } else {
        for (std::size_t i = 0; i < j->size() && error.empty(); ++i) {
            const auto& r = (*j)[i];
            if (!r.is_array()) {
                error = std::string(kBadAnswer) + "'s row " + std::to_string(i + 1) + " is " + kind(r) +
                        ", not a list of cells";
                break;
            }
            // Texts are taken without their JSON quotes, null becomes an empty cell, and other
            // values keep their JSON spelling, so 12 becomes "12".
            std::vector<std::string> cells;
            for (const auto& c : r)
                cells.push_back(c.is_string() ? c.get<std::string>() : c.is_null() ? std::string() : c.dump());
            rows.push_back(std::move(cells));
        }
    }
    if (!error.empty()) {
        engine::Log::Error(error);
        if (onError) onError(error);
        return;
    }
    // An empty array is not an error here and reaches onComplete without rows;
    // ParseCSVToConfigAsset refuses it later.
    if (skipFirstLine && !rows.empty()) rows.erase(rows.begin());
    if (onComplete) onComplete(rows);
}

void SheetToCSV::DownLoadCsv(const std::string& url, bool skipFirstLine, RowsCallback onComplete,
                             ErrorCallback onError) {
    DownLoadCsv(GetDocId(url), GetSheetId(url), skipFirstLine, std::move(onComplete), std::move(onError));
}

void SheetToCSV::DownLoadCsv(const std::string& docId, const std::optional<std::string>& sheetId,
                             bool skipFirstLine, RowsCallback onComplete, ErrorCallback onError) {
    std::string url = ParseSheetUrl(docId, sheetId);
    engine::Log::Info("DownloadCSV: " + url);
    SheetRequest req = GetWebRequestCsvFromAuthUrl(url);
    if (!m_Http) m_Http = std::make_unique<engine::HttpClient>();
    engine::HttpOptions options;
    options.headers = req.headers;
    options.maxBodyBytes = Tarn::ServicesSettings::Current().GetAnswerCap("sheetMaxAnswerBytes");
    // The callbacks are captured by value because the answer comes after this call has returned.
    // HandleResponse is static, so the lambda needs no `this`.
    m_Http->PostJson(req.url, req.body, [skipFirstLine, onComplete, onError](const engine::HttpResponse& r) {
        HandleResponse(r, skipFirstLine, onComplete, onError);
    }, options);
}

void SheetToCSV::DownLoadCsvNow(const std::string& sheetUrl, bool skipFirstLine, const RowsCallback& onComplete,
                                const ErrorCallback& onError) {
    std::string url = ParseSheetUrl(sheetUrl);
    engine::Log::Info("DownloadCSV: " + url);
    SheetRequest req = GetWebRequestCsvFromAuthUrl(url);
    engine::HttpOptions options;
    options.maxBodyBytes = Tarn::ServicesSettings::Current().GetAnswerCap("sheetMaxAnswerBytes");
    // Perform returns the answer directly, so the callback has run before this function returns.
    // ImportSheetCommand needs that, as its callback refers to local variables.
    engine::HttpResponse r = engine::HttpClient::Perform(req.method, req.url, req.body, "application/json", options);
    HandleResponse(r, skipFirstLine, onComplete, onError);
}

void SheetUtility::DownLoadCsvEditor(const std::string& url, bool skipFirstLine, const RowsCallback& onComplete,
                                     const ErrorCallback& onError) {
    if (!engine::Application::isEditor()) {
        engine::Log::Error("Must use in Engine Editor");
        if (onError) onError("Must use in Engine Editor");
        return;
    }
    if (ModuleController::sheetToCsv) ModuleController::sheetToCsv->DownLoadCsv(url, skipFirstLine, onComplete, onError);
    else SheetToCSV::DownLoadCsvNow(url, skipFirstLine, onComplete, onError);
}

std::string SheetUtility::NormaliseHeader(const std::string& cell) {
    std::string s = cell;
    // Drops the first bracketed note, then the spaces: "Level Change (sec)" becomes "levelchange",
    // which matches the field levelChange. An unclosed bracket stays in the key.
    auto open = s.find('(');
    if (open != std::string::npos) {
        auto close = s.find(')', open);
        if (close != std::string::npos) s.erase(open, close - open + 1);
    }
    std::erase(s, ' ');
    return Lower(Trim(s));
}

}  // namespace _TarnModules
