// SPDX-FileCopyrightText: The Véletlen developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "ModalResult.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// The interval dialog: two bound boxes, "Ok" and "Mégsem". Created once and
// only hidden between showings, so what the user typed stays.
class TForm2 : public QDialog {
    Q_OBJECT
public:
    explicit TForm2(QWidget* parent = nullptr);

    QLabel* Label1;
    QLabel* Label2;
    QLineEdit* Edit1;
    QLineEdit* Edit2;
    QPushButton* Button1;
    QPushButton* Button2;

    // The close box, Alt+F4 and the end of the program give "cancel".
    void reject() override;

    // Shown over its owner, never minimised from an earlier showing.
    void setVisible(bool visible) override;

protected:
    void showEvent(QShowEvent* event) override;
};

extern TForm2* Form2;
