/*
 * Maps the path of a web request to a file under one root folder and supplies what the answer
 * needs: a media type, gzip bytes and whether the client takes them. The path is checked twice,
 * first as text, piece by piece, then as the real location on disk after links are resolved. The
 * functions share no mutable state, so a caller can use them in any order and from several
 * threads.
 */
#include "StaticFiles.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <system_error>

namespace Tarn::DevServer {

std::string MediaType(const std::string& path) {
    static const std::map<std::string, std::string> kTypes = {
        {".html", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".mjs", "text/javascript; charset=utf-8"},
        {".wasm", "application/wasm"},
        {".webmanifest", "application/manifest+json"},
        {".json", "application/json"},
        {".css", "text/css; charset=utf-8"},
        {".png", "image/png"},
        {".svg", "image/svg+xml"},
        {".ico", "image/x-icon"},
        {".txt", "text/plain; charset=utf-8"},
        {".data", "application/octet-stream"},
    };
    // Lower-cased to match the table's keys: "/App.JS" looks up ".js". A path without an extension
    // gives an empty key, which is not in the table.
    std::string ext = std::filesystem::path(path).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    auto it = kTypes.find(ext);
    return it == kTypes.end() ? "application/octet-stream" : it->second;
}

std::optional<std::filesystem::path> FileInFolder(const std::filesystem::path& root, const std::string& requestPath,
                                                  bool* refused) {
    auto refuse = [&]() -> std::optional<std::filesystem::path> {
        if (refused) *refused = true;
        return std::nullopt;
    };
    // With an empty result, `refused` tells the two cases apart: true when the path would leave
    // the folder, false when it merely names nothing.
    if (refused) *refused = false;
    if (requestPath.empty() || requestPath[0] != '/') return refuse();
    // "//etc/passwd" reads as an absolute path to some joins; a backslash or NUL as a separator
    // or an end to others.
    if (requestPath.size() > 1 && requestPath[1] == '/') return refuse();
    if (requestPath.find('\\') != std::string::npos || requestPath.find('\0') != std::string::npos) return refuse();
    std::filesystem::path relative;
    std::size_t at = 1;
    // `<=` lets "/" through once with an empty part, so `relative` stays empty and the root itself
    // is meant. Empty and "." parts drop out: "/a//./b.js" becomes a/b.js.
    while (at <= requestPath.size()) {
        std::size_t slash = requestPath.find('/', at);
        std::string part = requestPath.substr(at, slash == std::string::npos ? std::string::npos : slash - at);
        if (part == "..") return refuse();
        if (!part.empty() && part != ".") relative /= part;
        if (slash == std::string::npos) break;
        at = slash + 1;
    }
    std::filesystem::path file = root / relative;
    std::error_code ec;
    if (std::filesystem::is_directory(file, ec)) file /= "index.html";
    auto real = std::filesystem::canonical(file, ec);
    // canonical needs the file to exist, so a missing one ends here without counting as refused.
    if (ec) return std::nullopt;
    // A link inside the folder may still point out of it.
    auto [r, f] = std::mismatch(root.begin(), root.end(), real.begin(), real.end());
    // Compared by whole path components: /srv/web2/x does not pass for root /srv/web, though the
    // text begins alike.
    if (r != root.end()) return refuse();
    if (!std::filesystem::is_regular_file(real, ec)) return std::nullopt;
    return real;
}

std::string Gzip(const std::string& bytes) {
    z_stream z{};
    // 16 + 15 window bits: a gzip header and trailer around the deflate stream.
    if (deflateInit2(&z, 9, Z_DEFLATED, 16 + 15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
    // Room for the whole stream, because deflate is called just once, with Z_FINISH.
    std::string out(deflateBound(&z, bytes.size()) + 32, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = static_cast<uInt>(bytes.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    int rc = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    // Empty means failure: even empty input gives a gzip header and trailer.
    return rc == Z_STREAM_END ? out : std::string{};
}

bool AcceptsGzip(const std::string& acceptEncoding) {
    std::size_t at = 0;
    while (at < acceptEncoding.size()) {
        std::size_t comma = acceptEncoding.find(',', at);
        std::string item = acceptEncoding.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        at = comma == std::string::npos ? acceptEncoding.size() : comma + 1;
        std::string name = item.substr(0, item.find(';'));
        name.erase(std::remove_if(name.begin(), name.end(), [](unsigned char c) { return std::isspace(c); }), name.end());
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
        // The first entry naming gzip or "*" decides. In "br, gzip;q=0.5", br is passed over and
        // 0.5 is above zero, so the answer is true.
        if (name != "gzip" && name != "*") continue;
        std::size_t q = item.find("q=");
        if (q != std::string::npos && std::strtod(item.c_str() + q + 2, nullptr) <= 0) return false;
        return true;
    }
    return false;
}

}  // namespace Tarn::DevServer
