// tarn-devserver: the development stand-in for the maker's servers, on 127.0.0.1 only.
#include <csignal>
#include <cstdio>
#include <thread>

#include "DevServer.h"
#include "engine/cli/Cli.h"

namespace {
// The handler does no more than set this flag, of a type that a signal handler may write; the loop
// in main polls it and does the stopping in ordinary code.
volatile std::sig_atomic_t g_Stop = 0;
void OnSignal(int) { g_Stop = 1; }
}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Development server: time, geolocation, tracking form, analytics collector, sheet export, and the web page's files.",
                 "tarn-devserver"};
    Tarn::Cli::Setup(app, "tarn-devserver [--port N] [--time SCRIPT] [--geo SCRIPT] ...");
    int port = 0;
    double seconds = 0;
    // A negative value means not given and leaves the server on the real clock; 0 is a valid time
    // to answer.
    long long unixTime = -1;
    std::string country = "DE";
    std::map<std::string, std::string> scripts;
    std::string sheetToken;
    std::string folder;
    app.add_option("--port", port, "Port on 127.0.0.1 (0: a free one, printed at start)");
    app.add_option("--seconds", seconds, "Stop after this many seconds (0: until interrupted)");
    app.add_option("--unix-time", unixTime, "Seconds the time endpoint answers (default: the clock)");
    app.add_option("--country", country, "Country code the geolocation endpoint answers");
    // scripts[e] creates an empty entry, and the option writes to it during parsing. Map entries
    // never move, so the reference stays good while later ones are added.
    for (const char* e : {"time", "geo", "form", "collect", "sheet"})
        app.add_option(std::string("--") + e, scripts[e],
                       "Script of this endpoint: value[:TEXT], garbage, 500, delay:S[:TEXT], none[:S], size:BYTES[:TEXT], reset");
    app.add_option("--sheet-token", sheetToken, "Token the sheet-export service requires (default: any)");
    app.add_option("--static", folder, "Also serve the files of this folder (the browser build's page) on every other GET address");
    if (auto rc = Tarn::Cli::Parse(app, argc, argv)) return *rc;

    Tarn::DevServer::Server server;
    server.verbose = true;
    for (const auto& [endpoint, text] : scripts) {
        // Still empty: the option was not given, and the endpoint keeps its default script.
        if (text.empty()) continue;
        std::string error;
        auto s = Tarn::DevServer::ParseScript(text, &error);
        if (!s) return Tarn::Cli::Fail("tarn-devserver", "--" + endpoint + ": " + error);
        server.SetScript(endpoint, *s);
    }
    // Has to come before Start, as ServeFolder requires.
    if (!folder.empty() && !server.ServeFolder(folder))
        return Tarn::Cli::Fail("tarn-devserver", "--static: not a folder: " + folder);
    if (unixTime >= 0) server.SetUnixTime(unixTime);
    server.SetSheetToken(sheetToken);
    // The code serves as the name too, so even without --country the name becomes "DE" in place of
    // the server's own "Germany".
    server.SetCountry(country, country);
    if (server.Start(port) < 0) return Tarn::Cli::Fail("tarn-devserver", "cannot listen on 127.0.0.1:" + std::to_string(port));
    std::printf("tarn-devserver listening on http://127.0.0.1:%d\n", server.port());
    if (!folder.empty()) std::printf("tarn-devserver serving %s at http://127.0.0.1:%d/\n", folder.c_str(), server.port());
    // Into a pipe or file, stdout is buffered in blocks; without the flush, a program waiting to
    // read the chosen port would not see it while the server runs.
    std::fflush(stdout);
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    auto start = std::chrono::steady_clock::now();
    // Wakes every 50 ms, so a signal or the time limit is noticed about that late at worst. With
    // `seconds` at 0, only a signal ends the loop.
    while (!g_Stop) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (seconds > 0 && std::chrono::steady_clock::now() - start > std::chrono::duration<double>(seconds)) break;
    }
    server.Stop();
    std::printf("tarn-devserver: %zu events collected, %zu repeats dropped\n", server.collectedEvents().size(),
                server.collectorDuplicates());
    return 0;
}
