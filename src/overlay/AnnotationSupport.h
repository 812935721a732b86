// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What every window that marks up a capture session shares, whatever shows it: the capture
// overlay over a frozen screen and the editor window of a picture. The session, its canvas
// and its toolbar are the same; these are the pieces around them that would otherwise be
// written twice: the mark size and custom colour kept between pictures, the export services
// filled in, the toolbar brought in line with the document, and the key route into the
// session.

#include "export/Exporter.h"

#include <QColor>

#include <functional>

class AnnotationDocument;
class AnnotationToolbar;
class CanvasView;
class CaptureSession;
class Effects;
class Platform;
class Preferences;
class QKeyEvent;
class QObject;
class QWidget;

class TextResultPanel;
class QRectF;

namespace AnnotationSupport {

// The mark size chosen last (in any capture or editor), set on the document; medium when
// none was kept.
void restoreSize(const Preferences &prefs, AnnotationDocument &doc);
// Keeps the document's mark size for the next picture.
void storeSize(Preferences &prefs, const AnnotationDocument &doc);
// The last colour chosen in the colour panel; invalid when none.
QColor customColor(const Preferences &prefs);
// Keeps the document's colour as the custom colour.
void storeCustomColor(Preferences &prefs, const AnnotationDocument &doc);

// What the caller left out of the export services, from the platform and the program's
// own: the clipboard, the sounds, the preferences, the save dialog. Services::saved stays
// the caller's (what follows a save is the program's to say).
Exporter::Services completedServices(Exporter::Services services, Platform &platform, Preferences &prefs);

// The toolbar's segments as the document has them: tool, select mode, colour, size, redo,
// and the custom colour's face.
void showOnToolbar(AnnotationToolbar &bar, const AnnotationDocument &doc, const QColor &custom);

// One key event of the window `window` (a key press or a shortcut override), when neither the
// colour panel nor the text panel takes it: every key goes to the session, whichever child
// has the focus, except those the open note's field edits with (text, its own editing keys,
// input-method text), which reach the field. What the session answers is handed to
// carryOut. True when the event was handled here and travels no further.
bool routeKey(QObject *watched, QKeyEvent *key, CaptureSession &session, CanvasView *canvas, QWidget *window,
              const std::function<void(const Effects &)> &carryOut);

// Read text offered to other programs: UTF-8 plain text on the clipboard, with the copy sound.
void copyText(const Exporter::Services &services, const QString &text);

// The text reading's panel shown beside `near`, kept inside `area` (the panel's parent's
// coordinates), the keyboard in its text (or on Back when it shows none).
void showTextPanel(TextResultPanel &panel, const QRectF &near, const QRectF &area);

} // namespace AnnotationSupport
