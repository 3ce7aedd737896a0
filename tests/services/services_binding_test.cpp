// The services facade binds its storage and JSON services once, on first use.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <random>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/platform/Application.h"
#include "engine/platform/Prefs.h"
#include "framework/Controllers.h"
#include "framework/DataService.h"
#include "framework/EventController.h"
#include "framework/Pool.h"
#include "services/ServicesController.h"

namespace {

using Tarn::ServicesController;

struct ServicesBinding : ::testing::Test {
    std::filesystem::path dir;
    std::unique_ptr<engine::Runtime> rt;

    void SetUp() override {
        dir = std::filesystem::temp_directory_path() / ("tarn-services-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(dir);
        engine::Prefs::Use(std::make_shared<engine::PrefsStore>(dir / "prefs.sqlite"));
        engine::Log::SetSink([](engine::LogType, const std::string&) {});
        Tarn::Pool::ClearAll();
        Tarn::Controllers::Clear();
        rt = std::make_unique<engine::Runtime>(std::make_unique<engine::ManualClock>());
    }
    void TearDown() override {
        rt.reset();
        engine::Application::SetEditor(false);
        engine::Prefs::Use(nullptr);
        engine::Log::SetSink(nullptr);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    ServicesController* Make() { return rt->scene().CreateObject("Services")->Add<ServicesController>(); }
};

TEST_F(ServicesBinding, FirstAccessorBindsOnceAndRemoteIsThePlainStore) {
    ServicesController* s = Make();
    EXPECT_FALSE(s->IsBound());
    Tarn::IDataService* secure = s->DataSecure();
    EXPECT_TRUE(s->IsBound());
    ASSERT_NE(secure, nullptr);
    EXPECT_NE(dynamic_cast<Tarn::SecurePrefsStoreModule*>(secure), nullptr);
    EXPECT_NE(dynamic_cast<Tarn::PrefsStoreModule*>(s->DataNormal()), nullptr);
    // Pointer equality: the remote accessor returns the very object of the normal one, not a
    // second store of the same type.
    EXPECT_EQ(s->DataRemote(), s->DataNormal());
    EXPECT_NE(dynamic_cast<Tarn::LibraryJsonModule*>(s->Json()), nullptr);
    // Never bound again: the same objects every time, and the stores share the JSON service.
    EXPECT_EQ(s->DataSecure(), secure);
    EXPECT_EQ(secure->jsonService.get(), s->Json());
    EXPECT_EQ(s->DataNormal()->jsonService.get(), s->Json());
}

TEST_F(ServicesBinding, EditorBindsTheEditorSecureStore) {
    // Set before Init(), because the kind of secure store is chosen when binding happens, and that
    // happens once.
    engine::Application::SetEditor(true);
    ServicesController* s = Make();
    s->Init();
    EXPECT_NE(dynamic_cast<Tarn::SecurePrefsStoreUtilModule*>(s->DataSecure()), nullptr);
}

TEST_F(ServicesBinding, EditorAdMockIsLoadedAsTheConfigurationSays) {
    engine::Application::SetEditor(true);
    for (bool loaded : {false, true}) {
        SCOPED_TRACE(loaded);
        Tarn::Controllers::Clear();
        rt = std::make_unique<engine::Runtime>(std::make_unique<engine::ManualClock>());
        Tarn::ServicesConfig config;
        config.IsEditorAdsLoaded = loaded;
        engine::Entity* root = rt->scene().CreateInactive("Events");
        root->Add<Tarn::EventController>();
        auto* s = rt->scene().CreateObject("Services", root)->Add<ServicesController>();
        s->config = &config;
        s->isAdsEnabled = true;
        root->SetActive(true);
        ASSERT_NE(s->Ads(), nullptr);
        EXPECT_EQ(s->Ads()->GetInfo(Tarn::AdsEnum::INTERSTITIAL), "AdsMock");
        EXPECT_EQ(s->Ads()->IsLoaded(Tarn::AdsEnum::INTERSTITIAL), loaded);
        EXPECT_EQ(s->Ads()->IsLoaded(Tarn::AdsEnum::REWARD), loaded);
        rt.reset();
    }
}

TEST_F(ServicesBinding, RegistersUnderTheDispatcherAndBindsAtCreation) {
    engine::Entity* root = rt->scene().CreateInactive("Events");
    root->Add<Tarn::EventController>();
    auto* s = rt->scene().CreateObject("Services", root)->Add<ServicesController>();
    root->SetActive(true);
    EXPECT_EQ(Tarn::Controllers::Get<ServicesController>(), s);
    EXPECT_EQ(Tarn::_BaseBehaviour::Services(), s);
    EXPECT_TRUE(s->IsBound());

    // The stores work at once: a plain value written through the facade reads back.
    s->DataNormal()->SetInt("answer", 42);
    EXPECT_EQ(engine::Prefs::GetInt("answer", 0), 42);
    s->DataSecure()->SetString("secret", "hidden");
    EXPECT_EQ(s->DataSecure()->GetString("secret", ""), "hidden");
    EXPECT_FALSE(engine::Prefs::HasKey("secret"));  // stored under a hashed name
}

}  // namespace
