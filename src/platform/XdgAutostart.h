#pragma once

#include "platform/Autostart.h"

// Launch at login as an XDG autostart entry, "tessel.desktop" in the autostart folder,
// that starts the running executable. Enabled when the entry exists and does not say
// Hidden=true (which is how desktops switch an entry off without deleting it).
class XdgAutostart : public Autostart {
public:
    // Empty arguments mean $XDG_CONFIG_HOME/autostart and the running executable, both
    // resolved at each use.
    explicit XdgAutostart(QString autostartDir = {}, QString executable = {});

    bool isEnabled() const override;
    bool setEnabled(bool enabled, QString *error) override;

    QString entryPath() const;

    // The Exec value that runs program with no arguments, quoted and escaped so that any
    // path reads back unchanged: the argument is always quoted, ", `, $ and \ are
    // backslash-escaped inside the quotes, then every backslash is doubled for the string
    // value and every % doubled so it is not a field code. Empty when the path holds a
    // control character, which a desktop entry line cannot carry.
    static QString execValue(const QString &program);

private:
    QString dir() const;
    QString program() const;

    QString autostartDir_;
    QString executable_;
};
