// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/PermissionAlert.h"

#include "base/Log.h"
#include "platform/FileManager.h"
#include "platform/Platform.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>

namespace {

// The alert on screen, if any.
QPointer<QMessageBox> openAlert;

// Shows the alert and blocks until it closes. The box belongs to the caller, and openAlert turns
// null by itself when the box is destroyed.
void showModal(QMessageBox &box)
{
    // Bring the alert to the front: no other window of ours is active when a grab fails.
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.show();
    box.raise();
    box.activateWindow();
    openAlert = &box;
    // Runs a nested event loop, so openAlert must be set before it for closeOpen() to find the
    // alert from inside that loop.
    box.exec();
}

} // namespace

namespace PermissionAlert {

// Takes a colon-separated list of desktop names and compares whole entries in any case:
// "ubuntu:GNOME" matches on its second entry. An empty list, or one without that entry, gives no
// command.
std::optional<SettingsCommand> privacySettings(const QString &currentDesktop)
{
    const QStringList desktops = currentDesktop.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const QString &desktop : desktops)
        if (desktop.compare(QLatin1String("GNOME"), Qt::CaseInsensitive) == 0)
            return SettingsCommand{QStringLiteral("gnome-control-center"), {QStringLiteral("privacy")}};
    return std::nullopt;
}

// Returns the accepting button so that run() can tell it from the other ways of closing the alert.
QPushButton *setUp(QMessageBox &box)
{
    box.setIcon(QMessageBox::Warning);
    box.setText(QCoreApplication::translate("PermissionAlert", "Tessel không chụp được màn hình"));
    box.setInformativeText(QCoreApplication::translate(
        "PermissionAlert", "Cho phép Tessel chụp màn hình trong phần quyền riêng tư (chia sẻ màn hình) của cài đặt "
                           "màn hình nền, rồi mở lại Tessel."));
    QPushButton *open = box.addButton(QCoreApplication::translate("PermissionAlert", "Mở cài đặt quyền riêng tư"), QMessageBox::AcceptRole);
    box.addButton(QCoreApplication::translate("PermissionAlert", "Để sau"), QMessageBox::RejectRole);
    box.setDefaultButton(open);
    return open;
}

QString openLogText()
{
    return QCoreApplication::translate("PermissionAlert", "Mở thư mục nhật ký");
}

// Fills the box for advice about one desktop. The copy and log buttons appear only when there is a
// command or a log action; the result is the copy button, or null without a command.
QPushButton *setUpForDesktop(QMessageBox &box, const QString &advice, const QString &command,
                             std::function<void()> openLog)
{
    box.setIcon(QMessageBox::Warning);
    box.setText(QCoreApplication::translate("PermissionAlert", "Tessel không chụp được màn hình"));
    box.setInformativeText(command.isEmpty() ? advice : advice + QStringLiteral("\n\n") + command);
    box.setTextInteractionFlags(Qt::TextSelectableByMouse);
    QPushButton *copy = nullptr;
    if (!command.isEmpty()) {
        copy = box.addButton(QCoreApplication::translate("PermissionAlert", "Sao chép lệnh"), QMessageBox::ActionRole);
        // Copying leaves the alert open, so the user can read on.
        copy->disconnect();
        QObject::connect(copy, &QPushButton::clicked, [command] { QGuiApplication::clipboard()->setText(command); });
    }
    if (openLog) {
        QPushButton *log = box.addButton(openLogText(), QMessageBox::ActionRole);
        log->setObjectName(QStringLiteral("openLog"));
        // Cuts the box's own click handling, as for the copy button, so opening the log leaves the
        // alert up.
        log->disconnect();
        QObject::connect(log, &QPushButton::clicked, std::move(openLog));
    }
    // With the other buttons cut loose, this is the one that closes the alert; as the only reject
    // button it also answers Esc, and as the default it answers Return.
    QPushButton *close = box.addButton(QCoreApplication::translate("PermissionAlert", "Đóng"), QMessageBox::RejectRole);
    box.setDefaultButton(close);
    return copy;
}

void run(const QString &currentDesktop, const std::function<void(const SettingsCommand &)> &launch)
{
    QMessageBox box;
    QPushButton *open = setUp(box);
    showModal(box);
    // An alert ended by closeOpen() has no clicked button, so it launches nothing.
    if (box.clickedButton() != open)
        return;
    if (const auto settings = privacySettings(currentDesktop); settings && launch)
        launch(*settings);
}

// Rejecting the box ends its exec(), and the code that showed it carries on. Without an open alert
// this does nothing.
void closeOpen()
{
    if (openAlert)
        openAlert->reject();
}

} // namespace PermissionAlert

// Picks the alert by the advice: with a text it shows that text, without one it shows the general
// alert that leads to the privacy settings. Either way it returns once the alert is closed.
void explainPermission(const Platform::GrabAdvice &advice)
{
    if (!advice.text.isEmpty()) {
        // Logged before the alert is shown, because showing it blocks; the log's own wording is
        // used where there is one.
        appLog(QStringLiteral("alert: ") + (advice.logText.isEmpty() ? advice.text : advice.logText));
        QMessageBox box;
        std::function<void()> openLog;
        // Without the offer openLog stays empty, and the alert then has no log button.
        if (advice.offerLog)
            openLog = [] { openFolderInDesktop(QFileInfo(appLogPath()).absolutePath()); };
        PermissionAlert::setUpForDesktop(box, advice.text, advice.command, std::move(openLog));
        showModal(box);
        return;
    }
    // An unset variable reads as an empty string, which matches no desktop, so the button only
    // closes the alert.
    PermissionAlert::run(qEnvironmentVariable("XDG_CURRENT_DESKTOP"),
                         [](const PermissionAlert::SettingsCommand &c) {
                             // Only a tool that is installed; otherwise the button just closes the alert.
                             if (!QStandardPaths::findExecutable(c.program).isEmpty())
                                 QProcess::startDetached(c.program, c.arguments);
                         });
}
