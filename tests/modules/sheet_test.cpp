// The spreadsheet import: addresses, the CSV reader, rows into records, the change count, the
// export request and the editor command against a local export service.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "ModulesFixture.h"
#include "engine/platform/LocalHttpServer.h"
#include "modules/SheetImport.h"
#include "modules/SheetToCSV.h"

using namespace _TarnModules;

namespace {

// DarkBlue has two words so that a cell such as "dark blue" can test the loose matching of enum
// names.
enum class Shade { Light, DarkBlue };

// Has one member for each kind of cell the import converts: whole number, decimal, flag, text,
// enum and a list fed by several columns.
struct Row {
    int levelCurent = 0;
    float weight = 0;
    bool locked = false;
    std::string note;
    Shade shade = Shade::Light;
    std::vector<int> items;
};

}  // namespace

template <>
struct _TarnModules::EnumNames<Shade> {
    // Must follow the order of the enumerators, since the position is what links a name to its
    // value.
    static constexpr const char* names[] = {"Light", "DarkBlue"};
};
template <>
struct _TarnModules::FieldTable<Row> {
    // Maps each column name to a member of Row. The table is a function-local static, built on the
    // first call and then shared by reference.
    static const std::vector<Field<Row>>& Get() {
        static const std::vector<Field<Row>> t = {
            MakeField("levelCurent", &Row::levelCurent), MakeField("weight", &Row::weight),
            MakeField("locked", &Row::locked),           MakeField("note", &Row::note),
            MakeField("shade", &Row::shade),             MakeField("items", &Row::items)};
        return t;
    }
};

TEST(SheetCsv, ReadsQuotesLineBreaksAndBlankRows) {
    struct Case {
        const char* name;
        std::string text;
        Rows rows;
    };
    // A doubled quote turns into an apostrophe inside and outside a quoted cell. Cells beyond the
    // header's width are cut, but short rows are not padded, and a blank line stays as a row with
    // one empty cell.
    const std::vector<Case> cases = {
        {"plain", "a,b\n1,2\n", {{"a", "b"}, {"1", "2"}}},
        {"quoted comma and line break", "a,b\n\"x, y\nz\",2", {{"a", "b"}, {"x, y\nz", "2"}}},
        {"doubled quotes are apostrophes", "a\n\"say \"\"hi\"\"\"\nit\"\"s", {{"a"}, {"say 'hi'"}, {"it's"}}},
        {"empty quoted cell", "a,b\n\"\",1", {{"a", "b"}, {"", "1"}}},
        {"blank row in between", "a,b\n\n1,2", {{"a", "b"}, {""}, {"1", "2"}}},
        {"CR LF and lone CR", "a,b\r\n1,2\r3,4", {{"a", "b"}, {"1", "2"}, {"3", "4"}}},
        {"extra cells cut to the header", "a,b\n1,2,3", {{"a", "b"}, {"1", "2"}}},
        {"short row kept short", "a,b,c\n1", {{"a", "b", "c"}, {"1"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // With false the header row is part of the result; the call after the loop passes true and
        // gets the data rows only.
        EXPECT_EQ(SheetToCSV::ParseCSV(c.text, false), c.rows);
    }
    EXPECT_EQ(SheetToCSV::ParseCSV("a,b\n1,2", true), (Rows{{"1", "2"}}));
    // Empty text gives no rows at all, unlike a blank line between rows, which gives one.
    EXPECT_TRUE(SheetToCSV::ParseCSV("", false).empty());
}

TEST(SheetAddress, DocIdSheetIdAndQueryDecoding) {
    const std::string base = "https://sheets.invalid/spreadsheets/d/";
    // The base address is static, and the document id is whatever stands between it and the next
    // slash.
    SheetToCSV::docBaseUrl = base;
    EXPECT_EQ(SheetToCSV::GetDocId(base + "AbC123/edit#gid=42"), "AbC123");
    // The gid moves from the fragment behind # into the query; an address without one, as below,
    // gets no gid parameter.
    EXPECT_EQ(SheetToCSV::ParseSheetUrl(base + "AbC123/edit#gid=42"), base + "AbC123/export?format=csv&gid=42");
    EXPECT_EQ(SheetToCSV::ParseSheetUrl(base + "AbC123/edit"), base + "AbC123/export?format=csv");
    using Map = std::map<std::string, std::string>;
    EXPECT_EQ(SheetToCSV::DecodeQueryParameters("x/y"), Map{});
    // Both & and ; separate parameters and an empty piece is skipped. A name without = gets an
    // empty value, only the first = splits (c gives "2=3"), and a repeated name joins its values
    // with a comma.
    EXPECT_EQ(SheetToCSV::DecodeQueryParameters("u?a=1&&b;c=2=3&a=4"),
              (Map{{"a", "1,4"}, {"b", ""}, {"c", "2=3"}}));
    EXPECT_EQ(SheetToCSV::DecodeQueryParameters("u?k=%20"), (Map{{"k", "%20"}}));  // not decoded
}

TEST(SheetAddress, ExportRequestCarriesTheTokenAddressAndFormat) {
    SheetToCSV::exportEndpoint = "http://127.0.0.1:1/sheet";
    // The request comes back as plain data, so no server has to listen at the endpoint.
    SheetRequest r = SheetToCSV::GetWebRequestCsvFromAuthUrl("u");
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.url, "http://127.0.0.1:1/sheet");
    // Compared as text, so the order of the members counts too.
    EXPECT_EQ(r.body, R"({"token":"CopperLynx1793","sheetUrl":"u","format":"jsonarray"})");
    EXPECT_EQ(r.headers, (std::vector<std::pair<std::string, std::string>>{{"Content-Type", "application/json"}}));
}

TEST_F(ModulesFixture, RowsBecomeRecordsWithCellConversion) {
    std::vector<Row> list;
    // Headers match despite case, blanks and the part in brackets. Two columns may share the name
    // items, and "unmapped" belongs to no field.
    Rows rows = {{"Level Curent (old)", "WEIGHT", " locked ", "note", "shade", "items", "items", "unmapped"},
                 {"3", "1.5", "no", "a, b", "dark blue", "7", "8", ""},
                 {"", " ", "", "", "", "", "", "text in an unmapped column"},
                 {"4", "", "FALSE", "", "", "9", "", ""},
                 {"5", "", "yes", "", "LIGHT", "", "", ""},
                 {"6", "", "0"}};
    int change = -1;
    ASSERT_TRUE(SheetUtility::ParseCSVToConfigAsset(rows, list, "Rows", &change));
    // Five data rows go in. The second has text only in the unmapped column, and such text does
    // not save a row from counting as blank.
    ASSERT_EQ(list.size(), 4u);  // the all-blank row gives no record
    // The list was empty before, so each of the four new records counts as a change.
    EXPECT_EQ(change, 4);
    EXPECT_TRUE(Logged("Rows Change Count: 4"));
    EXPECT_EQ(list[0].levelCurent, 3);
    EXPECT_FLOAT_EQ(list[0].weight, 1.5f);
    EXPECT_FALSE(list[0].locked);
    EXPECT_EQ(list[0].note, "a, b");
    EXPECT_EQ(list[0].shade, Shade::DarkBlue);
    // Both items columns append to the same list, from left to right.
    EXPECT_EQ(list[0].items, (std::vector<int>{7, 8}));
    EXPECT_FALSE(list[1].locked);
    EXPECT_EQ(list[1].items, (std::vector<int>{9, 0}));  // an empty number cell reads 0
    // "yes" reads as true, while "no", "FALSE" and "0" read as false.
    EXPECT_TRUE(list[2].locked);
    EXPECT_EQ(list[2].shade, Shade::Light);
    // This row has only three cells; the columns it lacks cause no error.
    EXPECT_FALSE(list[3].locked);  // "0"
}

TEST_F(ModulesFixture, BadCellNamesRowAndColumnAndLeavesTheListAlone) {
    // Two existing records, one of them marked, show whether a failed import touched the list.
    std::vector<Row> list(2);
    list[0].note = "kept";
    // In the first table the row before "heavy" converts without trouble, so the test also covers
    // a failure after some records were already read.
    for (Rows rows : {Rows{{"levelCurent", "weight"}, {"1", "2"}, {"2", "heavy"}},
                      Rows{{"levelCurent", "shade"}, {"1", "purple"}}}) {
        // Makes the check after the loop depend on the second table's message alone.
        logs.clear();
        EXPECT_FALSE(SheetUtility::ParseCSVToConfigAsset(rows, list, "Rows"));
        ASSERT_EQ(list.size(), 2u);
        EXPECT_EQ(list[0].note, "kept");
    }
    // Rows and columns count from 1 and the header is row 1, so "purple" in the first data row is
    // row 2, column 2.
    EXPECT_TRUE(Logged("Rows: row 2 column 2 (shade)"));
}

TEST_F(ModulesFixture, SheetsThatWouldEmptyTheListAreRefused) {
    struct Case { const char* name; Rows rows; const char* why; };
    // Each table would leave no usable records. The header "Level" must not pass for levelCurent,
    // and a cell holding only a blank counts as blank.
    const std::vector<Case> cases = {
        {"no header", {}, "no header row"},
        {"header without rows", {{"levelCurent", "weight"}}, "a header but no rows"},
        {"blank rows only", {{"levelCurent"}, {""}, {" "}}, "all blank"},
        {"header names no field", {{"Level", "Change"}, {"1", "2"}}, "names none of the fields levelCurent"},
        {"empty header", {{}, {"1", "2"}}, "names none of the fields"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Row> list(2);
        list[0].note = "kept";
        std::string error;
        // The change count is optional, hence the null; the reason for a refusal comes back
        // through the last argument.
        EXPECT_FALSE(SheetUtility::ParseCSVToConfigAsset(c.rows, list, "Rows", nullptr, &error));
        EXPECT_NE(error.find(c.why), std::string::npos) << error;
        ASSERT_EQ(list.size(), 2u);
        EXPECT_EQ(list[0].note, "kept");
    }
    // One matching column is enough; the others are ignored.
    std::vector<Row> list;
    ASSERT_TRUE(SheetUtility::ParseCSVToConfigAsset({{"levelCurent", "whatever"}, {"4", "x"}}, list, "Rows"));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].levelCurent, 4);
}

TEST(SheetChange, CountsLengthDifferenceAndChangedPositions) {
    std::vector<Row> old(3), fresh(4);
    for (int i = 0; i < 3; ++i) old[i].levelCurent = fresh[i].levelCurent = i;
    fresh[2].note = "changed";
    // One for the extra fourth record and one for the changed note at position 2. Swapping the
    // lists gives the same count.
    EXPECT_EQ(SheetUtility::CalculateChange(&old, &fresh), 2);
    EXPECT_EQ(SheetUtility::CalculateChange(&fresh, &old), 2);
    // A null list counts as an empty one, so all four records are new.
    EXPECT_EQ(SheetUtility::CalculateChange<Row>(nullptr, &fresh), 4);
    EXPECT_EQ(SheetUtility::CalculateChange(&old, &old), 0);
}

TEST(SheetDownload, AnswersBecomeRowsOrErrors) {
    Rows got;
    std::string error;
    auto ok = [&](const Rows& r) { got = r; };
    auto bad = [&](const std::string& e) { error = e; };
    // The flag after the response drops the header row, which leaves only the row with "1".
    SheetToCSV::HandleResponse({true, 200, R"([["h"],["1"]])", ""}, true, ok, bad);
    EXPECT_EQ(got, (Rows{{"1"}}));
    SheetToCSV::HandleResponse({true, 200, "null", ""}, false, ok, bad);
    // A JSON null has its own message and does not go through the kBadAnswer path tested below.
    EXPECT_EQ(error, "Unknown Error, null Data");
    SheetToCSV::HandleResponse({false, 403, "", "HTTP 403"}, false, ok, bad);
    // A failed request hands its error text on unchanged.
    EXPECT_EQ(error, "HTTP 403");
    // Answers with status 200 that are not rows of cells: an error, never an empty sheet.
    for (const char* body : {R"({"error":"quota exceeded"})", R"("rows")", "42", R"([["h"],"1"])", R"([["h"],{}])",
                             "[[\"h\"", "<html>"}) {
        SCOPED_TRACE(body);
        // A marker the success callback would overwrite, so its survival shows that only the error
        // callback ran.
        got = {{"untouched"}};
        error.clear();
        SheetToCSV::HandleResponse({true, 200, body, ""}, false, ok, bad);
        // A match at position 0 means the message starts with kBadAnswer; details may follow.
        EXPECT_EQ(error.rfind(SheetToCSV::kBadAnswer, 0), 0u) << error;
        EXPECT_EQ(got, (Rows{{"untouched"}}));
    }
}

// Runs the import against a local server and a configuration file in the test's own folder. The
// recorded requests show what was asked, the file what was written.
struct SheetImportTest : ModulesFixture {
    LocalHttpServer server;
    std::vector<LocalRequest> requests;
    // Against the configuration written in SetUp, level 2 changes from 9 to 1 and level 3 is new,
    // which makes two changes. The blank row must not become a record.
    std::string answer = R"([["Level Curent","Level Change"],["1","2"],["2","1"],["",""],["3","3"]])";
    std::filesystem::path config;
    void SetUp() override {
        ModulesFixture::SetUp();
        // The handler reads answer when a request arrives, so a test can replace it after SetUp.
        server.On("POST", "/sheet", [this](const LocalRequest& r) {
            requests.push_back(r);
            return LocalResponse{200, answer, "application/json"};
        });
        // The port is known only once the server runs, so the endpoint has to be set after this
        // call.
        int port = server.Start();
        ASSERT_GT(port, 0);
        SheetToCSV::exportEndpoint = "http://127.0.0.1:" + std::to_string(port) + "/sheet";
        SheetToCSV::docBaseUrl = "https://sheets.invalid/spreadsheets/d/";
        config = dir.path / "GameConfig.json";
        // Also holds the sheet's address, which the import uses when the tests pass an empty one,
        // and an unrelated section that must survive the rewrite.
        std::ofstream(config) << R"({"emptyConfig":{"configData":"x"},"listTemplateLevels":{"listParams":)"
                                 R"([{"levelCurent":1,"levelChange":2},{"levelCurent":2,"levelChange":9}],)"
                                 R"("sheetDocUrl":"https://sheets.invalid/spreadsheets/d/DOC7/edit#gid=5","levels":[]}})";
    }
    engine::Json Read() {
        std::ifstream in(config);
        return engine::Json::parse(in);
    }
    // Returns the raw bytes, which also works for files that are not JSON and shows a mere change
    // in formatting that Read would hide.
    std::string Bytes() {
        std::ifstream in(config, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
};

TEST_F(SheetImportTest, EditorCommandWritesTheAssetAndPrintsItsChangeCount) {
    engine::Application::SetEditor(true);
    std::ostringstream out, err;
    ASSERT_EQ(ImportSheetCommand(config, "", out, err), 0) << err.str();
    EXPECT_EQ(out.str(), "GameConfig Change Count: 2\n");  // one row changed, one added
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].headers["content-type"], "application/json");
    // The sheetDocUrl of the file, ending in edit#gid=5, arrives here as the export address with
    // gid=5.
    EXPECT_EQ(requests[0].body, R"({"token":"CopperLynx1793","sheetUrl":"https://sheets.invalid/spreadsheets/d/DOC7/export?format=csv&gid=5","format":"jsonarray"})");
    engine::Json j = Read();
    EXPECT_EQ(j["listTemplateLevels"]["listParams"].dump(),
              R"([{"levelCurent":1,"levelChange":2},{"levelCurent":2,"levelChange":1},{"levelCurent":3,"levelChange":3}])");
    EXPECT_EQ(j["emptyConfig"]["configData"], "x");  // the rest of the file is kept
    EXPECT_TRUE(Logged("Load Done Data3"));
}

TEST_F(SheetImportTest, OutsideEditorModeNothingIsFetchedOrWritten) {
    const std::string before = Read().dump();
    std::ostringstream out, err;
    // Exit code 1 is for a command that could not run or write; refused answers and bad files give
    // 2.
    EXPECT_EQ(ImportSheetCommand(config, "", out, err), 1);
    EXPECT_NE(err.str().find("Must use in Engine Editor"), std::string::npos);
    EXPECT_TRUE(Logged("Must use in Engine Editor"));
    EXPECT_TRUE(requests.empty());
    EXPECT_EQ(Read().dump(), before);
}

TEST_F(SheetImportTest, InGameDownloadAnswersInALaterFrame) {
    auto* sheet = rt->scene().CreateObject("SheetToCSV")->Add<SheetToCSV>();
    Rows got;
    std::string error;
    bool done = false;
    sheet->DownLoadCsv("https://sheets.invalid/spreadsheets/d/DOC7/edit", true,
                       [&](const Rows& r) { got = r, done = true; }, [&](const std::string& e) { error = e, done = true; });
    EXPECT_FALSE(done);  // nothing inside the call
    // Step advances only the game's time, so the short sleep gives the download real time to
    // finish. The limit of 600 frames ends the test if no answer comes.
    for (int i = 0; i < 600 && !done; ++i) {
        rt->Step(1.0 / 60);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(done);
    EXPECT_EQ(error, "");
    // The blank row is among the four: blank rows are dropped only when rows become records, not
    // by the download.
    ASSERT_EQ(got.size(), 4u);  // the header dropped
    EXPECT_EQ(got[0], (std::vector<std::string>{"1", "2"}));
    EXPECT_TRUE(Logged("DownloadCSV: https://sheets.invalid/spreadsheets/d/DOC7/export?format=csv"));
}

TEST_F(SheetImportTest, RefusedAnswersAndBadFilesLeaveTheConfigurationAsItWas) {
    engine::Application::SetEditor(true);
    const std::string good = Bytes();
    // In the second table below, answer holds the content of the configuration file rather than
    // the server's reply.
    struct Case { const char* name; std::string answer; const char* why; };
    const std::vector<Case> answers = {
        {"an error object with status 200", R"({"error":"token expired"})", "is an object, not a list of rows"},
        {"a text", R"("rows")", "is a text"},
        {"a header without rows", R"([["Level Curent","Level Change"]])", "a header but no rows"},
        {"headers of another sheet", R"([["Name","Score"],["a","1"]])", "names none of the fields"},
    };
    for (const auto& c : answers) {
        SCOPED_TRACE(c.name);
        answer = c.answer;
        std::ostringstream out, err;
        // The configuration is good in this loop, so each refusal is due to the server's answer
        // alone.
        EXPECT_EQ(ImportSheetCommand(config, "", out, err), 2);
        EXPECT_NE(err.str().find(c.why), std::string::npos) << err.str();
        EXPECT_NE(err.str().find("is unchanged"), std::string::npos) << err.str();
        EXPECT_EQ(out.str(), "");
        EXPECT_EQ(Bytes(), good);
    }
    const std::vector<Case> files = {
        {"a top-level array", "[1,2]", "not a JSON object"},
        {"listParams a text", R"({"listTemplateLevels":{"listParams":"x","sheetDocUrl":"u"}})", "listParams is not a list"},
        {"a record a text", R"({"listTemplateLevels":{"listParams":["x"],"sheetDocUrl":"u"}})", "listParams[0] is not an object"},
        {"a record member of the wrong type", R"({"listTemplateLevels":{"listParams":[{"levelCurent":"1"}],"sheetDocUrl":"u"}})",
         "listParams[0]"},
        {"sheetDocUrl a number", R"({"listTemplateLevels":{"sheetDocUrl":7}})", "sheetDocUrl is not a text"},
        {"the section a list", R"({"listTemplateLevels":[]})", "listTemplateLevels is not an object"},
        {"not JSON", "{", "not valid JSON"},
    };
    // Now the server's answer is valid, which leaves the configuration file as the only reason to
    // fail.
    answer = R"([["levelCurent"],["1"]])";
    for (const auto& c : files) {
        SCOPED_TRACE(c.name);
        std::ofstream(config, std::ios::trunc) << c.answer;
        std::ostringstream out, err;
        EXPECT_EQ(ImportSheetCommand(config, "", out, err), 2);
        EXPECT_NE(err.str().find(c.why), std::string::npos) << err.str();
        // A bad file is left exactly as found, neither repaired nor replaced.
        EXPECT_EQ(Bytes(), c.answer);
    }
}

TEST_F(SheetImportTest, AFullDiskKeepsTheOldConfiguration) {
    engine::Application::SetEditor(true);
    const std::string good = Bytes();
    std::ostringstream out, err;
    int rc = 0;
    {
        // The rewritten file is larger than the old one; the cap lets nothing that size through.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit saved{};
        getrlimit(RLIMIT_FSIZE, &saved);
        rlimit cap = saved;
        // No file may grow past the old configuration's size. With SIGXFSZ ignored, a write beyond
        // that fails with an error instead of ending the process. Only the soft limit is lowered,
        // so it can be raised again without special rights.
        cap.rlim_cur = good.size();
        setrlimit(RLIMIT_FSIZE, &cap);
        rc = ImportSheetCommand(config, "", out, err);
        // The limit holds for the whole process, so it is restored before the checks and later
        // tests write anything.
        setrlimit(RLIMIT_FSIZE, &saved);
    }
    EXPECT_EQ(rc, 1);
    EXPECT_NE(err.str().find("cannot write"), std::string::npos) << err.str();
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(Bytes(), good);
    // A failed write must not leave its temporary file beside the configuration.
    for (const auto& e : std::filesystem::directory_iterator(dir.path))
        EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
}
