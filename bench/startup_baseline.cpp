// What start-up costs at the least: a bare QApplication and one window with
// the main window's five controls made in code, up to its first paint.
#include "FirstPaint.h"

#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QPushButton>

namespace {

QLabel* AddLabel(QWidget* window, const QString& text, int pointSize, QRect geometry)
{
    auto* label = new QLabel(text, window);
    label->setTextFormat(Qt::PlainText);
    label->setFont(QFont(QStringLiteral("MS Sans Serif"), pointSize));
    label->setGeometry(geometry);
    label->adjustSize();
    return label;
}

void AddButton(QWidget* window, const QString& text, QRect geometry)
{
    auto* button = new QPushButton(text, window);
    button->setGeometry(geometry);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Form1"));
    window.setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    window.setGeometry(200, 116, 651, 491);
    AddLabel(&window, QStringLiteral("Intervallum: 1..10"), 12, {64, 48, 125, 20});
    AddButton(&window, QStringLiteral("Intervallum beállítás"), {296, 48, 121, 25});
    AddButton(&window, QStringLiteral("Véletlenszám generálás"), {80, 144, 145, 25});
    AddLabel(&window, QStringLiteral("A véletlenszámok:"), 14, {72, 232, 152, 24})
        ->setTextInteractionFlags(Qt::TextSelectableByMouse);
    AddButton(&window, QStringLiteral("Kilép"), {320, 288, 75, 25});
    new QuitAfterFirstPaint(&window);
    window.show();
    return QApplication::exec();
}
