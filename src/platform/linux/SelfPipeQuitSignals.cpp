#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <array>
#include <atomic>
#include <cerrno>

#include "platform/QuitSignals.h"

namespace velnor::platform {

namespace {

constexpr std::array kSignals = {SIGTERM, SIGINT, SIGHUP};

// The write end of the pipe, for the handler; -1 while nobody watches.
std::atomic<int> writeEnd{-1};
// Set by the handler before anything else, so that whoever asks (the window about to be
// shown) knows of the signal at once, without waiting for the event loop to read the pipe.
std::atomic<bool> arrived{false};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

extern "C" void onQuitSignal(int signal) {
    // Only async-signal-safe calls here: a lock-free flag and one byte into the pipe, errno
    // left as it was.
    const int saved = errno;
    const int fd = writeEnd.load();
    if (fd >= 0) {
        arrived.store(true);
        const unsigned char byte = static_cast<unsigned char>(signal);
        [[maybe_unused]] const ssize_t n = ::write(fd, &byte, 1);
    }
    errno = saved;
}

// The handler writes the signal's number into a pipe (whichever thread it lands on); the main
// thread's event loop reads it.
class SelfPipeQuitSignals final : public QuitSignals {
public:
    SelfPipeQuitSignals(int readEnd, int writeFd) : readEnd_(readEnd), writeEnd_(writeFd) {
        notifier_ = std::make_unique<QSocketNotifier>(readEnd_, QSocketNotifier::Read);
        connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { drain(); });
        arrived.store(false);
        writeEnd.store(writeEnd_);
        struct sigaction action {};
        action.sa_handler = onQuitSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        for (size_t i = 0; i < kSignals.size(); ++i) {
            // A signal ignored at launch (nohup's SIGHUP) stays ignored: whoever started the
            // app asked for it to outlive that signal.
            ::sigaction(kSignals[i], nullptr, &previous_[i]);
            taken_[i] = previous_[i].sa_handler != SIG_IGN;
            if (taken_[i])
                ::sigaction(kSignals[i], &action, nullptr);
        }
    }
    ~SelfPipeQuitSignals() override {
        for (size_t i = 0; i < kSignals.size(); ++i)
            if (taken_[i])
                ::sigaction(kSignals[i], &previous_[i], nullptr);
        writeEnd.store(-1);
        notifier_.reset();
        ::close(readEnd_);
        ::close(writeEnd_);
    }

    void deliverWaiting() override { drain(); }
    bool hasArrived() const override { return arrived.load(); }

private:
    void drain() {
        int last = 0;
        unsigned char bytes[64];
        for (;;) {
            const ssize_t n = ::read(readEnd_, bytes, sizeof bytes);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            last = bytes[n - 1];
        }
        if (last)
            emit quitRequested(last);
    }

    int readEnd_;
    int writeEnd_;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::array<struct sigaction, kSignals.size()> previous_{};
    std::array<bool, kSignals.size()> taken_{};
};

}  // namespace

std::unique_ptr<QuitSignals> watchQuitSignals() {
    if (writeEnd.load() >= 0)
        return nullptr;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return nullptr;
    return std::make_unique<SelfPipeQuitSignals>(fds[0], fds[1]);
}

}  // namespace velnor::platform
