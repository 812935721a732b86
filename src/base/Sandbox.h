// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Whether the program runs in a Flatpak sandbox, where it sees the world through the desktop
// portals: the screen through the Screenshot portal, the login item through the Background
// portal, files through the document portal. Read once, from /.flatpak-info.
namespace Sandbox {

struct Info {
    bool flatpak = false;
    // The application id the sandbox runs ([Application] name=), which the portals know
    // the program by.
    QString appId;
};

// What a /.flatpak-info file says (a key file; its [Application] group names the app).
Info parse(const QString &flatpakInfo);

// This process's sandbox, read once.
const Info &current();
inline bool flatpak() { return current().flatpak; }

} // namespace Sandbox
