// SPDX-License-Identifier: GPL-3.0-or-later
// The application delegate's tray menu, its commands and the windows they open.
#include "app/AppDelegate.h"

#include "windows/ReleaseOnClose.h"

#include "base/Preferences.h"
#include "platform/Autostart.h"
#include "platform/FileManager.h"
#include "shortcut/Shortcut.h"
#include "app/TrayMenu.h"
#include "overlay/OverlayController.h"
#include "notices/NoticeCenter.h"
#include "windows/ShortcutWindowController.h"
#include "windows/AboutDialog.h"
#include "windows/DonateMenu.h"
#include "windows/DonateWindowController.h"
#include "windows/LegalNoticeDialog.h"
#include "windows/SettingsWindow.h"
#include "windows/WindowPlacement.h"

#include "base/Log.h"
#include "editor/Editors.h"
#include "export/ImageMimeData.h"
#include "export/PngEncoder.h"
#include "export/RecentCaptures.h"
#include "ocr/ReadTextCommand.h"
#include "platform/Platform.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QTimer>

// Wires the tray menu to the application's commands and opens the windows, pictures and message
// boxes those commands lead to. Menu entries are callbacks that hold a guarded pointer to the
// delegate and test it when they run, because a click, a queued call or a clipboard answer can
// arrive after the delegate is gone. The about and settings windows are built on first use, kept
// in a member and dropped again when closed, so a later command builds a new one. Picture commands
// run after the menu event has ended and report failures through one shared message box. The tray
// menu has to be set up before the title update, which does nothing without it.
void AppDelegate::setupStatusItem()
{
    QPointer<AppDelegate> self(this);
    // Turns a member function into a menu callback. The pointer is tested at each call rather than
    // when the callback is made, so a callback that outlives the delegate does nothing.
    auto weak = [self](void (AppDelegate::*command)()) {
        return [self, command] {
            if (self)
                (self.data()->*command)();
        };
    };
    TrayMenu::Actions actions;
    actions.capture = weak(&AppDelegate::captureFromMenu);
    actions.openFolder = weak(&AppDelegate::openFolder);
    actions.openAbout = weak(&AppDelegate::openAbout);
    actions.openSettings = weak(&AppDelegate::openSettings);
    actions.openNotices = weak(&AppDelegate::openNotices);
    actions.openShortcut = [self] {
        if (self)
            self->shortcutWindow().show();
    };
    // The chosen seconds become the delay of an ordinary capture request. The menu has no use for
    // the outcome, so the completion callback is empty and wait is off.
    actions.captureAfter = [self](int seconds) {
        if (!self)
            return;
        CaptureOptions options;
        options.delaySeconds = seconds;
        options.wait = false;
        self->startCaptureWith(options, [](const CaptureOutcome &) {});
    };
    actions.cancelDelayed = [self] {
        if (self)
            self->cancelDelayedCapture();
    };
    // The notices title arrives through setNoticesTitle.
    actions.quit = [] { QCoreApplication::quit(); };
    // The menu object must exist before the connections and the setters below, which all go
    // through trayMenu_. The actions are moved into it and must not be used afterwards.
    trayMenu_ = std::make_unique<TrayMenu>(std::move(actions), Autostart::system());
    // The menu may open over the region a long capture grabs: nothing is grabbed meanwhile.
    const auto pauseLong = [self](bool paused) {
        if (!self)
            return;
        // The overlay is looked up at each opening and closing of the menu, since a long capture
        // may start or end in between. The lookup gives null when none is running, and nothing is
        // paused then.
        if (OverlayController *running = self->longCaptureOverlay())
            running->pauseLongCapture(paused);
    };
    connect(trayMenu_->menu(), &QMenu::aboutToShow, this, [pauseLong] { pauseLong(true); });
    connect(trayMenu_->menu(), &QMenu::aboutToHide, this, [pauseLong] { pauseLong(false); });
    // The panel's button and the plain item ask for the window from inside the menu's event:
    // show it on the next turn, once the menus have closed.
    auto showDonateWindow = [self] {
        // The call is queued on the application object, not on the delegate, so Qt does not cancel
        // it when the delegate dies. The test inside the lambda covers that case.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self] {
                if (self)
                    self->donateWindow()->show();
            },
            Qt::QueuedConnection);
    };
    // The same callback serves twice: inside the builder that makes the donate menu, and directly
    // for the plain item.
    trayMenu_->setDonateEntry([showDonateWindow] { return makeDonateMenu(showDonateWindow); }, showDonateWindow);

    // Pictures: the clipboard's in an editor, and the files saved last. The commands come
    // from inside the menu's event: they run on the next turn, once the menus have closed.
    const auto later = [self](std::function<void(AppDelegate &)> command) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, command] {
                if (self)
                    command(*self);
            },
            Qt::QueuedConnection);
    };
    TrayMenu::PictureActions pictures;
    pictures.editClipboard = [later] { later([](AppDelegate &d) { d.editClipboard(); }); };
    // Pruning comes before the list is read, so a path whose file has vanished is gone from the
    // recent captures themselves, not just hidden from this menu.
    pictures.recentFiles = [self] {
        if (!self)
            return QStringList();
        // Files deleted or moved since they were saved leave the list.
        self->recentCaptures().prune([](const QString &path) { return QFileInfo(path).isFile(); });
        return self->recentCaptures().files();
    };
    pictures.open = [](const QString &path) { openFileInDesktop(path); };
    // The path is captured by value because the command runs on a later turn, when the caller's
    // reference may no longer be valid.
    pictures.copyAgain = [later](const QString &path) { later([path](AppDelegate &d) { d.copyAgain(path); }); };
    pictures.showInFolder = [](const QString &path) { openFolderInDesktop(QFileInfo(path).absolutePath()); };
    pictures.clearRecent = [self] {
        if (self)
            self->recentCaptures().clear();
    };
    trayMenu_->setPictureActions(std::move(pictures));
    // The handler is set through a free function and so is not tied to the delegate's lifetime,
    // hence the guard. The second argument is ignored; the user gets a general explanation
    // instead.
    setFileOpenFailureHandler([self](const QString &path, const QString &) {
        if (self)
            self->showPictureProblem(tr("Không mở được %1.").arg(QDir::toNativeSeparators(path)),
                                     tr("Không có chương trình nào nhận mở loại tệp này."));
    });
}

// The clipboard is read through a callback, so the delegate is tested again when the answer comes.
// The answer may carry a ready image, undecoded bytes or a problem text.
void AppDelegate::editClipboard()
{
    QPointer<AppDelegate> self(this);
    platform_.readClipboardPicture([self](Platform::ClipboardPicture seen) {
        if (!self)
            return;
        QImage picture = seen.image;
        QString error;
        // Bytes read past Qt (wl-paste) are checked as a file's are before they are decoded.
        if (picture.isNull() && !seen.bytes.isEmpty())
            picture = ReadTextCommand::decodeImage(seen.bytes, &error);
        if (picture.isNull()) {
            // A decoding error takes precedence over the reader's own problem text. If both are
            // empty, the clipboard simply held no picture, and the user is told to copy one;
            // otherwise the message says that reading failed.
            const QString why = !error.isEmpty() ? error : seen.problem;
            appLog(why.isEmpty() ? QStringLiteral("edit clipboard: the clipboard holds no picture")
                                 : QStringLiteral("edit clipboard: the clipboard could not be read: ") + why);
            if (why.isEmpty())
                self->showPictureProblem(tr("Bộ nhớ tạm không có ảnh nào."),
                                         tr("Sao chép một ảnh (hoặc chụp màn hình) rồi chọn lại mục này."));
            else
                self->showPictureProblem(tr("Không đọc được ảnh trong bộ nhớ tạm."),
                                         seen.toolMissing ? tr("Trên desktop này Tessel đọc bộ nhớ tạm bằng wl-paste: "
                                                               "hãy cài gói wl-clipboard.")
                                                          : why);
            return;
        }
        if (self->editors_)
            self->editors_->open(picture, Editors::clipboardTitle());
    });
}

// Puts a saved picture back on the clipboard, both as pixels and as PNG bytes. The file is decoded
// even when its bytes are reused, because the clipboard contents need the image too.
void AppDelegate::copyAgain(const QString &path)
{
    // Checked as any picture file is (a regular file, its size, its dimensions) before it is
    // decoded.
    QString error;
    QImage image = ReadTextCommand::readImageFile(path, &error);
    QByteArray bytes;
    QFile file(path);
    // The test goes by the file's first eight bytes, not its extension. Peeking leaves the read
    // position at the start, so readAll still returns the signature. For any other format, or a
    // file that cannot be opened here, bytes stays empty and the image is encoded below.
    if (!image.isNull() && file.open(QIODevice::ReadOnly) && file.peek(8) == QByteArray("\x89PNG\r\n\x1a\n", 8))
        bytes = file.readAll();
    // The clipboard's other formats are made from 32-bit pixels.
    if (!image.isNull() && image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32)
        image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    // Tested after the conversion, because a conversion that runs out of memory also yields a null
    // image; error may then be empty.
    if (image.isNull()) {
        appLog(QStringLiteral("copy again failed: ") + path + QStringLiteral(": ") + error);
        showPictureProblem(tr("Không đọc được %1.").arg(QDir::toNativeSeparators(path)), error);
        return;
    }
    // A PNG goes to the clipboard as it was saved; another format is encoded afresh.
    const std::optional<QByteArray> png = bytes.isEmpty() ? PngEncoder::encode(image) : std::optional(bytes);
    if (!png) {
        appLog(QStringLiteral("copy again failed: ") + path + QStringLiteral(": the PNG could not be made"));
        showPictureProblem(tr("Không đọc được %1.").arg(QDir::toNativeSeparators(path)), QString());
        return;
    }
    platform_.clipboard().setContents(new ImageMimeData(Picture{image, *png}));
    appLog(QStringLiteral("copied again: ") + path);
}

// Shows the box without blocking, so callers go on at once. It has no parent and deletes itself on
// closing, so no pointer to it may be kept.
void AppDelegate::showPictureProblem(const QString &text, const QString &detail)
{
    auto *box = new QMessageBox(QMessageBox::Warning, tr("Tessel"), text);
    box->setInformativeText(detail);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setObjectName(QStringLiteral("pictureProblem"));
    box->show();
    box->raise();
    box->activateWindow();
}

// Reads the saved shortcut afresh on each call, so it must be called again whenever the shortcut
// or hotkeyFailed changes. In a self-test run there is no tray menu and the call has no effect.
void AppDelegate::updateCaptureTitle()
{
    if (trayMenu_)
        trayMenu_->updateCaptureTitle(Shortcut::saved(Preferences::standard()).label(), hotkeyFailed, hotkeys.unavailable());
}

void AppDelegate::openFolder()
{
    openOutputFolder(Preferences::standard());
}

void AppDelegate::openAbout()
{
    if (!aboutDialog) {
        aboutDialog = std::make_unique<AboutDialog>();
        QPointer<AppDelegate> self(this);
        // Resetting the member on close makes the next command build a new dialog. While it is
        // open, the command centres the existing one and brings it forward.
        ReleaseOnClose::watch(aboutDialog.get(), [self] {
            if (self)
                self->aboutDialog.reset();
        });
    }
    centreOnScreen(aboutDialog.get());
    bringToFront(aboutDialog.get());
}

void AppDelegate::openSettings()
{
    settingsWindow().show();
}

// Returns the one settings window, building it if needed. The reference is good only until the
// window closes, because closing resets settingsWindow_; callers should use it at once and not
// store it.
SettingsWindow &AppDelegate::settingsWindow()
{
    if (!settingsWindow_) {
        QPointer<AppDelegate> self(this);
        SettingsWindow::Actions actions;
        actions.shortcut = [self] {
            if (self)
                self->shortcutWindow().show();
        };
        actions.donate = [self] {
            if (self)
                self->donateWindow()->show();
        };
        actions.notices = [self] {
            if (self)
                self->openNotices();
        };
        settingsWindow_ = std::make_unique<SettingsWindow>(std::move(actions), Autostart::system(), Preferences::standard());
        // The window asks for the title through this source instead of being handed a fixed text,
        // so a refresh after the notices change picks up the new values. An empty title is
        // returned once the delegate is gone.
        settingsWindow_->setNoticesTitleSource([self] {
            if (!self)
                return SettingsWindow::NoticesTitle{};
            const QString lang = self->notices().language();
            return SettingsWindow::NoticesTitle{self->notices().menuTitle(lang),
                                                          self->notices().accessibilityTitle(lang)};
        });
        ReleaseOnClose::watch(settingsWindow_.get(), [self] {
            if (self)
                self->settingsWindow_.reset();
        });
    }
    return *settingsWindow_;
}

void AppDelegate::showWindowFromCommandLine()
{
    if (commandLine_.show)
        showWindow(*commandLine_.show);
}

// Serves both the command line switch and requests from other processes. An unknown word is not an
// error: "about" opens the about dialog, while a misspelt "abuot" falls through to the settings
// window.
void AppDelegate::showWindow(const QString &word)
{
    if (word == QLatin1String("donate")) {
        donateWindow()->show();
    } else if (word == QLatin1String("notices")) {
        openNotices();
    } else if (word == QLatin1String("about")) {
        openAbout();
    } else if (word == QLatin1String("shortcut")) {
        shortcutWindow().show();
    } else {
        SettingsWindow &window = settingsWindow();
        window.refresh();
        centreOnScreen(&window);
        bringToFront(&window);
    }
}

// Tries again every second while a capture is being grabbed or an overlay is open. If the first
// call comes at 1.5 s and the overlay closes at 4.2 s, the checks at 2.5 s and 3.5 s put it off
// again and the notice appears at 4.5 s.
void AppDelegate::showLegalNotice()
{
    // Never over a capture: the notice waits until the overlay has closed.
    if (overlay || capturing) {
        QPointer<AppDelegate> self(this);
        QTimer::singleShot(1000, this, [self] {
            if (self)
                self->showLegalNotice();
        });
        return;
    }
    // The assignment frees any notice dialog still held from an earlier call.
    legalWindow = std::make_unique<LegalNoticeDialog>(Preferences::standard());
    legalWindow->presentWithoutFocus();
}
