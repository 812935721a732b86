// SPDX-License-Identifier: GPL-3.0-or-later
// Captures asked for with options (the tray's delayed capture, `tessel --capture --mode …`,
// the bus method Capture1.Capture): the delay and its countdown, the program's own windows
// out of the way, the grab, then the overlay with the selection set or the picture straight
// to its output.
#include "app/AppDelegate.h"
#include "app/ModeCapture.h"

#include "app/TrayMenu.h"
#include "base/Log.h"
#include "base/Preferences.h"
#include "capture/CapturePlan.h"
#include "capture/ScreenChoice.h"
#include "capture/WindowFrames.h"
#include "editor/EditorWindow.h"
#include "editor/Editors.h"
#include "export/Exporter.h"
#include "export/ImageFile.h"
#include "export/ImageMimeData.h"
#include "export/Picture.h"
#include "overlay/OverlayController.h"
#include "platform/Platform.h"
#include "platform/SystemSounds.h"
#include "windows/CountdownWindow.h"

#include <QApplication>
#include <QCursor>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>


namespace {

using Mode = CaptureOptions::Mode;

// Keeps the order of `screens`, so an index found by CapturePlan::screenForRegion in this list
// also picks the matching QScreen, as grabForMode relies on.
QList<QRect> layoutsOf(const QList<QScreen *> &screens)
{
    QList<QRect> rects;
    for (QScreen *s : screens)
        rects.append(s->geometry());
    return rects;
}

// The screen under the pointer, where the session says where it is; else the primary.
QScreen *pointerScreen(const Platform &platform)
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    if (!platform.knowsPointer())
        return QGuiApplication::primaryScreen();
    QList<QRectF> frames;
    // Filled in the order of `screens`, since chooseScreen answers with an index that is used on
    // `screens` below. The primary's index goes in as its last argument, and a negative answer
    // becomes a null screen, which grabForMode treats as no target.
    for (QScreen *s : screens)
        frames.append(QRectF(s->geometry()));
    const int chosen = chooseScreen(QPointF(QCursor::pos()), frames,
                                    int(screens.indexOf(QGuiApplication::primaryScreen())));
    return chosen < 0 ? nullptr : screens[chosen];
}

// The pointer in the windowing system's pixels (X root coordinates) on `screen`.
QPoint nativePointer(const ScreenInfo &screen)
{
    // The offset inside the screen is scaled before the native origin is added, because the two
    // origins are in different units. With geometry at (1920, 0), ratio 2, native origin (3840, 0)
    // and the pointer at (2020, 50), the offset (100, 50) becomes (200, 100) and the result is
    // (4040, 100).
    const QPointF local = QPointF(QCursor::pos() - screen.geometry.topLeft()) * screen.devicePixelRatio;
    return screen.nativeGeometry.topLeft() + local.toPoint();
}

// Builds the outcome of a failed capture; a filled error name is what endModeCapture tells failure
// from success by. `message` goes to the log and the caller, while `shown` is text for the user's
// message box and may stay empty, in which case the box falls back on `message`.
AppDelegate::CaptureOutcome failure(const char *name, const QString &message, const QString &shown = {})
{
    return {QString::fromLatin1(name), message, shown, {}, {}};
}

} // namespace

// A ModeCapture outlives its countdown, through the grab and often the overlay too, so its
// existence is not enough: seconds must remain. A capture without a delay never counts as counting
// down.
bool AppDelegate::isCountingDown() const
{
    return modeCapture_ && modeCapture_->left > 0;
}

// Works until the last tick. Once `left` reaches 0 the grab has begun, and this returns false and
// changes nothing.
bool AppDelegate::cancelDelayedCapture()
{
    if (!isCountingDown())
        return false;
    endModeCapture(failure(CaptureError::cancelled, QStringLiteral("the delayed capture was cancelled")));
    return true;
}

// Checks the whole request first, then sets up modeCapture_ and leads to grabForMode, by way of
// the countdown or a single shot timer. `done` is called at once for a refused request, and also
// for an accepted one that does not wait; otherwise it is kept and endModeCapture calls it with
// the final result. A refusal leaves an open overlay as it was, because closing it comes after the
// checks.
void AppDelegate::startCaptureWith(const CaptureOptions &options, OutcomeCallback done)
{
    // modeCapture_ is set from acceptance until endModeCapture, so it covers the countdown and an
    // overlay whose picture is awaited; `capturing` covers a grab still in flight. Either one
    // refuses a second request, which keeps a single ModeCapture at a time.
    if (modeCapture_ || capturing) {
        done(failure(CaptureError::busy, QStringLiteral("another capture is under way")));
        return;
    }
    if (const QString problem = options.problem(); !problem.isEmpty()) {
        done(failure(CaptureError::invalidArgs, problem));
        return;
    }
    const QList<QScreen *> screens = QGuiApplication::screens();
    if (screens.isEmpty()) {
        done(failure(CaptureError::grabFailed, QStringLiteral("there is no screen to capture")));
        return;
    }
    QRect region;
    bool chooseWindow = false;
    switch (options.mode) {
    case Mode::region:
        // Without a given region the rectangle stays empty. That later means the pointer's screen
        // is grabbed, and either the user draws the selection in the overlay or, with no overlay,
        // the whole screen is the picture.
        if (options.region) {
            region = *options.region;
            if (CapturePlan::screenForRegion(region, layoutsOf(screens)) < 0) {
                done(failure(CaptureError::invalidArgs, QStringLiteral("the region %1 is outside every screen")
                                                            .arg(CaptureOptions::regionText(region))));
                return;
            }
        }
        break;
    case Mode::last: {
        // Reads back the text stored by rememberRegion, so regionText and parseRegion must stay
        // each other's inverse. Text that does not parse counts as no region at all.
        const std::optional<QString> kept = Preferences::standard().string(PrefKey::lastRegion);
        const std::optional<QRect> last = kept ? CaptureOptions::parseRegion(*kept) : std::nullopt;
        if (!last) {
            done(failure(CaptureError::notPossible, QStringLiteral("no region has been captured yet to take again")));
            return;
        }
        // The region was stored under an earlier screen layout, and a monitor may have been
        // unplugged or moved since. This is notPossible rather than invalidArgs, as the caller
        // gave no rectangle.
        if (CapturePlan::screenForRegion(*last, layoutsOf(screens)) < 0) {
            done(failure(CaptureError::notPossible, QStringLiteral("the last region %1 is on no screen now")
                                                        .arg(CaptureOptions::regionText(*last))));
            return;
        }
        region = *last;
        break;
    }
    case Mode::window:
        // Where the desktop does not list its windows, its own dialog may let the user choose.
        if (platform_.windowFrames({}).isEmpty()) {
            if (!platform_.offersWindowChoice()) {
                done(failure(CaptureError::notPossible,
                             QStringLiteral("a window capture is not possible on this desktop (%1): it neither "
                                            "tells which windows it shows nor lets the user choose one; use --mode region")
                                 .arg(platform_.name()),
                             tr("Không chụp được một cửa sổ trên desktop này: desktop không cho biết các cửa sổ "
                                "đang mở, cũng không cho chọn một cửa sổ. Hãy chụp một vùng.")));
                return;
            }
            // Remembered for grabForMode, which then hands over to chooseWindowForMode instead of
            // looking for a frame under the pointer.
            chooseWindow = true;
        }
        break;
    case Mode::desktop:
        // The overlay is shown on one screen with one grab. With a single screen the desktop is
        // that screen, so markup is allowed there.
        if (!options.noEdit && screens.size() > 1) {
            done(failure(CaptureError::invalidArgs,
                         QStringLiteral("a picture of several screens cannot be marked up in the overlay; add --no-edit")));
            return;
        }
        break;
    case Mode::screen:
        break;
    }

    // The user's capture, open now, gives way.
    const bool overlayOpen = bool(overlay);
    // Whether an overlay was open is noted before this, as closing it changes the answer and the
    // start of the grab below depends on it.
    if (overlayOpen)
        closeOverlays();

    modeCapture_ = std::make_unique<ModeCapture>();
    ModeCapture &m = *modeCapture_;
    m.options = options;
    m.region = region;
    m.chooseWindow = chooseWindow;
    m.started.start();
    appLog(QStringLiteral("capture: mode %1%2%3%4")
               .arg(CaptureOptions::modeName(options.mode),
                    region.isEmpty() ? QString() : QLatin1Char(' ') + CaptureOptions::regionText(region),
                    options.delaySeconds ? QStringLiteral(" after %1 s").arg(options.delaySeconds) : QString(),
                    options.noEdit ? QStringLiteral(" without the overlay") : QString()));
    // A stored `done` is the mark of someone waiting: endModeCapture reports to it, and without it
    // tells the user of a failure in a message box.
    if (options.wait) {
        m.done = std::move(done);
    } else {
        // Taken: the caller goes; what follows is shown here.
        m.waited = false;
        done({});
    }

    QPointer<AppDelegate> self(this);
    // With a delay of 3 the countdown shows 3, 2 and 1, and the grab starts on the third tick,
    // three seconds from here.
    if (options.delaySeconds > 0) {
        m.left = options.delaySeconds;
        m.counter = std::make_unique<CountdownWindow>([self] {
            if (self)
                self->cancelDelayedCapture();
        });
        m.counter->setSecondsLeft(m.left);
        m.counter->showNearPointer();
        if (trayMenu_)
            trayMenu_->setCountdown(m.left);
        m.tick.setInterval(1000);
        // The timer belongs to the ModeCapture, so ticks end with the capture, and countDown can
        // use modeCapture_ without a test.
        connect(&m.tick, &QTimer::timeout, this, &AppDelegate::countDown);
        m.tick.start();
        return;
    }
    // After a closed overlay its window needs a moment to leave the screen.
    QTimer::singleShot(overlayOpen ? 150 : 0, this, [self] {
        if (self && self->modeCapture_)
            self->grabForMode();
    });
}

// Runs once a second. The tray gets the final 0 too, but the countdown window does not, as
// grabForMode hides it straight away. The timer must stop before the grab, or the next tick would
// take `left` below 0 and start another one.
void AppDelegate::countDown()
{
    ModeCapture &m = *modeCapture_;
    --m.left;
    if (trayMenu_)
        trayMenu_->setCountdown(m.left);
    if (m.left > 0) {
        m.counter->setSecondsLeft(m.left);
        return;
    }
    m.tick.stop();
    grabForMode();
}

// Settles what to grab, clears the program's windows away, then runs a chain of callbacks: wait
// until the windows are off the screen, grab, retry what failed, finishModeCapture. Targets are
// worked out here and not at the request, so the user can move the pointer to another screen
// during the delay.
void AppDelegate::grabForMode()
{
    ModeCapture &m = *modeCapture_;
    if (m.chooseWindow) {
        chooseWindowForMode();
        return;
    }
    const CaptureOptions &o = m.options;
    const QList<QScreen *> screens = QGuiApplication::screens();
    QList<QScreen *> targets;
    if (o.mode == Mode::desktop) {
        targets = screens;
    } else if (!m.region.isEmpty()) {
        // Looked up again because the screens may have changed during the countdown. A region that
        // is now on none of them leaves `targets` empty and ends the capture below.
        const int index = CapturePlan::screenForRegion(m.region, layoutsOf(screens));
        if (index >= 0)
            targets = {screens[index]};
    } else if (QScreen *screen = pointerScreen(platform_)) {
        targets = {screen};
    }
    if (targets.isEmpty()) {
        endModeCapture(failure(CaptureError::grabFailed, QStringLiteral("the screen to capture has gone")));
        return;
    }

    // Our windows (settings, pins, notices, alerts) are not in the picture, except one the
    // user points at in window mode: that is the window chosen.
    const bool keepOurs = o.mode == Mode::region && !o.noEdit;
    // `hiddenIds` are the windows whoever grabs must wait for; `skip` are those the search for a
    // frame must pass over, since the desktop may still list a window that was hidden a moment
    // ago.
    QList<quintptr> hiddenIds, skip;
    if (m.counter) {
        m.counter->hide();
        hiddenIds.append(m.counter->winId());
    }
    // A region capture with the overlay leaves the program's windows in place, so the user can
    // capture them as well.
    if (!keepOurs) {
        const QPoint pointer = QCursor::pos();
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (!w->isVisible() || w == m.counter.get() || qobject_cast<QMenu *>(w) || !w->windowHandle())
                continue;
            // The tray icon lives in the desktop's panel, which is in the picture as it is; a
            // tray that embeds it (XEmbed) does not take it back at its size once unmapped.
            if (w->inherits("QSystemTrayIconSys"))
                continue;
            if (o.mode == Mode::window && w->frameGeometry().contains(pointer))
                continue;
            skip.append(w->winId());
            hiddenIds.append(w->winId());
            w->hide();
            // Held by QPointer, since a window may be destroyed before it is shown again.
            // finishModeCapture brings the list back after the grab, and endModeCapture does so
            // for a capture that ends earlier.
            m.hidden.append(w);
        }
    }
    if (o.mode == Mode::window) {
        const ScreenInfo info = ScreenInfo::from(targets.first());
        // The frame is fixed before the grab, in native pixels, and kept in m.frame.
        // finishModeCapture crops or selects by it, so moving the pointer during the grab does not
        // change the window chosen.
        const std::optional<QRect> frame = WindowFrames::frameAt(platform_.windowFrames(skip), nativePointer(info));
        if (!frame) {
            endModeCapture(failure(CaptureError::notPossible, QStringLiteral("there is no window under the pointer")));
            return;
        }
        m.frame = *frame;
    }
    if (!o.noEdit && backend_.closeAlert)
        backend_.closeAlert();

    QList<ScreenInfo> infos;
    // Plain values are carried through the callbacks in place of QScreen pointers, which would
    // dangle if a screen were unplugged meanwhile.
    for (QScreen *s : targets)
        infos.append(ScreenInfo::from(s));
    capturing = true;
    QPointer<AppDelegate> self(this);
    // Hiding a window is a request to the windowing system, and a grab made at once could still
    // hold it. The callbacks may run after the delegate is gone, hence the test of `self` in each.
    platform_.whenOffScreen(hiddenIds, [self, infos] {
        if (!self)
            return;
        self->platform_.grab(infos, [self, infos](QList<Grab> grabs) {
            if (!self)
                return;
            // Gives `grabs` one entry for each target, so the loop can index both lists together
            // even if fewer pictures came back.
            grabs.resize(infos.size());
            QList<qsizetype> missing;
            QList<ScreenInfo> retry;
            for (qsizetype i = 0; i < infos.size(); ++i)
                if (grabs[i].isNull()) {
                    missing.append(i);
                    retry.append(infos[i]);
                }
            if (missing.isEmpty()) {
                self->finishModeCapture(std::move(grabs), infos);
                return;
            }
            // Asks again for the failed screens alone, keeping the good grabs. If screens 0 and 2
            // of three failed, `missing` is {0, 2}, so more[0] goes to grabs[0] and more[1] to
            // grabs[2]. Entries the fallback does not fill stay null, and finishModeCapture
            // reports them.
            self->platform_.fallbackGrab(retry, [self, grabs, infos, missing](QList<Grab> more) mutable {
                if (!self)
                    return;
                for (qsizetype k = 0; k < missing.size() && k < more.size(); ++k)
                    grabs[missing[k]] = std::move(more[k]);
                self->finishModeCapture(std::move(grabs), infos);
            });
        });
    });
}

// The counterpart of the grab in grabForMode for desktops whose own dialog picks the window. The
// countdown window must be gone first; the answer then goes to finishChosenWindow.
void AppDelegate::chooseWindowForMode()
{
    ModeCapture &m = *modeCapture_;
    // Our windows stay: the user may choose one of them in the desktop's dialog, and any
    // other window's picture does not hold them.
    QList<quintptr> hiddenIds;
    if (m.counter) {
        m.counter->hide();
        hiddenIds.append(m.counter->winId());
    }
    if (!m.options.noEdit && backend_.closeAlert)
        backend_.closeAlert();
    capturing = true;
    QPointer<AppDelegate> self(this);
    platform_.whenOffScreen(hiddenIds, [self] {
        if (!self)
            return;
        self->platform_.chooseWindow([self](Platform::ChosenPicture chosen) {
            if (self)
                self->finishChosenWindow(chosen.image, chosen.cancelled, chosen.error);
        });
    });
}

// Takes the answer of the desktop's dialog. Without the overlay the picture goes straight to
// deliverPicture; otherwise an editor opens, and the capture either ends there or stays open until
// the editor gives a picture or closes.
void AppDelegate::finishChosenWindow(const QImage &image, bool cancelled, const QString &error)
{
    capturing = false;
    if (!modeCapture_)
        return;
    // Tested before the null image, so that a user who changed their mind is not reported as a
    // failed grab. endModeCapture shows no message box for a cancelled capture.
    if (cancelled) {
        endModeCapture(failure(CaptureError::cancelled, QStringLiteral("the choice of a window was cancelled")));
        return;
    }
    if (image.isNull()) {
        endModeCapture(failure(CaptureError::grabFailed, QStringLiteral("the desktop gave no picture of a window (%1)").arg(error),
                               tr("Desktop không đưa ảnh của cửa sổ đã chọn.")));
        return;
    }
    const CaptureOptions &o = modeCapture_->options;
    if (o.noEdit) {
        deliverPicture(image);
        return;
    }
    // The chosen window's picture is not a screen to freeze under the overlay: it opens in an
    // editor window, the whole picture the selection, with the overlay's marks and keys.
    EditorWindow *editor = editors_ ? editors_->open(image, tr("Cửa sổ đã chụp")) : nullptr;
    if (!editor) {
        endModeCapture(failure(CaptureError::grabFailed, QStringLiteral("the editor did not open on the chosen window"),
                               tr("Không mở được ảnh của cửa sổ đã chọn.")));
        return;
    }
    const bool answered = modeCapture_->waited || !o.output.isEmpty() || o.copyOnly;
    // Nobody expects a result and no output was asked for, so the request is complete once the
    // editor is open.
    if (!answered) {
        endModeCapture({});
        return;
    }
    QPointer<AppDelegate> self(this);
    editor->onPicture = [self](std::optional<Picture> picture) {
        if (!self || !self->modeCapture_)
            return;
        if (!picture) {
            self->endModeCapture(failure(CaptureError::writeFailed, QStringLiteral("the picture could not be made")));
            return;
        }
        self->deliverPicture(picture->image);
    };
    // After a delivered picture modeCapture_ is already empty, so closing the editor then is not
    // taken for a cancel.
    connect(editor, &EditorWindow::closed, this, [self] {
        if (self && self->modeCapture_)
            self->endModeCapture(failure(CaptureError::cancelled, QStringLiteral("the capture was cancelled")));
    });
}

// Here grabs[i] is the picture of targets[i]. Shows the hidden windows again, then either cuts out
// the picture and delivers it, or opens the overlay on the first target. One null grab fails the
// whole capture, even if other screens succeeded.
void AppDelegate::finishModeCapture(QList<Grab> grabs, QList<ScreenInfo> targets)
{
    // Cleared before the test below, so that a capture which has ended meanwhile does not leave
    // every later request refused as busy.
    capturing = false;
    if (!modeCapture_)
        return;
    ModeCapture &m = *modeCapture_;
    for (const QPointer<QWidget> &w : std::as_const(m.hidden))
        if (w)
            w->show();
    m.hidden.clear();
    for (const Grab &g : grabs)
        if (g.isNull()) {
            const Platform::GrabAdvice advice = platform_.grabFailureAdvice();
            // Copied out because endModeCapture destroys the ModeCapture that `m` refers to.
            const bool waited = m.waited;
            endModeCapture(failure(CaptureError::grabFailed,
                                   QStringLiteral("the screen could not be grabbed (%1; the log says what was tried)")
                                       .arg(platform_.name())));
            if (!waited && backend_.explainPermission)
                backend_.explainPermission();
            return;
        }

    const CaptureOptions &o = m.options;
    const ScreenInfo &info = targets.first();
    if (o.noEdit) {
        QImage picture;
        const QImage &image = grabs.first().image;
        switch (o.mode) {
        case Mode::desktop: {
            QList<QImage> images;
            QList<QRect> native;
            for (qsizetype i = 0; i < grabs.size(); ++i) {
                images.append(grabs[i].image);
                native.append(targets[i].nativeGeometry);
            }
            picture = CapturePlan::composeDesktop(images, native);
            break;
        }
        case Mode::screen:
            picture = image;
            break;
        case Mode::window:
            // m.frame is in native pixels and m.region in layout coordinates, so the two crops
            // need different conversions to the pixels of the image.
            picture = image.copy(CapturePlan::nativeToPixels(m.frame, info.nativeGeometry, image.size()));
            break;
        case Mode::region:
        case Mode::last:
            picture = m.region.isEmpty() ? image
                                         : image.copy(CapturePlan::layoutToPixels(m.region, info.geometry, image.size()));
            // Stores just the part on the grabbed screen. On a 1920x1080 screen at the origin, a
            // region at (1800, 0) of 300x200 is kept as 120x200. With no region the intersection
            // is empty and the stored one is left alone.
            rememberRegion(m.region & info.geometry);
            break;
        }
        deliverPicture(picture);
        return;
    }

    // The overlay, with the selection set: the marks and keys work as in any capture.
    QScreen *screen = nullptr;
    // Found again by name, as the grab was asynchronous and the screen may have gone since.
    for (QScreen *s : QGuiApplication::screens())
        if (s->name() == info.name)
            screen = s;
    if (!screen) {
        endModeCapture(failure(CaptureError::grabFailed, QStringLiteral("the screen went away during the grab")));
        return;
    }
    const QSizeF points(info.geometry.size());
    // Starts as the whole screen in the overlay's own coordinates, origin at its top left; that
    // stays the selection for the screen and desktop modes. A window's frame is cut to it, since a
    // window can reach past the edge.
    QRectF selection(QPointF(0, 0), points);
    if (o.mode == Mode::window)
        selection = WindowFrames::toOverlay(m.frame, info.nativeGeometry, points) & selection;
    else if (!m.region.isEmpty())
        selection = CapturePlan::layoutToOverlay(m.region, info.geometry);
    // False just for region mode without a region, where the user draws the selection.
    const bool presetSelection = o.mode != Mode::region || !m.region.isEmpty();
    // True when the picture itself is still needed, for a waiting caller, an output path or the
    // clipboard. The capture then stays open until the overlay gives a picture or closes;
    // otherwise it ends as soon as the overlay is shown.
    const bool answered = m.waited || !o.output.isEmpty() || o.copyOnly;
    QPointer<AppDelegate> self(this);
    showOverlay(grabs.first(), screen, m.started, [self, selection, presetSelection, answered](CaptureOverlay *shown) {
        if (!self || !self->modeCapture_)
            return;
        auto *controller = dynamic_cast<OverlayController *>(shown);
        if (answered && controller) {
            controller->onPicture = [self](std::optional<Picture> picture) {
                if (!self || !self->modeCapture_)
                    return;
                if (!picture) {
                    self->endModeCapture(failure(CaptureError::writeFailed, QStringLiteral("the picture could not be made")));
                    return;
                }
                self->deliverPicture(picture->image);
            };
            // The handler already set is kept and called after ours, so the overlay's usual
            // closing still takes place. If the picture was delivered first, modeCapture_ is empty
            // and the close is not reported as a cancel.
            auto closed = shown->onClose;
            shown->onClose = [self, closed] {
                if (self && self->modeCapture_)
                    self->endModeCapture(failure(CaptureError::cancelled, QStringLiteral("the capture was cancelled")));
                if (closed)
                    closed();
            };
        }
        if (presetSelection && controller)
            controller->beginAnnotating(selection);
        if (!answered)
            self->endModeCapture({});
    });
}

// Encodes the picture and sends it to one destination, then ends the capture. An output path comes
// before copyOnly, and with neither it is copied and saved as a quick save. It needs a live
// modeCapture_, which its callers check.
void AppDelegate::deliverPicture(const QImage &image)
{
    const std::optional<Picture> picture = image.isNull() ? std::nullopt : Picture::render(image, {});
    if (!picture || picture->png.isEmpty()) {
        endModeCapture(failure(CaptureError::writeFailed, QStringLiteral("the picture could not be encoded")));
        return;
    }
    const CaptureOptions &o = modeCapture_->options;
    CaptureOutcome outcome;
    if (o.output == QLatin1String("-")) {
        // An output of "-" writes no file: the bytes travel in the outcome to whoever receives it.
        outcome.png = picture->png;
    } else if (!o.output.isEmpty()) {
        // An existing folder gets a new file with a default name made from the current time; any
        // other path is taken as the file itself and replaced.
        const bool folder = QFileInfo(o.output).isDir();
        const ImageFile::Outcome written =
            folder ? ImageFile::createNew(o.output, ImageFile::defaultName(QDateTime::currentDateTime()), picture->png)
                   : ImageFile::replace(o.output, picture->png);
        if (!written.ok()) {
            endModeCapture(failure(CaptureError::writeFailed, written.error));
            return;
        }
        outcome.path = written.path;
    } else if (o.copyOnly) {
        platform_.clipboard().setContents(new ImageMimeData(*picture));
        systemSounds().play(Sound::pop);
    } else {
        // As Space does: the clipboard and a quick save, the notification after it.
        Exporter::Services services;
        services.clipboard = &platform_.clipboard();
        services.sounds = &systemSounds();
        services.prefs = &Preferences::standard();
        services.saved = saveFeedback();
        const Exporter::QuickSave saved = Exporter(services).exportImage(picture, {});
        if (!saved.file) {
            endModeCapture(failure(CaptureError::writeFailed,
                                   saved.failure ? saved.failure->detail : QStringLiteral("no file was written")));
            return;
        }
        outcome.path = *saved.file;
    }
    endModeCapture(outcome);
}

// The one way out for an accepted capture, whether it succeeded, failed or was cancelled. An empty
// outcome is a success with nothing to hand back.
void AppDelegate::endModeCapture(const CaptureOutcome &outcome)
{
    // Taken out of the member first, so a second call returns at once and a `done` callback finds
    // the delegate free for another capture. The object dies when this returns, so callers must
    // not use references into it afterwards.
    std::unique_ptr<ModeCapture> m = std::move(modeCapture_);
    if (!m)
        return;
    m->tick.stop();
    if (trayMenu_)
        trayMenu_->setCountdown(0);
    // The countdown may be the widget whose click ended it.
    if (m->counter) {
        m->counter->hide();
        // Ownership passes to the event loop, which deletes the window after the click handler
        // that may have led here has returned.
        m->counter.release()->deleteLater();
    }
    for (const QPointer<QWidget> &w : std::as_const(m->hidden))
        if (w)
            w->show();
    // The log gets the last part of the dotted error name: "a.b.c" is written as "c".
    if (!outcome.error.isEmpty())
        appLog(QStringLiteral("capture: %1: %2").arg(outcome.error.section(QLatin1Char('.'), -1), outcome.message));
    else if (!outcome.path.isEmpty())
        appLog(QStringLiteral("capture: written to %1").arg(outcome.path));
    else if (!outcome.png.isEmpty())
        appLog(QStringLiteral("capture: %1 bytes of PNG handed back").arg(outcome.png.size()));
    if (m->done) {
        m->done(outcome);
    } else if (!outcome.error.isEmpty() && outcome.error != QLatin1String(CaptureError::cancelled) &&
               (outcome.error != QLatin1String(CaptureError::grabFailed) || !outcome.shown.isEmpty())) {
        // Nobody waits for the answer (a delayed capture from the tray): the user is told. A
        // failed grab of the screens has told them already (the permission alert).
        auto *box = new QMessageBox(QMessageBox::Warning, tr("Tessel"), tr("Tessel chưa chụp được ảnh."));
        box->setInformativeText(outcome.shown.isEmpty() ? outcome.message : outcome.shown);
        // The box is not modal to this code: show() returns at once, and the box deletes itself
        // when closed.
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setObjectName(QStringLiteral("captureFailed"));
        box->show();
    }
}

// Feeds the `last` mode of startCaptureWith. An empty rectangle is ignored, so a capture of a
// whole screen does not wipe out the region kept from before.
void AppDelegate::rememberRegion(const QRect &layoutRect)
{
    if (!layoutRect.isEmpty())
        Preferences::standard().setString(PrefKey::lastRegion, CaptureOptions::regionText(layoutRect));
}
