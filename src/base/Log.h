// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// One append-only diagnostic log: "$XDG_STATE_HOME/Tessel/Tessel.log"
// (default ~/.local/state/Tessel/Tessel.log). Each entry is one line:
// an ISO 8601 UTC timestamp with whole seconds, a space, the message.
// A log that has reached appLogLimit bytes is renamed to Tessel.log.1 (replacing the one
// before) and a new one begun, so the two never hold much more than twice the limit.
// Safe to call from any thread; never fails, a line that cannot be written is lost.
void appLog(const QString &message);

inline constexpr long long appLogLimit = 1024 * 1024;

// The log file's path as appLog resolves it now.
QString appLogPath();
