// SPDX-FileCopyrightText: The Véletlen developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "FormDescriptionError.h"

class QByteArray;
class QIODevice;
class QString;
class QWidget;

// Builds a Qt Designer description into `root`, an existing window whose
// class inherits the description's root class: the window takes the root
// element's properties (of its geometry only the size) and its object name,
// the controls are created as its children. In one pass over the XML, each
// property is set as it is read; buddies, which may name a later control,
// are set at the end.
//
// What it knows: the widget classes QWidget, QDialog (the root only),
// QLabel, QPushButton and QLineEdit; properties of the types string,
// cstring, number, bool, enum, set, rect, size, font, sizepolicy and
// cursorShape, enumeration values with or without their enumeration's name
// (Qt::AlignmentFlag::AlignLeft, Qt::AlignLeft); dynamic properties
// (stdset="0"); tab stops. Anything else,
// malformed XML, a document type declaration or an entity reference raises
// FormDescriptionError naming `name`, the line and the element.
void ReadForm(QWidget* root, QIODevice& description, const QString& name);
// The same from the description's bytes.
void ReadForm(QWidget* root, const QByteArray& description, const QString& name);
