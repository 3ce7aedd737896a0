#pragma once
// The benchmarks' crowd scene: the game's runtime prepared as the game prepares it, an open
// 14 x 18 field and N humans from the game's template in rows at one end. Send() makes them run
// to the other end and back, as in an encounter.
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/game/GameScene.h"
#include "engine/core/Entity.h"
#include "engine/core/Runtime.h"
#include "engine/nav/NavComponents.h"
#include "engine/platform/Prefs.h"
#include "framework/Controllers.h"
#include "framework/Pool.h"
#include "puzzle/Human.h"
#include "puzzle/PuzzleTemplates.h"

class RunningHumans {
public:
    explicit RunningHumans(int n)
        : m_Prefs(std::filesystem::temp_directory_path() /
                  ("tarn-bench-humans-" + std::to_string(std::random_device{}()) + ".sqlite")) {
        engine::Prefs::Use(std::make_shared<engine::PrefsStore>(m_Prefs));
        Tarn::Pool::ClearAll();
        Tarn::Controllers::Clear();
        rt = std::make_unique<engine::Runtime>(std::make_unique<engine::ManualClock>());
        Tarn::GameSceneOptions options;
        options.assetsDir = std::filesystem::path(TARN_BINARY_DIR) / "assets";
        Tarn::PrepareGameRuntime(*rt, options);
        field = rt->scene().CreateObject("Field");
        auto* surface = field->Add<engine::WalkSurface>();
        surface->size = {14, 18};
        surface->BuildNavMesh();
        for (int i = 0; i < n; ++i) {
            engine::Entity* go = PuzzleAssets::Instantiate(PuzzleAssets::HumanTemplate(), field);
            go->transform().set_position(Slot(i, -8));
            m_Humans.push_back(go->Get<Human>());
        }
        rt->Step(kFrame);
    }
    ~RunningHumans() {
        rt.reset();
        Tarn::Pool::ClearAll();
        Tarn::Controllers::Clear();
        engine::Prefs::Use(nullptr);
        std::error_code ec;
        std::filesystem::remove(m_Prefs, ec);
    }
    RunningHumans(const RunningHumans&) = delete;
    RunningHumans& operator=(const RunningHumans&) = delete;

    static constexpr double kFrame = 1.0 / 60.0;
    std::unique_ptr<engine::Runtime> rt;
    engine::Entity* field = nullptr;

    // Every human to its place at the far end, or back.
    void Send() {
        for (std::size_t i = 0; i < m_Humans.size(); ++i)
            m_Humans[i]->SetDesPoint(Slot(static_cast<int>(i), m_Forward ? 3.0f : -8.0f));
        m_Forward = !m_Forward;
    }

private:
    static engine::Vector3 Slot(int i, float z0) {
        constexpr int kCols = 25;
        return {-6.0f + 0.5f * static_cast<float>(i % kCols), 0, z0 + 0.5f * static_cast<float>(i / kCols)};
    }
    std::filesystem::path m_Prefs;
    std::vector<Human*> m_Humans;
    bool m_Forward = true;
};
