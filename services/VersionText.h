#pragma once
// Small text helpers of the services: version numbers and URL escaping.
#include <string>

namespace Tarn {

// major * 1000 + minor from "major.minor[.patch]" (14.2.1 gives 14002); unreadable parts count 0.
int DeviceVersionCode(const std::string& version);
// Percent-escapes everything but letters, digits and -_.~; a space becomes %20.
std::string EscapeUrl(const std::string& url);

}  // namespace Tarn
