/*
 * Sends each message to one output, the sink or stderr, and to the registered listeners. All
 * settings sit in one mutex-guarded state; Write copies what it needs under the lock and calls out
 * after releasing it. The display filter affects the output only.
 */
#include "engine/core/Log.h"

#include <cstdio>
#include <mutex>
#include <utility>
#include <vector>

namespace engine {
namespace {

struct LogState {
    std::mutex mutex;
    bool showAll = true;
    std::function<void(LogType, const std::string&)> sink;
    std::vector<std::pair<int, Log::Listener>> listeners;
    // Ids start at 1 and count up, so a removed listener's id is not handed out again.
    int nextId = 1;
};

// Built on first use, so code that logs during static initialization finds it ready.
LogState& State() {
    static LogState s;
    return s;
}

const char* Prefix(LogType t) {
    switch (t) {
        case LogType::Error: return "error: ";
        case LogType::Assert: return "assert: ";
        case LogType::Warning: return "warning: ";
        case LogType::Exception: return "exception: ";
        default: return "";
    }
}

}  // namespace

void Log::Info(std::string_view m) { Write(LogType::Log, m); }
void Log::Warning(std::string_view m) { Write(LogType::Warning, m); }
void Log::Error(std::string_view m) { Write(LogType::Error, m); }
void Log::Exception(std::string_view m) { Write(LogType::Exception, m); }

void Log::Write(LogType type, std::string_view message) {
    std::string text(message);
    std::vector<std::pair<int, Listener>> listeners;
    std::function<void(LogType, const std::string&)> sink;
    bool show;
    {
        // Background threads (the level generator) log too; copy out and call without the lock
        // so a listener may itself log.
        std::lock_guard lock(State().mutex);
        listeners = State().listeners;
        sink = State().sink;
        show = State().showAll || type != LogType::Log;
    }
    if (show) {
        // A sink gets the type and the bare text; the prefix is added for stderr only.
        if (sink) sink(type, text);
        else std::fprintf(stderr, "%s%s\n", Prefix(type), text.c_str());
    }
    // Works on the copy, so a listener removed by another thread meanwhile may still get this
    // message. The stack trace passed is always empty.
    for (auto& [id, l] : listeners) l(text, std::string(), type);
}

void Log::SetShowAll(bool showAll) {
    std::lock_guard lock(State().mutex);
    State().showAll = showAll;
}

bool Log::ShowAll() {
    std::lock_guard lock(State().mutex);
    return State().showAll;
}

void Log::SetSink(std::function<void(LogType, const std::string&)> sink) {
    std::lock_guard lock(State().mutex);
    State().sink = std::move(sink);
}

int Log::AddListener(Listener listener) {
    std::lock_guard lock(State().mutex);
    int id = State().nextId++;
    State().listeners.emplace_back(id, std::move(listener));
    return id;
}

void Log::RemoveListener(int id) {
    std::lock_guard lock(State().mutex);
    auto& v = State().listeners;
    std::erase_if(v, [id](auto& p) { return p.first == id; });
}

}  // namespace engine
