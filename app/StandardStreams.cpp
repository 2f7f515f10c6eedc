// SPDX-FileCopyrightText: The Véletlen developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "StandardStreams.h"

#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#endif

void ReopenClosedStandardStreams()
{
#ifdef Q_OS_UNIX
    // Started with descriptor 2 closed, the X connection would become
    // descriptor 2 and every warning Qt writes to standard error would go
    // into the connection, which then hangs.
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        // The lowest free number, which is this one: those below are open.
        const int opened = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (opened > fd) {
            dup2(opened, fd);
            close(opened);
        }
    }
#endif
}

void IgnoreBrokenPipes()
{
#ifdef Q_OS_UNIX
    // As Qt (for its processes' pipes and local sockets) and libdbus (once
    // connected) do for the whole process anyway: every write the program
    // and its libraries make then sees the error, none is fatal. A lost X
    // server is still noticed, through the error on its connection. Children
    // started through QProcess get the default back before exec.
    std::signal(SIGPIPE, SIG_IGN);
#endif
}
