// SPDX-FileCopyrightText: The Véletlen developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The .ui reader on any input: it builds the window or raises
// FormDescriptionError. Anything else escapes and libFuzzer reports it, as
// the sanitizers report a crash, undefined behaviour or a leak.
#include "UiReader.h"

#include <QApplication>
#include <QByteArray>
#include <QDialog>

#include <cstddef>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // Widgets need an application object; no display needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication application(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size)
{
    // A dialog: descriptions of both root classes, QWidget and QDialog, fit it.
    QDialog root;
    // Read from the bytes in place, as the program reads its stored descriptions.
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        ReadForm(&root, bytes, QStringLiteral("fuzz.ui"));
    } catch (const FormDescriptionError&) {
        // A clean refusal.
    }
    return 0;
}
