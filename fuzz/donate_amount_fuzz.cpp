// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary text to the donation amount parser, as UTF-8 and as raw UTF-16 (lone
// surrogates included), and checks it against an independent reading and a round trip
// through the amount text and the payload.
#include "windows/Donate.h"

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void require(bool ok)
{
    if (!ok)
        std::abort();
}

// Keeps every code point that is a number; refuses any that is not an ASCII digit; reads
// the rest with the standard library, which refuses values beyond 64 bits.
std::optional<qint64> expected(const QString &text)
{
    std::string digits;
    for (const char32_t c : text.toUcs4()) {
        if (!QChar::isNumber(c))
            continue;
        if (c > 0x7F || c < '0' || c > '9')
            return std::nullopt;
        digits += char(c);
    }
    if (digits.empty())
        return std::nullopt;
    qint64 v = 0;
    const auto [end, err] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
    if (err != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return v;
}

void check(const QString &text)
{
    const std::optional<qint64> value = Donate::parseAmount(text);
    require(value == expected(text));
    if (!value)
        return;
    require(*value >= 0);
    // What the window shows reads back as the same amount.
    require(Donate::parseAmount(Donate::vnd(*value)) == value);
    // Only amounts the window would use reach the payload: the minimum applies there.
    const QString charged = QString::number(std::max(*value, Donate::minimumAmount));
    const QString payload = Donate::payload(std::max(*value, Donate::minimumAmount));
    require(
        payload.contains(QStringLiteral("54%1%2").arg(charged.size(), 2, 10, QLatin1Char('0')).arg(charged)));
    const QString head = payload.left(payload.size() - 4);
    require(head.endsWith(QStringLiteral("6304")));
    require(payload.right(4).toUInt(nullptr, 16) == Donate::crc16(head));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    check(QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size)));
    // The same bytes as UTF-16 code units, copied since the input need not be aligned.
    QString units(qsizetype(size / 2), Qt::Uninitialized);
    std::memcpy(units.data(), data, (size / 2) * 2);
    check(units);
    return 0;
}
