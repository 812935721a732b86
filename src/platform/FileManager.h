// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <functional>

class Preferences;

// Creates the quick-save folder with its missing parents (an error, such as a file in the
// way, is ignored) and asks the desktop to show it in a file manager.
void openOutputFolder(const Preferences &prefs);

// Asks the desktop to show a folder: `xdg-open` with its file:// URL, the opener of every
// Linux desktop, whose exit status says whether something took it. When it cannot be run
// or fails (no file manager), the log gets "open folder failed: " with the folder and the
// reason, and the failure handler is told (once the opener has ended; never on the caller's
// stack).
void openFolderInDesktop(const QString &dir);
// Shows a failure to the user; set by the program at start (a message box).
void setFolderOpenFailureHandler(std::function<void(const QString &dir, const QString &reason)> handler);

// Asks the desktop to open a file in the program it prefers for it (xdg-open, as above). A
// failure is the log line "open file failed: " with the file and the reason, and the file
// failure handler.
void openFileInDesktop(const QString &path);
void setFileOpenFailureHandler(std::function<void(const QString &path, const QString &reason)> handler);
