#include "app/AppDelegate.h"

#include "app/CaptureRequest.h"
#include "app/InstanceService.h"
#include "app/OutputFolder.h"
#include "app/SaveNotifier.h"
#include "app/Log.h"
#include "app/Preferences.h"
#include "app/ScreenChoice.h"
#include "app/StatusMenu.h"
#include "capture/FallbackGrab.h"
#include "capture/PermissionAlert.h"
#include "capture/ScreenGrab.h"
#include "notices/NoticeCenter.h"
#include "notices/NoticesWindow.h"
#include "overlay/Exporter.h"
#include "overlay/OverlayController.h"
#include "selftest/SelfTest.h"
#include "shortcut/KeyboardLayout.h"
#include "shortcut/Shortcut.h"
#include "shortcut/ShortcutWindowController.h"
#include "shortcut/SystemShortcut.h"
#include "shortcut/X11HotKeyGrabber.h"
#include "windows/AboutDialog.h"
#include "windows/DonateWindowController.h"
#include "windows/Legal.h"
#include "windows/LegalNoticeWindowController.h"
#include "windows/SettingsWindowController.h"

#include <QCursor>
#include <QDir>
#include <QMessageBox>
#include <QGuiApplication>
#include <QScreen>
#include <QThreadPool>
#include <QTimer>

namespace {
AppDelegate *theDelegate = nullptr;

// The platform offers no screen-recording permission on X11: a grab is possible whenever we
// are an X11 client. Elsewhere (Wayland) only the fallback tool can grab.
bool screenRecordingGranted()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}
} // namespace

AppDelegate *delegate()
{
    return theDelegate;
}

AppDelegate::AppDelegate(CommandLine commandLine, QObject *parent)
    : QObject(parent), commandLine_(std::move(commandLine)), hotkeys(X11HotKeyGrabber::forApplication())
{
    // Shortcut names follow the keyboard layout of the session.
    KeyboardLayout::installForApplication();
    if (!theDelegate)
        theDelegate = this;
    backend_.grab = [](const ScreenInfo &target) { return ScreenGrab::capture(target); };
    backend_.fallback = [](const ScreenInfo &target, const ScreenInfo &primary) {
        return FallbackGrab::screencapture(target, primary);
    };
    backend_.explainPermission = [] { explainPermission(); };
}

AppDelegate::~AppDelegate()
{
    if (theDelegate == this)
        theDelegate = nullptr;
}

void AppDelegate::applicationDidFinishLaunching()
{
    // 1. The self-check runs one capture and nothing else.
    if (commandLine_.mode == CommandLine::Mode::selftest) {
        startCapture([](CaptureOverlay *overlay) {
            if (auto *controller = dynamic_cast<OverlayController *>(overlay))
                SelfTest::run(*controller);
            else
                SelfTest::fail(QStringLiteral("no overlay"));
        });
        return;
    }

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
    hotkeyFailed = !hotkeys.registerShortcut(Shortcut::saved());
    if (hotkeyFailed)
        QTimer::singleShot(1000, this, [self] {
            if (self)
                self->shortcutWindow().show();
        });

    // 7. The capture item's title.
    updateCaptureTitle();

    // 8. The window switch (--show donate | --show WORD).
    showWindowFromCommandLine();

    // 9. Capture requests from other processes (tessel --capture).
    listenForCaptureRequests();

    // 10. The ready line.
    appLog(QStringLiteral("ready, screen recording granted=") +
           (screenRecordingGranted() ? QStringLiteral("true") : QStringLiteral("false")));

    // 11. Screen grab warm-up.
    // X11 has no screen-recording permission to ask for; the warm-up runs in any case.
    ScreenGrab::warmUp();

    // 12. Notices.
    startNotices();

    // 13. The terms notice, 1.5 s after launch when due.
    if (Legal::needsNotice()) {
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
    QPointer<SaveNotifier> notifier(saveNotifier_.get());
    Exporter::setSavedHook([notifier](const QString &path, const QByteArray &png) {
        if (notifier)
            notifier->saved(path, png);
    });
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

DonateWindowController *AppDelegate::donateWindow()
{
    if (!donateWindow_)
        donateWindow_ = std::make_unique<DonateWindowController>();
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

void AppDelegate::startCapture(OverlayCallback then)
{
    if (capturing)
        return;
    if (overlay) {
        // A trigger while an overlay is open: dismiss it, then capture afresh a moment later.
        overlay->dismiss();
        overlay.reset();
        QPointer<AppDelegate> self(this);
        QTimer::singleShot(150, this, [self, then] {
            if (self)
                self->startCapture(then);
        });
        return;
    }

    const QList<QScreen *> screens = QGuiApplication::screens();
    if (screens.isEmpty())
        return;
    QList<QRectF> frames;
    for (QScreen *s : screens)
        frames.append(QRectF(s->geometry()));
    const int mainIndex = int(screens.indexOf(QGuiApplication::primaryScreen()));
    const int chosen = chooseScreen(QPointF(QCursor::pos()), frames, mainIndex);
    if (chosen < 0)
        return;

    const ScreenInfo target = ScreenInfo::from(screens[chosen]);
    const ScreenInfo primary = ScreenInfo::from(screens.first());

    capturing = true;
    QElapsedTimer started;
    started.start();

    QPointer<AppDelegate> self(this);
    auto grab = backend_.grab;
    QThreadPool::globalInstance()->start([self, grab, target, primary, started, then] {
        QImage image = grab ? grab(target) : QImage();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, image = std::move(image), target, primary, started, then]() mutable {
                if (self)
                    self->finishCapture(std::move(image), target, primary, started, then, false);
            },
            Qt::QueuedConnection);
    });
}

void AppDelegate::finishCapture(QImage image, ScreenInfo target, ScreenInfo primary, QElapsedTimer started,
                                OverlayCallback then, bool fallbackTried)
{
    if (image.isNull() && !fallbackTried) {
        QPointer<AppDelegate> self(this);
        auto fallback = backend_.fallback;
        QThreadPool::globalInstance()->start([self, fallback, target, primary, started, then] {
            QImage image = fallback ? fallback(target, primary) : QImage();
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, image = std::move(image), target, primary, started, then]() mutable {
                    if (self)
                        self->finishCapture(std::move(image), target, primary, started, then, true);
                },
                Qt::QueuedConnection);
        });
        return;
    }

    capturing = false;
    if (image.isNull()) {
        // The self-check runs unattended: a modal alert would leave it waiting for ever.
        if (commandLine_.mode == CommandLine::Mode::selftest) {
            SelfTest::fail(QStringLiteral("no overlay: the screen could not be captured"));
            return;
        }
        if (backend_.explainPermission)
            backend_.explainPermission();
        return;
    }

    // The screen may have gone while the grab ran; fall back to the primary screen then.
    QScreen *screen = nullptr;
    for (QScreen *s : QGuiApplication::screens())
        if (s->name() == target.name)
            screen = s;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    showOverlay(image, screen, started, then);
}

void AppDelegate::showOverlay(const QImage &image, QScreen *screen, QElapsedTimer started, OverlayCallback then)
{
    if (!backend_.makeOverlay)
        return;
    std::unique_ptr<CaptureOverlay> made = backend_.makeOverlay(image, screen);
    if (!made)
        return;
    CaptureOverlay *raw = made.get();
    QPointer<AppDelegate> self(this);
    raw->onClose = [self, raw] {
        // Only the overlay that is current may clear the field.
        if (self && self->overlay.get() == raw) {
            // The overlay may still be inside its own call stack: free it on the next turn.
            CaptureOverlay *released = self->overlay.release();
            QTimer::singleShot(0, [released] { delete released; });
        }
    };
    overlay = std::move(made);
    overlay->present();
    appLog(QStringLiteral("overlay on screen after %1 ms").arg(started.elapsed()));
    if (then)
        then(raw);
}

NoticeCenter &AppDelegate::notices()
{
    if (!notices_)
        notices_ = std::make_unique<NoticeCenter>(NoticeCenter::thisProduct, Preferences::standard());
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
    const QString lang = noticeLanguage();
    if (statusItem)
        statusItem->setNoticesTitle(notices().menuTitle(lang), notices().accessibilityTitle(lang));
    // The settings window is made here on first use, as its link takes the same title.
    settingsWindow().refreshNotices();
}

NoticesWindowController &AppDelegate::noticesWindow()
{
    if (!noticesWindow_)
        noticesWindow_ = std::make_unique<NoticesWindowController>(notices());
    return *noticesWindow_;
}

void AppDelegate::openNotices()
{
    noticesWindow().show();
}
