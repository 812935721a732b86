// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "canvas/Annotation.h"

#include <QByteArray>
#include <QImage>
#include <QList>

#include <optional>

class MarkCache;

// One exported picture: the capture with its marks drawn in, and the same pixels as PNG.
// Whoever needs the pixels afterwards (a pin, a notification's thumbnail, the clipboard's
// other formats) takes `image`; nothing decodes `png` again.
struct Picture {
    QImage image;
    QByteArray png;

    // The capture with its marks (and the one in progress) drawn in, and its PNG; absent
    // when drawing or encoding fails. Without marks the capture's own image is the picture,
    // without a full-size copy. Placed marks come from `cache` when it holds them (the
    // pixels the screen shows).
    static std::optional<Picture> render(const QImage &base, const QList<Annotation> &marks,
                                         const Annotation *current = nullptr, MarkCache *cache = nullptr);
};
