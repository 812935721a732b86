// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Autostart.h"

#include <QStringList>

// Launch at login as an XDG autostart entry, "tessel.desktop" in the autostart folder,
// that starts the launcher (`tessel`). Enabled when the entry exists and does not say
// Hidden=true (which is how desktops switch an entry off without deleting it).
class XdgAutostart : public Autostart {
public:
    // Empty arguments mean $XDG_CONFIG_HOME/autostart and the launcher of the running
    // program (the running executable where there is none), both resolved at each use, and
    // defaultSessionPath().
    explicit XdgAutostart(QString autostartDir = {}, QString executable = {}, QStringList sessionPath = {});

    // The folders every login session's PATH holds.
    static QStringList defaultSessionPath();

    bool isEnabled() const override;
    bool setEnabled(bool enabled, QString *error) override;

    QString entryPath() const;

    // The Exec value that runs program with no arguments, quoted and escaped so that any
    // path reads back unchanged: the argument is always quoted, ", `, $ and \ are
    // backslash-escaped inside the quotes, then every backslash is doubled for the string
    // value and every % doubled so it is not a field code. Empty when the path holds a
    // control character, which a desktop entry line cannot carry.
    static QString execValue(const QString &program);

    // The entry's Exec and TryExec values for program: its bare name where sessionPath finds
    // this very file, else its full path (Exec quoted as execValue() does). Empty where the
    // path cannot be written.
    struct Command {
        QString exec;
        QString tryExec;
    };
    Command command(const QString &program) const;

private:
    QString dir() const;
    QString program() const;
    // A desktop entry string value: backslashes doubled.
    static QString stringValue(const QString &text);

    QString autostartDir_;
    QString executable_;
    QStringList sessionPath_;
};
