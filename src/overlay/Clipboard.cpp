/*
 * Passes the export's data to Qt's desktop clipboard through one shared object, created on the
 * first call to system().
 */
#include "overlay/Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace {

class SystemClipboard final : public Clipboard {
public:
    void setContents(QMimeData *data) override
    {
        // Ownership of data has already passed here, so with no clipboard it is deleted instead of
        // leaking.
        if (QClipboard *clipboard = QGuiApplication::clipboard())
            clipboard->setMimeData(data, QClipboard::Clipboard);
        else
            delete data;
    }
};

} // namespace

Clipboard &Clipboard::system()
{
    static SystemClipboard clipboard;
    return clipboard;
}
