// SPDX-License-Identifier: GPL-3.0-or-later
#include "overlay/AnnotationSupport.h"

#include "base/KeyCodes.h"
#include "base/Preferences.h"
#include "canvas/AnnotationDocument.h"
#include "canvas/Command.h"
#include "overlay/AnnotationToolbar.h"
#include "overlay/CanvasView.h"
#include "overlay/CaptureSession.h"
#include "overlay/SaveDialog.h"
#include "overlay/TextResultPanel.h"
#include "platform/Platform.h"
#include "platform/SystemSounds.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QPushButton>

namespace {

// The last mark size chosen, for the next picture: "small", "medium" or "large".
constexpr const char *sizeKey = "canvas.size";
// The last colour chosen in the colour panel, as #RRGGBB.
constexpr const char *customColorKey = "canvas.customColor";

} // namespace

namespace AnnotationSupport {

void restoreSize(const Preferences &prefs, AnnotationDocument &doc)
{
    if (const std::optional<QString> name = prefs.string(sizeKey))
        doc.setSize(sizeFromName(*name).value_or(MarkSize::medium));
}

void storeSize(Preferences &prefs, const AnnotationDocument &doc)
{
    prefs.setString(sizeKey, sizeName(doc.size()));
}

QColor customColor(const Preferences &prefs)
{
    const std::optional<QString> name = prefs.string(customColorKey);
    return name && QColor::isValidColorName(*name) ? QColor::fromString(*name) : QColor();
}

void storeCustomColor(Preferences &prefs, const AnnotationDocument &doc)
{
    prefs.setString(customColorKey, doc.color().name(QColor::HexRgb));
}

Exporter::Services completedServices(Exporter::Services s, Platform &platform, Preferences &prefs)
{
    if (!s.clipboard)
        s.clipboard = &platform.clipboard();
    if (!s.sounds)
        s.sounds = &systemSounds();
    if (!s.prefs)
        s.prefs = &prefs;
    if (!s.askSavePath)
        s.askSavePath = runSaveDialog;
    return s;
}

void showOnToolbar(AnnotationToolbar &bar, const AnnotationDocument &doc, const QColor &custom)
{
    if (!doc.selecting())
        bar.setTool(doc.tool());
    bar.setSelecting(doc.selecting());
    bar.setColor(int(Palette::colors().indexOf(doc.color())));
    bar.setMarkSize(doc.size());
    bar.setRedoEnabled(doc.canRedo());
    bar.setCustomColor(custom);
}

bool routeKey(QObject *watched, QKeyEvent *key, CaptureSession &session, CanvasView *canvas, QWidget *window,
              const std::function<void(const Effects &)> &carryOut)
{
    // No application shortcut takes a key from the session; the press follows.
    if (key->type() == QEvent::ShortcutOverride) {
        key->accept();
        return true;
    }
    key->accept(); // handled here: it travels no further up
    // Shift+Tab arrives as Backtab; either is the Tab key, which moves nothing.
    const bool tab = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
    const std::optional<uint32_t> code = tab ? KeyCodes::tab : KeyCodes::fromEvent(*key);
    NoteField *field = canvas ? canvas->textField() : nullptr;
    if (field && session.document().note()) {
        const bool atField = watched == field;
        // The window's own focus, which holds whether or not the window is active.
        if (!atField && window->focusWidget() == field)
            return true; // a key the field passed up to its parents: nothing more to do
        const Effects e = session.key(code.value_or(~0u), key->modifiers(), CanvasView::unmodifiedText(*key));
        if (e.has(Effect::noteKey)) {
            if (atField)
                return false; // the field edits with it
            // The field lost the focus somehow: it gets it back with this key.
            field->setFocus(Qt::OtherFocusReason);
            QKeyEvent copy(key->type(), key->key(), key->modifiers(), key->nativeScanCode(), key->nativeVirtualKey(),
                           key->nativeModifiers(), key->text(), key->isAutoRepeat(), key->count());
            QCoreApplication::sendEvent(field, &copy);
            return true;
        }
        carryOut(e); // Return kept the note, Esc dropped it
        return true;
    }
    if (code)
        carryOut(session.key(*code, key->modifiers(), CanvasView::unmodifiedText(*key)));
    return true;
}

void copyText(const Exporter::Services &services, const QString &text)
{
    auto *data = new QMimeData;
    data->setData(QStringLiteral("text/plain;charset=utf-8"), text.toUtf8());
    data->setText(text);
    services.clipboard->setContents(data);
    services.sounds->play(Sound::pop);
}

void showTextPanel(TextResultPanel &panel, const QRectF &near, const QRectF &area)
{
    panel.fitWithin(area.size().toSize() - QSize(16, 16));
    panel.setGeometry(TextResultPanel::placement(near, panel.size(), area).toRect());
    panel.show();
    panel.raise();
    if (!panel.editor()->isHidden())
        panel.editor()->setFocus(Qt::OtherFocusReason);
    else
        panel.backButton()->setFocus(Qt::OtherFocusReason);
}

} // namespace AnnotationSupport
