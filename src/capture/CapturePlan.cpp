// SPDX-License-Identifier: GPL-3.0-or-later
#include "capture/CapturePlan.h"

#include <QPainter>

#include <cmath>

int CapturePlan::screenForRegion(const QRect &region, const QList<QRect> &screens)
{
    // Starting from area 0 with a strict comparison leaves -1 standing when no overlap has any
    // area, and lets a later screen win only with a larger share, not an equal one.
    int best = -1;
    qint64 bestArea = 0;
    for (int i = 0; i < screens.size(); ++i) {
        const QRect common = region & screens[i];
        // The product is taken in 64 bits, so two large sides cannot overflow an int.
        const qint64 area = common.isEmpty() ? 0 : qint64(common.width()) * common.height();
        if (area > bestArea) {
            best = i;
            bestArea = area;
        }
    }
    return best;
}

QRectF CapturePlan::layoutToOverlay(const QRect &region, const QRect &screen)
{
    const QRect r = region & screen;
    if (r.isEmpty())
        return {};
    // QRect::bottom() is the last row inside, one less than the edge, hence both + 1. On a
    // 1920x1080 screen at the origin, a region at (100, 200) of 300x400 has its lower edge at 600,
    // so its overlay y is 1080 - 600 = 480.
    return QRectF(r.x() - screen.x(), screen.bottom() + 1 - (r.bottom() + 1), r.width(), r.height());
}

QRect CapturePlan::overlayToLayout(const QRectF &selection, const QRect &screen)
{
    // A fractional selection grows outward to whole points. Nothing is clipped here: a selection
    // past the screen's edge gives a rectangle past it too. The example above comes back as y =
    // 1080 - 480 - 400 = 200.
    const QRect points = selection.toAlignedRect();
    return QRect(screen.x() + points.x(), screen.y() + screen.height() - points.y() - points.height(), points.width(),
                 points.height());
}

namespace {

// Scales each axis by its own factor and rounds outward, so a pixel that is only partly covered is
// still included. At 1.5 pixels per unit, the unit from 1 to 2 spans 1.5 to 3 and yields pixels 1
// and 2.
QRect scaledInto(const QRect &r, const QRect &space, QSize pixels)
{
    if (space.isEmpty() || pixels.isEmpty())
        return {};
    const double sx = double(pixels.width()) / space.width(), sy = double(pixels.height()) / space.height();
    const QRectF local(r.translated(-space.topLeft()));
    // The 1e-9 absorbs floating-point noise: an edge computed a hair above 300 would otherwise
    // round up to 301 and add a pixel. The - 1 is there because this QRect constructor takes the
    // bottom-right corner as inclusive.
    const QRect scaled(QPoint(int(std::floor(local.left() * sx + 1e-9)), int(std::floor(local.top() * sy + 1e-9))),
                       QPoint(int(std::ceil((local.left() + local.width()) * sx - 1e-9)) - 1,
                              int(std::ceil((local.top() + local.height()) * sy - 1e-9)) - 1));
    return scaled & QRect(QPoint(0, 0), pixels);
}

} // namespace

QRect CapturePlan::layoutToPixels(const QRect &region, const QRect &screen, QSize pixels)
{
    return scaledInto(region & screen, screen, pixels);
}

QRect CapturePlan::nativeToPixels(const QRect &frame, const QRect &native, QSize pixels)
{
    return scaledInto(frame & native, native, pixels);
}

QList<QPoint> CapturePlan::desktopOrigins(const QList<QRect> &native, const QList<QSize> &pixels, QSize *size)
{
    QList<QPoint> origins;
    // Lists of different length cannot be paired; the empty result is what composeDesktop() takes
    // as failure.
    if (native.isEmpty() || native.size() != pixels.size()) {
        if (size)
            *size = {};
        return origins;
    }
    QPoint topLeft = native.first().topLeft();
    // The corner and the scale need a full pass first, as every origin below depends on both. The
    // corner may be negative when a screen lies left of or above the native origin.
    double perUnit = 0;
    for (int i = 0; i < native.size(); ++i) {
        topLeft = QPoint(qMin(topLeft.x(), native[i].x()), qMin(topLeft.y(), native[i].y()));
        if (native[i].width() > 0)
            perUnit = qMax(perUnit, double(pixels[i].width()) / native[i].width());
    }
    QSize total(0, 0);
    for (int i = 0; i < native.size(); ++i) {
        const QPoint at = native[i].topLeft() - topLeft;
        // With a 1920x1080 screen at scale 1 and, to its right at x 1920, a 1280x720 one with
        // 2560x1440 pixels, perUnit is 2: the second origin is (3840, 0) and the total 6400x1440.
        const QPoint origin(int(std::lround(at.x() * perUnit)), int(std::lround(at.y() * perUnit)));
        origins.append(origin);
        total = total.expandedTo(QSize(origin.x() + pixels[i].width(), origin.y() + pixels[i].height()));
    }
    if (size)
        *size = total;
    return origins;
}

QImage CapturePlan::composeDesktop(const QList<QImage> &images, const QList<QRect> &native)
{
    QList<QSize> pixels;
    for (const QImage &image : images) {
        if (image.isNull())
            return {};
        pixels.append(image.size());
    }
    QSize size;
    const QList<QPoint> origins = desktopOrigins(native, pixels, &size);
    if (origins.isEmpty() || size.isEmpty())
        return {};
    // One screen is its own picture: no copy.
    if (images.size() == 1) {
        QImage only = images.first();
        only.setDevicePixelRatio(1);
        return only;
    }
    QImage picture(size, QImage::Format_RGB32);
    if (picture.isNull())
        return {};
    // Black stays wherever no screen's pixels land.
    picture.fill(Qt::black);
    QPainter painter(&picture);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    for (int i = 0; i < images.size(); ++i) {
        QImage image = images[i];
        // With a ratio of 2, drawImage would paint the image at half its pixel size; 1 maps pixel
        // to pixel.
        image.setDevicePixelRatio(1);
        painter.drawImage(origins[i], image);
    }
    painter.end();
    return picture;
}
