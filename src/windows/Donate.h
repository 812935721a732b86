// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "windows/DonationAccount.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>
#include <vector>

// The donation payment code: a VietQR payload (an EMVCo merchant-presented QR code) for a
// transfer to the build's account, its checksum, the amount as shown, and the QR image.
// Amounts are whole Vietnamese đồng.
namespace Donate {

inline constexpr std::array<qint64, 4> amounts = {50000, 100000, 200000, 500000};
inline constexpr qint64 minimumAmount = 50000;

// The complete payload for an amount; amounts below the minimum are raised to it.
// Empty when a value of the account would not fit in a two-digit length (never truncated).
QString payload(qint64 amount);
QString payload(qint64 amount, const DonationAccount &account);

// CRC-16/CCITT-FALSE of the UTF-8 bytes of text: start FFFF, polynomial 1021, no reflection,
// no final XOR.
quint16 crc16(const QString &text);
quint16 crc16(QByteArrayView bytes);

// The amount as the user reads it: groups of three digits joined by ".", then "đ" (50.000đ).
QString vnd(qint64 amount);

// The free amount field's text read as a number: only the characters that are numbers in
// the Unicode sense are kept (so "150.000" and "150 000" are 150000); nothing when none
// remains, when a kept numeral is not an ASCII digit, or beyond the 64-bit range.
// The minimum is not applied here.
std::optional<qint64> parseAmount(QStringView text);

// The modules of one QR code, row by row, without a quiet zone.
struct QrModules {
    int size = 0; // modules per side; 0 when there is no code
    std::vector<bool> dark;

    bool isDark(int x, int y) const { return dark[size_t(y) * size_t(size) + size_t(x)]; }
};

// Light modules the image keeps around the code on every side, as the QR standard asks.
inline constexpr int quietZone = 4;

// The QR code of data at error correction level M; size 0 when it cannot be encoded.
QrModules encodeQr(const QByteArray &data);
// The modules and their quiet zone scaled with nearest-neighbour to pixels × pixels,
// black on white; a null image when there is nothing to draw.
QImage renderQr(const QrModules &modules, int pixels);
// The code of payload(amount) as an image of side × side points at two pixels per point
// (device pixel ratio 2); a null image when no code can be made.
QImage qr(qint64 amount, qreal side);
QImage qr(qint64 amount, qreal side, const DonationAccount &account);

} // namespace Donate
