// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "export/SaveSettings.h"

#include <QWidget>

#include <functional>

class ElidedLabel;
class Autostart;
class Preferences;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;
class QLabel;
class QPushButton;

// The one settings window: name and version, a short description, the three settings
// (capture shortcut, quick-save folder, launch at login), the quick guide and the links.
// It changes the folder and the autostart entry itself; the shortcut, donation and notices
// windows it opens through the callbacks it is given. Closing it only hides it.
class SettingsWindow : public QWidget {
    Q_OBJECT
public:
    // What the buttons of the other windows do; an absent callback does nothing.
    struct Actions {
        std::function<void()> shortcut;
        std::function<void()> donate;
        std::function<void()> notices;
    };
    // The notices link's title and its accessible text, from the notice center.
    struct NoticesTitle {
        QString title;
        QString accessibleTitle;
    };

    SettingsWindow(Actions actions, Autostart &login, Preferences &prefs, QWidget *parent = nullptr);

    // refresh, centre, bring to the front with the focus.
    void show();
    // Fills every value that can change.
    void refresh();
    // Fills the notices link.
    void refreshNotices();

    // Where the notices link takes its title; until one is set the link is hidden.
    void setNoticesTitleSource(std::function<NoticesTitle()> source);

    // "Phiên bản " + the version, "dev" when the build has none.
    static QString versionLine(const QString &version);
    // The quick guide to every key of a capture, four numbered lines; the fourth says what
    // Space does.
    static QString guideText(SaveSettings::SpaceAction space = SaveSettings::SpaceAction::copyAndSave);
    // Why the settings window refuses a file name pattern; empty for a good one.
    static QString patternMessage(SaveSettings::PatternProblem problem);
    // The help text under the pattern: the fields it takes.
    static QString patternHelp();
    // path with the home folder written as "~".
    static QString abbreviateHome(const QString &path, const QString &home);

    // The widgets whose values refresh fills.
    QPushButton *keyButton = nullptr;
    ElidedLabel *folderLabel = nullptr;
    QCheckBox *loginBox = nullptr;
    // A notification after each save ("notify.afterSave", on unless switched off).
    QCheckBox *notifyBox = nullptr;
    QLabel *status = nullptr;
    // Saving: the file name pattern (stored once it is valid, else the message says why
    // not), the format and its quality, the note when WebP cannot be written, what Space does.
    QLineEdit *patternEdit = nullptr;
    QLabel *patternProblem = nullptr;
    QComboBox *formatBox = nullptr;
    QSpinBox *qualityBox = nullptr;
    QLabel *formatNote = nullptr;
    QComboBox *spaceBox = nullptr;
    QPushButton *noticesButton = nullptr;

public slots:
    void changeKey();
    void pickFolder();
    void openFolder();
    void toggleLogin();
    void openDonate();
    void openNotices();
    // The pattern as typed: stored when valid, else refused with the reason shown.
    void patternEdited();
    void saveChoicesChanged();

private:
    QLabel *section(const QString &title);
    QPushButton *button(const QString &title, void (SettingsWindow::*action)());
    QPushButton *plain(const QString &title, void (SettingsWindow::*action)());
    QPushButton *link(const QString &title, const QUrl &url);

    Actions actions_;
    Autostart &login_;
    Preferences &prefs_;
    std::function<NoticesTitle()> noticesTitle_;
};
