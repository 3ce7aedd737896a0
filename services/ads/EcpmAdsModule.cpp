/*
 * Starts ad units one at a time in order of promised revenue and picks the best loaded one to
 * show. Load and Show hand a type outside eCPM mode straight to the default service, while
 * SetOnClick, IsLoaded and Hide cover the waterfall entries as well as the default in eCPM mode.
 * The load walk is a task that pauses between entries; Show judges afresh what is loaded by then,
 * so the two share no chosen unit.
 */
#include "services/ads/EcpmAdsModule.h"

#include <sstream>

#include "services/ads/MediationModule.h"

namespace Tarn {

namespace {
// Stream formatting keeps the log short: 2.5 gives "2.5", where std::to_string would give
// "2.500000".
std::string ToText(double v) {
    std::ostringstream s;
    s << v;
    return s.str();
}
}  // namespace

std::vector<EcpmAdConfig>& EcpmAdsWaterfall(std::vector<EcpmAdConfig>& ads, std::vector<EcpmAdConfig>& waterfall) {
    if (!waterfall.empty()) return waterfall;
    // Writing the bound as i + 1 keeps an empty list from wrapping below zero. Values 2, 5, 3
    // become 5, 2, 3 after the first pass and 5, 3, 2 after the second.
    for (std::size_t i = 0; i + 1 < ads.size(); ++i)
        for (std::size_t j = i + 1; j < ads.size(); ++j)
            if (ads[i].Ecpm < ads[j].Ecpm) std::swap(ads[i], ads[j]);
    waterfall = ads;
    return waterfall;
}

std::vector<std::shared_ptr<IAdsService>> MakeEcpmAdsList(std::shared_ptr<engine::AdNetwork> network,
                                                          std::vector<EcpmAdConfig>& waterfall, bool isAcceptConsent) {
    std::vector<std::shared_ptr<IAdsService>> out;
    for (EcpmAdConfig& entry : waterfall) {
        auto module = std::make_shared<MediationModule>(network);
        // Init trims the identifiers inside entry.Config itself, so the waterfall is taken by
        // non-const reference.
        module->Init(entry.Config, isAcceptConsent, true, nullptr, nullptr);
        out.push_back(std::make_shared<EcpmUnitAds>(module, entry.Ecpm));
    }
    return out;
}

void EcpmAdsModule::Load(AdsEnum type, AdsCallback callback) {
    if (!IsUseEcpm(type)) {
        m_DefaultAds->Load(type, std::move(callback));
        return;
    }
    // There is one task for all types, so an eCPM load of one type also ends a running walk for
    // another.
    m_LoadTask.Stop();
    m_LoadTask = engine::StartTask(m_LoadRunner, IE_LoadAdsOptions(this, type, std::move(callback)));
}

engine::Task EcpmAdsModule::IE_LoadAdsOptions(EcpmAdsModule* self, AdsEnum type, AdsCallback callback) {
    const std::string name = AdsEnumName(type);
    auto& list = self->m_ListEcpmAds;
    bool loaded = false;
    for (std::size_t i = 0; i < list.size() && !loaded; ++i) {
        if (list[i]->GetInfo(type).empty()) continue;
        if (self->m_DefaultAds->IsLoaded(type) && self->m_DefaultAds->GetEcpm(type) > list[i]->GetEcpm(type)) {
            AdsStateData::DebugLog(name + " Already Loaded default ads better ecpm: " +
                                   ToText(self->m_DefaultAds->GetEcpm(type)));
            loaded = true;
            break;
        }
        // A better entry may have finished during a later entry's wait. The break leaves only this
        // inner loop, hence the flag test after it.
        for (std::size_t j = 0; j < i; ++j) {
            if (list[j]->GetInfo(type).empty() || !list[j]->IsLoaded(type)) continue;
            AdsStateData::DebugLog(name + " Already Loaded ads ecpm: " + ToText(list[j]->GetEcpm(type)));
            loaded = true;
            break;
        }
        if (loaded) break;
        if (list[i]->IsLoaded(type)) {
            AdsStateData::DebugLog(name + " Already Loaded ads ecpm: " + ToText(list[i]->GetEcpm(type)));
            loaded = true;
            break;
        }
        AdsStateData::DebugLog(name + " Load ads ecpm:" + ToText(list[i]->GetEcpm(type)));
        list[i]->Load(type, nullptr);
        // With three entries that never load, the loads start at 0, 2.5 and 5 seconds and the
        // callback comes at 7.5. An entry that finishes in the last wait is caught by the IsLoaded
        // call below.
        co_await engine::WaitRealSeconds{2.5f};
    }
    // The caller hears how the walk ended.
    AdsStateData::SafeInvoke(callback, loaded || self->IsLoaded(type) ? AdsEventArgs::DONE : AdsEventArgs::FAIL);
}

void EcpmAdsModule::Show(AdsEnum type, AdsCallback callback) {
    if (!IsUseEcpm(type)) {
        m_DefaultAds->Show(type, std::move(callback));
        return;
    }
    IAdsService* best = m_DefaultAds.get();
    // An unloaded default must give way first: if it promised 10, a loaded entry at 3 would never
    // beat it in the comparison below. With nothing loaded, the default stays and its Show gives
    // the answer.
    if (!best->IsLoaded(type))
        for (auto& a : m_ListEcpmAds)
            if (a->IsLoaded(type)) {
                best = a.get();
                break;
            }
    for (auto& a : m_ListEcpmAds)
        if (a->GetEcpm(type) > best->GetEcpm(type) && a->IsLoaded(type)) best = a.get();
    AdsStateData::DebugLog(std::string(AdsEnumName(type)) + " Show Best Ecpm: " + ToText(best->GetEcpm(type)));
    best->Show(type, std::move(callback));
}

void EcpmAdsModule::SetOnClick(AdsEnum type, std::function<void()> callback) {
    if (IsUseEcpm(type))
        for (auto& a : m_ListEcpmAds) a->SetOnClick(type, callback);
    // The entries above take copies, so the move has to come last.
    m_DefaultAds->SetOnClick(type, std::move(callback));
}

bool EcpmAdsModule::IsLoaded(AdsEnum type) {
    if (IsUseEcpm(type))
        for (auto& a : m_ListEcpmAds)
            if (a->IsLoaded(type)) return true;
    return m_DefaultAds->IsLoaded(type);
}

void EcpmAdsModule::Hide(AdsEnum type) {
    if (IsUseEcpm(type))
        for (auto& a : m_ListEcpmAds) a->Hide(type);
    m_DefaultAds->Hide(type);
}

}  // namespace Tarn
