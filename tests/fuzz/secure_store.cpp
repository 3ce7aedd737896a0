// The secure store's decode path: the first byte picks a stored cipher text taken as it is, or a
// record text stored properly and read back as the game reads its player record.
#include <memory>
#include <string>

#include "FuzzSupport.h"
#include "engine/platform/Prefs.h"
#include "framework/PlayerSecret.h"
#include "framework/SecurityPrefsStore.h"

namespace {
constexpr const char* kKey = "PlayerData";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tarn_fuzz::Quiet();
    // A fresh store per input: one kept across inputs would hold every unsaved change, slowing
    // each run more than the last.
    engine::Prefs::Use(std::make_shared<engine::PrefsStore>(":memory:"));
    if (size == 0) return 0;
    std::string text(tarn_fuzz::Text(data + 1, size - 1));
    if (data[0] & 1) {
        engine::Prefs::SetString(SecurityPrefsStore::PreferenceName(kKey), text);  // tampered cipher text
    } else {
        SecurityPrefsStore::SetString(kKey, text);
    }
    const std::string record = SecurityPrefsStore::GetString(kKey, "");
    (void)SecurityPrefsStore::GetInt(kKey, 0);
    (void)SecurityPrefsStore::GetFloat(kKey, 0);
    if (auto tree = engine::ParseJson(record)) {
        if (auto p = Tarn::PlayerSecret::FromJson(*tree)) (void)p->GetLastPlayDateTime();
    }
    return 0;
}
