// The game script reader (tarn --script FILE) on any text.
#include <string>

#include "FuzzSupport.h"
#include "app/game/GameScript.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tarn_fuzz::Quiet();
    std::string error;
    auto script = Tarn::ParseGameScript(tarn_fuzz::Text(data, size), "fuzz.txt", error);
    if (!script && error.empty()) __builtin_trap();  // a refusal always says why
    return 0;
}
