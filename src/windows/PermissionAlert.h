// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Platform.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QMessageBox;
class QPushButton;

// The alert shown when neither grab produced an image. Where the platform says what failed
// and what helps (X11, Wayland) that is what it shows; otherwise it asks for the
// screen-recording permission.
namespace PermissionAlert {

// A command that opens a desktop's privacy settings.
struct SettingsCommand {
    QString program;
    QStringList arguments;
};

// The privacy settings of the desktop named by XDG_CURRENT_DESKTOP (a colon-separated list),
// where one is known: GNOME's privacy panel. Nothing for other desktops.
std::optional<SettingsCommand> privacySettings(const QString &currentDesktop);

// Fills `box` with the alert's texts and buttons; returns the first button, the default,
// which opens the settings.
QPushButton *setUp(QMessageBox &box);

// The alert of a session where every way to grab failed: what failed and what to do there
// (`advice`), when a command line does it a button that copies `command`, and when `openLog`
// is given a button that opens the log's folder (the log says what each way tried). Neither
// button closes the alert. Returns the copy button, or null without a command.
QPushButton *setUpForDesktop(QMessageBox &box, const QString &advice, const QString &command,
                             std::function<void()> openLog = {});

// The log button's text.
QString openLogText();

// Shows the alert modally; when the first button is chosen and the desktop has known privacy
// settings, hands them to `launch`.
void run(const QString &currentDesktop, const std::function<void(const SettingsCommand &)> &launch);

// Closes the alert if one is open, as if its close button were chosen. A new capture does
// this first: the alert is modal and would keep the pointer and keys from the new overlays.
void closeOpen();

} // namespace PermissionAlert

// Shows the alert for this desktop: the platform's advice where it has some (with the log's
// folder when it offers the log), else the permission alert. Main thread.
void explainPermission(const Platform::GrabAdvice &advice);
