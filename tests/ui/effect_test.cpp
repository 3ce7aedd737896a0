// EffectUI on a bare scene: fades run as named sequences that a second call stops without
// completing; objects without an effect switch at once; the group's screen lists.
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/Entity.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiRect.h"
#include "framework/Controllers.h"
#include "framework/Game.h"
#include "framework/Pool.h"
#include "ui/EffectUI.h"
#include "ui/ScreenUI.h"
#include "ui/UIGroup.h"

namespace {

using Tarn::EffectUI;

// A manual clock drives the runtime, so time moves just when rt.Step is called and fades can be
// checked at chosen moments. The pool is static and outlives a test, so it is cleared on both
// sides of each one.
class Effects : public ::testing::Test {
protected:
    static constexpr double kFrame = 1.0 / 60.0;
    engine::Runtime rt{std::make_unique<engine::ManualClock>()};

    void SetUp() override {
        Tarn::Pool::ClearAll();
        rt.Service<engine::TweenManager>();
    }
    void TearDown() override { Tarn::Pool::ClearAll(); }

    void StepSeconds(double seconds) {
        // The 1e-9 slack stops rounding in the summed frames from adding one: 0.1 s is six frames,
        // not seven.
        for (double t = 0; t < seconds - 1e-9; t += kFrame) rt.Step(kFrame);
    }
    // An object fading both ways over 0.3 s.
    engine::Entity* Faded(const char* name, bool active = true) {
        engine::Entity* go = active ? rt.scene().CreateObject(name) : rt.scene().CreateInactive(name);
        go->Add<engine::UiRect>();
        go->Add<engine::FadeGroup>();
        // One EffectUI per direction sits on the same object, SHOW first; the naming test reads
        // them back in that order.
        for (auto action : {EffectUI::ActionType::SHOW, EffectUI::ActionType::HIDE}) {
            auto* e = go->Add<EffectUI>();
            e->action = action;
            e->effect = EffectUI::EffectType::GROUP_CANVAS_FADE;
        }
        return go;
    }
    static float Alpha(engine::Entity* go) { return go->Get<engine::FadeGroup>()->alpha; }
};

TEST_F(Effects, TheEffectIsNamedByDirectionAndObject) {
    engine::Entity* go = Faded("Screen");
    std::vector<EffectUI*> effects;
    go->GetAll<EffectUI>(effects);
    EXPECT_EQ(effects[0]->EffectID(), "EffectUI_SHOW" + std::to_string(go->ObjectId()));
    EXPECT_EQ(effects[1]->EffectID(), "EffectUI_HIDE" + std::to_string(go->ObjectId()));
}

TEST_F(Effects, ASecondHideStopsTheFirstWithoutCompletingIt) {
    engine::Entity* go = Faded("Screen");
    // This fade would end at 0.3 s. The second call at 0.2 s restarts it, so at 0.35 s the object
    // must still be on, and at 0.6 s, past the new end at 0.5 s, it is off.
    EffectUI::DoShowHide(go, false);
    StepSeconds(0.2);
    EXPECT_LT(Alpha(go), 1.0f);
    EffectUI::DoShowHide(go, false);
    EXPECT_FLOAT_EQ(Alpha(go), 1.0f);  // the fade starts over
    StepSeconds(0.15);                 // past the end of the first fade
    EXPECT_TRUE(go->ownActive());     // its completion (switching off) never ran
    StepSeconds(0.25);
    EXPECT_FALSE(go->ownActive());
    EXPECT_FLOAT_EQ(Alpha(go), 1.0f);  // ready to be switched on at once later
}

TEST_F(Effects, AShowDuringAHideKeepsTheObjectOn) {
    engine::Entity* go = Faded("Screen");
    EffectUI::DoShowHide(go, false);
    StepSeconds(0.1);
    // The hide has to be stopped here: its completion, due at 0.3 s, would otherwise switch the
    // object off during the show.
    EffectUI::DoShowHide(go, true);
    EXPECT_FLOAT_EQ(Alpha(go), 0.0f);
    StepSeconds(0.5);
    EXPECT_TRUE(go->ownActive());
    EXPECT_FLOAT_EQ(Alpha(go), 1.0f);
    EXPECT_TRUE(go->Get<engine::FadeGroup>()->blocksRaycasts);
}

TEST_F(Effects, HidingWhatIsAlreadyOffDoesNotFlashIt) {
    engine::Entity* go = Faded("Screen", false);
    EffectUI::DoShowHide(go, false);
    // Thirty frames are 0.5 s, longer than the fade, and the flag is checked on each of them,
    // starting before the first step, so even a brief switch-on is caught.
    for (int i = 0; i < 30; ++i) {
        EXPECT_FALSE(go->ownActive());
        rt.Step(kFrame);
    }
}

TEST_F(Effects, WithoutAnEffectOrWithAnInstantOneTheObjectSwitchesAtOnce) {
    engine::Entity* plain = rt.scene().CreateObject("Plain");
    engine::Entity* instant = rt.scene().CreateObject("Instant");
    // There is no SHOW effect on this object, so switching it back on goes the way of an object
    // without an effect.
    instant->Add<EffectUI>()->action = EffectUI::ActionType::HIDE;  // INSTANTLY by default
    for (engine::Entity* go : {plain, instant}) {
        EffectUI::DoShowHide(go, false);
        EXPECT_FALSE(go->ownActive()) << go->name();
        EffectUI::DoShowHide(go, true);
        EXPECT_TRUE(go->ownActive()) << go->name();
    }
}

TEST_F(Effects, ShowingAScreenAppliesItsLists) {
    engine::Entity* root = rt.scene().CreateObject("UI");
    auto* group = root->Add<Tarn::UIGroup>();
    auto screen = [&](const char* name) {
        engine::Entity* go = Faded(name);
        go->transform().SetParent(&root->transform(), false);
        return go->Add<Tarn::ScreenUI>();
    };
    Tarn::ScreenUI* a = screen("A");
    Tarn::ScreenUI* faded = screen("Faded");
    Tarn::ScreenUI* cut = screen("Cut");
    Tarn::ScreenUI* other = screen("Other");
    // Both screens carry the same fade; being in the no-effect list is what makes cut go at once.
    a->listHideHaveEffect = {faded};
    a->listHideNoEffect = {cut};
    a->entity()->SetActive(false);

    group->ShowScreen(a);
    EXPECT_TRUE(a->entity()->ownActive());
    EXPECT_FALSE(cut->entity()->ownActive());
    EXPECT_TRUE(faded->entity()->ownActive());  // fading out
    EXPECT_TRUE(other->entity()->ownActive());  // in neither list
    StepSeconds(0.4);
    EXPECT_FALSE(faded->entity()->ownActive());

    // Now other goes at once too, though it is in neither list; a, the screen being shown, is
    // exempt.
    a->isHideAllOtherScreen = true;
    group->ShowScreen(a);
    EXPECT_FALSE(other->entity()->ownActive());
    EXPECT_TRUE(a->entity()->ownActive());
}

}  // namespace
