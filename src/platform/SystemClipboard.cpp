// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/SystemClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QList>
#include <QMimeData>
#include <QPointer>

namespace {

class SystemClipboard final : public Clipboard {
public:
    void setContents(QMimeData *data) override
    {
        if (QClipboard *clipboard = QGuiApplication::clipboard())
            clipboard->setMimeData(data, QClipboard::Clipboard);
        else
            delete data;
    }
};

// Qt's Wayland clipboard up to 6.4 offers the data through a data source that only points at
// it: nothing deletes the data when new data replaces it, when another client takes the
// clipboard or at exit (every copy of a picture would stay in memory for the life of the
// process). Later versions delete the data they let go of. Here each item handed over is
// watched, and once Qt no longer serves it (and has not deleted it) it is deleted.
class WaylandClipboard final : public Clipboard {
public:
    void setContents(QMimeData *data) override
    {
        QClipboard *clipboard = QGuiApplication::clipboard();
        if (!clipboard) {
            delete data;
            return;
        }
        if (!quitHooked) {
            quitHooked = true;
            QObject::connect(qApp, &QCoreApplication::aboutToQuit, qApp, [this] { withdraw(); });
        }
        handedOver.append(data);
        clipboard->setMimeData(data, QClipboard::Clipboard);
        deleteReleased();
    }

private:
    // Deletes the items Qt no longer serves; those it deleted itself are null already.
    void deleteReleased()
    {
        const QClipboard *clipboard = QGuiApplication::clipboard();
        const QMimeData *served = clipboard && clipboard->ownsClipboard() ? clipboard->mimeData() : nullptr;
        for (qsizetype i = handedOver.size() - 1; i >= 0; --i) {
            if (handedOver[i] == served)
                continue;
            delete handedOver[i].data();
            handedOver.removeAt(i);
        }
    }
    // At quit: the offer ends with the process anyway. Only our own offer is withdrawn (an
    // empty selection sent while another client holds the clipboard could wipe theirs).
    void withdraw()
    {
        QClipboard *clipboard = QGuiApplication::clipboard();
        if (clipboard && clipboard->ownsClipboard())
            clipboard->clear(QClipboard::Clipboard);
        deleteReleased();
    }

    QList<QPointer<QMimeData>> handedOver;
    bool quitHooked = false;
};

} // namespace

Clipboard &waylandClipboard()
{
    static WaylandClipboard clipboard;
    return clipboard;
}

Clipboard &systemClipboard()
{
    static SystemClipboard clipboard;
    return clipboard;
}
