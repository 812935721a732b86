// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/Preferences.h"

#include <QObject>
#include <QPointer>

#include <functional>

#include <QMessageBox>

// Tells the user, once per run, that the preferences file lets their settings down: one log
// line and, when settings are lost (the file cannot be read or written), one message that
// names the file. A file set aside for its size only gets the log line: the defaults that
// replace it are what a first start has. The message waits while `busy` says a capture is
// under way, so it never comes up over the overlay.
class PreferencesAlert : public QObject {
    Q_OBJECT
public:
    PreferencesAlert(Preferences &prefs, std::function<bool()> busy, QObject *parent = nullptr);
    ~PreferencesAlert() override;

    // The message, once shown (tests).
    QMessageBox *message() const { return message_; }

    // The message's title and text for a problem.
    static QString title(const PreferencesProblem &problem);
    static QString text(const PreferencesProblem &problem);

private:
    void showWhenFree(const PreferencesProblem &problem);

    Preferences &prefs_;
    std::function<bool()> busy_;
    QPointer<QMessageBox> message_;
};
