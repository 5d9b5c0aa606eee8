// A folder held by one run at a time: two generations that write into one
// folder take turns, so that neither finds the other's files half made.
//
//     const FolderLock lock(directory, [&] { log("waiting for the other run"); });
//     ...                                      // write, back up, replace
//
// POSIX: flock on the folder itself, which leaves nothing behind and ends
// with the process, however it ends. Windows: the file "qvgen.tmp.lock" in
// the folder, opened for no one else to share and deleted when it is closed
// (also when the process ends). A folder that cannot be held (it is missing,
// or may not be written) is not held; the caller goes on and meets that.
// Paths are core texts (Windows-1252).
#pragma once

#include <functional>
#include <string>

class FolderLock {
public:
    // Waits until no other run holds folder and holds it while it lives;
    // waiting is called once, before the wait, when another run holds it.
    FolderLock(const std::string& folder, const std::function<void()>& waiting);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    bool held() const { return handle != noHandle; }

private:
    static constexpr long long noHandle = -1;
    long long handle = noHandle;   // the folder's descriptor; the lock file's HANDLE on Windows
};
