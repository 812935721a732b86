// SPDX-License-Identifier: GPL-3.0-or-later
#include "selftest/SelfTest.h"

#include "base/Preferences.h"
#include "canvas/CanvasRenderer.h"
#include "overlay/CanvasView.h"
#include "overlay/BackdropView.h"
#include "overlay/OverlayController.h"
#include "overlay/OverlayWindow.h"
#include "selftest/QrReader.h"
#include "selftest/SyntheticInput.h"
#include "base/KeyCodes.h"
#include "shortcut/Shortcut.h"
#include "windows/Donate.h"
#include "windows/DonateView.h"
#include "windows/DonateWindowController.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QMimeData>
#include <QSet>
#include <QTimer>

#include <cmath>
#include <cstdio>
#include <numbers>

namespace {

constexpr Qt::KeyboardModifiers command = Qt::ControlModifier; // ⌘ inside the overlay

void printLine(const QString &line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

// Ends the program once the current turn is over: what this turn released (a closed
// overlay is freed on the next turn) is freed first, and nothing of the check runs after.
void finish(int status)
{
    std::fflush(stdout);
    QTimer::singleShot(0, qApp, [status] { QCoreApplication::exit(status); });
}

// A double as the default textual form prints it: whole values with one decimal
// ("320.0"), others in their shortest exact form.
QString number(qreal v)
{
    if (std::isfinite(v) && v == std::floor(v) && std::abs(v) < 1e15)
        return QString::number(v, 'f', 1);
    return QString::number(v, 'g', QLocale::FloatingPointShortest);
}

QString describe(QPointF p)
{
    return QStringLiteral("(%1, %2)").arg(number(p.x()), number(p.y()));
}

QString describe(const QRectF &r)
{
    return QStringLiteral("(%1, %2, %3, %4)")
        .arg(number(r.x()), number(r.y()), number(r.width()), number(r.height()));
}

QString describe(const std::optional<QRectF> &r)
{
    return r ? describe(*r) : QStringLiteral("(no canvas)");
}

QString sizeText(const QSizeF &s)
{
    return QStringLiteral("%1x%2").arg(int(s.width())).arg(int(s.height()));
}

QSet<QString> folderNames(const QString &dir)
{
    // An unreadable or missing folder lists nothing.
    const QStringList names = QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    return QSet<QString>(names.begin(), names.end());
}

class Check {
public:
    Check(OverlayController &overlay, const Preferences &prefs) : overlay(overlay), prefs(prefs) {}

    enum class Outcome { pass, failed, hold };
    Outcome run();

private:
    bool shortcutRules();
    bool findWindow();
    bool firstSelection();
    bool marks();
    bool cornerResizes();
    bool rightEdge();
    bool commandMove();
    bool arrowNudges();
    bool paymentCode();
    bool returnKey();
    bool quickSave();

    bool fail(const QString &message);
    bool expect(int n, const QString &label);

    // Backdrop input, at window positions (y up).
    void press(QPointF p, Qt::KeyboardModifiers modifiers = {});
    void drag(QPointF p);
    void release(QPointF p);
    // Canvas input, at canvas positions (y down).
    void stroke(QPointF from, QPointF by);
    void click(QPointF at);
    bool key(uint32_t code, const QString &characters, Qt::KeyboardModifiers modifiers = {});

    CanvasView *canvas() const { return overlay.canvas(); }
    const QList<Annotation> &annotations() const { return overlay.session().document().marks(); }
    std::optional<QRectF> frame() const { return overlay.canvasFrame(); }
    QPointF firstPoint() const;
    // Keys go to the capture: nothing in the window holds the focus but an open note's field.
    bool canvasHasFocus() const
    {
        return window && canvas() && (!window->focusWidget() || window->focusWidget() == canvas()->textField());
    }
    bool canvasHidden() const { return canvas() && canvas()->isHidden(); }

    OverlayController &overlay;
    const Preferences &prefs;
    OverlayWindow *window = nullptr;
    std::optional<SyntheticInput> input;
    QPointF centre;
    QPointF p0;
};

bool Check::fail(const QString &message)
{
    printLine(QStringLiteral("FAIL ") + message);
    return false;
}

bool Check::expect(int n, const QString &label)
{
    const int count = canvas() ? int(annotations().size()) : 0;
    if (count != n)
        return fail(QStringLiteral("%1: expected %2 marks, got %3").arg(label).arg(n).arg(count));
    printLine(QStringLiteral("ok  %1 (%2 marks)").arg(label).arg(n));
    return true;
}

void Check::press(QPointF p, Qt::KeyboardModifiers modifiers)
{
    input->pressAt(overlay.backdrop(), p, modifiers);
}

void Check::drag(QPointF p)
{
    input->dragTo(overlay.backdrop(), p);
}

void Check::release(QPointF p)
{
    input->releaseAt(overlay.backdrop(), p);
}

void Check::stroke(QPointF from, QPointF by)
{
    CanvasView *c = canvas();
    input->pressAt(c, input->windowPoint(c, from));
    for (int k = 1; k <= 10; ++k) {
        const qreal t = k / 10.0;
        const QPointF p = from + t * by + QPointF(0, 20 * std::sin(std::numbers::pi * t));
        input->dragTo(c, input->windowPoint(c, p));
    }
    input->releaseAt(c, input->windowPoint(c, from + by));
}

void Check::click(QPointF at)
{
    CanvasView *c = canvas();
    input->pressAt(c, input->windowPoint(c, at));
    input->releaseAt(c, input->windowPoint(c, at));
}

bool Check::key(uint32_t code, const QString &characters, Qt::KeyboardModifiers modifiers)
{
    if (input->pressKey(canvas(), code, characters, modifiers))
        return true;
    // A key this platform cannot make ends the check as a failed one.
    std::fprintf(stderr, "tessel: no key event for virtual key code %u\n", unsigned(code));
    return false;
}

QPointF Check::firstPoint() const
{
    if (!canvas() || annotations().isEmpty() || annotations().first().points.isEmpty())
        return {qQNaN(), qQNaN()};
    return annotations().first().points.first();
}

Check::Outcome Check::run()
{
    if (!shortcutRules() || !findWindow() || !firstSelection() || !marks() || !cornerResizes() ||
        !rightEdge() || !commandMove() || !arrowNudges() || !paymentCode() || !returnKey())
        return Outcome::failed;
    // A person may look at the overlay with all its marks; nothing is copied or saved.
    if (qEnvironmentVariableIsSet("TSEL_HOLD"))
        return Outcome::hold;
    return quickSave() ? Outcome::pass : Outcome::failed;
}

// 1. The shortcut rules.
bool Check::shortcutRules()
{
    const Shortcut standard{19, Shortcut::control | Shortcut::shift | Shortcut::command};
    const QString display = standard.display();
    if (display != QStringLiteral("⌃⇧⌘2") || standard.problem())
        return fail(QStringLiteral("default shortcut ") + display);
    for (const Shortcut &reserved : {Shortcut{20, 0x300}, Shortcut{21, 0x300}, Shortcut{23, 0x300},
                                     Shortcut{22, 0x300}, Shortcut{20, 0x1300}, Shortcut{21, 0x1300}})
        if (!reserved.problem())
            return fail(QStringLiteral("a macOS screenshot key was accepted"));
    if (!Shortcut{19, Shortcut::command}.problem() ||
        !Shortcut{19, Shortcut::option | Shortcut::shift}.problem())
        return fail(QStringLiteral("weak shortcut accepted"));
    printLine(QStringLiteral("ok  shortcut rules (default %1)").arg(display));
    return true;
}

// 2. The overlay window among the application's windows.
bool Check::findWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *found = qobject_cast<OverlayWindow *>(w)) {
            window = found;
            break;
        }
    }
    if (!window || !overlay.backdrop())
        return fail(QStringLiteral("no overlay"));
    input.emplace(window);
    return true;
}

// 3. The first selection, dragged on the backdrop around its centre.
bool Check::firstSelection()
{
    centre = overlay.backdrop()->bounds().center();
    const QPointF from = centre - QPointF(350, 225), to = centre + QPointF(350, 225);
    press(from);
    drag(to);
    release(to);
    if (!canvas())
        return fail(QStringLiteral("selection did not open the canvas"));
    const QRectF f = *frame();
    printLine(
        QStringLiteral("ok  selected %1 in place at %2").arg(sizeText(f.size()), describe(f.topLeft())));
    if (!canvasHasFocus())
        return fail(QStringLiteral("canvas is not first responder"));
    return true;
}

// 4. One mark of every kind through the canvas's keys and mouse.
bool Check::marks()
{
    using namespace KeyCodes;
    if (!key(a, QStringLiteral("a")))
        return false;
    stroke({60, 380}, {220, -80});
    if (!expect(1, QStringLiteral("arrow")))
        return false;

    if (!key(o, QStringLiteral("o")))
        return false;
    stroke({300, 230}, {220, 100});
    if (!expect(2, QStringLiteral("ellipse")))
        return false;

    if (!key(r, QStringLiteral("r")))
        return false;
    stroke({480, 30}, {210, 60});
    if (!expect(3, QStringLiteral("rectangle")))
        return false;

    if (!key(five, QStringLiteral("5")) || !key(p, QStringLiteral("p")))
        return false;
    stroke({40, 120}, {200, 40});
    if (!expect(4, QStringLiteral("pen (blue)")))
        return false;

    if (!key(one, QStringLiteral("1")) || !key(n, QStringLiteral("n")))
        return false;
    click({650, 250});
    click({650, 320});
    click({650, 390});
    if (!expect(7, QStringLiteral("markers 1-3")))
        return false;

    if (!key(p, QStringLiteral("p")))
        return false;
    stroke({100, 420}, {100, 10});
    // ⌘Z is a command chord: the canvas takes those before its plain keys.
    if (!key(z, QStringLiteral("z"), command))
        return false;
    if (!expect(7, QStringLiteral("cmd+z undo")))
        return false;

    if (!key(t, QStringLiteral("t")))
        return false;
    click({40, 410});
    NoteField *field = canvas()->findChild<NoteField *>();
    if (!field)
        return fail(QStringLiteral("text field"));
    field->setText(QStringLiteral("Sửa chỗ này"));
    // Return in the field keeps the note.
    if (!input->pressKey(field, KeyCodes::returnKey, QStringLiteral("\r")))
        return fail(QStringLiteral("no key event for Return"));
    if (!expect(8, QStringLiteral("text note")))
        return false;

    if (!key(h, QStringLiteral("h")))
        return false;
    stroke({60, 200}, {240, 0});
    if (!expect(9, QStringLiteral("highlighter")))
        return false;

    if (!key(b, QStringLiteral("b")))
        return false;
    stroke({40, 230}, {290, 100});
    if (!expect(10, QStringLiteral("blur")))
        return false;

    if (overlay.session().document().tool() != Tool::blur)
        return fail(QStringLiteral("B did not pick blur"));
    p0 = firstPoint();
    return true;
}

// 5. Two corner drags on the backdrop; the marks keep their place on the screen.
bool Check::cornerResizes()
{
    const QRectF s0(centre - QPointF(350, 225), QSizeF(700, 450));
    const QString notHidden = QStringLiteral("canvas not hidden while resizing");

    // Bottom-left: left and bottom edges out by 50 and 30.
    press({s0.left(), s0.top()});
    drag({s0.left() - 25, s0.top() - 15});
    if (!canvasHidden())
        return fail(notHidden);
    drag({s0.left() - 50, s0.top() - 30});
    release({s0.left() - 50, s0.top() - 30});
    if (!frame() || frame()->size() != QSizeF(750, 480) || canvas()->isHidden() ||
        firstPoint() != p0 + QPointF(50, 0))
        return fail(QStringLiteral("bottom-left resize ") + describe(frame()));

    // Top-right: right edge in by 100, top edge down by 40. (QRectF's bottom() is the
    // larger y, which is the top edge in this y-up space.)
    press({s0.right(), s0.bottom()});
    drag({s0.right() - 50, s0.bottom() - 20});
    if (!canvasHidden())
        return fail(notHidden);
    drag({s0.right() - 100, s0.bottom() - 40});
    release({s0.right() - 100, s0.bottom() - 40});
    if (!frame() || frame()->size() != QSizeF(650, 440) ||
        CanvasRenderer::pointSize(overlay.session().image()) != frame()->size() ||
        firstPoint() != p0 + QPointF(50, -40) || !canvasHasFocus())
        return fail(QStringLiteral("top-right resize ") + describe(frame()));

    printLine(QStringLiteral("ok  corner resize 700x450 -> 750x480 -> 650x440, marks stay put"));
    return true;
}

// 6. The right edge, grabbed 2 points outside it, out by 30; the vertical motion is ignored.
bool Check::rightEdge()
{
    const QRectF l = *frame();
    press({l.right() + 2, l.center().y()});
    drag({l.right() + 17, l.center().y() + 25});
    if (!canvasHidden())
        return fail(QStringLiteral("canvas not hidden while resizing"));
    drag({l.right() + 32, l.center().y() + 50});
    release({l.right() + 32, l.center().y() + 50});
    if (frame() != QRectF(l.x(), l.y(), l.width() + 30, l.height()))
        return fail(QStringLiteral("right edge ") + describe(frame()));
    return true;
}

// 7. A ⌘-drag moves the selection under the marks.
bool Check::commandMove()
{
    const QRectF f = *frame();
    const QPointF p1 = firstPoint();
    press(f.center(), command);
    drag(f.center() + QPointF(-40, 20));
    release(f.center() + QPointF(-40, 20));
    if (frame() != f.translated(-40, 20) || firstPoint() != p1 + QPointF(40, 20))
        return fail(QStringLiteral("cmd-drag move ") + describe(frame()));
    return true;
}

// 8. Arrow keys: → moves by 1, ⇧↓ by 10, ⌥→ widens by 1.
bool Check::arrowNudges()
{
    const QRectF g = *frame();
    if (!key(KeyCodes::right, QString()) || !key(KeyCodes::down, QString(), Qt::ShiftModifier) ||
        !key(KeyCodes::right, QString(), Qt::AltModifier))
        return false;
    if (frame() != QRectF(g.x() + 1, g.y() - 10, g.width() + 1, g.height()))
        return fail(QStringLiteral("arrows ") + describe(frame()));
    printLine(
        QStringLiteral("ok  edge resize, ⌘-drag move, arrow nudge (%1)").arg(sizeText(frame()->size())));
    return true;
}

// 9. The donation code: checksum, the minimum amount, and the QR image read back.
bool Check::paymentCode()
{
    if (Donate::crc16(QStringLiteral("123456789")) != 10673)
        return fail(QStringLiteral("crc16"));
    const QString payload = Donate::payload(20000);
    if (!payload.contains(QStringLiteral("54055000")) || readQrCode(Donate::qr(20000, 200)) != payload)
        return fail(QStringLiteral("donate QR"));
    printLine(QStringLiteral("ok  VietQR %1… (amount raised to 50.000đ)").arg(payload.left(24)));
    // Both donation views build; nothing about them is examined.
    {
        DonateWindowController window;
        DonateView menuView(180, true);
    }
    return true;
}

// 10. Return asks for the save dialog (probed, not opened).
bool Check::returnKey()
{
    bool called = false;
    overlay.onSaveAsRequest = [&called] { called = true; };
    const bool sent = key(KeyCodes::returnKey, QStringLiteral("\r"));
    overlay.onSaveAsRequest = nullptr;
    if (!sent)
        return false;
    if (!called)
        return fail(QStringLiteral("Enter did not open Save as"));
    printLine(QStringLiteral("ok  Enter opens Save as"));
    return true;
}

// 12. Space: the PNG on the clipboard, one new file in the output folder, the overlay gone.
bool Check::quickSave()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    // Qt keeps no change count: count the change signals and compare the contents too.
    int changes = 0;
    const QMetaObject::Connection watch =
        QObject::connect(clipboard, &QClipboard::dataChanged, [&changes] { ++changes; });
    const QMimeData *before = clipboard->mimeData();
    const QByteArray pngBefore = before ? before->data(QStringLiteral("image/png")) : QByteArray();
    const QString dir = outputDir(prefs);
    const QSet<QString> namesBefore = folderNames(dir);

    const bool sent = key(KeyCodes::space, QStringLiteral(" "));
    QObject::disconnect(watch);
    if (!sent)
        return false;

    const QMimeData *after = clipboard->mimeData();
    const QByteArray png = after ? after->data(QStringLiteral("image/png")) : QByteArray();
    QImage bitmap;
    if ((changes == 0 && png == pngBefore) || png.isEmpty() || !bitmap.loadFromData(png, "PNG"))
        return fail(QStringLiteral("clipboard has no PNG"));
    printLine(QStringLiteral("ok  clipboard PNG %1x%2").arg(bitmap.width()).arg(bitmap.height()));

    const QSet<QString> added = folderNames(dir) - namesBefore;
    if (added.isEmpty())
        return fail(QStringLiteral("no file saved"));
    printLine(QStringLiteral("ok  saved ") + QDir(dir).filePath(*added.begin()));

    if (window->isVisible())
        return fail(QStringLiteral("overlay still visible after export"));
    printLine(QStringLiteral("PASS"));
    return true;
}

} // namespace

void SelfTest::run(OverlayController &overlay, const Preferences &prefs)
{
    Check check(overlay, prefs);
    switch (check.run()) {
    case Check::Outcome::pass:
        finish(0);
        break;
    case Check::Outcome::failed:
        finish(1);
        break;
    case Check::Outcome::hold:
        break;
    }
}

void SelfTest::fail(const QString &message)
{
    printLine(QStringLiteral("FAIL ") + message);
    finish(1);
}
