// SPDX-FileCopyrightText: The Véletlen developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "TerminationSignals.h"

#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define VELETLEN_LEAK_CHECK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELETLEN_LEAK_CHECK 1
#endif
#endif
#ifdef VELETLEN_LEAK_CHECK
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// How long the event loop has to take up a signal before the signal ends
// the process the default way: a loop that serves reads it within
// milliseconds; one stalled inside Qt (on a bus that never answers) never.
constexpr unsigned kLoopDeadlineSeconds = 3;

// A signal handler may only write a byte, the signal's number; the event
// loop reads it and ends the program on the GUI thread.
std::array<int, 2> g_signalPipe = {-1, -1};
// The signals that were ignored when the program started: left so.
bool g_termIgnored = false;
bool g_intIgnored = false;
bool g_dispositionsRead = false;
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
    const char byte = static_cast<char>(signal);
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

bool Ignored(int signal)
{
    struct sigaction current = {};
    return ::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

void Restore(int signal)
{
    std::signal(signal, SIG_DFL);
}

} // namespace

bool CatchTerminationSignals()
{
    // Read once, before any handler of the program's own is in place.
    if (!g_dispositionsRead) {
        g_termIgnored = Ignored(SIGTERM);
        g_intIgnored = Ignored(SIGINT);
        g_dispositionsRead = true;
    }
    return (g_termIgnored || Catch(SIGTERM, OnTerminationSignal))
           && (g_intIgnored || Catch(SIGINT, OnTerminationSignal));
}

void EndAtOnce(int code, int signal)
{
#ifdef VELETLEN_LEAK_CHECK
    // Its check at exit is skipped by _Exit and by the signal: it runs here.
    __lsan_do_leak_check();
#endif
    std::fflush(nullptr);
    if (signal != 0) {
        Restore(signal);
        sigset_t only = {};
        sigemptyset(&only);
        sigaddset(&only, signal);
        ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
        ::raise(signal);
        // Not reached: the signal's default action ends the process.
        code = 128 + signal;
    }
    std::_Exit(code);
}

void EndBySignal(int signal)
{
    EndAtOnce(128 + signal, signal);
}

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent)
{
    if ((g_signalPipe[0] < 0
         && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_signalPipe.data()) != 0)
        || !CatchTerminationSignals())
        throw std::runtime_error("cannot install the SIGTERM and SIGINT handlers");
    notifier_ = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        // A SIGINT among them ends the process by SIGINT: the user asked.
        int endBy = 0;
        std::array<char, 16> bytes{};
        ssize_t count = 0;
        while ((count = ::read(g_signalPipe[0], bytes.data(), bytes.size())) > 0) {
            const auto end = bytes.begin() + count;
            if (std::find(bytes.begin(), end, SIGINT) != end)
                endBy = SIGINT;
        }
        ::alarm(0);
        g_waiting.store(0);
        emit Received(endBy);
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
    if (!g_termIgnored)
        Restore(SIGTERM);
    if (!g_intIgnored)
        Restore(SIGINT);
}
