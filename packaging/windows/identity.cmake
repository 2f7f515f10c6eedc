# SPDX-FileCopyrightText: The Véletlen developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Windows only: what the program and its installer say they are, in their
# version information and in Programs and Features (app/ and packaging/).
set(VELETLEN_PRODUCT_NAME "Véletlen")
set(VELETLEN_DESCRIPTION "Véletlen egész számok egy választható intervallumból")
set(VELETLEN_PUBLISHER "A Véletlen fejlesztői")
set(VELETLEN_COPYRIGHT "© 2026 The Véletlen developers")
set(VELETLEN_LICENCE "GPL-3.0-or-later")
set(VELETLEN_HOMEPAGE "https://veletlen.hu/")
# Four parts, as Windows shows a file's version.
set(VELETLEN_VERSION_QUAD "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0")
string(REPLACE "." "," VELETLEN_VERSION_COMMAS "${VELETLEN_VERSION_QUAD}")
# The mutex the running program holds, which its installer and uninstaller
# look for; in the Global\ namespace, to see other users' sessions too.
set(VELETLEN_RUNNING_MUTEX "hu.veletlen.veletlen.running")
