// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/Links.h"

#include "BuildSettings.h"
#include "base/Brand.h"

#include <QDesktopServices>
#include <QPalette>
#include <QPushButton>

// Turns push buttons into links and supplies the program's own outward addresses. A link button
// carries its address as text in a dynamic property; its click reaches the one shared object,
// whose open() takes the sender, reads the property and parses the text again before the desktop
// gets it. The shared object is made on first use and is not deleted, so it can serve as receiver
// for buttons of any lifetime.
Links &Links::shared()
{
    static Links *instance = new Links;
    return *instance;
}

namespace {
// Text that does not parse gives an empty QUrl, so the address functions have a value to return in
// either case.
QUrl parsed(const QString &text)
{
    return Brand::parseAddress(text).value_or(QUrl());
}
} // namespace

QUrl Links::product()
{
    static const QUrl url = parsed(QString::fromUtf8(build::productUrl));
    return url;
}

QUrl Links::family()
{
    static const QUrl url = parsed(QString::fromUtf8(build::familyUrl));
    return url;
}

QUrl Links::author()
{
    static const QUrl url = parsed(QString::fromUtf8(build::authorUrl));
    return url;
}

QUrl Links::mail()
{
    static const QUrl url = [] {
        QUrl u;
        u.setScheme(QStringLiteral("mailto"));
        u.setPath(QString::fromUtf8(build::feedbackMail));
        u.setQuery(QStringLiteral("subject=Tessel"));
        return u;
    }();
    return url;
}

void Links::styleAsLink(QAbstractButton *button, const QString &title)
{
    button->setText(title);
    button->setFont(Brand::systemFont(12));
    button->setCursor(Qt::PointingHandCursor);
    // The colour is written into the style sheet as a fixed value; a later palette change does not
    // reach the button until it is styled again.
    const QColor link = button->palette().color(QPalette::Link);
    // A style sheet is the one way to drop the bevel of a push button in every style.
    button->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; padding: 0px; "
                                         "color: %1; text-align: left; }"
                                         "QPushButton:hover { text-decoration: underline; }")
                              .arg(link.name()));
}

QPushButton *Links::button(const QString &title, const QUrl &url, QWidget *parent)
{
    auto *b = new QPushButton(parent);
    styleAsLink(b, title);
    const QString address = url.toString(QUrl::FullyEncoded);
    b->setProperty(urlProperty, address);
    b->setToolTip(address);
    QObject::connect(b, &QPushButton::clicked, &Links::shared(), &Links::open);
    return b;
}

void Links::open()
{
    // sender() is null when open() is called directly instead of by a signal; openFrom() then
    // returns at once.
    openFrom(sender());
}

void Links::openFrom(const QObject *source)
{
    if (!source)
        return;
    // An unset property gives an invalid QVariant, which the type test below turns away.
    const QVariant value = source->property(urlProperty);
    if (value.typeId() != QMetaType::QString && value.typeId() != QMetaType::QUrl)
        return;
    const std::optional<QUrl> url = Brand::parseAddress(value.toString());
    if (!url)
        return;
    QDesktopServices::openUrl(*url);
}
