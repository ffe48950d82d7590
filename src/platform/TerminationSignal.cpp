/*
 * Installs handlers for the signals in kSignals that write each signal's number as one byte into a
 * socket pair; a QSocketNotifier on the other end makes Read emit requested on the event loop. The
 * destructor restores the default actions before closing both ends.
 */
#include "platform/TerminationSignal.h"

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>

namespace lumora {

namespace {

// The handler may only write to a descriptor: the socket pair carries the signal number to the
// event loop.
int pipeEnds[2] = {-1, -1};
constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

void OnSignal(int number) {
    const unsigned char byte = static_cast<unsigned char>(number);
    // The socket is non-blocking, so when its buffer is full the byte is dropped instead of
    // blocking in the handler.
    [[maybe_unused]] const ssize_t written = ::write(pipeEnds[0], &byte, 1);
}

}  // namespace

TerminationSignal::TerminationSignal(QObject* parent) : QObject(parent) {
    // On failure notifier_ stays null: no handler is installed and the destructor does nothing.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, pipeEnds) != 0) return;
    notifier_ = new QSocketNotifier(pipeEnds[1], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TerminationSignal::Read);
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    // Calls interrupted by one of these signals are resumed.
    action.sa_flags = SA_RESTART;
    for (int number : kSignals)
        ::sigaction(number, &action, nullptr);
}

TerminationSignal::~TerminationSignal() {
    if (notifier_ == nullptr) return;
    struct sigaction action = {};
    // Defaults are restored before the ends are closed, so no handler writes to a closed
    // descriptor.
    action.sa_handler = SIG_DFL;
    for (int number : kSignals)
        ::sigaction(number, &action, nullptr);
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    pipeEnds[0] = pipeEnds[1] = -1;
}

void TerminationSignal::Read() {
    unsigned char byte = 0;
    // Drains every byte waiting, one emission per byte, until the non-blocking read finds none.
    while (::read(pipeEnds[1], &byte, 1) == 1)
        emit requested(byte);
}

}  // namespace lumora
