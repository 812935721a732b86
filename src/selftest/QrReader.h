// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QString>

#include <optional>

// How hard the reader looks. quick suits a code drawn straight into an image (the self-check);
// thorough also tries rotations and a finer binarizer, for codes read off a screenshot of
// a window at any scale.
enum class QrEffort { quick, thorough };

// Reads a QR code back from an image: the decoded text of the first code found, nothing
// when there is none.
std::optional<QString> readQrCode(const QImage &image, QrEffort effort = QrEffort::quick);
