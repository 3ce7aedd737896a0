/*
 * Gives each service test its own global state and moves its time forward. Setup points the static
 * preferences, data folder, log, pool, controllers and settings at values of this test before it
 * creates the runtime, and teardown destroys the runtime first, while those are still in place.
 * Log lines are captured for tests to search by substring. A test then builds the facade, here or
 * in its own tree, and steps frames itself.
 */
#pragma once
// A fresh store, data folder and runtime per test; frames are stepped by hand, and HTTP answers
// (which come back through the main-thread queue) are waited for in real time.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/platform/Application.h"
#include "engine/platform/Prefs.h"
#include "engine/tween/Task.h"
#include "framework/Controllers.h"
#include "framework/EventController.h"
#include "framework/Pool.h"
#include "services/ServicesController.h"

namespace svc_test {

struct LogCapture {
    std::vector<std::pair<engine::LogType, std::string>> lines;
    bool Has(const std::string& text) const {
        for (auto& l : lines)
            if (l.second.find(text) != std::string::npos) return true;
        return false;
    }
    int Count(const std::string& text) const {
        int n = 0;
        // Adds one for each matching line, so a line that contains the text twice still counts
        // once.
        for (auto& l : lines) n += l.second.find(text) != std::string::npos;
        return n;
    }
};

struct ServicesTest : ::testing::Test {
    std::filesystem::path dir;
    std::unique_ptr<engine::Runtime> rt;
    LogCapture log;
    int listener = 0;

    void SetUp() override {
        dir = std::filesystem::temp_directory_path() / ("tarn-svc-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(dir);
        engine::Application::SetDataFolder(dir);
        engine::Prefs::Use(std::make_shared<engine::PrefsStore>(dir / "prefs.sqlite"));
        // The empty sink keeps test output quiet, while the listener still collects the lines. The
        // listener captures this fixture, so TearDown has to remove it.
        engine::Log::SetSink([](engine::LogType, const std::string&) {});
        listener = engine::Log::AddListener([this](const std::string& m, const std::string&, engine::LogType t) {
            log.lines.emplace_back(t, m);
        });
        Tarn::Pool::ClearAll();
        Tarn::Controllers::Clear();
        Tarn::ServicesSettings::UseCurrent(Tarn::ServicesSettings::Defaults());
        NewRuntime();
    }
    void TearDown() override {
        rt.reset();
        Tarn::ServicesController::UseDeviceBinding(false);
        Tarn::ServicesSettings::UseCurrent(std::nullopt);
        engine::Log::RemoveListener(listener);
        engine::Application::SetEditor(false);
        engine::Application::SetDataFolder({});
        engine::Prefs::Use(nullptr);
        engine::Log::SetSink(nullptr);
        // With an error code, a folder that can't be deleted doesn't throw and fail a test that
        // has passed.
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    // Also serves as an app restart within a test: pool and controllers are emptied but
    // preferences and data folder stay. The old runtime is destroyed first, so two never exist
    // together.
    void NewRuntime() {
        rt.reset();
        Tarn::Pool::ClearAll();
        Tarn::Controllers::Clear();
        rt = std::make_unique<engine::Runtime>(std::make_unique<engine::ManualClock>());
        rt->Service<engine::TaskScheduler>();
    }
    // A facade under a dispatcher, created and started as in the game.
    Tarn::ServicesController* MakeServices() {
        // The root stays inactive while components are added, so the facade and its dispatcher
        // come alive together at SetActive(true).
        engine::Entity* root = rt->scene().CreateInactive("Events");
        auto* s = rt->scene().CreateObject("Services", root)->Add<Tarn::ServicesController>();
        root->Add<Tarn::EventController>();
        root->SetActive(true);
        return s;
    }
    Tarn::ServicesSettings& Settings() { return Tarn::ServicesSettings::Current(); }

    // Frames of `step` seconds until `done` or `realSeconds` of wall time passed.
    bool StepUntil(const std::function<bool()>& done, double realSeconds = 10, double step = 0.02) {
        // Two clocks run here: each pass advances the game by `step`, while wall time sets the
        // limit. The short sleep leaves other threads time to deliver their answers.
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(realSeconds);
        while (std::chrono::steady_clock::now() < end) {
            rt->Step(step);
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return done();
    }
};

}  // namespace svc_test
