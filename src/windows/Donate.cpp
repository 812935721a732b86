// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/Donate.h"

#include "BuildSettings.h"

#include <qrencode.h>

#include <algorithm>
#include <limits>
#include <string>

namespace {

// Element lengths are two decimal digits, so no value may reach 100 bytes.
constexpr qsizetype maxValueBytes = 99;

// The configured account must fit; configure checks the same sums and names the value.
constexpr qsizetype bytes(const char *s)
{
    return qsizetype(std::char_traits<char>::length(s));
}
constexpr qsizetype accountGroupBytes =
    4 + bytes(build::donateBankBin) + 4 + bytes(build::donateAccountNumber);
constexpr qsizetype merchantBytes = 4 + 10 + 4 + accountGroupBytes + 4 + 8;
constexpr qsizetype additionalBytes = 4 + bytes(build::donateTransferNote);
static_assert(merchantBytes <= maxValueBytes && additionalBytes <= maxValueBytes,
              "the donation account does not fit in two-digit payload lengths");

// Builds a sequence of elements: two-digit ID, two-digit length in UTF-8 bytes, value.
// A value that is too long spoils the whole sequence rather than being cut.
class Elements {
public:
    Elements &add(const char *id, const QByteArray &value)
    {
        if (value.size() > maxValueBytes) {
            ok_ = false;
            return *this;
        }
        text_ += id;
        text_ += char('0' + value.size() / 10);
        text_ += char('0' + value.size() % 10);
        text_ += value;
        return *this;
    }
    Elements &add(const char *id, const QString &value) { return add(id, value.toUtf8()); }
    Elements &add(const char *id, const Elements &nested)
    {
        if (!nested.ok_) {
            ok_ = false;
            return *this;
        }
        return add(id, nested.text_);
    }
    bool ok() const { return ok_; }
    const QByteArray &text() const { return text_; }

private:
    QByteArray text_;
    bool ok_ = true;
};

QString hex4(quint16 v)
{
    return QStringLiteral("%1").arg(v, 4, 16, QLatin1Char('0')).toUpper();
}

} // namespace

namespace Donate {

QString payload(qint64 amount)
{
    return payload(amount, DonationAccount::configured());
}

QString payload(qint64 amount, const DonationAccount &account)
{
    const qint64 charged = std::max(amount, minimumAmount);
    Elements beneficiary;
    beneficiary.add("00", account.bankBin).add("01", account.accountNumber);
    Elements merchant;
    merchant
        .add("00", QByteArrayLiteral("A000000727")) // the scheme's identifier
        .add("01", beneficiary)
        .add("02", QByteArrayLiteral("QRIBFTTA")); // transfer to an account
    Elements additional;
    additional.add("08", account.transferNote);

    Elements all;
    all.add("00", QByteArrayLiteral("01"))
        .add("01", QByteArrayLiteral("12")) // dynamic code: it carries the amount
        .add("38", merchant)
        .add("53", QByteArrayLiteral("704")) // the đồng, ISO 4217
        .add("54", QByteArray::number(charged))
        .add("58", QByteArrayLiteral("VN"))
        .add("62", additional);
    if (!all.ok())
        return {};
    QByteArray text = all.text() + "6304";
    text += hex4(crc16(QByteArrayView(text))).toLatin1();
    return QString::fromUtf8(text);
}

quint16 crc16(const QString &text)
{
    return crc16(QByteArrayView(text.toUtf8()));
}

quint16 crc16(QByteArrayView bytes)
{
    quint16 crc = 0xFFFF;
    for (const char c : bytes) {
        crc ^= quint16(quint8(c)) << 8;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? quint16((crc << 1) ^ 0x1021) : quint16(crc << 1);
    }
    return crc;
}

QString vnd(qint64 amount)
{
    // The magnitude as unsigned, so the most negative value has one too.
    const quint64 magnitude = amount < 0 ? quint64(0) - quint64(amount) : quint64(amount);
    const QString digits = QString::number(magnitude);
    QString grouped;
    grouped.reserve(digits.size() + digits.size() / 3 + 2);
    if (amount < 0)
        grouped += QLatin1Char('-');
    for (qsizetype i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped += QLatin1Char('.');
        grouped += digits[i];
    }
    return grouped + QStringLiteral("đ");
}

std::optional<qint64> parseAmount(QStringView text)
{
    bool anyNumeral = false;
    qint64 value = 0;
    bool overflow = false;
    for (const char32_t c : text.toUcs4()) {
        if (!QChar::isNumber(c))
            continue;
        anyNumeral = true;
        // Other scripts' digits, fractions and roman numerals are numbers too, but the amount
        // is read in ASCII digits only.
        if (c < U'0' || c > U'9')
            return std::nullopt;
        const int d = int(c - U'0');
        if (value > (std::numeric_limits<qint64>::max() - d) / 10)
            overflow = true;
        else
            value = value * 10 + d;
    }
    if (!anyNumeral || overflow)
        return std::nullopt;
    return value;
}

QrModules encodeQr(const QByteArray &data)
{
    QrModules modules;
    QRcode *code = QRcode_encodeData(
        int(data.size()), reinterpret_cast<const unsigned char *>(data.constData()), 0, QR_ECLEVEL_M);
    if (!code)
        return modules;
    modules.size = code->width;
    modules.dark.resize(size_t(code->width) * size_t(code->width));
    for (size_t i = 0; i < modules.dark.size(); ++i)
        modules.dark[i] = (code->data[i] & 1) != 0; // bit 0 is the module's colour
    QRcode_free(code);
    return modules;
}

QImage renderQr(const QrModules &modules, int pixels)
{
    const int total = modules.size + 2 * quietZone;
    // Fewer pixels than modules would drop modules: no image rather than an unreadable one.
    if (modules.size <= 0 || pixels < total)
        return {};
    QImage image(pixels, pixels, QImage::Format_Grayscale8);
    if (image.isNull())
        return {};
    image.fill(255);
    // Nearest-neighbour: every pixel takes the module its centre falls in, so each module
    // is a solid block of whole pixels.
    std::vector<int> moduleOf(static_cast<size_t>(pixels));
    for (int p = 0; p < pixels; ++p)
        moduleOf[size_t(p)] = int((qint64(p) * 2 + 1) * total / (qint64(pixels) * 2)) - quietZone;
    for (int py = 0; py < pixels; ++py) {
        const int my = moduleOf[size_t(py)];
        if (my < 0 || my >= modules.size)
            continue;
        uchar *row = image.scanLine(py);
        for (int px = 0; px < pixels; ++px) {
            const int mx = moduleOf[size_t(px)];
            if (mx >= 0 && mx < modules.size && modules.isDark(mx, my))
                row[px] = 0;
        }
    }
    return image;
}

QImage qr(qint64 amount, qreal side)
{
    return qr(amount, side, DonationAccount::configured());
}

QImage qr(qint64 amount, qreal side, const DonationAccount &account)
{
    if (!(side > 0) || 2 * side >= qreal(std::numeric_limits<int>::max()))
        return {};
    const QString text = payload(amount, account);
    if (text.isEmpty())
        return {};
    QImage image = renderQr(encodeQr(text.toUtf8()), qRound(2 * side));
    if (image.isNull())
        return {};
    image.setDevicePixelRatio(2);
    return image;
}

} // namespace Donate
