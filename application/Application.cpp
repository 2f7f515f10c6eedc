// SPDX-FileCopyrightText: The Véletlen developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Application.h"

#include "Announcer.h"
#include "Dispatch.h"
#include "MainIcon.h"
#include "ModalGuard.h"
#include "TerminationSignals.h"
#ifdef VELETLEN_WAYLAND
#include "WaylandActivation.h"
#endif
#include "WaylandFrameSync.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QWidget>

#include <stdexcept>

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    SetApplicationTitle(ProgramTitle(applicationFilePath()));
    setWindowIcon(MainIcon());
    InstallAccessibleInterfaces();
    // Lets Wayland desktops match the windows to the installed desktop entry.
    setDesktopFileName(QStringLiteral("hu.veletlen.veletlen"));
    // Qt's own texts (context menus, standard buttons) in Hungarian, when
    // the translation is installed; the program's texts are Hungarian anyway.
    // On Windows the program carries it: its Qt is built in.
#ifdef Q_OS_WIN
    const QString translations = QStringLiteral(":/translations");
#else
    const QString translations = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
#endif
    if (qtTranslator_.load(QLocale(QLocale::Hungarian, QLocale::Hungary), QStringLiteral("qtbase"), QStringLiteral("_"),
                           translations))
        installTranslator(&qtTranslator_);

#ifdef VELETLEN_WAYLAND
    LimitWaylandActivation(this);
#endif
    SyncWaylandFramesBeforeHiding(this);
    modalGuard_ = std::make_unique<ModalGuard>();
    signals_ = std::make_unique<TerminationSignals>();
    connect(signals_.get(), &TerminationSignals::Received, this, &TApplication::Terminate);
}

TApplication::~TApplication()
{
    Release();
}

void TApplication::Release()
{
    // From here on a signal ends the process the default way.
    signals_.reset();
    modalGuard_.reset();
    // Windows go in the reverse order of their creation.
    while (!forms_.empty())
        forms_.pop_back();
}

int TApplication::Run()
{
    if (forms_.empty())
        throw std::logic_error("no main window was created");
    endingSignal_ = 0;
    forms_.front()->show();
    return exec();
}

void TApplication::Terminate(int endBy)
{
    if (endBy != 0)
        endingSignal_ = endBy;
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
