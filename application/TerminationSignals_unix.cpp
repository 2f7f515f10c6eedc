// SPDX-FileCopyrightText: The Véletlen developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "TerminationSignals.h"

#include <QSocketNotifier>
#include <QTimer>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// How long the event loop has to take up a signal before the signal ends
// the process the default way: a loop that serves reads it within
// milliseconds; one stalled inside Qt (on a bus that never answers) never.
constexpr unsigned kLoopDeadlineSeconds = 3;

// A signal handler may only write a byte; the event loop reads it and ends
// the program on the GUI thread.
std::array<int, 2> g_signalPipe = {-1, -1};
// Whether the event loop serves the signals yet; until it does nothing could
// read the byte.
std::atomic<bool> g_loopServes = false;
// The signal the loop has not taken up yet (0: none), for the deadline.
std::atomic<int> g_waiting = 0;
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
              "used in a signal handler");

// The signal's own outcome: the process killed by it. Sent to the process,
// not the thread: whichever thread takes it (not one that blocks it, as a
// handler's own thread does until it returns), the process ends.
void EndTheDefaultWay(int signal)
{
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
    ::kill(::getpid(), signal);
}

extern "C" void OnTerminationSignal(int signal)
{
    if (!g_loopServes.load()) {
        EndTheDefaultWay(signal);
        return;
    }
    const int saved = errno;
    // The deadline before the byte, so that the loop's reading always comes
    // after it and cancels it.
    int none = 0;
    if (g_waiting.compare_exchange_strong(none, signal))
        ::alarm(kLoopDeadlineSeconds);
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(g_signalPipe[1], &byte, 1);
    errno = saved;
}

extern "C" void OnLoopDeadline(int)
{
    if (const int signal = g_waiting.load())
        EndTheDefaultWay(signal);
}

bool Catch(int signal, void (*handler)(int))
{
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    return ::sigaction(signal, &action, nullptr) == 0;
}

void Restore(int signal)
{
    std::signal(signal, SIG_DFL);
}

} // namespace

bool CatchTerminationSignals()
{
    return Catch(SIGTERM, OnTerminationSignal) && Catch(SIGINT, OnTerminationSignal);
}

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent)
{
    if ((g_signalPipe[0] < 0
         && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_signalPipe.data()) != 0)
        || !CatchTerminationSignals())
        throw std::runtime_error("cannot install the SIGTERM and SIGINT handlers");
    notifier_ = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        std::array<char, 16> bytes{};
        while (::read(g_signalPipe[0], bytes.data(), bytes.size()) > 0) {
        }
        ::alarm(0);
        g_waiting.store(0);
        emit Received();
    });
    // The first pass of the event loop: from then on it can read the byte.
    // SIGALRM is the program's own from here on (nothing else in it sets
    // alarms); it shows from outside that the loop serves the signals.
    QTimer::singleShot(0, this, [] {
        if (Catch(SIGALRM, OnLoopDeadline))
            g_loopServes.store(true);
    });
}

TerminationSignals::~TerminationSignals()
{
    g_loopServes.store(false);
    ::alarm(0);
    g_waiting.store(0);
    Restore(SIGALRM);
    Restore(SIGTERM);
    Restore(SIGINT);
}
