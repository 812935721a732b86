// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ocr/Recognition.h"

#include <QFrame>
#include <QRectF>
#include <QUrl>

#include <functional>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;

// What reading the selection gave, beside the selection: the codes first (web addresses as
// links showing exactly the address a click opens, opened only on a click and only for http
// and https), then the text in an editable
// field that starts with the codes' contents and the text as the clipboard will get them,
// and a message when there is nothing or something went wrong. "Sao chép" (Ctrl+Return)
// emits copyRequested with the field's text; "Quay lại" emits backRequested. Geometry in the
// backdrop's widget coordinates (points, y down).
class TextResultPanel : public QFrame {
    Q_OBJECT
public:
    explicit TextResultPanel(const Recognition &result, QWidget *parent = nullptr);

    // The text as the user left it.
    QString text() const;
    // What the panel says about the result; empty when text or codes were found and every
    // language was installed.
    static QString message(const Recognition &result);
    // The field's first contents: each code on its line, an empty line, the text.
    static QString initialText(const Recognition &result);

    // Never larger than `bounds` (the screen): the codes scroll and the field shrinks to fit.
    void fitWithin(const QSize &bounds);

    // Beside the selection: right of it when it fits inside `bounds`, else left, else over
    // its right edge; top aligned with the selection; always inside `bounds`, the size cut to
    // them.
    static QRectF placement(const QRectF &selection, QSizeF panel, const QRectF &bounds);

    // How a link opens; QDesktopServices by default (tests replace it).
    std::function<void(const QUrl &)> openUrl;

    QPlainTextEdit *editor() const { return editor_; }
    QPushButton *copyButton() const { return copy_; }
    QPushButton *backButton() const { return back_; }
    const QList<QLabel *> &codeLabels() const { return codeLabels_; }
    QLabel *messageLabel() const { return message_; }

signals:
    void copyRequested(const QString &text);
    void backRequested();

private:
    QPlainTextEdit *editor_ = nullptr;
    QPushButton *copy_ = nullptr;
    QPushButton *back_ = nullptr;
    QLabel *message_ = nullptr;
    QScrollArea *codeArea_ = nullptr;
    QList<QLabel *> codeLabels_;
};
