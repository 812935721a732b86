// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <optional>

// The modal save dialog of "save as": a PNG file name, starting in startDir (or its nearest
// existing parent) with `name` suggested. The chosen path, or nothing when cancelled.
std::optional<QString> runSaveDialog(const QString &startDir, const QString &name);
