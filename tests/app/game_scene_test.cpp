// The built game owns what its objects point at, however long the caller keeps the build's result.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "app/game/GameScene.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/platform/AdNetwork.h"
#include "engine/platform/Prefs.h"
#include "framework/Controllers.h"
#include "framework/Pool.h"
#include "level/GameConfig.h"
#include "services/ServicesController.h"

namespace {

namespace fs = std::filesystem;

// Ownership is watched through weak pointers, which never extend a lifetime. They must stay live
// after the build result goes out of scope, and must expire once the runtime, the pool and the
// controllers have let go.
TEST(GameSceneAssembly, WhatTheSceneUsesLivesUntilTheSceneIsGone) {
    // A random suffix gives each run its own preferences file, so runs side by side don't share
    // stored state.
    const fs::path prefs =
        fs::temp_directory_path() / ("tarn-assembly-" + std::to_string(std::random_device{}()) + ".sqlite");
    engine::Prefs::Use(std::make_shared<engine::PrefsStore>(prefs));
    engine::Log::SetSink([](engine::LogType, const std::string&) {});
    Tarn::Pool::ClearAll();
    Tarn::Controllers::Clear();
    auto rt = std::make_unique<engine::Runtime>(std::make_unique<engine::ManualClock>());

    std::weak_ptr<Tarn::ServicesConfig> servicesConfig;
    std::weak_ptr<Tarn::GameConfig> config;
    std::weak_ptr<engine::SimulatedAdNetwork> network;
    // A raw pointer, usable only while the runtime's scene exists; it is last read before the
    // runtime is reset.
    Tarn::ServicesController* services = nullptr;
    {
        Tarn::GameSceneOptions options;
        options.assetsDir = fs::path(TARN_BINARY_DIR) / "assets";
        options.ads = engine::AdScript::Honest();
        // The result dropped at once, as a front end's scene builder may.
        Tarn::GameScene scene = Tarn::BuildGameScene(*rt, options);
        servicesConfig = scene.servicesConfig;
        config = scene.config;
        network = scene.adNetwork;
        services = scene.services;
    }
    ASSERT_FALSE(servicesConfig.expired());
    // The address must match too: a live config is not enough if the controller points at a
    // different one.
    EXPECT_EQ(services->config, servicesConfig.lock().get());
    EXPECT_FALSE(config.expired());
    EXPECT_FALSE(network.expired());
    // Thirty steps of 1/60 advance the manual clock by half a second.
    for (int i = 0; i < 30; ++i) rt->Step(1.0 / 60);  // the services start-up reads its configuration
    EXPECT_FALSE(servicesConfig.expired());

    // All three holders are emptied before the expiry checks, since a reference left in any of
    // them would keep an object alive.
    rt.reset();
    Tarn::Pool::ClearAll();
    Tarn::Controllers::Clear();
    EXPECT_TRUE(servicesConfig.expired());  // nothing kept past the runtime
    EXPECT_TRUE(config.expired());
    EXPECT_TRUE(network.expired());
    engine::Prefs::Use(nullptr);
    engine::Log::SetSink(nullptr);
    // The error_code overload keeps a failed removal from throwing out of the test.
    std::error_code ec;
    fs::remove(prefs, ec);
}

}  // namespace
