#include "TerminationSignals.h"

#include <QSocketNotifier>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Written by the handler, read by the event loop; the process keeps both ends.
int signalPipe[2] = {-1, -1};
volatile std::sig_atomic_t requestedFlag = 0;

void onSignal(int number)
{
    requestedFlag = 1;
    const unsigned char byte = static_cast<unsigned char>(number);
    // Only async-signal-safe work here; the event loop does the rest. The write end never
    // blocks: signals that find the pipe full are told by the bytes already in it.
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[0], &byte, 1);
}

} // namespace

void TerminationSignals::install()
{
    if (signalPipe[0] >= 0)
        return;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) == 0)
        ::fcntl(signalPipe[0], F_SETFL, ::fcntl(signalPipe[0], F_GETFL) | O_NONBLOCK);
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

bool TerminationSignals::requested()
{
    return requestedFlag != 0;
}

TerminationSignals::TerminationSignals(QObject *parent)
    : QObject(parent)
{
    install();
    if (signalPipe[1] < 0)
        return;
    m_notifier = new QSocketNotifier(signalPipe[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::readSignal);
}

// The handler stays: a signal during the teardown after the event loop only notes the request.
TerminationSignals::~TerminationSignals() = default;

void TerminationSignals::readSignal()
{
    unsigned char byte = 0;
    if (::read(signalPipe[1], &byte, 1) == 1)
        emit terminationRequested(byte);
}
