// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "export/SaveFailure.h"

#include <QLabel>

// The one line beside the overlay's toolbar after a quick save wrote no file: what failed and
// where ("Not saved: ~/Pictures is a link to ~/gone, which does not exist"), that the picture
// is on the clipboard, and that Enter saves it elsewhere. On the toolbar's dark panel, plain
// text (a path may hold anything), cut in the middle when the screen is narrower; the whole
// text is its tooltip and what a screen reader says. It takes no keys and swallows the mouse,
// as the toolbar does.
class SaveFailureNote : public QLabel {
    Q_OBJECT
public:
    explicit SaveFailureNote(QWidget *parent = nullptr);

    // Shows the failure's line, no wider than maxWidth points.
    void setFailure(const SaveFailure &failure, int maxWidth);
    // The whole line, before any cut.
    QString fullText() const { return full_; }

    // The line for a failure, in the interface's language. Paths in the home folder start
    // with "~".
    static QString message(const SaveFailure &failure);
    // What the failure is, as the middle of that line: "~/Pictures is a file, not a folder".
    static QString cause(const SaveFailure &failure);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    QString full_;
};
