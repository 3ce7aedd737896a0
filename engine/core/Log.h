#pragma once
// The engine log: levels, a display filter and listeners on the message stream.
#include <functional>
#include <string>
#include <string_view>

namespace engine {

enum class LogType { Error = 0, Assert = 1, Warning = 2, Log = 3, Exception = 4 };

class Log {
public:
    using Listener = std::function<void(const std::string& message, const std::string& stackTrace, LogType type)>;

    static void Info(std::string_view message);
    static void Warning(std::string_view message);
    static void Error(std::string_view message);
    static void Exception(std::string_view message);
    static void Write(LogType type, std::string_view message);

    // Filter for what is printed: everything, or warnings and above. Listeners see every message.
    static void SetShowAll(bool showAll);
    static bool ShowAll();
    // Where printed lines go; stderr by default. Null restores stderr.
    static void SetSink(std::function<void(LogType, const std::string&)> sink);

    static int AddListener(Listener listener);
    static void RemoveListener(int id);
};

}  // namespace engine
