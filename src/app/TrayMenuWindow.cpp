// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/TrayMenuWindow.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

TrayMenuWindow::TrayMenuWindow(QMenu *menu) : QWidget(nullptr, Qt::Dialog), menu_(menu)
{
    setObjectName(QStringLiteral("trayMenuWindow"));
    setWindowTitle(QStringLiteral("Tessel"));
    // Closing only hides the window, so the same object can be opened again.
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
}

// Takes a snapshot: texts, check marks and enabled states are copied into buttons and do not
// follow later changes of the actions until the next open().
void TrayMenuWindow::rebuild()
{
    // Takes the old buttons with it and leaves the layout by itself; on the first call the pointer
    // is null, which delete accepts.
    delete list_;
    list_ = new QWidget(this);
    auto *items = new QVBoxLayout(list_);
    items->setContentsMargins(0, 0, 0, 0);
    items->setSpacing(0);
    layout()->addWidget(list_);
    // menu_ turns null if the menu is destroyed first; the window then opens empty.
    if (!menu_)
        return;
    QPushButton *first = nullptr;
    for (QAction *action : menu_->actions()) {
        if (!action->isVisible())
            continue;
        if (action->isSeparator()) {
            auto *line = new QFrame(list_);
            line->setFrameShape(QFrame::HLine);
            line->setFrameShadow(QFrame::Sunken);
            items->addWidget(line);
            continue;
        }
        QString text = action->text();
        // Unchecked items get blanks instead of the tick to keep the texts roughly aligned.
        if (action->isCheckable())
            text = (action->isChecked() ? QStringLiteral("✓ ") : QStringLiteral("   ")) + text;
        if (!action->shortcut().isEmpty())
            text += QStringLiteral("    ") + action->shortcut().toString(QKeySequence::NativeText);
        auto *button = new QPushButton(text, list_);
        button->setFlat(true);
        button->setStyleSheet(QStringLiteral("text-align: left; padding: 4px 12px;"));
        button->setEnabled(action->isEnabled());
        // QAction::toolTip falls back to the item's text when none was set, so a tooltip equal to
        // the text would only repeat the button.
        button->setToolTip(action->toolTip() != action->text() ? action->toolTip() : QString());
        if (QMenu *submenu = action->menu()) {
            // The button does not own the submenu, so deleting the list in the next rebuild leaves
            // it intact.
            button->setMenu(submenu);
        } else {
            // Guarded because the action may be deleted between the click and the delayed trigger,
            // or while the window is still listing it.
            QPointer<QAction> chosen(action);
            connect(button, &QPushButton::clicked, this, [this, chosen] {
                close();
                // After the window has gone, as a chosen menu item runs after its menu closed.
                QTimer::singleShot(0, chosen, [chosen] {
                    if (chosen)
                        chosen->trigger();
                });
            });
        }
        // The first enabled button takes the focus, so the keyboard works at once.
        if (!first && button->isEnabled())
            first = button;
        items->addWidget(button);
    }
    if (first)
        first->setFocus(Qt::OtherFocusReason);
}

void TrayMenuWindow::open()
{
    rebuild();
    adjustSize();
    // A window of fixed size floats on tiling compositors (sway) rather than taking a tile.
    setFixedSize(sizeHint());
    show();
    raise();
    activateWindow();
}

void TrayMenuWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TrayMenuWindow::changeEvent(QEvent *event)
{
    // Like a menu: a click elsewhere closes it.
    if (event->type() == QEvent::ActivationChange && isVisible() && !isActiveWindow() &&
        !QApplication::activePopupWidget())
        QTimer::singleShot(0, this, [this] {
            // Asked again after the event loop has turned: focus may have come back, or a
            // submenu's popup may have opened, and neither should close the window.
            if (!isActiveWindow() && !QApplication::activePopupWidget())
                close();
        });
    QWidget::changeEvent(event);
}
