// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The hint layer over the frozen screen: dimming, handles, crosshair and the read-out plate.
// Its fields are in overlay space (points, origin bottom-left, y up); GuidePainter turns
// them over for Qt.

#include "overlay/GuideState.h"

#include <QRectF>
#include <QTimer>
#include <QWidget>

#include <functional>

class GuideView : public QWidget {
    Q_OBJECT
public:
    // How often the caret after the credit blinks.
    static constexpr int blinkInterval = 530;

    explicit GuideView(QWidget *parent = nullptr);

    // Takes the backdrop's state and redraws the whole view.
    void setState(const GuideState &state);
    const GuideState &state() const { return state_; }

    // One caret tick: flips the caret and redraws only the plate (grown by 2 points).
    // Without a pointer it does nothing. The blink timer calls it; tests may too.
    void tick();

    bool caretOn() const { return caretOn_; }
    // Where the plate was last drawn (overlay space); empty before the first plate.
    QRectF plate() const { return plate_; }
    bool isBlinking() const { return blink.isActive(); }

    // Overlay space to this view's Qt space and back.
    QRectF toView(const QRectF &r) const;

    // The frozen screen the magnifier enlarges (device pixels, its ratio set), or null.
    void setFrozen(const QImage *frozen) { frozen_ = frozen; }
    // Paints over the guides in view space while a selection is adjusted: the marks, which
    // stay visible while their canvas is hidden.
    std::function<void(QPainter &)> paintWhileAdjusting;
    // Where the magnifier was last drawn (view space); null when it was not.
    QRectF magnifierRect() const { return magnifier_; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    GuideState state_;
    bool caretOn_ = true;
    QTimer blink;
    QRectF plate_;
    QRectF magnifier_;
    QString credit_;
    const QImage *frozen_ = nullptr;
};
