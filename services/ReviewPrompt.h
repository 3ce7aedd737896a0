#pragma once
// The in-app review: request a flow, then launch it; on an error at either step the store page
// opens instead. The callback runs once the prompt is settled, whatever happened.
#include <functional>
#include <memory>
#include <string>

#include "services/ServicesConfig.h"
#include "services/Support.h"

namespace engine {
class Object;
}

namespace Tarn {

class ReviewPrompt {
public:
    // The platform's review service; left empty, the simulation of the "reviewService" setting is
    // bound at the first prompt ("none": no service, straight to the store page).
    std::shared_ptr<IReviewService> service;

    // Answers are dropped once owner is gone.
    void Run(const ServicesSettings& settings, engine::Object* owner, std::function<void()> openStorePage,
             std::function<void()> callback);
};

}  // namespace Tarn
