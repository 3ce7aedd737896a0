/*
 * Tests script input on `gui`, then draw a pass; they read the outcome from the recorded GUI
 * calls, the console's state, the preferences and `logs`. SetUp installs a store under the
 * temporary directory before it creates the console, so nothing is read from or saved to another
 * test's store.
 */
#pragma once
// A runtime with a console on a fresh preference store, and the log captured.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Entity.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/platform/Application.h"
#include "engine/platform/Prefs.h"
#include "engine/ui/Imgui.h"
#include "engine/world/Camera.h"
#include "engine/platform/TestDir.h"
#include "framework/Pool.h"
#include "modules/CheatCode.h"

// The runtime, and the console that `cheat` points to, are built anew for each test; `cheat` is
// owned by the scene and dangles once `rt` is reset.
struct ModulesFixture : ::testing::Test {
    TempDir dir{"modules"};
    std::unique_ptr<engine::Runtime> rt;
    _TarnModules::CheatCode* cheat = nullptr;
    engine::RecordingImgui gui{{1080, 1920}};
    std::vector<std::string> logs;
    int listener = 0;

    void SetUp() override {
        engine::Prefs::Use(std::make_shared<engine::PrefsStore>(dir.path / "prefs.db"));
        Tarn::Pool::ClearAll();
        engine::Application::SetEditor(false);
        rt = std::make_unique<engine::Runtime>(std::make_unique<engine::ManualClock>());
        cheat = rt->scene().CreateObject("CheatCode")->Add<_TarnModules::CheatCode>();
        listener = engine::Log::AddListener(
            [this](const std::string& m, const std::string&, engine::LogType) { logs.push_back(m); });
    }
    void TearDown() override {
        // The listener captures `this`, so it has to go before the fixture does.
        engine::Log::RemoveListener(listener);
        // The runtime ends while the test's store is still installed.
        rt.reset();
        engine::Application::SetEditor(false);
        Tarn::Pool::ClearAll();
        engine::Prefs::Use(nullptr);
    }
    // One GUI pass of the console, with whatever input was scripted on `gui` before.
    void Pass() {
        gui.BeginFrame();
        cheat->OnGUI(gui);
        gui.EndFrame();
    }
    // A press takes effect only in a pass, so it is scripted first.
    void Press(const std::string& text) {
        gui.PressButton(text);
        Pass();
    }
    bool Logged(const std::string& needle) const {
        for (const auto& l : logs)
            if (l.find(needle) != std::string::npos) return true;
        return false;
    }
};
