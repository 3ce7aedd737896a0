#pragma once
// What the player sees of the simulated ad network: the banner at the bottom of the screen and a
// full-screen ad (interstitial or rewarded) with its countdown and close button, drawn over the
// game on their own canvas; and the consent screen. Game input is held while an ad shows.
#include "engine/core/Component.h"

namespace engine {
class Entity;
class Scene;
class Image;
class Text;
class Button;
class SimulatedAdNetwork;
class PointerEventSystem;
class UiRect;
}  // namespace engine
class TouchPlugDoor;

namespace Tarn {

class ServicesController;
class ConsentController;

class AdsView : public engine::Component {
public:
    engine::SimulatedAdNetwork* network = nullptr;
    ServicesController* services = nullptr;
    engine::PointerEventSystem* pointer = nullptr;
    TouchPlugDoor* touchPlug = nullptr;
    engine::UiRect* strip = nullptr;  // the game's white strip; the banner stays inside it

    engine::Entity* banner = nullptr;
    engine::UiRect* badge = nullptr;  // the "AD" mark and the banner's texts, kept inside it
    engine::Text* badgeText = nullptr;
    engine::Text* bannerText = nullptr;
    engine::Entity* fullScreen = nullptr;
    engine::Text* title = nullptr;
    engine::Text* countdown = nullptr;
    engine::Text* hint = nullptr;
    engine::Image* progress = nullptr;
    engine::Button* btnCloseAd = nullptr;

    void LateUpdate() override;

private:
    bool m_Blocking = false;
    bool m_PointerWas = true;
    bool m_DragWas = false;
};

// The ad canvas (banner and full-screen ad), above the game's interface.
AdsView* BuildAdsView(engine::Scene& scene, engine::SimulatedAdNetwork* network);
// The consent screen on its own canvas above everything, with the controller on an always-active
// object (the dispatcher finds it before it starts anything).
ConsentController* BuildConsentScreen(engine::Scene& scene);

}  // namespace Tarn
