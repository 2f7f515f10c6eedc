#include "Application.h"

#include "Frame.h"
#include "MainIcon.h"

#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QWidget>

#include <stdexcept>

namespace {
QString g_title;
}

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
    // Lets Wayland desktops match the windows to the installed desktop entry.
    setDesktopFileName(QStringLiteral("hu.veletlen.veletlen"));
    // Qt's own texts (context menus, standard buttons) in Hungarian, when
    // the translation is installed; the program's texts are Hungarian anyway.
    if (qtTranslator_.load(QLocale(QLocale::Hungarian, QLocale::Hungary), QStringLiteral("qtbase"), QStringLiteral("_"),
                           QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installTranslator(&qtTranslator_);
}

TApplication::~TApplication()
{
    // Windows go in the reverse order of their creation.
    while (!forms_.empty())
        forms_.pop_back();
}

QString TApplication::Title()
{
    return g_title;
}

int TApplication::Run()
{
    if (forms_.empty())
        throw std::logic_error("no main window was created");
    forms_.front()->show();
    exec();
    return 0;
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
