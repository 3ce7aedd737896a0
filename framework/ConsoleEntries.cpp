/*
 * Keeps a list of named actions, runs them by name and counts the changes made to the list. Adding
 * checks an entry first and only then replaces one of the same name, which keeps names unique, so
 * lookups can stop at the first match. Running finds the entry, checks and stores the argument,
 * and calls the action last. Each stored change raises the revision, which readers compare to know
 * when to rebuild.
 */
#include "framework/ConsoleEntries.h"

#include <algorithm>
#include <charconv>
#include <exception>
#include <utility>

#include "engine/core/Log.h"
#include "framework/Pool.h"

namespace Tarn {
namespace {

// Gives back false so that a check can log its reason and reject the entry in one return
// statement.
bool Refuse(const std::string& name, const char* why) {
    engine::Log::Error("Console entry \"" + name + "\" refused: " + why);
    return false;
}

// A whole decimal index into `count` options, or -1.
int ParseChoice(const std::string& text, std::size_t count) {
    // With three options "2" gives 2 and "3" gives -1. "2a" also gives -1, because parsing stops
    // before the end of the text, and empty or overflowing text sets an error code.
    int index = -1;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), index);
    if (ec != std::errc() || end != text.data() + text.size() || index < 0 || static_cast<std::size_t>(index) >= count)
        return -1;
    return index;
}

}  // namespace

ConsoleEntries& ConsoleEntries::Shared() { return *Pool::Get<ConsoleEntries>(); }

bool ConsoleEntries::Add(ConsoleEntry entry) {
    if (entry.name.empty()) return Refuse(entry.name, "no name");
    if (!entry.action) return Refuse(entry.name, "no action");
    if (entry.argument == ConsoleArgument::Choice &&
        (entry.options.empty() || entry.selected < 0 || static_cast<std::size_t>(entry.selected) >= entry.options.size()))
        return Refuse(entry.name, "a choice needs options and a selected one among them");
    // Erasing comes after the checks, so a refused entry leaves the existing one of that name in
    // place.
    std::erase_if(m_Entries, [&](const ConsoleEntry& e) { return e.name == entry.name; });
    m_Entries.push_back(std::move(entry));
    ++m_Revision;
    return true;
}

bool ConsoleEntries::Add(std::string name, std::string group, ConsoleEntry::Action action, std::string help) {
    ConsoleEntry e;
    e.name = std::move(name);
    e.group = std::move(group);
    e.action = std::move(action);
    e.help = std::move(help);
    return Add(std::move(e));
}

bool ConsoleEntries::Remove(std::string_view name) {
    // When nothing matched, the revision stays as it was and readers keep what they built.
    if (std::erase_if(m_Entries, [&](const ConsoleEntry& e) { return e.name == name; }) == 0) return false;
    ++m_Revision;
    return true;
}

void ConsoleEntries::Clear() {
    m_Entries.clear();
    ++m_Revision;
}

const ConsoleEntry* ConsoleEntries::Find(std::string_view name) const {
    auto it = std::find_if(m_Entries.begin(), m_Entries.end(), [&](const ConsoleEntry& e) { return e.name == name; });
    // The pointer leads into the vector, so adding, removing or clearing entries can leave it
    // dangling.
    return it == m_Entries.end() ? nullptr : &*it;
}

std::vector<std::string> ConsoleEntries::Groups() const {
    std::vector<std::string> out;
    for (const ConsoleEntry& e : m_Entries)
        if (!e.group.empty() && std::find(out.begin(), out.end(), e.group) == out.end()) out.push_back(e.group);
    return out;
}

bool ConsoleEntries::Run(std::string_view name, const std::string& argument) {
    auto it = std::find_if(m_Entries.begin(), m_Entries.end(), [&](const ConsoleEntry& e) { return e.name == name; });
    if (it == m_Entries.end()) {
        engine::Log::Error("No console entry \"" + std::string(name) + "\"");
        return false;
    }
    if (it->argument == ConsoleArgument::Choice) {
        int index = ParseChoice(argument, it->options.size());
        if (index < 0) {
            engine::Log::Error("Console entry \"" + it->name + "\": no option " + argument);
            return false;
        }
        // Stored before the action runs, so the choice stays selected even if the action throws.
        it->selected = index;
        ++m_Revision;
    } else if (it->argument == ConsoleArgument::Text) {
        it->input = argument;
        ++m_Revision;
    }
    // The action may add or remove entries (itself too), so it runs from a copy.
    const std::string label = it->name;
    ConsoleEntry::Action action = it->action;
    try {
        // From here on `it` may be invalid, so the handlers below use only the copied label.
        action(argument);
    } catch (const std::exception& e) {
        engine::Log::Error("Console entry \"" + label + "\" failed: " + e.what());
        return false;
    } catch (...) {
        engine::Log::Error("Console entry \"" + label + "\" failed");
        return false;
    }
    return true;
}

}  // namespace Tarn
