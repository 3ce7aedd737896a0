#pragma once
// The files of one folder served as a web page: the page's own types (the browser refuses to
// compile wasm or install a manifest served under another), gzip when the client takes it, and
// nothing outside the folder.
#include <filesystem>
#include <optional>
#include <string>

namespace Tarn::DevServer {

// The media type of a served file, by its extension ("application/octet-stream" when unknown).
std::string MediaType(const std::string& path);

// The file a request path names inside `root`, or nullopt when the path leaves it ("..",
// a second leading slash, a backslash, a NUL) or names nothing. "/" and folders give their
// index.html. `root` must be canonical.
std::optional<std::filesystem::path> FileInFolder(const std::filesystem::path& root, const std::string& requestPath,
                                                  bool* refused = nullptr);

// The gzip stream of `bytes`.
std::string Gzip(const std::string& bytes);

// Whether an Accept-Encoding header takes gzip (a "gzip;q=0" refuses it).
bool AcceptsGzip(const std::string& acceptEncoding);

}  // namespace Tarn::DevServer
