#pragma once

#include <QString>

// One append-only diagnostic log: "$XDG_STATE_HOME/Tessel/Tessel.log"
// (default ~/.local/state/Tessel/Tessel.log). Each entry is one line:
// an ISO 8601 UTC timestamp with whole seconds, a space, the message.
// Safe to call from any thread; never fails, a line that cannot be written is lost.
void appLog(const QString &message);

// The log file's path as appLog resolves it now.
QString appLogPath();
