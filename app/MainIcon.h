#pragma once

#include <QIcon>

// The program's icon MAINICON in every size it was rendered to.
QIcon MainIcon();
