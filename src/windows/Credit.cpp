// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/Credit.h"

#include "BuildSettings.h"
#include "base/Brand.h"
#include "windows/Links.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace Credit {

// Builds a two-row widget: a flat link button above a handle and a block caret that a timer
// blinks. The handle and the caret share one font and one colour, which label() reads from tint()
// once and writes into their style sheets, so a label already built keeps its colour. Each part
// hangs from the returned box and goes away with it.
QColor tint()
{
    return Brand::accent();
}

QWidget *label(QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(1);

    auto *credit = new QPushButton(box);
    credit->setObjectName(QStringLiteral("creditButton"));
    credit->setText(QStringLiteral("Tessel · Orvane"));
    credit->setFont(Brand::systemFont(11, QFont::Medium));
    credit->setCursor(Qt::PointingHandCursor);
    credit->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; padding: 0px; "
                                         "color: %1; }")
                              .arg(Brand::secondaryLabel(credit->palette()).name()));
    // The address travels with the button as a property, because clicked carries no address to the
    // slot connected below.
    credit->setProperty(Links::urlProperty, Links::author().toString(QUrl::FullyEncoded));
    QObject::connect(credit, &QPushButton::clicked, &Links::shared(), &Links::open);

    const QFont mono = Brand::monospacedFont(10);
    const QString colour = QStringLiteral("color: %1;").arg(tint().name());

    auto *handle = new QLabel(QStringLiteral("/by_") + QString::fromUtf8(build::makerHandle), box);
    handle->setObjectName(QStringLiteral("handle"));
    handle->setFont(mono);
    handle->setStyleSheet(colour);
    handle->setTextFormat(Qt::PlainText);

    auto *caret = new QLabel(QStringLiteral("▍"), box);
    caret->setObjectName(QStringLiteral("caret"));
    caret->setFont(mono);
    caret->setStyleSheet(colour);
    // Only the painting of the caret changes. Hiding the widget instead would free its place in
    // the row and shift the handle at each blink.
    auto *opacity = new QGraphicsOpacityEffect(caret);
    opacity->setOpacity(1.0);
    caret->setGraphicsEffect(opacity);

    // The timer is the caret's child, so it stops and goes away with the caret.
    auto *blink = new QTimer(caret);
    blink->setObjectName(QStringLiteral("caretTimer"));
    blink->setInterval(caretPeriodMs);
    // Each timeout flips the opacity, 1.0 to 0.0 and back, so a full on-and-off cycle takes two
    // intervals, 1060 ms.
    QObject::connect(blink, &QTimer::timeout, caret,
                     [opacity] { opacity->setOpacity(opacity->opacity() > 0.5 ? 0.0 : 1.0); });
    blink->start();

    auto *row = new QHBoxLayout;
    row->setSpacing(0);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(handle);
    row->addWidget(caret);

    column->addWidget(credit, 0, Qt::AlignHCenter);
    column->addLayout(row);
    // The alignment can be set only once the row is in the column, as the layout looks the row up
    // among its own items.
    column->setAlignment(row, Qt::AlignHCenter);
    return box;
}

} // namespace Credit
