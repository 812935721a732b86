// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Platform.h"

#include <QString>

// What the alert after a failed Wayland capture tells the person, by what failed and on
// which desktop: each desktop has its own remedy (GNOME keeps the portal's permission in a
// store a command can fill; KDE's portal asks in its own dialog and keeps none; wlroots
// desktops take grim or their portal; weston and its kin offer no way but their own key).
namespace WaylandAdvice {

enum class Desktop { gnome, kde, wlroots, weston, other };

enum class Failure {
    portalRefused,    // the Screenshot portal said no (or never answered)
    portalFailed,     // the portal answered without a picture
    screencopyFailed, // screencopy and grim both failed
    grimMissing,      // screencopy failed and grim is not installed
    noWay,            // neither screencopy nor a Screenshot portal
};

// The desktop named by XDG_CURRENT_DESKTOP (a colon-separated list; the first one known
// counts). xdg-desktop-portal picks its backends by the same variable, so this is also the
// portal's backend. Where it names none known: a compositor with screencopy is a wlroots
// one, one with neither screencopy nor a portal is taken for weston's kind.
Desktop desktop(const QString &currentDesktop, bool screencopy, bool portal);

struct Facts {
    Failure failure = Failure::noWay;
    Desktop desktop = Desktop::other;
    // What each way tried said, for the text ("screencopy: …; grim failed").
    QString tried;
    // The permission command for GNOME's store and grim's install command, as this system
    // writes them (empty where unknown).
    QString permissionCommand;
    QString grimInstall;
};

// The alert's text in the installed language, its log line in English, and the command
// the alert copies (if any).
Platform::GrabAdvice advise(const Facts &facts);

} // namespace WaylandAdvice
