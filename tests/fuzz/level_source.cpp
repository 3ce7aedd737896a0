// Level sources as designers write them: parsed, checked and converted, or refused with a
// file:line:col error, never a crash.
#include <exception>

#include "FuzzSupport.h"
#include "level/source/LevelSource.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tarn_fuzz::Quiet();
    try {
        auto level = Tarn::LevelSource::Parse(tarn_fuzz::Text(data, size), "fuzz.tarn");
        (void)Tarn::LevelSource::Convert(level);
        (void)Tarn::LevelSource::ShortestWin(level, 3);
    } catch (const std::exception&) {
    }
    return 0;
}
