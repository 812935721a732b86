// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QUrl>

class QAbstractButton;
class QPushButton;
class QWidget;

// The program's outward addresses and the one action that opens the address a button
// carries. A link button keeps its address in the dynamic property "url" (the full text of
// the URL) and is connected to Links::shared().open(), which reads it back from the sender.
class Links : public QObject {
    Q_OBJECT
public:
    // The name of the dynamic property that carries a button's address.
    static constexpr const char *urlProperty = "url";

    static Links &shared();

    // The four addresses of the build, parsed once.
    static QUrl product();
    static QUrl family();
    static QUrl author();
    static QUrl mail();

    // A borderless button in the link colour at 12 points that opens url when clicked; its
    // tooltip is the address too.
    static QPushButton *button(const QString &title, const QUrl &url, QWidget *parent = nullptr);
    // Makes a button look like a link: borderless, link colour, system font at 12 points.
    static void styleAsLink(QAbstractButton *button, const QString &title);

public slots:
    // Opens the address of the sending object: its "url" property parsed as an absolute URL.
    // A sender without one, or with one that does not parse, does nothing.
    void open();

public:
    // The same for an explicit object (the slot passes sender()).
    static void openFrom(const QObject *source);

private:
    Links() = default;
};
