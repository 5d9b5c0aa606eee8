// What the fuzz targets share: the scratch space of the process.
#pragma once

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fuzzing {

// Scratch space of one fuzzing process: a directory of its own in /dev/shm
// (or the system's temporary directory), made on first use and removed when
// the process ends normally. Every run reuses the same files in it.
inline const std::filesystem::path& scratchDir(const char* target)
{
    static const std::filesystem::path dir = [target] {
        std::error_code ec;
        std::filesystem::path base =
            std::filesystem::is_directory("/dev/shm", ec) ? std::filesystem::path("/dev/shm")
                                                           : std::filesystem::temp_directory_path();
        const std::string prefix = "vantrel-" + std::string(target) + "-";
        // A process that crashed left its directory behind: remove those of
        // processes that no longer run.
        std::vector<std::filesystem::path> stale;
        for (const auto& entry : std::filesystem::directory_iterator(base, ec)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind(prefix, 0) != 0)
                continue;
            const long pid = std::strtol(name.c_str() + prefix.size(), nullptr, 10);
            if (pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
                stale.push_back(entry.path());
        }
        for (const auto& p : stale)
            std::filesystem::remove_all(p, ec);
        std::filesystem::path d = base / (prefix + std::to_string(::getpid()));
        std::filesystem::create_directories(d);
        return d;
    }();
    static const bool cleanup = [] {
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(dir, ec);
        });
        return true;
    }();
    (void)cleanup;
    return dir;
}

// Replaces the file's content with the bytes; aborts when it cannot (a full
// disk would otherwise look like a reader finding).
inline void writeInput(const std::filesystem::path& file, const uint8_t* data, size_t size)
{
    std::FILE* f = std::fopen(file.c_str(), "wb");
    if (!f || (size > 0 && std::fwrite(data, 1, size, f) != size) || std::fclose(f) != 0) {
        std::perror(file.c_str());
        std::abort();
    }
}


} // namespace fuzzing
