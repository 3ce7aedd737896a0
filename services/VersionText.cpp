/*
 * Packs a version string into one integer that can be compared, and encodes text byte by byte for
 * use within a URL.
 */
#include "services/VersionText.h"

#include <cctype>

namespace Tarn {

int DeviceVersionCode(const std::string& version) {
    auto dot = version.find('.');
    auto num = [](const std::string& s) {
        try {
            return std::stoi(s);
        } catch (...) {
            return 0;
        }
    };
    // Without a dot, find gives npos and substr takes the whole string, so "14" becomes 14000.
    int major = num(version.substr(0, dot));
    int minor = 0;
    if (dot != std::string::npos) {
        std::string rest = version.substr(dot + 1);
        minor = num(rest.substr(0, rest.find('.')));
    }
    return major * 1000 + minor;
}

std::string EscapeUrl(const std::string& url) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : url) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') out += static_cast<char>(c);
        else if (c == ' ') out += "%20";
        else {
            out += '%';
            // High four bits first, then the low four: '/' is 0x2F and becomes "%2F". A '%' is
            // escaped too, so encoding twice changes the result.
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

}  // namespace Tarn
