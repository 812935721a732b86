// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLabel>

// A one-line label that shows as much of its text as fits, cutting it in the middle
// (a path keeps its start and its last folder). It asks for no width of its own, so in a
// row it shrinks first.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget *parent = nullptr);

    void setFullText(const QString &text);
    QString fullText() const { return full_; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void elide();
    QString full_;
};
