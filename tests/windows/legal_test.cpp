// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/Preferences.h"
#include "windows/Legal.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "QtPrinters.h"

namespace {

// Checks when the terms notice is due, what acknowledging it stores and what the notice says. Each
// row puts a stored version into a fresh preferences file and asks Legal::needsNotice; the other
// tests acknowledge and read the value back, or compare the body and page paths with literals. The
// current version is written out here as "1.0", so raising it in Legal means changing these rows
// and texts too.
struct DueCase {
    const char *name;
    std::optional<QString> stored;
    bool due;
};

class LegalDueTest : public testing::TestWithParam<DueCase> {};

TEST_P(LegalDueTest, IsDueUnlessTheCurrentVersionWasSeen)
{
    QTemporaryDir tmp;
    Preferences prefs(tmp.filePath(QStringLiteral("p.conf")));
    // Tests the optional, not the text in it: the Empty row still writes the key, while NeverSeen
    // leaves it absent.
    if (GetParam().stored)
        prefs.setString(PrefKey::legalSeenVersion, *GetParam().stored);
    EXPECT_EQ(Legal::needsNotice(prefs), GetParam().due);
}

// The match is by exact text, not by order: "2.0" is due again although it is higher, and so is
// "1.0 " for its trailing space.
INSTANTIATE_TEST_SUITE_P(Rows, LegalDueTest,
                         testing::Values(DueCase{"NeverSeen", std::nullopt, true},
                                         DueCase{"SeenCurrent", QStringLiteral("1.0"), false},
                                         DueCase{"SeenOlder", QStringLiteral("0.9"), true},
                                         DueCase{"SeenNewer", QStringLiteral("2.0"), true},
                                         DueCase{"Empty", QString(), true},
                                         DueCase{"NotExactly", QStringLiteral("1.0 "), true}),
                         [](const testing::TestParamInfo<DueCase> &info) {
                             return std::string(info.param.name);
                         });

TEST(LegalTest, AcknowledgingStoresTheVersionAndEndsTheNotice)
{
    QTemporaryDir tmp;
    Preferences prefs(tmp.filePath(QStringLiteral("p.conf")));
    Legal::acknowledge(prefs);
    EXPECT_EQ(prefs.string(PrefKey::legalSeenVersion), QStringLiteral("1.0"));
    EXPECT_FALSE(Legal::needsNotice(prefs));
}

TEST(LegalTest, BodyNamesVersionDateAndSite)
{
    EXPECT_EQ(
        Legal::noticeBody().toStdString(),
        (QStringLiteral(
             "Tessel có Điều khoản sử dụng (EULA) và Chính sách quyền riêng tư, phiên bản 1.0, hiệu lực "
             "từ 03/11/2026. Bạn đọc bản đầy đủ tại ") +
         Legal::siteName() + QStringLiteral("."))
            .toStdString());
    EXPECT_EQ(Legal::eula().path(), QStringLiteral("/tsel/eula"));
    EXPECT_EQ(Legal::privacy().path(), QStringLiteral("/tsel/privacy"));
}

} // namespace
