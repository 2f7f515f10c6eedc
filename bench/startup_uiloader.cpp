// SPDX-FileCopyrightText: The Véletlen developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The program's start-up work done by plain Qt from the same .ui files: a
// QApplication and a bare QUiLoader that builds the main window, shown, and
// the interval dialog, hidden; up to the first paint. Beside the baseline
// made in code it is the price of editable forms.
#include "FirstPaint.h"

#include <QApplication>
#include <QFile>
#include <QUiLoader>
#include <QWidget>

#include <cstdio>
#include <memory>

namespace {

std::unique_ptr<QWidget> Load(QUiLoader& loader, const QString& resource)
{
    QFile file(resource);
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    return std::unique_ptr<QWidget>(loader.load(&file));
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    // No plugin path, as in the program: otherwise QUiLoader loads every
    // Qt Designer plugin installed (here one that brings in Qt Quick).
    const QStringList paths = QCoreApplication::libraryPaths();
    QCoreApplication::setLibraryPaths({});
    QUiLoader loader;
    QCoreApplication::setLibraryPaths(paths);

    const std::unique_ptr<QWidget> window = Load(loader, QStringLiteral(":/forms/TFORM1.ui"));
    const std::unique_ptr<QWidget> dialog = Load(loader, QStringLiteral(":/forms/TFORM2.ui"));
    if (!window || !dialog) {
        std::fputs("cannot load the window descriptions\n", stderr);
        return 1;
    }
    dialog->setWindowModality(Qt::ApplicationModal);
    new QuitAfterFirstPaint(window.get());
    window->show();
    return QApplication::exec();
}
