// SPDX-License-Identifier: GPL-3.0-or-later
// The payment code: payload layout, checksum, amount text, the amount parser and the QR image.
#include "windows/Donate.h"

#include "selftest/QrReader.h"

#include <QMap>
#include <gtest/gtest.h>

#include <limits>

namespace {

using Elements = QList<std::pair<QByteArray, QByteArray>>;

// Splits a sequence of elements; fails the test when a length is not two digits or runs past
// the end, so a wrong length anywhere shows here.
Elements parseElements(const QByteArray &text)
{
    Elements out;
    // Stands at the start of an element: two bytes of id, two digits of length, then the value.
    // For "5303704" the id is 53, the length 3 and the value 704, and the next element starts 7
    // bytes on.
    qsizetype i = 0;
    while (i < text.size()) {
        // EXPECT records the failure but does not leave the function, so the check is repeated to
        // return what was read before the broken header.
        EXPECT_LE(i + 4, text.size()) << "truncated header in " << text.constData();
        if (i + 4 > text.size())
            return out;
        const QByteArray id = text.mid(i, 2);
        const QByteArray len = text.mid(i + 2, 2);
        // toInt also accepts forms such as "+5", so both characters are checked to be digits as
        // well.
        bool ok = false;
        const int n = len.toInt(&ok);
        EXPECT_TRUE(ok && std::isdigit(uchar(len[0])) && std::isdigit(uchar(len[1]))) << len.constData();
        EXPECT_LE(i + 4 + n, text.size()) << "element " << id.constData() << " runs past the end";
        // mid() stops at the end of the text, so an overlong length, already reported above, gives
        // a shortened value instead of a read past the end.
        out.append({id, text.mid(i + 4, n)});
        i += 4 + n;
    }
    return out;
}

// For looking up values by id. The map sorts its keys, a repeated id keeps its last value and a
// missing one reads as empty, so order and count have to be checked on the list itself.
QMap<QByteArray, QByteArray> asMap(const Elements &e)
{
    QMap<QByteArray, QByteArray> m;
    for (const auto &[id, value] : e)
        m.insert(id, value);
    return m;
}

// Element lengths and the checksum count UTF-8 bytes, so payloads are converted before they are
// taken apart.
QByteArray bytes(const QString &s)
{
    return s.toUtf8();
}

// Empty input gives the starting value, 0xFFFF, and the digits 1 to 9 give the well-known check
// value of this CRC variant.
TEST(DonateCrc16, KnownValues)
{
    EXPECT_EQ(Donate::crc16(QString()), 0xFFFF);
    EXPECT_EQ(Donate::crc16(QStringLiteral("123456789")), 0x29B1);
    // Bytes, not characters: "đ" is two UTF-8 bytes and must give the checksum of those bytes.
    EXPECT_EQ(Donate::crc16(QStringLiteral("đ")), Donate::crc16(QByteArrayView("\xC4\x91")));
    // 11 01 is the UTF-16 unit of "đ", U+0111, low byte first: what a checksum over the string's
    // own memory would have read.
    EXPECT_NE(Donate::crc16(QStringLiteral("đ")), Donate::crc16(QByteArrayView("\x11\x01")));
}

TEST(DonatePayload, ElementsInOrderWithByteLengths)
{
    // Expected account values come from the configuration, so changing the account does not break
    // this test.
    const DonationAccount account = DonationAccount::configured();
    const QByteArray p = bytes(Donate::payload(50000));
    const Elements top = parseElements(p);
    QList<QByteArray> ids;
    for (const auto &e : top)
        ids << e.first;
    // Compared on the list, since the map below would hide a wrong order.
    EXPECT_EQ(ids, (QList<QByteArray>{"00", "01", "38", "53", "54", "58", "62", "63"}));
    const auto m = asMap(top);
    EXPECT_EQ(m["00"], "01");
    EXPECT_EQ(m["01"], "12");
    EXPECT_EQ(m["53"], "704");
    EXPECT_EQ(m["54"], "50000");
    EXPECT_EQ(m["58"], "VN");

    // Element 38 holds a sequence of elements itself, and its element 01 holds one more, with the
    // bank and the account number. Each level is parsed again, which checks the lengths at every
    // depth.
    const Elements merchant = parseElements(m["38"]);
    ASSERT_EQ(merchant.size(), 3);
    EXPECT_EQ(merchant[0], std::make_pair(QByteArray("00"), QByteArray("A000000727")));
    EXPECT_EQ(merchant[1].first, "01");
    EXPECT_EQ(merchant[2], std::make_pair(QByteArray("02"), QByteArray("QRIBFTTA")));
    const Elements beneficiary = parseElements(merchant[1].second);
    EXPECT_EQ(beneficiary, (Elements{{"00", bytes(account.bankBin)}, {"01", bytes(account.accountNumber)}}));
    EXPECT_EQ(parseElements(m["62"]), (Elements{{"08", bytes(account.transferNote)}}));
}

// The parameter is the amount asked for, which may lie below the minimum.
class DonatePayloadAmounts : public testing::TestWithParam<qint64> {};

TEST_P(DonatePayloadAmounts, StartsWithFormatAndDynamicAndEndsWithMatchingChecksum)
{
    const QString p = Donate::payload(GetParam());
    ASSERT_GT(p.size(), 8);
    // Two whole elements: 00 with length 02 and value 01, then 01 with length 02 and value 12.
    EXPECT_TRUE(p.startsWith(QStringLiteral("000201010212"))) << p.toStdString();
    // Everything but the four checksum digits. It still ends in "6304", the checksum's own id and
    // length, because the sum covers those too.
    const QString head = p.left(p.size() - 4);
    EXPECT_TRUE(head.endsWith(QStringLiteral("6304")));
    const QString sum = p.right(4);
    EXPECT_EQ(sum, sum.toUpper());
    bool ok = false;
    EXPECT_EQ(sum.toUInt(&ok, 16), Donate::crc16(head));
    EXPECT_TRUE(ok);
    // Amounts under the minimum are expected raised to it, so -1 and 20000 both read 50000 while
    // 50001 stays as it is.
    EXPECT_EQ(asMap(parseElements(bytes(p)))["54"],
              QByteArray::number(std::max(GetParam(), Donate::minimumAmount)));
}

// Both ends of the 64-bit range, zero, and the values just below, at and just above the minimum,
// where a wrong comparison would show.
INSTANTIATE_TEST_SUITE_P(Amounts, DonatePayloadAmounts,
                         testing::Values(std::numeric_limits<qint64>::min(), -1, 0, 20000, 49999, 50000,
                                         50001, 100000, 500000, 1234567, std::numeric_limits<qint64>::max()));

TEST(DonatePayload, BelowTheMinimumIsTheMinimum)
{
    EXPECT_EQ(Donate::payload(0), Donate::payload(50000));
    EXPECT_EQ(Donate::payload(20000), Donate::payload(50000));
    // Reads the amount element itself, so the code cannot carry the low amount that was asked for.
    EXPECT_NE(asMap(parseElements(bytes(Donate::payload(20000))))["54"], "20000");
}

TEST(DonatePayload, OneMoreDongChangesOnlyTheAmountAndTheChecksum)
{
    const Elements base = parseElements(bytes(Donate::payload(50000)));
    const Elements more = parseElements(bytes(Donate::payload(50001)));
    // The loop indexes both lists together, so a difference in length has to stop the test here.
    ASSERT_EQ(base.size(), more.size());
    for (qsizetype i = 0; i < base.size(); ++i) {
        ASSERT_EQ(base[i].first, more[i].first);
        if (base[i].first == "54") {
            EXPECT_EQ(base[i].second, "50000");
            EXPECT_EQ(more[i].second, "50001");
        } else if (base[i].first == "63") {
            EXPECT_NE(base[i].second, more[i].second);
        } else {
            EXPECT_EQ(base[i].second, more[i].second) << "element " << base[i].first.constData();
        }
    }
}

TEST(DonatePayload, LengthsCountUtf8Bytes)
{
    DonationAccount account = DonationAccount::configured();
    account.transferNote = QStringLiteral("Ủng hộ Tessel"); // 13 characters, 17 bytes
    const auto m = asMap(parseElements(bytes(Donate::payload(50000, account))));
    // Id 08, length 17. "Ủ" and "ộ" take three bytes each, which adds four to the 13 characters; a
    // length counted in characters would read 0813.
    EXPECT_EQ(m["62"], QByteArray("0817") + bytes(account.transferNote));
}

// A length has two digits, so 99 bytes is the most a value can hold. Beyond that the whole payload
// comes back empty, because a shortened note or account number would still look like a valid code.
TEST(DonatePayload, AValueThatWouldReachHundredBytesIsRefusedNotCut)
{
    DonationAccount account = DonationAccount::configured();
    account.transferNote = QString(95, QLatin1Char('x')); // 62 holds 08 95 + 95 bytes = 99
    const QString fits = Donate::payload(50000, account);
    EXPECT_EQ(asMap(parseElements(bytes(fits)))["62"].size(), 99);
    EXPECT_TRUE(bytes(fits).contains("6299"));

    account.transferNote = QString(96, QLatin1Char('x')); // 62 would be 100 bytes
    EXPECT_TRUE(Donate::payload(50000, account).isEmpty());
    // With no payload there is nothing to encode, so the image is null too.
    EXPECT_TRUE(Donate::qr(50000, 200, account).isNull());

    account = DonationAccount::configured();
    // The account element, 70 bytes, and the element around it, 84, still fit in two digits. Only
    // 38 itself goes over, so the limit has to be checked at the outer levels as well.
    account.accountNumber = QString(70, QLatin1Char('1')); // 38 would be 30 + 14 + 70 = 114 bytes
    EXPECT_TRUE(Donate::payload(50000, account).isEmpty());
}

// text is UTF-8, as the "đ" at its end needs.
struct VndCase {
    const char *name;
    qint64 amount;
    const char *text;
};

class DonateVnd : public testing::TestWithParam<VndCase> {};

TEST_P(DonateVnd, GroupsOfThreeWithDotsThenDong)
{
    EXPECT_EQ(Donate::vnd(GetParam().amount), QString::fromUtf8(GetParam().text));
}

// The sign stays outside the grouping, and three digits get no leading dot. The smallest value has
// no positive counterpart in 64 bits, so formatting it by negating first would overflow.
INSTANTIATE_TEST_SUITE_P(
    Cases, DonateVnd,
    testing::Values(VndCase{"Minimum", 50000, "50.000đ"}, VndCase{"Millions", 1234567, "1.234.567đ"},
                    VndCase{"ThreeDigits", 999, "999đ"}, VndCase{"Preset", 500000, "500.000đ"},
                    VndCase{"Zero", 0, "0đ"}, VndCase{"ExactThousand", 1000, "1.000đ"},
                    VndCase{"Negative", -1234, "-1.234đ"},
                    VndCase{"Largest", std::numeric_limits<qint64>::max(), "9.223.372.036.854.775.807đ"},
                    VndCase{"Smallest", std::numeric_limits<qint64>::min(), "-9.223.372.036.854.775.808đ"}),
    [](const auto &info) { return std::string(info.param.name); });

// An empty value means the text is refused, which differs from a parsed 0. UTF-16 text lets a row
// hold a lone surrogate.
struct ParseCase {
    const char *name;
    const char16_t *text;
    std::optional<qint64> value;
};

class DonateParseAmount : public testing::TestWithParam<ParseCase> {};

TEST_P(DonateParseAmount, KeepsNumeralsAndReadsAsciiDigits)
{
    EXPECT_EQ(Donate::parseAmount(QStringView(GetParam().text)), GetParam().value);
}

// Separators, letters and the sign are dropped and the remaining digits are read, so "-20000"
// gives 20000; text with no digits left gives no value. The last row's literal is split because
// the zeros after \xD800 would otherwise be read as part of the escape.
INSTANTIATE_TEST_SUITE_P(
    Cases, DonateParseAmount,
    testing::Values(ParseCase{"Plain", u"150000", 150000}, ParseCase{"DotGroups", u"150.000", 150000},
                    ParseCase{"SpaceGroups", u"150 000", 150000},
                    ParseCase{"NoBreakSpace", u"150\u00A0000", 150000},
                    ParseCase{"WithDong", u"200.000đ", 200000}, ParseCase{"SignDropped", u"-20000", 20000},
                    ParseCase{"LeadingZeros", u"00050000", 50000}, ParseCase{"Zero", u"0", 0},
                    ParseCase{"Letters", u"abc", std::nullopt}, ParseCase{"Empty", u"", std::nullopt},
                    ParseCase{"OnlySeparators", u" . , ", std::nullopt},
                    ParseCase{"Int64Max", u"9223372036854775807", std::numeric_limits<qint64>::max()},
                    ParseCase{"BeyondInt64", u"9223372036854775808", std::nullopt},
                    ParseCase{"FarBeyond", u"99999999999999999999999", std::nullopt},
                    // Numbers of other scripts and kinds are kept, then refused as not ASCII digits.
                    ParseCase{"ArabicIndic", u"\u0661\u0665\u0660\u0660\u0660\u0660", std::nullopt},
                    ParseCase{"MixedWithArabicIndic", u"15\u0660000", std::nullopt},
                    ParseCase{"Fullwidth", u"\uFF11\uFF15\uFF10\uFF10\uFF10\uFF10", std::nullopt},
                    ParseCase{"VulgarFraction", u"150000\u00BD", std::nullopt},
                    ParseCase{"Superscript", u"5\u2070\u2070\u2070\u2070", std::nullopt},
                    ParseCase{"RomanNumeral", u"\u216B", std::nullopt},
                    ParseCase{"MathBoldOutsideBmp", u"\U0001D7CF50000", std::nullopt},
                    ParseCase{"LoneSurrogateIgnored",
                              u"15\xD800"
                              "0000",
                              150000}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(DonateQr, ImageIsTwoPixelsPerPointAndDecodesToThePayload)
{
    // 20000 is below the minimum, so the image must carry the same raised amount as the payload it
    // is compared with. A side of 200 gives 400 pixels.
    const QImage image = Donate::qr(20000, 200);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(400, 400));
    EXPECT_EQ(image.devicePixelRatio(), 2.0);
    EXPECT_EQ(image.deviceIndependentSize(), QSizeF(200, 200));
    const std::optional<QString> text = readQrCode(image, QrEffort::thorough);
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, Donate::payload(20000));
}

TEST(DonateQr, ModulesAreSolidBlocksWithAQuietZone)
{
    const Donate::QrModules modules = Donate::encodeQr(Donate::payload(50000).toUtf8());
    ASSERT_GT(modules.size, 20);
    // QR symbols are 21, 25, 29 and so on modules wide, that is 17 plus a multiple of four.
    EXPECT_EQ((modules.size - 17) % 4, 0) << "not a QR symbol size";
    const int pixels = 480;
    const QImage image = Donate::renderQr(modules, pixels);
    ASSERT_EQ(image.size(), QSize(pixels, pixels));
    // Modules across the whole image: the symbol and a quiet zone on both sides.
    const int total = modules.size + 2 * Donate::quietZone;
    // Nothing but black and white, and every pixel shows the module it falls in.
    for (int y = 0; y < pixels; ++y) {
        const uchar *row = image.constScanLine(y);
        for (int x = 0; x < pixels; ++x) {
            ASSERT_TRUE(row[x] == 0 || row[x] == 255);
            // Finds the module under the pixel's centre, x + 0.5, in whole numbers by doubling
            // both sides. With a 41-module symbol and a quiet zone of 4, total is 49: x = 240
            // gives 481 * 49 / 960 = 24, less 4 is module 20, the middle one. Pixels in the left
            // quiet zone come out negative.
            const int mx = (2 * x + 1) * total / (2 * pixels) - Donate::quietZone;
            const int my = (2 * y + 1) * total / (2 * pixels) - Donate::quietZone;
            // The range checks come first, so isDark is asked about modules inside the symbol and
            // the quiet zone counts as light.
            const bool dark =
                mx >= 0 && my >= 0 && mx < modules.size && my < modules.size && modules.isDark(mx, my);
            ASSERT_EQ(row[x] == 0, dark) << x << "," << y;
        }
    }
    // The quiet zone: the outer four modules' worth of pixels are white on every side.
    const int margin = Donate::quietZone * pixels / total;
    // margin is rounded down, so a pixel shared with the first module is left out: 4 * 480 / 49
    // gives 39 pixels. i runs along each edge and m inwards from it.
    for (int i = 0; i < pixels; ++i)
        for (int m = 0; m < margin; ++m) {
            ASSERT_EQ(image.pixelColor(i, m), Qt::white);
            ASSERT_EQ(image.pixelColor(m, i), Qt::white);
            ASSERT_EQ(image.pixelColor(i, pixels - 1 - m), Qt::white);
            ASSERT_EQ(image.pixelColor(pixels - 1 - m, i), Qt::white);
        }
}

TEST(DonateQr, NoImageWhenItCannotBeDrawn)
{
    EXPECT_TRUE(Donate::qr(50000, 0).isNull());
    EXPECT_TRUE(Donate::qr(50000, -10).isNull());
    // Comparisons with NaN are false, so a plain test for "zero or less" would let it through.
    EXPECT_TRUE(Donate::qr(50000, std::numeric_limits<qreal>::quiet_NaN()).isNull());
    // Fewer pixels than modules would drop modules.
    const Donate::QrModules modules = Donate::encodeQr("x");
    // This many pixels would hold the symbol but not its quiet zone, so it is refused; the next
    // line gives one pixel to each module, quiet zone included.
    EXPECT_TRUE(Donate::renderQr(modules, modules.size).isNull());
    EXPECT_FALSE(Donate::renderQr(modules, modules.size + 2 * Donate::quietZone).isNull());
    // A default-made symbol has no modules to draw.
    EXPECT_TRUE(Donate::renderQr(Donate::QrModules{}, 100).isNull());
}

TEST(DonateQr, EveryPresetAtBothSidesDecodes)
{
    // 180 and 240 are the sides used by the menu and the window variant of the panel.
    for (const qint64 amount : Donate::amounts)
        for (const qreal side : {180.0, 240.0}) {
            const std::optional<QString> text = readQrCode(Donate::qr(amount, side), QrEffort::thorough);
            ASSERT_TRUE(text.has_value()) << amount << " at " << side;
            EXPECT_EQ(*text, Donate::payload(amount));
        }
}

} // namespace
