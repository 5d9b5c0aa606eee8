#include "basics/runTemporaries.h"

#include "basics/encoding.h"

#include <atomic>
#include <cerrno>
#include <cstring>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <process.h>
#include <windows.h>
#else
#include <csignal>
#include <pthread.h>
#include <unistd.h>
#endif

namespace {

// One live temporary file: its native path, set while the slot is taken.
// free -> filling (the path being copied in) -> live -> free.
struct Slot {
    enum : int { free, filling, live };
    std::atomic<int> state{free};
    char path[4096];
};

// As many temporary files as a save of a model with many units holds at
// once; more are made all the same, but an interrupt may leave those behind.
constexpr int slotCount = 512;
Slot slots[slotCount];

static_assert(std::atomic<int>::is_always_lock_free, "the interrupt handler reads the slots");

void enlist(const std::string& native)
{
    if (native.size() >= sizeof slots[0].path)
        return;
    for (Slot& slot : slots) {
        int expected = Slot::free;
        if (slot.state.compare_exchange_strong(expected, Slot::filling)) {
            std::memcpy(slot.path, native.c_str(), native.size() + 1);
            slot.state.store(Slot::live);
            return;
        }
    }
}

void delist(const std::string& native)
{
    for (Slot& slot : slots) {
        if (slot.state.load() == Slot::live && native == slot.path) {
            int expected = Slot::live;
            if (slot.state.compare_exchange_strong(expected, Slot::filling))
                slot.state.store(Slot::free);
            return;
        }
    }
}

// Only reads the slots and removes files: safe in a signal handler.
void removeLive()
{
    for (Slot& slot : slots) {
        if (slot.state.load() == Slot::live) {
#ifdef _WIN32
            DeleteFileA(slot.path);
#else
            ::unlink(slot.path);
#endif
        }
    }
}

#ifdef _WIN32
std::string nativeOf(const std::string& path)
{
    return path;
}

long long processNumber()
{
    return _getpid();
}

// The console's interrupts come on a thread of their own; the default
// handler after this one ends the process.
BOOL WINAPI onConsoleInterrupt(DWORD event)
{
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT || event == CTRL_CLOSE_EVENT)
        removeLive();
    return FALSE;
}

// Nothing to hold off on Windows: the handler runs beside the creation.
struct InterruptsHeld {
    InterruptsHeld() {}
    ~InterruptsHeld() {}
    InterruptsHeld(const InterruptsHeld&) = delete;
    InterruptsHeld& operator=(const InterruptsHeld&) = delete;
};
#else
std::string nativeOf(const std::string& path)
{
    return nativePath(path);
}

long long processNumber()
{
    return ::getpid();
}

void onInterrupt(int signal)
{
    const int error = errno;
    removeLive();
    // Ends the process as the signal does by default, once the handler
    // returns and the signal is no longer blocked.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
    errno = error;
}

// SIGINT and SIGTERM wait while a temporary file is made and listed, so that
// none is made and left unlisted.
struct InterruptsHeld {
    InterruptsHeld()
    {
        sigset_t interrupts;
        sigemptyset(&interrupts);
        sigaddset(&interrupts, SIGINT);
        sigaddset(&interrupts, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &interrupts, &before);
    }
    ~InterruptsHeld()
    {
        const int error = errno;
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
        errno = error;
    }
    InterruptsHeld(const InterruptsHeld&) = delete;
    InterruptsHeld& operator=(const InterruptsHeld&) = delete;
    sigset_t before;
};
#endif

std::atomic<unsigned> serial{0};

}  // namespace

FileSystem::File createRunTemporary(const std::string& stem, std::string* path)
{
    FileSystem& files = fileSystem();
    const std::string prefix = stem + "-" + std::to_string(processNumber()) + "-";
    for (int attempt = 0; attempt < 100; ++attempt) {
        *path = prefix + std::to_string(++serial);
        const InterruptsHeld held;
        const FileSystem::File file = files.openForWriting(*path, FileSystem::Creation::exclusive);
        if (file != FileSystem::noFile) {
            enlist(nativeOf(*path));
            return file;
        }
        if (!lastSystemError().alreadyExists())
            return FileSystem::noFile;
    }
    return FileSystem::noFile;
}

std::string listRunTemporary(const std::string& stem)
{
    const std::string path = stem + "-" + std::to_string(processNumber()) + "-" + std::to_string(++serial);
    enlist(nativeOf(path));
    return path;
}

void forgetRunTemporary(const std::string& path)
{
    delist(nativeOf(path));
}

bool removeRunTemporary(const std::string& path)
{
    const bool removed = fileSystem().remove(path);
    forgetRunTemporary(path);
    return removed;
}

void removeRunTemporariesOnInterrupt()
{
#ifdef _WIN32
    SetConsoleCtrlHandler(onConsoleInterrupt, TRUE);
#else
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    sigaddset(&action.sa_mask, SIGINT);
    sigaddset(&action.sa_mask, SIGTERM);
    for (const int signal : {SIGINT, SIGTERM}) {
        // A signal ignored from the start (a job started in the background,
        // nohup) stays ignored.
        struct sigaction before {};
        if (sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN)
            continue;
        sigaction(signal, &action, nullptr);
    }
#endif
}
