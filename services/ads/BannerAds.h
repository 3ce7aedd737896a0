#pragma once
// The white backing of the banner on a separate banner canvas: its height follows the banner.
#include "engine/core/Component.h"
#include "engine/core/Entity.h"
#include "engine/ui/UiRect.h"

namespace Tarn {

class BannerAds : public engine::Component {
public:
    void SetBannerHeight(float height) {
        if (!m_RectTrans) m_RectTrans = entity()->Get<engine::UiRect>();
        if (m_RectTrans) m_RectTrans->sizeOffset = {m_RectTrans->sizeOffset.x, height};
    }

private:
    engine::UiRect* m_RectTrans = nullptr;
};

}  // namespace Tarn
