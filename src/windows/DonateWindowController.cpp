// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/DonateWindowController.h"

#include <QCoreApplication>

#include "windows/Credit.h"
#include "windows/DonateStyle.h"
#include "windows/DonateView.h"

#include <QCursor>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

namespace {
// Builds the donation window once, hidden, and then only places and raises it, so the panel keeps
// its state between showings. window_ owns everything: adding the panel to the layout makes it a
// child of the window, and view_ is a plain pointer that is valid only as long as the window. The
// content fixes the window's size, so the thank-you label gets its exact size before the layout is
// made.
constexpr int thanksMaxWidth = 290;
}

DonateWindowController::DonateWindowController()
    : window_(std::make_unique<QWidget>(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                                     Qt::WindowCloseButtonHint))
{
    window_->setWindowTitle(QCoreApplication::translate("DonateWindowController", "Ủng hộ Darvik"));
    window_->resize(340, 520);

    view_ = new DonateView(240, false);
    auto *thanks =
        new QLabel(QCoreApplication::translate("DonateWindowController",
                                               "Cảm ơn bạn đã dùng Tessel. Mỗi ly cafe giúp Darvik giữ các công cụ "
                                               "Orvane nhẹ, nhanh và cập nhật đều."));
    thanks->setFont(DonateStyle::font(11));
    DonateStyle::makeSecondary(thanks);
    thanks->setAlignment(Qt::AlignCenter);
    thanks->setWordWrap(true);
    // Lines wrap at the preferred width; the label is as wide as its longest line.
    const QRect wrapped = QFontMetrics(thanks->font())
                              .boundingRect(QRect(0, 0, thanksMaxWidth, 10000),
                                            Qt::TextWordWrap | Qt::AlignCenter, thanks->text());
    // The layouts ask for size hints, not heights for a width: fix both so no line is cut.
    const int width = std::min(thanksMaxWidth, wrapped.width() + 1);
    // If the longest wrapped line measures 270, the label becomes 271 wide, and its height is then
    // asked for that same width. The width never exceeds 290.
    thanks->setFixedSize(width, thanks->heightForWidth(width));
    view_->addArrangedWidget(thanks);
    view_->addArrangedWidget(Credit::label());

    auto *layout = new QVBoxLayout(window_.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    // Titled and closable only: the content decides the size.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

DonateWindowController::~DonateWindowController() = default;

void DonateWindowController::show()
{
    QWidget *w = window_.get();
    // The size must be settled before the centring below, which uses width() and height().
    w->adjustSize();
    QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen) {
        const QRect area = screen->availableGeometry();
        // The available area leaves out taskbars and docks. Half the window's size is taken from
        // its centre to get the top left corner.
        w->move(area.center() - QPoint(w->width() / 2, w->height() / 2));
    }
    w->show();
    // show() does nothing for a window that is already visible, so raising and activating bring it
    // forward from behind others.
    w->raise();
    w->activateWindow();
}
