// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QLabel>

// A short plain-text label on a capsule: filled (white text on the colour) or outlined
// (text and a one-pixel outline in the colour). Widget coordinates, y down.
class NoticeBadge : public QLabel {
    Q_OBJECT
public:
    enum class Look { filled, outlined };

    NoticeBadge(const QString &text, Look look, const QColor &colour, QWidget *parent = nullptr);

    Look look() const { return look_; }
    QColor colour() const { return colour_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Look look_;
    QColor colour_;
};
