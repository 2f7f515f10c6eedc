// SPDX-FileCopyrightText: The Véletlen developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "MainIcon.h"

#include <QImage>
#include <QPixmap>
#include <QResource>
#include <QString>

#include <array>
#include <cstdint>

// The sizes are kept as ready pixels beside the PNGs: decoding the PNGs made
// Qt load and probe every image-format plugin (GIF, ICO, JPEG, SVG and the
// libraries behind them) and inflate them, a good part of start-up.
QIcon MainIcon()
{
    static constexpr std::array kSizes{VELETLEN_WINDOW_ICON_SIZES};
    QIcon icon;
    for (const int size : kSizes) {
        const QResource resource(QStringLiteral(":/mainicon-pixels/") + QString::number(size));
        const qint64 bytesPerLine = qint64(size) * 4;
        if (!resource.isValid() || resource.compressionAlgorithm() != QResource::NoCompression
            || resource.size() != bytesPerLine * size)
            continue;
        // Wrapped, not copied, where the words are aligned as QImage needs.
        QImage image(resource.data(), size, size, bytesPerLine, QImage::Format_ARGB32_Premultiplied);
        if (reinterpret_cast<std::uintptr_t>(resource.data()) % alignof(std::uint32_t) != 0)
            image = image.copy();
        icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}
