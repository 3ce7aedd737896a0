/*
 * Asks for a store review in two asynchronous steps, request then launch, and falls back to the
 * store page when there is no service or a step reports an error.
 */
#include "services/ReviewPrompt.h"

#include "engine/core/Log.h"
#include "engine/core/Object.h"

namespace Tarn {

void ReviewPrompt::Run(const ServicesSettings& settings, engine::Object* owner, std::function<void()> openStorePage,
                       std::function<void()> callback) {
    if (!service) {
        const std::string mode = settings.Get("reviewService");
        // With "none" the service stays empty, so the store page opens instead.
        if (mode != "none") service = std::make_shared<SimulatedReviewService>(mode);
    }
    auto done = std::make_shared<std::function<void()>>(std::move(callback));
    auto finish = [done] {
        if (*done) (*done)();
    };
    if (!service) {
        if (openStorePage) openStorePage();
        finish();
        return;
    }
    // Captured below, so the service object lives until the launch step has been started.
    auto review = service;
    engine::Ref<engine::Object> alive(owner);
    review->RequestReviewFlow([alive, review, openStorePage, finish](std::string error) {
        // Once the owner is gone, neither the store page nor the callback runs.
        if (!alive) return;
        if (!error.empty()) {
            engine::Log::Error("request review info error:" + error);
            if (openStorePage) openStorePage();
            finish();
            return;
        }
        review->LaunchReviewFlow([alive, openStorePage, finish](std::string error2) {
            if (!alive) return;
            if (!error2.empty()) {
                engine::Log::Error("launch review error:" + error2);
                if (openStorePage) openStorePage();
            }
            // Reached after a launch error too.
            finish();
        });
    });
}

}  // namespace Tarn
