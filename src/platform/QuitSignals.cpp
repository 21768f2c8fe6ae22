/*
 * Turns termination signals into a Qt signal through a non-blocking pipe: the handler writes a
 * byte, the notifier sees it in the event loop, and its slot emits quitRequested. The pipe and the
 * flag are global to this code because a signal handler is given no object.
 */
#include "platform/QuitSignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int caught[] = {SIGTERM, SIGINT, SIGHUP};

int wakePipe[2] = {-1, -1};
volatile std::sig_atomic_t signalled = 0;

// Only async-signal-safe calls here.
void onSignal(int number) {
    if (signalled) {
        std::signal(number, SIG_DFL);
        // A signal is blocked while its own handler runs, so the raised one takes effect when this
        // handler returns.
        std::raise(number);
        return;
    }
    signalled = 1;
    const char byte = 1;
    // write may change errno, which the interrupted code may be about to read.
    const int saved = errno;
    (void)!::write(wakePipe[1], &byte, 1);
    errno = saved;
}

} // namespace

QuitSignals::QuitSignals(QObject* parent) : QObject(parent) {
    signalled = 0;
    if (::pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0)
        qFatal("[QuitSignals] no pipe for the quit signals");
    notifier_ = new QSocketNotifier(wakePipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        char bytes[16];
        // Empties the pipe, or the notifier would fire again for the same bytes.
        while (::read(wakePipe[0], bytes, sizeof bytes) > 0) {
        }
        Q_EMIT quitRequested();
    });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int number : caught)
        ::sigaction(number, &action, nullptr);
}

QuitSignals::~QuitSignals() {
    // The handlers go before the pipe does, so a late signal cannot write to a closed or reused
    // descriptor.
    for (const int number : caught)
        std::signal(number, SIG_DFL);
    delete notifier_;
    ::close(wakePipe[0]);
    ::close(wakePipe[1]);
    wakePipe[0] = wakePipe[1] = -1;
}

bool QuitSignals::received() {
    return signalled != 0;
}
