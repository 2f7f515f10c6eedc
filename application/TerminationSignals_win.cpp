// SPDX-FileCopyrightText: The Véletlen developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "TerminationSignals.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <windows.h>

namespace {

// The console's handler runs on a thread the system starts for it: it only
// posts the request to the GUI thread, under this lock, so that the object
// cannot go away in between.
std::mutex g_receiverLock;
TerminationSignals* g_receiver = nullptr;

// The request, from whichever thread it comes, to the GUI thread's loop.
void Post(TerminationSignals* receiver)
{
    const auto received = [receiver] { emit receiver->Received(0); };
    QMetaObject::invokeMethod(receiver, received, Qt::QueuedConnection);
}

BOOL WINAPI OnConsoleControl(DWORD type)
{
    {
        const std::lock_guard lock(g_receiverLock);
        if (!g_receiver)
            return FALSE;
        Post(g_receiver);
    }
    if (type == CTRL_C_EVENT || type == CTRL_BREAK_EVENT)
        return TRUE;
    // Close, log-off, shut-down: the system ends the process as soon as this
    // returns. main's return ends it first, with exit code 0 and this thread.
    ::Sleep(INFINITE);
    return TRUE;
}

// WM_ENDSESSION: the session ends. The windows are closed from the event
// loop, not inside the window procedure that has the message (Qt still uses
// that window when the filter returns). Should the system end the process
// first, nothing is lost: the program keeps nothing. Each top-level window
// gets the message; ending twice does nothing more.
class SessionEnd : public QAbstractNativeEventFilter {
public:
    explicit SessionEnd(TerminationSignals& receiver) : receiver_(receiver) {}

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* /*result*/) override
    {
        if (eventType != "windows_generic_MSG")
            return false;
        const auto* msg = static_cast<const MSG*>(message);
        if (msg->message == WM_ENDSESSION && msg->wParam != FALSE)
            Post(&receiver_);
        // Qt's own handling (aboutToQuit) runs as well.
        return false;
    }

private:
    TerminationSignals& receiver_;
};

} // namespace

bool CatchTerminationSignals()
{
    return true;
}

void EndAtOnce(int code, int signal)
{
    std::fflush(nullptr);
    if (signal != 0) {
        std::signal(signal, SIG_DFL);
        std::raise(signal);
        code = EXIT_FAILURE;
    }
    std::_Exit(code);
}

void EndBySignal(int signal)
{
    EndAtOnce(EXIT_FAILURE, signal);
}

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent)
{
    if (!::SetConsoleCtrlHandler(OnConsoleControl, TRUE))
        throw std::runtime_error("cannot install the console control handler");
    {
        const std::lock_guard lock(g_receiverLock);
        g_receiver = this;
    }
    sessionEnd_ = std::make_unique<SessionEnd>(*this);
    if (QCoreApplication* application = QCoreApplication::instance())
        application->installNativeEventFilter(sessionEnd_.get());
}

TerminationSignals::~TerminationSignals()
{
    if (QCoreApplication* application = QCoreApplication::instance())
        application->removeNativeEventFilter(sessionEnd_.get());
    ::SetConsoleCtrlHandler(OnConsoleControl, FALSE);
    const std::lock_guard lock(g_receiverLock);
    g_receiver = nullptr;
}
