#pragma once
// One game per data folder: an exclusive lock on <folder>/tarn.lock, held for the life of this
// object. A second game on the same folder would race the first one's saves; it is refused instead.
// The lock goes with the process, so a crashed game never leaves the folder locked.
#include <filesystem>
#include <memory>
#include <string>

namespace engine {

class DataFolderLock {
public:
    static constexpr const char* kFileName = "tarn.lock";
    // The lock, or null with the reason (held by another process, folder not writable) in *error.
    static std::unique_ptr<DataFolderLock> Acquire(const std::filesystem::path& folder, std::string* error = nullptr);
    ~DataFolderLock();
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;

private:
    explicit DataFolderLock(int fd) : m_Fd(fd) {}
    int m_Fd;
};

}  // namespace engine
