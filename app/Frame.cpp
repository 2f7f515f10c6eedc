#include "Frame.h"

#include "Application.h"
#include "Exception.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>

void ShowErrorBox(const std::exception& error)
{
    if (QWidget* grabber = QWidget::mouseGrabber())
        grabber->releaseMouse();

    const auto* own = dynamic_cast<const Exception*>(&error);
    QString text = own ? QString::fromStdString(own->Message()) : QString::fromLocal8Bit(error.what());
    text += u'.';

    QPointer<QWidget> active = QApplication::activeWindow();
    QMessageBox box(QMessageBox::Critical, TApplication::Title(), text, QMessageBox::Ok, active);
    // The message quotes what the user typed: never let it act as markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
    if (active)
        active->activateWindow();
}
