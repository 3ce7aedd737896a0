/*
 * Fills a scene with one canvas holding two children, a panel and a label, both placed by anchors
 * so that they follow the screen size.
 */
#include "UiFixture.h"

#include "engine/core/Scene.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace desktop_test {

void BuildUiFixture(engine::Scene& scene) {
    auto* canvasGo = scene.CreateObject("Canvas");
    canvasGo->AddComponent<engine::Canvas>()->scaleFactor = 1;

    auto* panel = scene.CreateObject("Panel", canvasGo);
    panel->AddComponent<engine::Image>()->color = engine::Color::Red();
    auto* pr = panel->GetComponent<engine::RectTransform>();
    pr->anchorMin = {0, 0.5f};
    pr->anchorMax = {0.5f, 1};
    // A zero size delta makes the panel exactly its anchor area: on a 200 x 300 screen, x 0 to 100
    // and y 150 to 300 from the bottom.
    pr->sizeDelta = {0, 0};
    pr->anchoredPosition = {0, 0};

    auto* label = scene.CreateObject("Label", canvasGo);
    auto* text = label->AddComponent<engine::Text>();
    text->text = "Level 1";
    text->fontSize = 40;
    text->alignment = engine::TextAnchor::MiddleCenter;
    text->color = engine::Color::White();
    auto* lr = label->GetComponent<engine::RectTransform>();
    lr->anchorMin = {0, 0};
    lr->anchorMax = {1, 0};
    // With the pivot on the lower edge the 100 px height grows upwards from the screen's bottom.
    lr->pivot = {0.5f, 0};
    lr->anchoredPosition = {0, 0};
    lr->sizeDelta = {0, 100};
}

}  // namespace desktop_test
