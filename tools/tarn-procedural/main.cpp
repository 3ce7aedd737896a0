// tarn-procedural: the designers' command line for the level generator. Solves one template or
// runs the list generator over it and prints the results as one JSON object.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <limits>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "procedural/ProceduralLevel.h"
#include "procedural/ProceduralTemplate.h"
#include "engine/cli/Cli.h"

namespace {

// Kept by hand beside the option declarations in main; both need the same change when an option is
// added.
constexpr const char* kSynopsis =
    "tarn-procedural solve TEMPLATE.json [--max-try N] [--max-step N]\n"
    "       tarn-procedural list TEMPLATE.json [--solve] [--threads N] [--max-try N] [--max-step N]\n"
    "       tarn-procedural COMMAND --help";

// The member names quoted here are the ones a template author types, so they have to follow the
// fields that the template loader accepts.
constexpr const char* kFooter =
    "TEMPLATE.json is a JSON object whose members are named like the generator's fields: the graph\n"
    "under \"dataGraph\" (or as text under \"jsonGraph\"), the node numbers under \"levelNumberInRoom\"\n"
    "(or \"jsonNumberInRoom\"), limits such as \"maxTryCount\", \"maxStepCount\", \"listRoom\",\n"
    "\"limitUnder\", \"limitOver\", \"limitTotal\", \"limitDifficult\". Absent members keep their initial values.\n"
    "\n"
    "list --solve folds the results in acceptance order, so they are identical for every --threads.\n"
    "stdout: one JSON object with the results; stderr: the run's log lines.\n"
    "Exit status: 0 success, 2 invalid template or a bad command line, 1 other errors.";

struct Options {
    std::string command;
    std::string path;
    // Empty means that the option was not given and the template's own limit stands, which a plain
    // int could not tell from a typed 0.
    std::optional<int> maxTry;
    std::optional<int> maxStep;
    bool solve = false;
    // 0 means not given; Run then takes the number of cores.
    int threads = 0;
};

// Shows a progress line on a terminal and clears it before every log line.
class Progress {
public:
    // The sink holds a pointer to this object, so it must not outlive it; the destructor takes it
    // out again. When disabled, the log's sink is left as it was and Show does nothing.
    explicit Progress(bool enabled) : m_Enabled(enabled) {
        if (!m_Enabled) return;
        engine::Log::SetSink([this](engine::LogType type, const std::string& line) {
            // Log lines and progress may come from different threads. The lock keeps their output
            // from mixing and guards m_Shown and m_Last.
            std::lock_guard lock(m_Mutex);
            // Wipes the progress text first, so the log line starts in an empty row. It also
            // resets m_Shown, which lets the next Show draw without waiting.
            ClearLocked();
            const char* prefix = type == engine::LogType::Warning     ? "warning: "
                                 : type == engine::LogType::Error     ? "error: "
                                 : type == engine::LogType::Assert    ? "assert: "
                                 : type == engine::LogType::Exception ? "exception: "
                                                                      : "";
            std::fprintf(stderr, "%s%s\n", prefix, line.c_str());
        });
    }
    ~Progress() {
        if (!m_Enabled) return;
        // Goes first, because the sink uses this object's members and must not be called once they
        // are gone.
        engine::Log::SetSink(nullptr);
        std::lock_guard lock(m_Mutex);
        ClearLocked();
    }
    void Show(const std::string& text) {
        if (!m_Enabled) return;
        auto now = std::chrono::steady_clock::now();
        std::lock_guard lock(m_Mutex);
        // Redraws at most every 200 ms: of calls at 0, 150 and 210 ms the first and third are
        // drawn. The limit holds only while a line is on screen, so the first call, and the first
        // after a log line, draws at once.
        if (m_Shown && now - m_Last < std::chrono::milliseconds(200)) return;
        m_Last = now;
        // Returns to the first column and erases the row before writing. No newline follows, so
        // the next text lands on the same row.
        std::fprintf(stderr, "\r\x1b[K%s", text.c_str());
        std::fflush(stderr);
        m_Shown = true;
    }

private:
    // The caller must already hold m_Mutex. Locking here as well would deadlock, since std::mutex
    // is not recursive.
    void ClearLocked() {
        if (m_Shown) std::fputs("\r\x1b[K", stderr);
        m_Shown = false;
    }
    bool m_Enabled;
    bool m_Shown = false;
    std::mutex m_Mutex;
    // Read only while m_Shown is true, so its initial value never matters.
    std::chrono::steady_clock::time_point m_Last{};
};

// Shared by solve and list. An ordered_json keeps insertion order, so the order of these lines is
// the order of the output. With maxStepCount at 10, a minSolutionStep of 10 gives a
// predictedDifficulty and one of 11 gives null.
void PutSolverFields(nlohmann::ordered_json& out, const Tarn::ProceduralLevel& level) {
    out["countTry"] = level.countTry;
    out["countFail"] = level.countFail;
    out["minSolutionStep"] = level.minSolutionStep;
    out["minSolution"] = level.minSolution;
    out["minDifficult"] = level.minDifficult;
    out["minSolutionCount"] = level.minSolutionCount;
    // Rated only when a win within maxStepCount was found; otherwise the run stops before rating.
    if (level.minSolutionStep <= level.maxStepCount)
        out["predictedDifficulty"] = Tarn::WrapMultiply(level.minSolutionStep, level.countFail);
    else
        out["predictedDifficulty"] = nullptr;
}

// Reads the template, applies the command line, validates, runs and prints, in that order. A file
// that cannot be read or is not JSON gives 1; JSON that is not a usable template gives 2.
int Run(const Options& o) {
    std::ifstream in(o.path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "tarn-procedural: cannot read %s: %s\n", o.path.c_str(), std::strerror(errno));
        return 1;
    }
    // An empty file leaves this empty too, and then fails below as invalid JSON.
    std::stringstream text;
    text << in.rdbuf();
    if (in.bad()) {
        std::fprintf(stderr, "tarn-procedural: cannot read %s\n", o.path.c_str());
        return 1;
    }
    nlohmann::json j;
    try {
        j = nlohmann::json::parse(text.str());
    } catch (const nlohmann::json::parse_error& e) {
        std::fprintf(stderr, "tarn-procedural: %s is not valid JSON: %s\n", o.path.c_str(), e.what());
        return 1;
    }

    Tarn::ProceduralLevel level;
    try {
        // The loader returns the members it did not recognise. They are warned about and the run
        // goes on, so a misspelt name shows up only as a warning.
        for (const auto& name : Tarn::LoadProceduralTemplate(j, level))
            engine::Log::Warning(o.path + ": ignoring member \"" + name + "\" (not a generator field)");
    } catch (const Tarn::TemplateError& e) {
        std::fprintf(stderr, "tarn-procedural: %s: invalid template: %s\n", o.path.c_str(), e.what());
        return 2;
    }
    // Applied after loading so that the command line wins over the template, and before validation
    // so that the overrides are checked too.
    if (o.maxTry) level.maxTryCount = *o.maxTry;
    if (o.maxStep) level.maxStepCount = *o.maxStep;
    // This can only switch solving on: without --solve, the value the level already has stands.
    if (o.solve) level.isListAndSolve = true;

    auto problem = o.command == "solve" ? level.ValidateForSolve() : level.ValidateForList();
    if (problem) {
        std::fprintf(stderr, "tarn-procedural: %s: invalid template: %s\n", o.path.c_str(), problem->c_str());
        return 2;
    }

    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    if (o.command == "solve") {
        if (!level.StartFindSolution()) return 2;
        PutSolverFields(out, level);
    } else {
        // Lives only inside this block, so the progress line is wiped and the log sink removed
        // before the results are printed. A stderr that is not a terminal gets no control codes.
        Progress progress(isatty(STDERR_FILENO) == 1);
        nlohmann::ordered_json accepted = nlohmann::ordered_json::array();
        // The callbacks refer to locals of this block, so the level must not call them after it
        // ends; accepted is moved into out further down.
        level.onListAccepted = [&](const std::vector<int>& l) { accepted.push_back(l); };
        level.onListProgress = [&](const std::string& t) { progress.Show(t); };
        // hardware_concurrency may return 0 when the number is unknown, hence the floor of 1.
        int threads = o.threads > 0 ? o.threads : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
        // Threads count only when lists are solved: --threads 8 without solving still runs on one.
        if (!level.StartFindListNumber(level.isListAndSolve ? threads : 1)) return 2;
        out["countTry2"] = level.countTry2;
        out["countListNumber"] = level.countListNumber;
        out["accepted"] = std::move(accepted);
        out["listProceduralTemp"] = level.listProceduralTemp;
        PutSolverFields(out, level);
    }
    // One member per line, each value compact: readable and easy to diff.
    std::string body = "{";
    bool first = true;
    for (auto it = out.begin(); it != out.end(); ++it) {
        body += first ? "\n  " : ",\n  ";
        first = false;
        body += nlohmann::ordered_json(it.key()).dump() + ": " + it.value().dump();
    }
    body += "\n}\n";
    std::cout << body;
    std::cout.flush();
    // After the flush the stream state covers the whole output, so a failed write of the results
    // gives 1 and not a false success.
    return std::cout ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"The designers' command line for the level generator.", "tarn-procedural"};
    Tarn::Cli::Setup(app, kSynopsis);
    app.footer(kFooter);
    Options o;
    // Adds the options that both commands take. Both bind to the same Options, which works because
    // one command is run per call.
    auto limits = [&o](CLI::App* command) {
        command->add_option("TEMPLATE.json", o.path, "The generator template")->type_name("")->required();
        command->add_option("--max-try", o.maxTry, "Override maxTryCount")->type_name("N")->check(Tarn::Cli::Int());
        command->add_option("--max-step", o.maxStep, "Override maxStepCount")->type_name("N")->check(Tarn::Cli::Int());
    };
    CLI::App* solve = Tarn::Cli::AddCommand(app, "solve", "Find the shortest win of the template's node numbers");
    limits(solve);
    CLI::App* list = Tarn::Cli::AddCommand(app, "list", "Enumerate crowd-number lists for the graph (listRoom slots)");
    limits(list);
    list->add_flag("--solve", o.solve, "Solve every accepted list and collect procedural entries");
    list->add_option("--threads", o.threads, "With --solve: solve on N threads (default: all cores)")
        ->type_name("N")
        ->check(Tarn::Cli::Int(1, std::numeric_limits<int>::max(), "a thread count"));
    if (auto rc = Tarn::Cli::Parse(app, argc, argv)) return *rc;
    // Parse returned no status, so one of the two commands was given, and what is not solve must
    // be list.
    o.command = *solve ? "solve" : "list";
    try {
        // Whatever Run does not handle itself, such as a JSON type error, ends as a message and
        // status 1 instead of an abort.
        return Run(o);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tarn-procedural: %s: %s\n", o.path.c_str(), e.what());
        return 1;
    }
}
