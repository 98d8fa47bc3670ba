#include "linux/xdg_url_opener.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <string>

extern char** environ;

namespace mirtok::host {
namespace {

// The children we started and have not reaped yet: a signal handler sees only program-wide
// state, so this is the one place that keeps it. A slot holds 0 when free, -1 while a child
// is being started. With every slot taken (64 browsers still opening) nothing more is
// started, so that no child goes untracked.
constexpr std::size_t maxChildren = 64;
constexpr pid_t starting = -1;
std::array<std::atomic<pid_t>, maxChildren> children{};
struct sigaction previousAction = {};

static_assert(std::atomic<pid_t>::is_always_lock_free);

// Async-signal-safe: lock-free atomics and waitpid only.
void reapChildren() {
    for (std::atomic<pid_t>& slot : children) {
        pid_t pid = slot.load();
        if (pid <= 0) {
            continue;
        }
        const pid_t r = waitpid(pid, nullptr, WNOHANG);
        if (r == pid || (r < 0 && errno == ECHILD)) {
            slot.compare_exchange_strong(pid, 0);
        }
    }
}

void onChildExit(int signal, siginfo_t* info, void* context) {
    const int savedErrno = errno;
    reapChildren();
    errno = savedErrno;
    // Whoever handled SIGCHLD before us still gets it.
    if (previousAction.sa_flags & SA_SIGINFO) {
        if (previousAction.sa_sigaction != nullptr) {
            previousAction.sa_sigaction(signal, info, context);
        }
    } else if (previousAction.sa_handler != SIG_DFL && previousAction.sa_handler != SIG_IGN) {
        previousAction.sa_handler(signal);
    }
}

void installReaper() {
    static std::once_flag once;
    std::call_once(once, [] {
        // A program started with SIGCHLD ignored has its children reaped by the kernel.
        sigaction(SIGCHLD, nullptr, &previousAction);
        if (!(previousAction.sa_flags & SA_SIGINFO) && previousAction.sa_handler == SIG_IGN) {
            return;
        }
        struct sigaction action = {};
        action.sa_sigaction = &onChildExit;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_SIGINFO | SA_RESTART | SA_NOCLDSTOP;
        sigaction(SIGCHLD, &action, &previousAction);
    });
}

std::atomic<pid_t>* reserveSlot() {
    for (std::atomic<pid_t>& slot : children) {
        pid_t empty = 0;
        if (slot.compare_exchange_strong(empty, starting)) {
            return &slot;
        }
    }
    return nullptr;
}

// The child starts clean: default signal handling and mask, stdin from /dev/null, none of
// our descriptors, and a session of its own, so that a browser it starts outlives the game.
class SpawnSetup {
  public:
    SpawnSetup() {
        posix_spawn_file_actions_init(&actions_);
        posix_spawn_file_actions_addopen(&actions_, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addclosefrom_np(&actions_, STDERR_FILENO + 1);
        posix_spawnattr_init(&attr_);
        sigset_t none;
        sigemptyset(&none);
        posix_spawnattr_setsigmask(&attr_, &none);
        sigset_t reset;
        sigemptyset(&reset);
        sigaddset(&reset, SIGCHLD);
        sigaddset(&reset, SIGPIPE);
        sigaddset(&reset, SIGINT);
        sigaddset(&reset, SIGTERM);
        posix_spawnattr_setsigdefault(&attr_, &reset);
        posix_spawnattr_setflags(
            &attr_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);
    }
    ~SpawnSetup() {
        posix_spawnattr_destroy(&attr_);
        posix_spawn_file_actions_destroy(&actions_);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    const posix_spawn_file_actions_t* actions() const { return &actions_; }
    const posix_spawnattr_t* attr() const { return &attr_; }

  private:
    posix_spawn_file_actions_t actions_;
    posix_spawnattr_t attr_;
};

}  // namespace

std::optional<pid_t> XdgUrlOpener::launch(std::string_view url) {
    installReaper();
    // Children whose end another thread's handler saw before they were remembered.
    reapChildren();
    std::atomic<pid_t>* const slot = reserveSlot();
    if (slot == nullptr) {
        return std::nullopt;
    }

    std::string program = "xdg-open";
    std::string address(url);
    char* argv[] = {program.data(), address.data(), nullptr};
    const SpawnSetup setup;

    // SIGCHLD waits on this thread until the child is remembered; if another thread takes
    // it meanwhile, the sweep below catches the child.
    sigset_t childSignal;
    sigset_t previousMask;
    sigemptyset(&childSignal);
    sigaddset(&childSignal, SIGCHLD);
    pthread_sigmask(SIG_BLOCK, &childSignal, &previousMask);
    pid_t pid = 0;
    const int error =
        posix_spawnp(&pid, program.c_str(), setup.actions(), setup.attr(), argv, environ);
    slot->store(error == 0 ? pid : 0);
    pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
    reapChildren();
    if (error != 0) {
        return std::nullopt;
    }
    return pid;
}

}  // namespace mirtok::host
