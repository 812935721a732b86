// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "capture/CaptureOverlay.h"
#include "base/CaptureOptions.h"
#include "base/CommandLine.h"
#include "capture/Grab.h"
#include "export/Exporter.h"
#include "platform/ScreenInfo.h"
#include "shortcut/HotKeyCenter.h"

#include <QElapsedTimer>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <vector>

#include <functional>
#include <memory>

class CountdownWindow;
class DonateWindowController;
class Editors;
class RecentCaptures;
class InstanceService;
class SaveNotifier;
class NoticeCenter;
class NoticesWindowController;
class QScreen;
class AboutDialog;
class LegalNoticeDialog;
class Platform;
class PreferencesAlert;
class SettingsWindow;
class ShortcutWindowController;
class TrayMenu;
class OverlayController;

// What a capture does besides grabbing (the grabs are the platform's). Main thread.
struct CaptureBackend {
    // Shown when both grabs failed.
    std::function<void()> explainPermission;
    // Closes that alert, and every other window of ours that holds the input (menus, alerts,
    // dialogs), when a new capture starts: the overlay must take the keys.
    std::function<void()> closeAlert;
    // Builds the overlay for a grab of the target screen.
    std::function<std::unique_ptr<CaptureOverlay>(const Grab &shot, QScreen *screen)> makeOverlay;
    // Builds one overlay over several screens (grabs[i] is screens[i]'s), where a capture
    // freezes every output; without it each screen gets an overlay of its own.
    std::function<std::unique_ptr<CaptureOverlay>(const QList<Grab> &grabs, const QList<QScreen *> &screens)>
        makeSpanningOverlay;
};

// Owns everything long-lived of the running program and is the one entry point of a capture.
class AppDelegate : public QObject {
    Q_OBJECT
public:
    using OverlayCallback = std::function<void(CaptureOverlay *)>;

    // The platform is the process's one unless a test hands its own in; it outlives the delegate.
    explicit AppDelegate(CommandLine commandLine);
    AppDelegate(CommandLine commandLine, Platform &platform);
    ~AppDelegate() override;

    // The launch sequence; runs once when the event loop starts.
    void start();

    // Takes a capture of the platform's capture screens and puts an overlay on it.
    void startCapture(OverlayCallback then = {});
    // The capture menu command: a capture 0.2 s later, so the menu has closed first.
    void captureFromMenu();

    // What became of a capture asked for with options: an error name of CaptureError and
    // its one-line reason, or the file written and/or the PNG (output "-").
    struct CaptureOutcome {
        QString error, message;
        // What the person reads of a failure nobody waits for, in the program's language;
        // empty: the message (English) is shown.
        QString shown;
        QString path;
        QByteArray png;
    };
    using OutcomeCallback = std::function<void(const CaptureOutcome &)>;
    // A capture in one of the modes, after its delay, into the overlay with the selection set
    // or, with noEdit, straight to its output (src/app/CaptureModes.cpp). `done` is called
    // exactly once: at once for refused options (or, with wait off, as soon as the capture
    // is taken), else when it has ended. One at a time: another meanwhile is Busy.
    void startCaptureWith(const CaptureOptions &options, OutcomeCallback done);
    // The tray's cancel of a delayed capture; whether one was counting down.
    bool cancelDelayedCapture();
    bool isCountingDown() const;

    void setCaptureBackend(CaptureBackend backend) { backend_ = std::move(backend); }
    // What an overlay's exporter is to do after each save (Exporter::Services::saved): the
    // desktop notification with the picture's thumbnail, once the launch sequence has set
    // it up; before that, and in the self-check, nothing.
    Exporter::Saved saveFeedback();
    // Where a long capture's stitched picture goes: for now copied and quick-saved like a
    // capture (with the notification), the reason an early end had said in a message.
    void openLongPicture(const QImage &picture, const QString &title, const QString &note);
    // An overlay's long capture runs (rows tall so far) or has ended: the tray shows it. A
    // capture command meanwhile (shortcut, tray, tessel --capture) ends it instead of
    // starting a new capture, and the tray's menu being open pauses it.
    void longCaptureProgress(bool running, int rows);
    // The instance's bus service; its requests run once the launch sequence reaches them.
    void setInstanceService(InstanceService *service) { instance_ = service; }
    // Opens one of the windows of --show and of the bus's Show (CommandLine::windowWords).
    void showWindow(const QString &word);
    const CaptureBackend &captureBackend() const { return backend_; }

    bool isCapturing() const { return capturing; }
    CaptureOverlay *currentOverlay() const { return overlay.get(); }

    // The editor windows (the program's own set, given before start) and the tray's list of
    // the files saved last, which every save joins (not the self-check's).
    void setEditors(std::unique_ptr<Editors> editors);
    Editors *editors() const { return editors_.get(); }
    RecentCaptures &recentCaptures();
    // The tray command: an editor on the clipboard's picture, or a message that it holds none.
    void editClipboard();
    // A recent file's picture on the clipboard again, or a message that it cannot be read.
    void copyAgain(const QString &path);

    // The tray menu, created at start; the settings window, created on first use and freed
    // when it closes (as are the about, donation and notices windows).
    TrayMenu *trayMenu() const { return trayMenu_.get(); }
    SettingsWindow &settingsWindow();
    LegalNoticeDialog *legalNotice() const { return legalWindow.get(); }
    // Shows the terms notice without taking the focus; while a capture is under way it waits
    // until the overlay has closed.
    void showLegalNotice();

    // The donation window, created on first use and freed when it closes.
    DonateWindowController *donateWindow();

    // The shared notice center, made on first use with the user's preferences.
    NoticeCenter &notices();
    // Puts another center in place before first use (tests: a local fetch and preferences).
    void setNotices(std::unique_ptr<NoticeCenter> center);
    // Follows the center's changes with the menu title, refreshes now and every hour.
    void startNotices();
    // The hourly timer of startNotices (tests look at it and make it tick sooner).
    QTimer &noticesRefreshTimer() { return noticesTimer; }
    // The tray menu's notices item and the settings window's notices link follow the
    // unread count.
    void updateNoticesTitle();
    // The notices window, made on first use; openNotices shows it (the menu action).
    NoticesWindowController &noticesWindow();
    void openNotices();

private:
    void finishCapture(QList<Grab> grabs, QList<ScreenInfo> targets, QElapsedTimer started, OverlayCallback then,
                       bool fallbackTried);
    void showOverlay(const Grab &grab, QScreen *screen, QElapsedTimer started, OverlayCallback then);
    // `layout`: where the overlay's own coordinates lie in the screens' layout.
    void presentOverlay(std::unique_ptr<CaptureOverlay> made, QRect layout, QElapsedTimer started, OverlayCallback then);
    void listenForCaptureRequests();

    // The capture with options under way (CaptureModes.cpp).
    struct ModeCapture;
    std::unique_ptr<ModeCapture> modeCapture_;
    void countDown();
    void grabForMode();
    void finishModeCapture(QList<Grab> grabs, QList<ScreenInfo> targets);
    void deliverPicture(const QImage &image);
    void endModeCapture(const CaptureOutcome &outcome);
    void chooseWindowForMode();
    void finishChosenWindow(const QImage &image, bool cancelled, const QString &error);
    void rememberRegion(const QRect &layoutRect);

    CommandLine commandLine_;
    Platform &platform_;
    CaptureBackend backend_;
    InstanceService *instance_ = nullptr;

    // Tray icon and menu.
    void setupStatusItem();
    void updateCaptureTitle();
    void openFolder();
    void openAbout();
    void openSettings();
    void showWindowFromCommandLine();
    std::unique_ptr<TrayMenu> trayMenu_;
    std::unique_ptr<SettingsWindow> settingsWindow_;
    std::unique_ptr<AboutDialog> aboutDialog;
    std::unique_ptr<LegalNoticeDialog> legalWindow;
    std::unique_ptr<PreferencesAlert> preferencesAlert;

    // Global shortcut.
    HotKeyCenter hotkeys;
    // Created on first use; registers through `hotkeys`.
    ShortcutWindowController &shortcutWindow();
    std::unique_ptr<ShortcutWindowController> shortcutWindow_;

    // The current capture: its first overlay, and the overlays on the other outputs where a
    // capture freezes them all (Wayland).
    std::unique_ptr<CaptureOverlay> overlay;
    std::vector<std::unique_ptr<CaptureOverlay>> companions;
    // Dismisses every overlay of the capture.
    void closeOverlays();
    // Deletes a closed overlay on the next turn of the event loop, then trims the heap.
    void freeOverlayLater(CaptureOverlay *released);
    // How long after the last overlay went the heap is trimmed.
    static constexpr std::chrono::milliseconds heapTrimDelay{600};
    QTimer heapTrim_;
    // The overlay of the capture whose long capture is running, if one is.
    OverlayController *longCaptureOverlay() const;
    bool capturing = false;

    // Windows, each created on first use and freed when it closes.
    std::unique_ptr<DonateWindowController> donateWindow_;

    // Notices.
    std::unique_ptr<NoticeCenter> notices_;
    QMetaObject::Connection noticesWatch;
    QTimer noticesTimer;
    std::unique_ptr<NoticesWindowController> noticesWindow_;

    bool hotkeyFailed = false;

    // The notification after each save, and the message when the folder cannot be shown.
    void setupSaveFeedback();
    std::unique_ptr<SaveNotifier> saveNotifier_;

    std::unique_ptr<Editors> editors_;
    std::unique_ptr<RecentCaptures> recent_;
    void showPictureProblem(const QString &text, const QString &detail);
};
