// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/Picture.h"

#include "canvas/CanvasRenderer.h"
#include "export/PngEncoder.h"

std::optional<Picture> Picture::render(const QImage &base, const QList<Annotation> &marks,
                                       const Annotation *current, MarkCache *cache)
{
    QImage image = marks.isEmpty() && !current ? base : CanvasRenderer::render(base, marks, current, cache);
    // Catches a null capture passed straight through without marks as well as a null result from
    // drawing.
    if (image.isNull())
        return std::nullopt;
    std::optional<QByteArray> png = PngEncoder::encode(image);
    if (!png)
        return std::nullopt;
    // The image is moved only here, after the encoder has read it; moved earlier, it would reach
    // the encoder empty.
    return Picture{std::move(image), std::move(*png)};
}
