// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/OwnWindows.h"

#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QWidget>

namespace OwnWindows {

QStringList clearForCapture()
{
    QStringList closed;
    auto name = [](const QWidget *w) {
        return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
    };
    while (QWidget *popup = QApplication::activePopupWidget()) {
        closed << name(popup);
        popup->close();
        if (QApplication::activePopupWidget() == popup)
            break;
    }
    // The innermost modal dialog first: each one's event loop returns into the one below it.
    for (int guard = 0; guard < 64; ++guard) {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal)
            break;
        closed << name(modal);
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
        else
            modal->close();
        if (QApplication::activeModalWidget() == modal && modal->isVisible())
            modal->hide(); // a dialog that refuses to be rejected still gives the input back
    }
    return closed;
}

} // namespace OwnWindows
