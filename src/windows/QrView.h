// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QWidget>

// Shows a QR code on a white card with rounded corners. Sizes are in points (logical
// pixels). The image is scaled to fit with nearest-neighbour sampling only, so every module
// stays a solid block whatever the screen's pixel ratio. Mouse events are left to the parent.
class QrView : public QWidget {
    Q_OBJECT
public:
    explicit QrView(qreal side, QWidget *parent = nullptr);

    void setImage(const QImage &image);
    const QImage &image() const { return image_; }

    // The rectangle the image is drawn into, in this view's coordinates.
    QRectF imageRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage image_;
};
