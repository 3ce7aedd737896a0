#include "engine/platform/FileWrite.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {

namespace {

std::function<void()>& SavedHook() {
    static std::function<void()> hook;
    return hook;
}

std::string Reason(const char* what, const std::filesystem::path& p) {
    return std::string(what) + " " + p.string() + ": " + std::strerror(errno);
}

}  // namespace

bool WriteFileAtomic(const std::filesystem::path& file, std::span<const std::uint8_t> bytes, std::string* error) {
    auto fail = [&](std::string why) {
        if (error) *error = std::move(why);
        return false;
    };
    // A device or pipe (/dev/stdout, /dev/full) is written in place: it cannot be replaced, and a
    // rename over it would put a plain file where the device was.
    struct stat st {};
    if (::stat(file.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
        int out = ::open(file.c_str(), O_WRONLY | O_TRUNC);
        if (out < 0) return fail(Reason("Could not open", file));
        const std::uint8_t* p = bytes.data();
        std::size_t left = bytes.size();
        while (left > 0) {
            ssize_t n = ::write(out, p, left);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                std::string why = Reason("Could not write", file);
                ::close(out);
                return fail(why);
            }
            p += n;
            left -= static_cast<std::size_t>(n);
        }
        if (::close(out) != 0) return fail(Reason("Could not close", file));
        return true;
    }
    const std::filesystem::path dir = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
    // A unique name next to the target, so the rename stays on one file system.
    std::string tmpl = (dir / ("." + file.filename().string() + ".XXXXXX")).string();
    int fd = ::mkstemp(tmpl.data());
    if (fd < 0) return fail(Reason("Could not create a temporary file for", file));
    const std::filesystem::path tmp = tmpl;
    auto abandon = [&](std::string why) {
        if (fd >= 0) ::close(fd);
        ::unlink(tmp.c_str());
        return fail(std::move(why));
    };
    // Readable like a file the program would create with plain open().
    mode_t mask = ::umask(0);
    ::umask(mask);
    if (::fchmod(fd, 0666 & ~mask) != 0) return abandon(Reason("Could not set the mode of", tmp));
    const std::uint8_t* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return abandon(Reason("Could not write", file));
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0) return abandon(Reason("Could not sync", file));
    int closed = ::close(fd);
    fd = -1;
    if (closed != 0) return abandon(Reason("Could not close", file));
    if (::rename(tmp.c_str(), file.c_str()) != 0) return abandon(Reason("Could not replace", file));
    // The rename itself is durable once the folder is synced; a folder that cannot be opened for
    // that still holds the complete file.
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    NotifySaved();
    return true;
}

void SetSavedHook(std::function<void()> hook) { SavedHook() = std::move(hook); }

void NotifySaved() {
    if (SavedHook()) SavedHook()();
}

bool WriteFileAtomic(const std::filesystem::path& file, std::string_view text, std::string* error) {
    return WriteFileAtomic(
        file, std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), error);
}

}  // namespace engine
