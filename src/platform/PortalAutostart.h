// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Autostart.h"

#include <QDBusConnection>
#include <QString>

// Launch at login in a Flatpak sandbox, which cannot write the user's autostart folder: the
// desktop portal's Background call (org.freedesktop.portal.Background) writes the entry,
// after asking the user where the desktop does. The portal cannot be asked what it holds,
// so the last answer is kept in a small file of the program's own configuration.
class PortalAutostart : public Autostart {
public:
    // An empty stateFile means $XDG_CONFIG_HOME/Tessel/login-item. The portal gets
    // answerWithinMs to answer, long enough for a person to.
    explicit PortalAutostart(QString stateFile = {}, QDBusConnection bus = QDBusConnection::sessionBus(),
                             int answerWithinMs = 60000);

    bool isEnabled() const override;
    // Asks the portal and waits for its answer (a nested event loop, as a dialog's).
    bool setEnabled(bool enabled, QString *error) override;

private:
    QString stateFile() const;

    QString stateFile_;
    QDBusConnection bus_;
    int answerWithinMs_;
};
