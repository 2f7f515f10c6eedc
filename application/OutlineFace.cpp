// SPDX-FileCopyrightText: The Véletlen developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "OutlineFace.h"

#include <QFont>
#include <QFontDatabase>
#include <QHash>
#include <QRawFont>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace {

bool HoldsHungarian(const QString& family)
{
    if (!QFontDatabase::isSmoothlyScalable(family))
        return false;
    // The face the font database gives for the name, without the fallbacks
    // that draw the letters it lacks.
    const QRawFont face = QRawFont::fromFont(QFont(family));
    if (!face.isValid() || face.familyName().compare(family, Qt::CaseInsensitive) != 0)
        return false;
    for (const QChar letter : QStringLiteral(u"áéíóöőúüűÁÉÍÓÖŐÚÜŰ"))
        if (!face.supportsCharacter(letter))
            return false;
    return true;
}

} // namespace

QString OutlineFace(const QString& family)
{
    // Asked once per family: the answer holds for the program's run.
    static QHash<QString, QString> chosen;
    const auto known = chosen.constFind(family);
    if (known != chosen.constEnd())
        return *known;
    QString face = family;
    if (!HoldsHungarian(family)) {
        for (const QString& candidate :
             {QStringLiteral("Microsoft Sans Serif"), QStringLiteral("Tahoma"), QStringLiteral("Segoe UI")}) {
            if (HoldsHungarian(candidate)) {
                face = candidate;
                break;
            }
        }
    }
    chosen.insert(family, face);
    return face;
}

void UseOutlineFaces(QWidget* form)
{
#ifdef Q_OS_WIN
    QList<QWidget*> widgets = form->findChildren<QWidget*>();
    // Parents before their children: a control that inherits its family
    // has the new one by the time it is looked at.
    widgets.prepend(form);
    for (QWidget* widget : widgets) {
        if (!widget->testAttribute(Qt::WA_SetFont))
            continue;
        QFont font = widget->font();
        const QString face = OutlineFace(font.family());
        if (face != font.family()) {
            font.setFamily(face);
            // Smoothed, as Windows draws its dialogs by default: unsmoothed,
            // Wine's Tahoma gives bitmaps at the small sizes that Qt crops.
            font.setStyleStrategy(QFont::PreferAntialias);
            widget->setFont(font);
        }
    }
#else
    Q_UNUSED(form)
#endif
}
