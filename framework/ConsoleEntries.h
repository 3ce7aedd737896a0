#pragma once
// Entries of the developer console, registered by any part of the program (services, the game)
// without knowing the console, which lives in a higher layer and reads this list to draw it.
//
//   Tarn::ConsoleEntries::Shared().Add({.name = "Time Scale", .group = "Engine",
//       .action = [](const std::string& a) { engine::Time::set_timeScale(std::stof(a)); },
//       .argument = Tarn::ConsoleArgument::Text, .input = "2"});
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace Tarn {

// What the console offers with an entry's button.
enum class ConsoleArgument {
    None,    // a plain button; the action gets empty text
    Text,    // a text input; the action gets its text
    Choice,  // a list of options; the action gets the chosen option's index as decimal text
};

struct ConsoleEntry {
    using Action = std::function<void(const std::string& argument)>;

    std::string name;   // the entry's identity and label; what a search matches
    std::string group;  // category text the console may sort or filter by; may be empty
    Action action;
    std::string help;   // optional one-line explanation
    ConsoleArgument argument = ConsoleArgument::None;
    std::string input;                 // Text: the input's text (the last one run with)
    std::vector<std::string> options;  // Choice: the options, in display order
    int selected = 0;                  // Choice: the option shown as chosen (the last one run with)
};

// The process-wide list, in registration order. It is a Pool record, so it lives for the run
// (and tests that clear the Pool start from an empty list); everything runs on the main thread.
class ConsoleEntries {
public:
    static ConsoleEntries& Shared();

    // Appends the entry. An entry with the same name is replaced and the new one goes to the end,
    // so registering again (say, with fresh values in its text) never leaves two rows of one name.
    // Refused with a logged error (false): an empty name, no action, a choice without options or
    // with `selected` outside them.
    bool Add(ConsoleEntry entry);
    // A plain button.
    bool Add(std::string name, std::string group, ConsoleEntry::Action action, std::string help = {});
    // False when there was no entry of that name.
    bool Remove(std::string_view name);
    void Clear();

    const ConsoleEntry* Find(std::string_view name) const;
    const std::vector<ConsoleEntry>& entries() const { return m_Entries; }
    // Group texts in the order they first appear (empty groups left out).
    std::vector<std::string> Groups() const;

    // Runs the entry's action with `argument` and remembers it as the entry's input or choice.
    // False with a logged error, nothing run: no entry of that name, or a choice argument that
    // is not an option's index. An action that throws is logged and gives false; the list stays.
    bool Run(std::string_view name, const std::string& argument = {});

    // Goes up on every change (entries, a stored input or choice), so a reader can keep what it
    // built from the list until it moves.
    std::uint64_t revision() const { return m_Revision; }

private:
    std::vector<ConsoleEntry> m_Entries;
    std::uint64_t m_Revision = 0;
};

}  // namespace Tarn
