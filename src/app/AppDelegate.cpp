// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/SessionPlatform.h"
#include "app/AppDelegate.h"

#include "app/CaptureRequest.h"
#include "capture/CapturePlan.h"
#include "app/InstanceService.h"
#include "app/ModeCapture.h"
#include "platform/FileManager.h"
#include "platform/SaveNotifier.h"
#include "platform/SystemSounds.h"
#include "base/Language.h"
#include "base/Log.h"
#include "base/Preferences.h"
#include "windows/PreferencesAlert.h"
#include "windows/ReleaseOnClose.h"
#include "app/TrayMenu.h"
#include "editor/Editors.h"
#include "export/PngEncoder.h"
#include "export/RecentCaptures.h"
#include "windows/OwnWindows.h"
#include "windows/PermissionAlert.h"
#include "base/HeapPolicy.h"
#include "notices/NoticeCenter.h"
#include "windows/NoticesWindow.h"
#include "export/Exporter.h"
#include "overlay/LongCapture.h"
#include "overlay/OverlayController.h"
#include "overlay/SaveFailureNote.h"
#include "platform/Platform.h"
#include "selftest/SelfTest.h"
#include "shortcut/Shortcut.h"
#include "windows/ShortcutWindowController.h"
#include "shortcut/SystemShortcut.h"
#include "windows/AboutDialog.h"
#include "windows/DonateWindowController.h"
#include "windows/Legal.h"
#include "windows/LegalNoticeDialog.h"
#include "windows/SettingsWindow.h"

#include <QDir>
#include <QMessageBox>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

AppDelegate::AppDelegate(CommandLine commandLine) : AppDelegate(std::move(commandLine), sessionPlatform()) {}

AppDelegate::AppDelegate(CommandLine commandLine, Platform &platform)
    : commandLine_(std::move(commandLine)), platform_(platform), hotkeys(platform.makeHotKeyGrabber())
{
    heapTrim_.setSingleShot(true);
    heapTrim_.setInterval(heapTrimDelay);
    connect(&heapTrim_, &QTimer::timeout, this, [] {
        // The encoder's kept buffers hold the last picture's compressed bytes: back to idle.
        PngEncoder::releaseKeptBuffers();
        HeapPolicy::trim();
    });
    // Shortcut names follow the keyboard layout of the session.
    platform_.installKeyNames();
    backend_.explainPermission = [&platform] { explainPermission(platform.grabFailureAdvice()); };
    backend_.closeAlert = [] {
        const QStringList closed = OwnWindows::clearForCapture();
        if (!closed.isEmpty())
            appLog(QStringLiteral("capture: closed what held the input: ") + closed.join(QStringLiteral(", ")));
    };
}

AppDelegate::~AppDelegate() = default;

void AppDelegate::setEditors(std::unique_ptr<Editors> editors)
{
    editors_ = std::move(editors);
}

RecentCaptures &AppDelegate::recentCaptures()
{
    if (!recent_) {
        recent_ = std::make_unique<RecentCaptures>(RecentCaptures::standardPath());
        recent_->load();
    }
    return *recent_;
}

void AppDelegate::start()
{
    // 1. The self-check runs one capture and nothing else.
    if (commandLine_.mode == CommandLine::Mode::selftest) {
        startCapture([](CaptureOverlay *overlay) {
            if (auto *controller = dynamic_cast<OverlayController *>(overlay))
                SelfTest::run(*controller, Preferences::standard());
            else
                SelfTest::fail(QStringLiteral("no overlay"));
        });
        return;
    }

    // A preferences file that cannot be read or kept is told to the user once.
    QPointer<AppDelegate> alertOwner(this);
    preferencesAlert = std::make_unique<PreferencesAlert>(Preferences::standard(), [alertOwner] {
        return alertOwner && (alertOwner->overlay || alertOwner->capturing);
    });

    // 2. The once-only flag of the system screenshot shortcut.
    SystemShortcut::restoreIfTakenOver(Preferences::standard());

    // 3. The tray icon and its menu; what the user sees after a save.
    setupStatusItem();
    setupSaveFeedback();

    // 4-6. The global shortcut: action, registration, the shortcut window on failure.
    QPointer<AppDelegate> self(this);
    hotkeys.action = [self] {
        if (self)
            self->startCapture();
    };
    hotkeyFailed = !hotkeys.registerShortcut(Shortcut::saved(Preferences::standard()));
    hotkeys.failedLater = [self] {
        if (!self)
            return;
        self->hotkeyFailed = true;
        self->updateCaptureTitle();
        if (self->shortcutWindow_)
            self->shortcutWindow_->hotKeyChanged();
    };
    // Where no global shortcut can exist the window would pop up at every launch: the menu
    // says it instead, and the window explains it when opened.
    if (hotkeyFailed && !hotkeys.unavailable())
        QTimer::singleShot(1000, this, [self] {
            if (self)
                self->shortcutWindow().show();
        });

    // 8. The window switch (--show donate | --show WORD).
    showWindowFromCommandLine();

    // 9. Capture requests from other processes (tessel --capture).
    listenForCaptureRequests();

    // 10. The ready line.
    appLog(QStringLiteral("ready, screen recording granted=") +
           (platform_.screenRecordingGranted() ? QStringLiteral("true") : QStringLiteral("false")));

    // 7. The capture item's title, after the ready line: naming the key in the current
    // layout asks the X server for its keymap and compiles it (about 0.6 ms). The menu has
    // it long before anyone can open it.
    updateCaptureTitle();

    // 11. Screen grab warm-up.
    // X11 has no screen-recording permission to ask for; the warm-up runs in any case.
    platform_.warmUp();

    // 12. Notices.
    startNotices();

    // 13. The terms notice, 1.5 s after launch when due.
    if (Legal::needsNotice(Preferences::standard())) {
        QPointer<AppDelegate> self(this);
        QTimer::singleShot(1500, this, [self] {
            if (self)
                self->showLegalNotice();
        });
    }
}

void AppDelegate::setupSaveFeedback()
{
    saveNotifier_ = std::make_unique<SaveNotifier>(Preferences::standard());
    setFolderOpenFailureHandler([](const QString &dir, const QString &) {
        auto *box = new QMessageBox(QMessageBox::Warning, tr("Tessel"),
                                    tr("Không mở được thư mục %1.").arg(QDir::toNativeSeparators(dir)));
        box->setInformativeText(tr("Không có trình quản lý tệp nào nhận mở thư mục này. Cài một trình quản lý "
                                   "tệp, hoặc mở thư mục bằng tay."));
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setObjectName(QStringLiteral("folderOpenFailed"));
        box->show();
        box->raise();
        box->activateWindow();
    });
}

Exporter::Saved AppDelegate::saveFeedback()
{
    // Looked up at each save: the overlay may be made before the notifier, and outlive it.
    QPointer<AppDelegate> self(this);
    return [self](const QString &path, const Picture &picture) {
        if (self && self->commandLine_.mode != CommandLine::Mode::selftest) {
            self->recentCaptures().add(path);
            if (self->trayMenu_)
                self->trayMenu_->refreshRecent();
        }
        if (self && self->saveNotifier_)
            self->saveNotifier_->saved(path, picture.image);
    };
}

void AppDelegate::openLongPicture(const QImage &picture, const QString &title, const QString &note)
{
    auto tell = [title](const QString &text, QMessageBox::Icon icon) {
        auto *box = new QMessageBox(icon, title, text);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setObjectName(QStringLiteral("longCaptureNote"));
        box->show();
        box->raise();
    };
    if (picture.isNull()) {
        appLog(QStringLiteral("long capture: nothing was grabbed"));
        tell(note.isEmpty() ? tr("Không chụp được gì.") : note, QMessageBox::Warning);
        return;
    }
    // The page opens in an editor window, to be marked up and saved like a capture. A note
    // (why the capture ended early) comes first, so the editor has the keyboard after it.
    if (editors_) {
        if (!note.isEmpty())
            tell(note, QMessageBox::Information);
        if (editors_->open(picture, title))
            return;
        appLog(QStringLiteral("long capture: the editor did not open; the picture is copied and saved instead"));
    }
    Exporter::Services services;
    services.clipboard = &platform_.clipboard();
    services.sounds = &systemSounds();
    services.prefs = &Preferences::standard();
    services.saved = saveFeedback();
    Exporter exporter(services);
    const Exporter::QuickSave saved = exporter.exportImage(Picture::render(picture, {}), [] {});
    if (saved.failure) {
        // The cause in the interface's language, as the overlay's note says it; then why the
        // capture ended early, if it did.
        QString text = tr("Ảnh dài đã ở clipboard nhưng chưa lưu được: %1.").arg(SaveFailureNote::cause(*saved.failure));
        if (!note.isEmpty())
            text += QStringLiteral("\n\n") + note;
        tell(text, QMessageBox::Warning);
    } else if (!note.isEmpty()) {
        tell(note, QMessageBox::Information);
    }
}

DonateWindowController *AppDelegate::donateWindow()
{
    if (!donateWindow_) {
        donateWindow_ = std::make_unique<DonateWindowController>();
        QPointer<AppDelegate> self(this);
        ReleaseOnClose::watch(donateWindow_->window(), [self] {
            if (self)
                self->donateWindow_.reset();
        });
    }
    return donateWindow_.get();
}

ShortcutWindowController &AppDelegate::shortcutWindow()
{
    if (!shortcutWindow_) {
        QPointer<AppDelegate> self(this);
        shortcutWindow_ = std::make_unique<ShortcutWindowController>(hotkeys, [self] {
            if (!self)
                return;
            self->hotkeyFailed = false;
            self->updateCaptureTitle();
        }, Preferences::standard());
        // Freed once closed. The hotkey center holds nothing of it: its late refusal asks
        // for shortcutWindow_ each time, and a recording cut short by the release registers
        // the saved shortcut again (the controller's destructor).
        ReleaseOnClose::watch(shortcutWindow_->window(), [self] {
            if (self)
                self->shortcutWindow_.reset();
        });
    }
    return *shortcutWindow_;
}

void AppDelegate::listenForCaptureRequests()
{
    auto *listener = new CaptureRequestListener(this);
    QPointer<AppDelegate> self(this);
    listener->onRequest = [self] {
        if (self)
            self->startCapture();
    };
    if (instance_)
        instance_->start(
            [self] {
                if (self)
                    self->startCapture();
            },
            [self](const QString &word) {
                if (self)
                    self->showWindow(word);
            },
            [self](const CaptureOptions &options, InstanceService::CaptureReply reply) {
                if (!self) {
                    reply(QLatin1String(CaptureError::notPossible), QStringLiteral("Tessel is quitting"), {});
                    return;
                }
                self->startCaptureWith(options, [reply](const CaptureOutcome &outcome) {
                    QVariantMap result;
                    if (!outcome.path.isEmpty())
                        result.insert(QStringLiteral("path"), outcome.path);
                    if (!outcome.png.isEmpty())
                        result.insert(QStringLiteral("png"), outcome.png);
                    reply(outcome.error, outcome.message, result);
                });
            });
}

void AppDelegate::captureFromMenu()
{
    QPointer<AppDelegate> self(this);
    QTimer::singleShot(200, this, [self] {
        if (self)
            self->startCapture();
    });
}

OverlayController *AppDelegate::longCaptureOverlay() const
{
    std::vector<CaptureOverlay *> all{overlay.get()};
    for (const auto &o : companions)
        all.push_back(o.get());
    for (CaptureOverlay *o : all)
        if (auto *controller = dynamic_cast<OverlayController *>(o))
            if (controller->longCapture() && controller->longCapture()->running())
                return controller;
    return nullptr;
}

void AppDelegate::longCaptureProgress(bool running, int rows)
{
    if (trayMenu_)
        trayMenu_->setLongCapture(running, rows);
}

void AppDelegate::startCapture(OverlayCallback then)
{
    if (capturing || isCountingDown())
        return;
    if (OverlayController *running = longCaptureOverlay()) {
        // Where the overlay stepped aside this is the way to end the long capture: it ends
        // with its picture rather than being dropped for a new capture.
        appLog(QStringLiteral("long capture: stopped by a capture command"));
        running->stopLongCapture();
        return;
    }
    if (overlay) {
        // A trigger while an overlay is open: dismiss it, then capture afresh a moment later.
        closeOverlays();
        QPointer<AppDelegate> self(this);
        QTimer::singleShot(150, this, [self, then] {
            if (self)
                self->startCapture(then);
        });
        return;
    }

    // An alert or a dialog of ours that holds the input (the alert of an earlier failure,
    // the folder's, the save dialog) would leave the new overlays without keys or clicks.
    if (backend_.closeAlert)
        backend_.closeAlert();
    const QList<QScreen *> screens = platform_.captureScreens();
    if (screens.isEmpty())
        return;
    QList<ScreenInfo> targets;
    for (QScreen *screen : screens)
        targets.append(ScreenInfo::from(screen));

    capturing = true;
    QElapsedTimer started;
    started.start();

    QPointer<AppDelegate> self(this);
    platform_.grab(targets, [self, targets, started, then](QList<Grab> grabs) {
        if (self)
            self->finishCapture(std::move(grabs), targets, started, then, false);
    });
}

void AppDelegate::finishCapture(QList<Grab> grabs, QList<ScreenInfo> targets, QElapsedTimer started,
                                OverlayCallback then, bool fallbackTried)
{
    grabs.resize(targets.size());
    if (!fallbackTried) {
        // The fallback tool for each screen the primary grab gave nothing of.
        QList<qsizetype> missing;
        QList<ScreenInfo> retry;
        for (qsizetype i = 0; i < targets.size(); ++i)
            if (grabs[i].isNull()) {
                missing.append(i);
                retry.append(targets[i]);
            }
        if (!missing.isEmpty()) {
            QPointer<AppDelegate> self(this);
            platform_.fallbackGrab(retry, [self, grabs, targets, missing, started, then](QList<Grab> more) mutable {
                if (!self)
                    return;
                for (qsizetype k = 0; k < missing.size() && k < more.size(); ++k)
                    grabs[missing[k]] = std::move(more[k]);
                self->finishCapture(std::move(grabs), targets, started, then, true);
            });
            return;
        }
    }

    capturing = false;
    // Every screen that was grabbed gets an overlay (on X11 the one screen under the pointer;
    // on Wayland every output, and the one the user drags on is the capture).
    QList<qsizetype> shown;
    for (qsizetype i = 0; i < grabs.size(); ++i)
        if (!grabs[i].isNull())
            shown.append(i);
    if (shown.isEmpty()) {
        // The self-check runs unattended: a modal alert would leave it waiting for ever.
        if (commandLine_.mode == CommandLine::Mode::selftest) {
            SelfTest::fail(QStringLiteral("no overlay: the screen could not be captured"));
            return;
        }
        if (backend_.explainPermission)
            backend_.explainPermission();
        return;
    }

    QList<Grab> kept;
    QList<QScreen *> screens;
    for (qsizetype i : shown) {
        // The screen may have gone while the grab ran; a lone overlay falls back to the
        // primary screen then, one of several is left out.
        QScreen *screen = nullptr;
        for (QScreen *s : QGuiApplication::screens())
            if (s->name() == targets[i].name)
                screen = s;
        if (!screen && shown.size() == 1)
            screen = QGuiApplication::primaryScreen();
        if (!screen)
            continue;
        kept.append(grabs[i]);
        screens.append(screen);
    }
    // Several outputs: one overlay across them, so one selection may span them.
    if (screens.size() > 1 && backend_.makeSpanningOverlay) {
        // Its coordinates start at the corner of the box around every output.
        QRect box;
        for (QScreen *screen : screens)
            box |= screen->geometry();
        presentOverlay(backend_.makeSpanningOverlay(kept, screens), box, started, then);
        return;
    }
    for (qsizetype i = 0; i < screens.size(); ++i)
        showOverlay(kept[i], screens[i], started, i == 0 ? then : OverlayCallback());
}

void AppDelegate::closeOverlays()
{
    // Dismissing one calls its onClose, which comes back here: the lists are emptied first.
    std::unique_ptr<CaptureOverlay> main = std::move(overlay);
    std::vector<std::unique_ptr<CaptureOverlay>> rest = std::move(companions);
    companions.clear();
    if (main)
        rest.push_back(std::move(main));
    for (auto &o : rest) {
        o->onClose = nullptr;
        o->dismiss();
        // An overlay may still be inside its own call stack (or have a clipboard request to
        // answer first): it is freed when it says so.
        freeOverlayLater(o.release());
    }
}

void AppDelegate::freeOverlayLater(CaptureOverlay *released)
{
    QPointer<AppDelegate> self(this);
    released->releaseLater([self, released] {
        delete released;
        // The capture's buffers are gone now; the heap's free pages go back to the system
        // once the work the close started (the clipboard's answer, the quick save) is done.
        if (self)
            self->heapTrim_.start();
    });
}

void AppDelegate::showOverlay(const Grab &grab, QScreen *screen, QElapsedTimer started, OverlayCallback then)
{
    if (backend_.makeOverlay)
        presentOverlay(backend_.makeOverlay(grab, screen), screen->geometry(), started, then);
}

void AppDelegate::presentOverlay(std::unique_ptr<CaptureOverlay> made, QRect layout, QElapsedTimer started,
                                 OverlayCallback then)
{
    if (!made)
        return;
    CaptureOverlay *raw = made.get();
    QPointer<AppDelegate> self(this);
    // The selection of each picture that leaves the overlay is what `--mode last` takes again.
    if (auto *controller = dynamic_cast<OverlayController *>(raw)) {
        controller->onExport = [self, layout](const QRectF &selection) {
            if (self)
                self->rememberRegion(CapturePlan::overlayToLayout(selection, layout));
        };
    }
    raw->onClose = [self, raw] {
        if (!self)
            return;
        // Only the overlays that are current may clear the fields. The one that closed has
        // done its own closing; the others of the same capture go with it.
        std::unique_ptr<CaptureOverlay> closed;
        if (self->overlay.get() == raw)
            closed = std::move(self->overlay);
        for (auto it = self->companions.begin(); it != self->companions.end(); ++it)
            if (it->get() == raw) {
                closed = std::move(*it);
                self->companions.erase(it);
                break;
            }
        if (!closed)
            return;
        // The overlay may still be inside its own call stack (or have a clipboard request to
        // answer first): it is freed when it says so.
        self->freeOverlayLater(closed.release());
        self->closeOverlays();
    };
    if (overlay)
        companions.push_back(std::move(made));
    else
        overlay = std::move(made);
    // Timed to the first frame on screen (at once where the platform cannot tell).
    raw->onPresented = [started] { appLog(QStringLiteral("overlay on screen after %1 ms").arg(started.elapsed())); };
    raw->present();
    if (then)
        then(raw);
}

NoticeCenter &AppDelegate::notices()
{
    if (!notices_)
        notices_ =
            std::make_unique<NoticeCenter>(NoticeCenter::thisProduct, Language::current(),
                                           Preferences::standard(), NoticeCache(NoticeCache::standardPath()));
    return *notices_;
}

void AppDelegate::setNotices(std::unique_ptr<NoticeCenter> center)
{
    notices_ = std::move(center);
}

void AppDelegate::startNotices()
{
    // The center signals with its new values in place; the title follows on the next turn.
    QPointer<AppDelegate> self(this);
    noticesWatch = connect(&notices(), &NoticeCenter::changed, this, [self] {
        QTimer::singleShot(0, self, [self] {
            if (self)
                self->updateNoticesTitle();
        });
    });
    updateNoticesTitle();
    notices().refreshIfDue(notices().now(), false);
    // Hourly; the center's 24-hour due test decides whether a tick downloads.
    noticesTimer.setInterval(3600 * 1000);
    connect(&noticesTimer, &QTimer::timeout, this, [self] {
        if (self)
            self->notices().refreshIfDue(self->notices().now(), false);
    });
    noticesTimer.start();
}

void AppDelegate::updateNoticesTitle()
{
    const QString lang = notices().language();
    if (trayMenu_)
        trayMenu_->setNoticesTitle(notices().menuTitle(lang), notices().accessibilityTitle(lang));
    // A settings window made later takes the title itself.
    if (settingsWindow_)
        settingsWindow_->refreshNotices();
}

NoticesWindowController &AppDelegate::noticesWindow()
{
    if (!noticesWindow_) {
        noticesWindow_ = std::make_unique<NoticesWindowController>(notices());
        QPointer<AppDelegate> self(this);
        ReleaseOnClose::watch(noticesWindow_->window(), [self] {
            if (self)
                self->noticesWindow_.reset();
        });
    }
    return *noticesWindow_;
}

void AppDelegate::openNotices()
{
    noticesWindow().show();
}
