#include "storage/FolderUsage.h"

#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// Below this many top-level folders the threads would cost more than they save.
constexpr std::size_t folderCountForThreads = 64;
constexpr unsigned maxThreads = 4;

bool isDotEntry(const char* name) {
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

int openFolderAt(int parent, const char* name) {
    return openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// Every name is looked up relative to its open folder, so no path is resolved again from the root. The
// kind of an entry comes from the listing; only files (and entries of unknown kind) are asked about.
void walk(int folder, FolderUsage& usage, std::vector<std::string>* topFolders = nullptr) {
    DIR* listing = fdopendir(folder);
    if (!listing) {
        close(folder);
        return;
    }
    const int fd = dirfd(listing);
    while (const dirent* entry = readdir(listing)) {
        if (isDotEntry(entry->d_name))
            continue;
        unsigned char type = entry->d_type;
        struct stat info {};
        if (type == DT_UNKNOWN || type == DT_REG) {
            if (fstatat(fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            type = S_ISREG(info.st_mode) ? DT_REG : S_ISDIR(info.st_mode) ? DT_DIR : DT_UNKNOWN;
        }
        if (type == DT_REG) {
            usage.bytes += qint64(info.st_size);
            ++usage.files;
        } else if (type == DT_DIR) {
            if (topFolders) {
                topFolders->emplace_back(entry->d_name);
            } else if (const int child = openFolderAt(fd, entry->d_name); child >= 0) {
                walk(child, usage);
            }
        }
    }
    closedir(listing);
}

} // namespace

FolderUsage folderUsage(const QString& folder) {
    FolderUsage usage;
    const int root = open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (root < 0)
        return usage;
    // The files at the top are counted here; the folders there are walked afterwards.
    std::vector<std::string> folders;
    const int listed = dup(root);
    if (listed >= 0)
        walk(listed, usage, &folders);

    const unsigned threads = folders.size() < folderCountForThreads
                                 ? 1
                                 : std::clamp(std::thread::hardware_concurrency(), 1U, maxThreads);
    std::atomic<std::size_t> next{0};
    std::vector<FolderUsage> parts(threads);
    const auto work = [&](FolderUsage& part) {
        for (std::size_t i = next++; i < folders.size(); i = next++) {
            if (const int child = openFolderAt(root, folders[i].c_str()); child >= 0)
                walk(child, part);
        }
    };
    {
        std::vector<std::jthread> helpers;
        for (unsigned t = 1; t < threads; ++t)
            helpers.emplace_back([&, t] { work(parts[t]); });
        work(parts[0]);
    }
    close(root);
    for (const FolderUsage& part : parts) {
        usage.bytes += part.bytes;
        usage.files += part.files;
    }
    return usage;
}
