// SPDX-FileCopyrightText: The Véletlen developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// What a modally shown window returns when it closes; a dialog button's
// ModalResult in its description is one of these.
enum ModalResult : int { // NOLINT(performance-enum-size): a description's number reaches done() unwrapped
    ModalResultNone = 0,
    ModalResultOk = 1,
    ModalResultCancel = 2,
};
