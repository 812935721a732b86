// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "shortcut/Shortcut.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

class HotKeyCenter;
class Preferences;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;

// The window in which the user records a new global shortcut or goes back to the default.
// While it records, the hotkey is unregistered and an application-wide event filter takes
// the next key press (modifiers alone do not count); the press is judged by Shortcut's
// rules, registered and stored, and a status line says what happened. Created once and
// kept: closing only hides the window.
class ShortcutWindowController : public QObject {
    Q_OBJECT
public:
    ShortcutWindowController(HotKeyCenter &hotkeys, std::function<void()> onChange, Preferences &prefs,
                             QObject *parent = nullptr);
    ~ShortcutWindowController() override;

    // Refreshes the button, clears the message, centres the window and brings it to the front.
    void show();
    // Stops a recording (registering the saved shortcut again) and hides the window.
    void close();

    // The record button's action: the next key press becomes the shortcut.
    void record();
    // The reset button's action: back to ⌃⇧⌘2.
    void resetDefault();

    // The hotkey center's state changed on its own (the desktop refused the shortcut, or no
    // global shortcut is possible here): a recording ends, and the window shows the new state.
    void hotKeyChanged();

    bool isRecording() const { return recording; }

    QWidget *window() const { return windowWidget; }
    QPushButton *recordButton() const { return recordButton_; }
    QPushButton *resetButton() const { return resetButton_; }
    QLabel *message() const { return message_; }
    // Shown where the desktop allows no global shortcut: how to bind `tessel --capture`.
    QWidget *manualPanel() const { return manualPanel_; }
    QLineEdit *manualCommand() const { return manualCommand_; }
    QPushButton *copyButton() const { return copyButton_; }

    // The status line's colours (the system red and green).
    static QColor red();
    static QColor green();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();
    // Sizes the window to its texts as they are now.
    void fitToTexts();
    void stopRecording();
    void recorded(const QKeyEvent &event);
    void showMessage(const QString &text, const QColor &colour);
    // Leaves recording through the window's closing: the saved shortcut comes back.
    void closing();

    HotKeyCenter &hotkeys;
    std::function<void()> onChange;
    Preferences &prefs;

    QPointer<QWidget> windowWidget;
    QPushButton *recordButton_ = nullptr;
    QPushButton *resetButton_ = nullptr;
    QLabel *message_ = nullptr;
    QWidget *manualPanel_ = nullptr;
    QLabel *manualText_ = nullptr;
    QLineEdit *manualCommand_ = nullptr;
    QPushButton *copyButton_ = nullptr;
    // True while the application-wide key filter is installed.
    bool recording = false;
};
