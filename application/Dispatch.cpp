// SPDX-FileCopyrightText: The Véletlen developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Dispatch.h"

#include "Exception.h"
#include "Placement.h"
#include "WindowOwner.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QShowEvent>
#include <QVariant>
#include <QWidget>

#include <algorithm>
#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

QString g_title;

// Qt 6.4 centres a dialog's client area on its parent's client area less the
// title bar's height, so that the box sat a title bar too high. This one puts
// the centre of its frame on the centre of its owner's frame, its own frame
// being the owner's until the window manager has framed it (Windows frames a
// box more thinly than a resizable window, and says so at once), and does so
// once its size is final; then keeps it on the main window's screen. The
// centring can go once e2e.windows.owned_windows finds the box centred
// without it.
class ErrorBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent* event) override
    {
        QMessageBox::showEvent(event);
        SizeWithoutScreen();
#ifdef Q_OS_WIN
        // A stop box sounds as Windows' own do; Qt plays the sound only
        // while an accessibility client listens.
        if (!event->spontaneous())
            MessageBeep(MB_ICONHAND);
#endif
        const QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
        if (!owner || event->spontaneous())
            return;
        const QRect ownerFrame = owner->frameGeometry();
        const QSize frame = size().grownBy(FrameMargins(this, owner));
        MoveFrame(this, ownerFrame.center() - QPoint(frame.width() / 2, frame.height() / 2));
        PlaceOnScreen(this);
    }

    // QMessageBox sizes itself to its screen's width when shown and on each
    // layout request: for a screen of no size it makes itself 0 wide, and a
    // window of no size is not mapped (or is unmapped), which would leave
    // the main window blocked behind nothing. With no screen to keep to, the
    // box takes the size its texts ask for, and Qt's sizing is skipped.
    bool event(QEvent* event) override
    {
        if (event->type() != QEvent::LayoutRequest || !OnScreenOfNoSize())
            return QMessageBox::event(event);
        SizeWithoutScreen();
        return QDialog::event(event); // NOLINT(bugprone-parent-virtual-call): Qt's would size it again
    }

private:
    bool OnScreenOfNoSize() const
    {
        // Qt on X11 reports one where no output shows the root window.
        return !screen() || screen()->availableGeometry().isEmpty();
    }

    void SizeWithoutScreen()
    {
        if (!OnScreenOfNoSize())
            return;
        const QLayout* grid = layout();
        const int width = grid->totalSizeHint().width();
        setFixedSize(width,
                     grid->hasHeightForWidth() ? grid->totalHeightForWidth(width) : grid->totalSizeHint().height());
    }
};

// The box grows to fit its text: a message taller than the screen would push
// the OK button off it, and a word wider than the screen would be cut. Such a
// message scrolls inside a box of half the screen instead. Qt 6.4's
// QMessageBox neither scrolls its text nor lets one in, so this moves its
// internal label ("qt_msgbox_label") into a scroll area. It can go once
// QMessageBox keeps itself on the screen: frame_test's
// longestTextKeepsTheBoxOnScreen fails without it, and if Qt renames the label.
void ScrollWhenTooBig(QMessageBox& box)
{
    auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    const QRect area = ScreenArea(&box);
    if (!label || !grid || area.isEmpty())
        return;
    const QSize room = area.size() / 2;
    label->setWordWrap(true);
    if (label->minimumSizeHint().width() <= room.width() && label->heightForWidth(room.width()) <= room.height())
        return;
    int row = 0, column = 0, rows = 0, columns = 0;
    grid->getItemPosition(grid->indexOf(label), &row, &column, &rows, &columns);
    grid->removeWidget(label);
    auto* scroll = new QScrollArea(&box);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(label);
    label->setAlignment((label->alignment() & ~Qt::AlignVertical_Mask) | Qt::AlignTop);
    scroll->setMinimumSize(room.width(), room.height());
    grid->addWidget(scroll, row, column, rows, columns);
}

// Qt's icon engine keeps the pixmaps an icon has painted in QPixmapCache,
// under that icon's own number, until the cache's 10 MiB are full; the box's
// buttons are made anew with each box, each with a new standard icon, and a
// painted box left 1 to 2 KB there every time. The Ok button takes one icon,
// made once and kept by the application object, whose pixmaps are found again.
void ReuseOkIcon(QMessageBox& box)
{
    constexpr const char* kOkIcon = "veletlenErrorBoxOkIcon";
    QAbstractButton* ok = box.button(QMessageBox::Ok);
    if (!ok || ok->icon().isNull() || !QCoreApplication::instance())
        return;
    QVariant kept = QCoreApplication::instance()->property(kOkIcon);
    if (!kept.isValid()) {
        kept = QVariant::fromValue(ok->icon());
        QCoreApplication::instance()->setProperty(kOkIcon, kept);
    }
    ok->setIcon(kept.value<QIcon>());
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

QString ApplicationTitle()
{
    return g_title;
}

void SetApplicationTitle(const QString& title)
{
    g_title = title;
}

void ShowErrorBox(const std::exception& error)
{
    if (QWidget* grabber = QWidget::mouseGrabber())
        grabber->releaseMouse();

    const auto* own = dynamic_cast<const Exception*>(&error);
    // Other errors' texts are the program's own or the C++ library's: UTF-8,
    // whatever the Windows code page.
    QString text = own ? QString::fromStdString(own->Message()) : QString::fromUtf8(error.what());
    text += u'.';

    // Owned by a window the window system shows, so that it stays above it
    // and opens centred on it.
    QPointer<QWidget> active = OwnerWindow();
    {
        ErrorBox box(QMessageBox::Critical, ApplicationTitle(), text, QMessageBox::Ok, active);
        // The message quotes what the user typed: never let it act as markup.
        box.setTextFormat(Qt::PlainText);
        ScrollWhenTooBig(box);
        ReuseOkIcon(box);
        box.exec();
    }
    // Gone first: Qt destroys the box's platform window as it is answered
    // but keeps its window, and the box's own activation, handled after a
    // key that answered it at once, makes that window Qt's focus window,
    // which the Wayland plugin reads through when another asks to be
    // activated. Deleted, it is no one's focus window.
    ActivateIfAlive(active);
}
