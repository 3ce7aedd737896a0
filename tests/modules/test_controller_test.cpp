// The development controller: the greeting label's endless bob and the space-key reload.
#include <gtest/gtest.h>

#include <cmath>

#include "ModulesFixture.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UiRect.h"
#include "engine/world/Input.h"
#include "framework/Pool.h"
#include "modules/TestController.h"
#include "ui/UIGroup.h"

TEST_F(ModulesFixture, GreetingBobsForEverAndSpaceReloads) {
    engine::Entity* uiGo = rt->scene().CreateObject("UIGroup");
    auto* group = uiGo->Add<Tarn::UIGroup>();
    // The group and its label are in place before BehaviourStart, which sets the label moving.
    Tarn::Pool::Set<Tarn::UIGroup>(group);
    group->textHello = rt->scene().CreateObject("textHello")->Add<engine::Text>();
    engine::UiRect* rect = group->textHello->uiRect();
    ASSERT_NE(rect, nullptr);
    rect->anchorPos.y = 300;
    auto* controller = rt->scene().CreateObject("TestController")->Add<Tarn::TestController>();
    controller->BehaviourStart();
    // Runs frames up to the given time and returns the label's height. Time only moves forward, so
    // calls need rising times.
    auto at = [&](double seconds) {
        while (rt->time < seconds - 1e-6) rt->Step(1.0 / 60);
        return rect->anchorPos.y;
    };
    // The label swings between 300 and 100, two seconds each way; the tolerance of 3 allows for
    // frames that miss the exact turning point.
    EXPECT_NEAR(at(2), 100, 3);
    EXPECT_NEAR(at(4), 300, 3);
    EXPECT_NEAR(at(6), 100, 3);

    int reloads = 0;
    // Counts reloads instead of loading a scene. It captures a local by reference, so it must be
    // cleared before the test ends.
    Tarn::TestController::loadFirstScene = [&] { ++reloads; };
    rt->Service<engine::InputSystem>().Push({.type = engine::InputEvent::Type::KeyDown, .key = engine::KeyCode::Space});
    // The pushed key takes effect with this frame, before the update by hand looks for it.
    rt->Step(1.0 / 60);
    controller->BehaviourUpdate(0);
    EXPECT_EQ(reloads, 1);
    EXPECT_TRUE(Logged("Reload Scene"));
    const float stopped = rect->anchorPos.y;
    at(7);
    EXPECT_FLOAT_EQ(rect->anchorPos.y, stopped);  // every motion was discarded
    Tarn::TestController::loadFirstScene = nullptr;
}
