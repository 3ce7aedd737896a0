#pragma once
// Command lines of the game and the tools, all parsed the same way (CLI11): --help on the
// program and on each command, --version on the program, and every command-line mistake as one
// line "program: message" on stderr with exit status 2, so scripts see the same thing everywhere.
//
//   CLI::App app{"what it does", "tarn-thing"};
//   Tarn::Cli::Setup(app, "tarn-thing FILE [--max N]");
//   app.add_option("--max", max)->check(Tarn::Cli::Int(1, 20, "a count"));
//   if (auto rc = Tarn::Cli::Parse(app, argc, argv)) return *rc;
#include <CLI/CLI.hpp>

#include <charconv>
#include <functional>
#include <iostream>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#ifndef TARN_VERSION
#error "TARN_VERSION comes with the tarn_engine_cli target"
#endif

namespace Tarn::Cli {

constexpr int kUsageError = 2;
constexpr const char* kVersion = TARN_VERSION;

// "program: message" on stderr as one line; returns kUsageError.
inline int Fail(const std::string& program, std::string message) {
    while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
    for (std::size_t i = message.find('\n'); i != std::string::npos; i = message.find('\n', i))
        message.replace(i, 1, "; ");
    std::cerr << program << ": " << message << "\n";
    return kUsageError;
}

// The top-level help opens with the program's own synopsis; commands keep CLI11's usage line.
class Formatter : public CLI::Formatter {
public:
    explicit Formatter(std::string synopsis) : m_Synopsis(std::move(synopsis)) {}
    std::string make_description(const CLI::App* app) const override {
        std::string d = CLI::Formatter::make_description(app);
        return d.empty() ? d : d + "\n";
    }
    std::string make_usage(const CLI::App* app, std::string name) const override {
        if (app->get_parent() || m_Synopsis.empty()) return CLI::Formatter::make_usage(app, std::move(name));
        return "Usage: " + m_Synopsis + "\n";
    }

private:
    std::string m_Synopsis;
};

// --version ("name version"), the synopsis for --help, and a repeated option keeping its last
// value (as the hand-written parsers did). Call before adding commands so they share the look.
inline void Setup(CLI::App& app, const std::string& synopsis) {
    app.set_version_flag("--version", app.get_name() + " " + kVersion, "Print the program name and version and exit");
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    auto formatter = std::make_shared<Formatter>(synopsis);
    formatter->column_width(28);
    app.formatter(formatter);
}

// A command of the program (listed under "Commands" in its help).
inline CLI::App* AddCommand(CLI::App& app, const std::string& name, const std::string& description) {
    return app.add_subcommand(name, description)->group("Commands");
}

// A whole number from min to max; "what" names it in the message ("a move count").
inline CLI::Validator Int(long long min = std::numeric_limits<int>::min(),
                          long long max = std::numeric_limits<int>::max(), std::string what = "") {
    const bool anyLow = min == std::numeric_limits<int>::min(), anyHigh = max == std::numeric_limits<int>::max();
    std::string expects = what.empty() ? (anyLow && anyHigh ? "an integer" : "a whole number") : what;
    std::string range;
    if (!anyHigh) range = std::to_string(min) + ".." + std::to_string(max);
    else if (!anyLow) range = ">=" + std::to_string(min);
    if (!anyHigh) expects += " from " + std::to_string(min) + " to " + std::to_string(max);
    else if (!anyLow) expects += " of at least " + std::to_string(min);
    return CLI::Validator(
        [=](std::string& text) -> std::string {
            long long v = 0;
            auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
            if (text.empty() || ec != std::errc() || end != text.data() + text.size() || v < min || v > max)
                return "expects " + expects + ", got '" + text + "'";
            return {};
        },
        range);
}

// A check by a parse function: "expects <expected>, got '<text>'" when it returns false.
inline CLI::Validator Check(std::function<bool(const std::string&)> parse, std::string expected) {
    return CLI::Validator(
        [parse = std::move(parse), expected = std::move(expected)](std::string& text) {
            return parse(text) ? std::string() : "expects " + expected + ", got '" + text + "'";
        },
        "");
}

namespace detail {

inline std::string Lowered(std::string s) {
    if (!s.empty() && s[0] >= 'A' && s[0] <= 'Z' && !(s.size() > 1 && s[1] >= 'A' && s[1] <= 'Z')) s[0] += 'a' - 'A';
    return s;
}

// The first argument no option or command took.
inline std::string Unexpected(const std::vector<std::string>& args) {
    const std::string& a = args.front();
    return a.size() > 1 && a[0] == '-' ? "unknown option " + a : "unexpected argument '" + a + "'";
}

// CLI11's wording of the common mistakes, said the way the rest of our messages are.
inline std::string Message(const CLI::App& app, const CLI::ParseError& e) {
    // A misspelt option often leaves a required one missing: the misspelling is the news.
    std::vector<std::string> extras = app.remaining(true);
    if (!extras.empty() && (dynamic_cast<const CLI::ExtrasError*>(&e) || dynamic_cast<const CLI::RequiredError*>(&e)))
        return Unexpected(extras);
    std::string m = e.what();
    // "-o: 1 required TEXT missing"
    if (auto colon = m.find(": "); colon != std::string::npos && m.find(" required ") != std::string::npos &&
                                   m.size() > 8 && m.compare(m.size() - 8, 8, " missing") == 0)
        return m.substr(0, colon) + " needs a value";
    return Lowered(m);
}

}  // namespace detail

// Parses the command line. nullopt: go on. Otherwise the exit status: 0 once help or the version
// is printed, kUsageError once the mistake is reported. A program with commands must be given a
// known one; a mistake inside a command is reported as "program: command: message".
inline std::optional<int> Parse(CLI::App& app, int argc, const char* const* argv) {
    const std::string program = app.get_name();
    auto commands = app.get_subcommands([](const CLI::App* s) { return !s->get_name().empty(); });
    std::string names;
    for (std::size_t i = 0; i < commands.size(); ++i) {
        if (commands[i]->get_group().empty()) continue;  // hidden
        if (!names.empty()) names += ", ";
        names += commands[i]->get_name();
    }
    // The program itself takes flags only, so a first argument that is no flag names the command.
    if (!commands.empty() && argc > 1 && argv[1][0] != '-') {
        bool known = false;
        for (const CLI::App* c : commands) known = known || c->check_name(argv[1]);
        if (!known) return Fail(program, std::string("unknown command '") + argv[1] + "' (commands: " + names + ")");
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        if (e.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) return app.exit(e);
        auto chosen = app.get_subcommands();
        std::string where = chosen.empty() ? "" : chosen.front()->get_name() + ": ";
        return Fail(program, where + detail::Message(app, e));
    }
    if (!commands.empty() && app.get_subcommands().empty())
        return Fail(program, "no command given (commands: " + names + "; see --help)");
    return std::nullopt;
}

}  // namespace Tarn::Cli
