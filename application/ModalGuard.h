// SPDX-FileCopyrightText: The Véletlen developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <qpa/qwindowsysteminterface_p.h>

// While a modal window (the dialog, an error box) is up, the window system's
// input for a window it blocks is turned towards it: a click on, a key for,
// an activation or restore of the blocked window brings the modal window
// back in front with the keyboard focus, keys go to it, and a close request
// for the blocked window is refused. Qt drops such input before any widget
// sees it, and some desktops never tell the program its dialog is minimised,
// so this is the one place where the user's attempt can still be answered.
class ModalGuard : public QWindowSystemEventHandler {
public:
    ModalGuard();
    ~ModalGuard() override;
    ModalGuard(const ModalGuard&) = delete;
    ModalGuard& operator=(const ModalGuard&) = delete;

    bool sendEvent(QWindowSystemInterfacePrivate::WindowSystemEvent* event) override;
};
