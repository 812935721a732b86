// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

#include <chrono>

// The limits of one feed download. The defaults are the program's; tests shorten them.
struct NoticeDownloadSettings {
    // Abort when no data has arrived for this long.
    std::chrono::milliseconds dataTimeout{10'000};
    // Abort when the whole request, redirects included, takes longer.
    std::chrono::milliseconds totalTimeout{20'000};
    // The largest body accepted; one byte more stops the download.
    qint64 maxBytes = 262'144;
};
