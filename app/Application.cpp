// SPDX-FileCopyrightText: The Véletlen developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Application.h"

#include "Announcer.h"
#include "Frame.h"
#include "MainIcon.h"

#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QSocketNotifier>
#include <QWidget>

#include <array>
#include <cerrno>
#include <csignal>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace {
QString g_title;
QPointer<QWidget> g_mainWindow;

// A signal handler may only write a byte; the event loop reads it and ends
// the program on the GUI thread.
std::array<int, 2> g_signalPipe = {-1, -1};

extern "C" void OnTerminationSignal(int)
{
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(g_signalPipe[1], &byte, 1);
    errno = saved;
}

bool InstallTerminationSignals()
{
    if (g_signalPipe[0] < 0
        && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_signalPipe.data()) != 0)
        return false;
    struct sigaction action = {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    return ::sigaction(SIGTERM, &action, nullptr) == 0 && ::sigaction(SIGINT, &action, nullptr) == 0;
}
} // namespace

QString ProgramTitle(const QString& programPath)
{
    const qsizetype slash = std::max(programPath.lastIndexOf(u'/'), programPath.lastIndexOf(u'\\'));
    QString name = programPath.mid(slash + 1);
    name.truncate(name.indexOf(u'.') < 0 ? name.size() : name.indexOf(u'.'));
    if (name.isEmpty())
        return name;
    return name.left(1).toUpper() + name.mid(1).toLower();
}

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    g_title = ProgramTitle(applicationFilePath());
    setWindowIcon(MainIcon());
    InstallAccessibleInterfaces();
    // Lets Wayland desktops match the windows to the installed desktop entry.
    setDesktopFileName(QStringLiteral("hu.veletlen.veletlen"));
    // Qt's own texts (context menus, standard buttons) in Hungarian, when
    // the translation is installed; the program's texts are Hungarian anyway.
    if (qtTranslator_.load(QLocale(QLocale::Hungarian, QLocale::Hungary), QStringLiteral("qtbase"), QStringLiteral("_"),
                           QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installTranslator(&qtTranslator_);

    if (!InstallTerminationSignals())
        throw std::runtime_error("cannot install the SIGTERM and SIGINT handlers");
    signalNotifier_ = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, this);
    connect(signalNotifier_, &QSocketNotifier::activated, this, [this] {
        std::array<char, 16> bytes{};
        while (::read(g_signalPipe[0], bytes.data(), bytes.size()) > 0) {
        }
        Terminate();
    });
}

TApplication::~TApplication()
{
    // From here on a signal ends the process the default way.
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
    // Windows go in the reverse order of their creation.
    while (!forms_.empty())
        forms_.pop_back();
}

QString TApplication::Title()
{
    return g_title;
}

QWidget* TApplication::MainWindow()
{
    return g_mainWindow;
}

void TApplication::SetMainWindow(QWidget* window)
{
    g_mainWindow = window;
}

int TApplication::Run()
{
    if (forms_.empty())
        throw std::logic_error("no main window was created");
    forms_.front()->show();
    exec();
    return 0;
}

void TApplication::Terminate()
{
    // Top-down: each modal window's loop returns to the one below it. A
    // window that refuses to close does not keep the program running.
    for (int tries = 0; tries < 8; ++tries) {
        QWidget* modal = activeModalWidget();
        if (!modal)
            break;
        modal->close();
    }
    if (!forms_.empty())
        forms_.front()->close();
    exit(0);
}

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        ShowErrorBox(error);
    }
    return false;
}
