/*
 * Takes an flock on a file in the data folder and ties it to an object owning the descriptor.
 * Acquire() returns that object or a reason, and the destructor gives the lock up by closing.
 */
#include "engine/platform/DataFolderLock.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace engine {

std::unique_ptr<DataFolderLock> DataFolderLock::Acquire(const std::filesystem::path& folder, std::string* error) {
    std::error_code ec;
    // The result is ignored because the open below fails and reports the reason if the folder is
    // missing.
    std::filesystem::create_directories(folder, ec);
    const std::filesystem::path file = folder / kFileName;
    // Without O_CLOEXEC a program started by the game would inherit the descriptor and could keep
    // the lock held.
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (error) *error = "cannot open " + file.string() + ": " + std::strerror(errno);
        return nullptr;
    }
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        // Saved first, since close() may overwrite errno.
        const int err = errno;
        ::close(fd);
        if (error) {
            *error = err == EWOULDBLOCK
                         ? "another game is already running on the data folder " + folder.string() + " (" +
                               kFileName + " is locked); close it first or give another --data-dir"
                         : "cannot lock " + file.string() + ": " + std::strerror(err);
        }
        return nullptr;
    }
    return std::unique_ptr<DataFolderLock>(new DataFolderLock(fd));
}

DataFolderLock::~DataFolderLock() {
    if (m_Fd >= 0) ::close(m_Fd);
}

}  // namespace engine
