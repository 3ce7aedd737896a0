/*
 * Drives the event dispatcher inside a real engine runtime that is stepped by hand, and records
 * what happens as plain strings. A test typically fills an inactive dispatcher with probes,
 * activates it, then steps frames or raises events. The probes append to one journal owned by the
 * fixture, so the order of calls across controllers can be compared directly, while log messages
 * go to a separate recorder. The pool, the controller registry and the log hooks are reached
 * through static calls, so they are reset around every test.
 */
#pragma once
// Shared pieces of the framework tests: a runtime with a manual clock, a log recorder, and a
// controller that writes every call it gets into a journal.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "framework/BaseBehaviourAccessors.h"
#include "framework/Controllers.h"
#include "framework/EventController.h"
#include "framework/Pool.h"

namespace fwtest {

struct LogRecorder {
    std::vector<std::string> lines;
    int id;
    LogRecorder() {
        // The listener captures this, so the recorder must stay at one address and unregister by
        // id before it dies.
        id = engine::Log::AddListener([this](const std::string& m, const std::string&, engine::LogType) { lines.push_back(m); });
        engine::Log::SetSink([](engine::LogType, const std::string&) {});
    }
    ~LogRecorder() {
        engine::Log::RemoveListener(id);
        engine::Log::SetSink(nullptr);
    }
    int Count(const std::string& line) const { return static_cast<int>(std::count(lines.begin(), lines.end(), line)); }
    // Gives the position of the first exact match, or -1 when the line was never logged.
    int IndexOf(const std::string& line) const {
        auto it = std::find(lines.begin(), lines.end(), line);
        return it == lines.end() ? -1 : static_cast<int>(it - lines.begin());
    }
};

using Journal = std::vector<std::string>;

// Answers every lifecycle interface and writes "<name>:<call>" into the journal.
class Probe : public Tarn::_BaseBehaviour,
              public Tarn::IController,
              public Tarn::IEventListener,
              public Tarn::IEventAwake,
              public Tarn::IEventStart,
              public Tarn::IEventUpdate,
              public Tarn::IEventFixedUpdate,
              public Tarn::IEventLateUpdate,
              public Tarn::IEventPauseApp,
              public Tarn::IEventQuitApp {
public:
    Probe(Journal* j, std::string n) : journal(j), tag(std::move(n)) {}
    Journal* journal;
    std::string tag;
    std::function<void(const std::string&)> onEvent;
    // Stays at -1 until the first update, which tells "never updated" apart from a real delta of
    // 0.
    float lastDelta = -1;

    void LocateController() override {
        Tarn::Controllers::Add<Probe>(this);
        Put("Locate");
    }
    bool IsActive() override { return IsOwnActive(); }
    void OnEventRaise(const std::string& e, const Tarn::EventParam&) override {
        Put("event " + e);
        // Runs after the journal entry is written, so events raised from the callback appear after
        // the one that caused them.
        if (onEvent) onEvent(e);
    }
    void BehaviourAwake() override { Put("Awake"); }
    void BehaviourStart() override { Put("Start"); }
    void BehaviourUpdate(float dt) override {
        lastDelta = dt;
        Put("Update");
    }
    void BehaviourFixedUpdate(float) override { Put("Fixed"); }
    void BehaviourLateUpdate(float) override { Put("Late"); }
    void BehaviourPauseApp(bool p) override { Put(p ? "Pause" : "Resume"); }
    void BehaviourQuitApp() override { Put("Quit"); }

    void Put(const std::string& what) {
        if (journal) journal->push_back(tag + ":" + what);
    }
};

struct Fixture : ::testing::Test {
    LogRecorder log;
    std::unique_ptr<engine::Runtime> rt;
    Journal journal;

    void SetUp() override {
        Tarn::Pool::ClearAll();
        Tarn::Controllers::Clear();
        rt = std::make_unique<engine::Runtime>(std::make_unique<engine::ManualClock>());
    }
    void TearDown() override {
        // The runtime must go while the journal is still alive. Left to member destruction, the
        // journal would go first, being declared last, and probes hold a raw pointer to it.
        rt.reset();
        Tarn::Pool::ClearAll();
        Tarn::Controllers::Clear();
    }
    engine::Scene& scene() { return rt->scene(); }

    // An object named `name` under parent carrying a Probe named the same.
    Probe* AddProbe(engine::Entity* parent, const std::string& name, bool active = true) {
        engine::Entity* go = active ? scene().CreateObject(name, parent) : scene().CreateInactive(name, parent);
        return go->Add<Probe>(&journal, name);
    }
    // A dispatcher object built inactive; fill it, then call Activate.
    Tarn::EventController* MakeDispatcher(const std::string& name = "Events", engine::Entity* parent = nullptr) {
        engine::Entity* go = scene().CreateInactive(name, parent);
        return go->Add<Tarn::EventController>();
    }
    static void Activate(Tarn::EventController* ec) { ec->entity()->SetActive(true); }

    // Journal entries of one kind, e.g. Calls("Awake") -> {"A", "B"}.
    std::vector<std::string> Calls(const std::string& kind) const {
        std::vector<std::string> out;
        // Matching on the colon plus the kind keeps the tag apart: "B1:Awake" has 8 characters and
        // the suffix 6, leaving "B1". Kinds may contain spaces, as in "event later".
        const std::string suffix = ":" + kind;
        for (const auto& e : journal)
            if (e.size() > suffix.size() && e.compare(e.size() - suffix.size(), suffix.size(), suffix) == 0)
                out.push_back(e.substr(0, e.size() - suffix.size()));
        return out;
    }
    void Frame() { rt->Step(1.0 / 60.0); }
};

}  // namespace fwtest
