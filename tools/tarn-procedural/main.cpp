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

namespace {

constexpr const char* kUsage =
    "Usage:\n"
    "  tarn-procedural solve TEMPLATE.json [--max-try N] [--max-step N]\n"
    "  tarn-procedural list TEMPLATE.json [--solve] [--threads N] [--max-try N] [--max-step N]\n"
    "  tarn-procedural --help\n"
    "\n"
    "TEMPLATE.json is a JSON object whose members are named like the generator's fields: the graph\n"
    "under \"dataGraph\" (or as text under \"jsonGraph\"), the node numbers under \"levelNumberInRoom\"\n"
    "(or \"jsonNumberInRoom\"), limits such as \"maxTryCount\", \"maxStepCount\", \"listRoom\",\n"
    "\"limitUnder\", \"limitOver\", \"limitTotal\", \"limitDifficult\". Absent members keep their initial values.\n"
    "\n"
    "  solve          find the shortest win of the template's node numbers\n"
    "  list           enumerate crowd-number lists for the graph (listRoom slots)\n"
    "  --solve        (list) solve every accepted list and collect procedural entries\n"
    "  --threads N    (list --solve) solve accepted lists on N threads; default: all cores.\n"
    "                 Results are folded in acceptance order, identical for every N\n"
    "  --max-try N    override maxTryCount\n"
    "  --max-step N   override maxStepCount\n"
    "\n"
    "stdout: one JSON object with the results; stderr: the run's log lines.\n"
    "Exit status: 0 success, 2 invalid template, 1 other errors.\n";

struct Options {
    std::string command;
    std::string path;
    std::optional<int> maxTry;
    std::optional<int> maxStep;
    bool solve = false;
    int threads = 0;
};

struct UsageError {
    std::string message;
};

int ParseInt(const std::string& option, const char* text) {
    char* end = nullptr;
    errno = 0;
    long long v = std::strtoll(text, &end, 10);
    if (!*text || *end || errno || v < INT32_MIN || v > INT32_MAX)
        throw UsageError{option + " expects an integer, got '" + text + "'"};
    return static_cast<int>(v);
}

Options ParseArgs(int argc, char** argv) {
    Options o;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&]() -> const char* {
            if (i + 1 >= argc) throw UsageError{a + " needs a value"};
            return argv[++i];
        };
        if (a == "--max-try") o.maxTry = ParseInt(a, value());
        else if (a == "--max-step") o.maxStep = ParseInt(a, value());
        else if (a == "--threads") {
            o.threads = ParseInt(a, value());
            if (o.threads < 1) throw UsageError{"--threads expects a count of at least 1"};
        } else if (a == "--solve") o.solve = true;
        else if (a.rfind("--", 0) == 0) throw UsageError{"unknown option " + a};
        else positional.push_back(a);
    }
    if (positional.size() != 2) throw UsageError{"expects a command and one template file"};
    o.command = positional[0];
    o.path = positional[1];
    if (o.command != "solve" && o.command != "list") throw UsageError{"unknown command '" + o.command + "'"};
    if (o.solve && o.command != "list") throw UsageError{"--solve belongs to the list command"};
    return o;
}

// Shows a progress line on a terminal and clears it before every log line.
class Progress {
public:
    explicit Progress(bool enabled) : m_Enabled(enabled) {
        if (!m_Enabled) return;
        engine::Log::SetSink([this](engine::LogType type, const std::string& line) {
            std::lock_guard lock(m_Mutex);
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
        engine::Log::SetSink(nullptr);
        std::lock_guard lock(m_Mutex);
        ClearLocked();
    }
    void Show(const std::string& text) {
        if (!m_Enabled) return;
        auto now = std::chrono::steady_clock::now();
        std::lock_guard lock(m_Mutex);
        if (m_Shown && now - m_Last < std::chrono::milliseconds(200)) return;
        m_Last = now;
        std::fprintf(stderr, "\r\x1b[K%s", text.c_str());
        std::fflush(stderr);
        m_Shown = true;
    }

private:
    void ClearLocked() {
        if (m_Shown) std::fputs("\r\x1b[K", stderr);
        m_Shown = false;
    }
    bool m_Enabled;
    bool m_Shown = false;
    std::mutex m_Mutex;
    std::chrono::steady_clock::time_point m_Last{};
};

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

int Run(const Options& o) {
    std::ifstream in(o.path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "tarn-procedural: cannot read %s: %s\n", o.path.c_str(), std::strerror(errno));
        return 1;
    }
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
        for (const auto& name : Tarn::LoadProceduralTemplate(j, level))
            engine::Log::Warning(o.path + ": ignoring member \"" + name + "\" (not a generator field)");
    } catch (const Tarn::TemplateError& e) {
        std::fprintf(stderr, "tarn-procedural: %s: invalid template: %s\n", o.path.c_str(), e.what());
        return 2;
    }
    if (o.maxTry) level.maxTryCount = *o.maxTry;
    if (o.maxStep) level.maxStepCount = *o.maxStep;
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
        Progress progress(isatty(STDERR_FILENO) == 1);
        nlohmann::ordered_json accepted = nlohmann::ordered_json::array();
        level.onListAccepted = [&](const std::vector<int>& l) { accepted.push_back(l); };
        level.onListProgress = [&](const std::string& t) { progress.Show(t); };
        int threads = o.threads > 0 ? o.threads : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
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
    return std::cout ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
    Options o;
    try {
        o = ParseArgs(argc, argv);
    } catch (const UsageError& e) {
        std::fprintf(stderr, "tarn-procedural: %s\n\n%s", e.message.c_str(), kUsage);
        return 1;
    }
    try {
        return Run(o);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tarn-procedural: %s: %s\n", o.path.c_str(), e.what());
        return 1;
    }
}
