// SPDX-License-Identifier: GPL-3.0-or-later
// The preferences file's INI dialect against Qt's own IniFormat: what one writes the other
// reads back unchanged, and the binary "@Variant(...)" form reads as absent.
#include "PreferencesFile.h"
#include "base/IniFormat.h"
#include "base/Preferences.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Writes values with one INI reader and writer and reads them with the other, then feeds
// hand-written files to Preferences. The table test opens QSettings on the same path twice, once
// with Qt's IniFormat and once with IniFormat::format(), in both directions. A second key,
// "after", is written beside each value to show that the value ended where it should. The later
// tests use the fixture's writeFile() and path() and must write the file before they build
// Preferences on it.
struct Row {
    const char *name;
    QVariant value;
};

// GoogleTest finds this function by its argument type and prints the row's name in failures, where
// it would otherwise dump the bytes of the struct.
void PrintTo(const Row &row, std::ostream *os)
{
    *os << row.name;
}

class IniFormatRoundTrip : public testing::TestWithParam<Row> {
protected:
    QTemporaryDir dir;
    QString path() const { return dir.filePath(QStringLiteral("Tessel.conf")); }
};

// Preferences compares what it reads after the text round trip: numbers and booleans come
// back as text from both readers.
QVariant asRead(const QVariant &v)
{
    // true becomes "true" and -19 becomes "-19". Texts, lists and byte arrays keep their type
    // through the file, so they are compared as they are.
    switch (v.typeId()) {
    case QMetaType::Bool:
    case QMetaType::LongLong:
    case QMetaType::Int:
        return v.toString();
    default:
        return v;
    }
}

TEST_P(IniFormatRoundTrip, OursReadsQtsFile)
{
    {
        // The inner block matters: QSettings writes its changes to disk at the latest in its
        // destructor, so the file is complete before the other format opens it.
        QSettings qt(path(), QSettings::IniFormat);
        qt.setValue(QStringLiteral("value"), GetParam().value);
        qt.setValue(QStringLiteral("after"), QStringLiteral("still here"));
    }
    QSettings ours(path(), IniFormat::format());
    EXPECT_EQ(ours.value(QStringLiteral("value")), asRead(GetParam().value));
    // A value with a bad escape or an unclosed quote could swallow the next line, and this key
    // would then be missing or changed.
    EXPECT_EQ(ours.value(QStringLiteral("after")), QStringLiteral("still here"));
}

TEST_P(IniFormatRoundTrip, QtReadsOurFile)
{
    {
        QSettings ours(path(), IniFormat::format());
        ours.setValue(QStringLiteral("value"), GetParam().value);
        ours.setValue(QStringLiteral("after"), QStringLiteral("still here"));
    }
    QSettings qt(path(), QSettings::IniFormat);
    EXPECT_EQ(qt.value(QStringLiteral("value")), asRead(GetParam().value));
    EXPECT_EQ(qt.value(QStringLiteral("after")), QStringLiteral("still here"));
    // The same file is also read back by the format that wrote it, so an error shared with Qt's
    // reader is not the only thing that could show.
    QSettings ours(path(), IniFormat::format());
    EXPECT_EQ(ours.value(QStringLiteral("value")), asRead(GetParam().value));
}

// 4294967295 does not fit a signed 32-bit number. The control characters are followed by the hex
// digits ab and 9: a writer that put \x1 straight before ab would have it read back as one longer
// escape. The C++ literal is split at the same places for the same reason. The byte array gives
// its length, 17, because it holds a NUL that would otherwise end it early.
INSTANTIATE_TEST_SUITE_P(
    Values, IniFormatRoundTrip,
    testing::Values(Row{"integer", QVariant(qint64(4294967295LL))}, Row{"negative", QVariant(qint64(-19))},
                    Row{"boolean", QVariant(true)}, Row{"empty_text", QVariant(QString())},
                    Row{"file_url", QVariant(QStringLiteral("file:///tmp/%E1%BA%A2nh%20ch%E1%BB%A5p"))},
                    Row{"vietnamese", QVariant(QStringLiteral("Ảnh chụp màn hình"))},
                    Row{"separators", QVariant(QStringLiteral("a,b;c=d"))},
                    Row{"quotes_and_backslashes", QVariant(QStringLiteral("say \"hi\" C:\\dir\\"))},
                    Row{"outer_blanks", QVariant(QStringLiteral("  padded\t"))},
                    Row{"controls_then_hex_digits", QVariant(QStringLiteral("\n\r\x01"
                                                                            "ab\x7f"
                                                                            "9"))},
                    Row{"leading_at", QVariant(QStringLiteral("@Variant(not really)"))},
                    Row{"iso_date", QVariant(QStringLiteral("2026-03-04T05:06:07Z"))},
                    Row{"string_list", QVariant(QStringList{QStringLiteral("a"), QStringLiteral("b, c"),
                                                            QStringLiteral("@d")})},
                    Row{"bytes", QVariant(QByteArray("[{\"id\":\"x\"}]\n\0\xff\x80z", 17))},
                    Row{"empty_bytes", QVariant(QByteArray(""))}),
    [](const testing::TestParamInfo<Row> &info) { return std::string(info.param.name); });

using IniFormatFile = PreferencesFileTest;

TEST_F(IniFormatFile, BinaryAndGeometryValuesReadAsAbsentAndTheirNeighboursSurvive)
{
    // A list in QDataStream form claiming 4294967295 items: Qt's reader asks for 18 GB.
    writeFile("[General]\n"
              "hotkey.code=19\n"
              "notices.lastCheck=@Variant(\\0\\0\\0\\p10\\0\\xff\\xff\\xff\\xff\\0\\0\\0\\0\\x1)\n"
              "outputDir=@Rect(1 2 3 4)\n"
              "legal.seenVersion=1.0\n");
    Preferences prefs(path());
    // Keys before and after the unreadable values must still be read, so one bad line does not
    // cost the user the rest.
    EXPECT_EQ(prefs.integer(PrefKey::hotkeyCode), 19);
    EXPECT_EQ(prefs.date(PrefKey::noticesLastCheck), std::nullopt);
    // An @Rect value counts as absent too, so the folder falls back to its default.
    EXPECT_EQ(outputDir(prefs), defaultOutputDir());
    EXPECT_EQ(prefs.string(PrefKey::legalSeenVersion), QStringLiteral("1.0"));
}

TEST_F(IniFormatFile, HandWrittenFileWithCommentsSectionsAndBlanks)
{
    // The file starts with a UTF-8 byte order mark and mixes CRLF with LF. Lines without an equals
    // sign or without a key are passed over, and the lines after them still count.
    writeFile("\xef\xbb\xbf; written by hand\r\n"
              "[General]\r\n"
              "  hotkey.code = 20 ; the 3 key\r\n"
              "# another comment\n"
              "outputDir=\"/home/u/My Pictures\"\n"
              "no equals sign here\n"
              "=no key\n"
              "[Other]\n"
              "hotkey.mods=1\n");
    Preferences prefs(path());
    // The blanks around the key and the comment after the value are dropped, which leaves 20.
    EXPECT_EQ(prefs.integer(PrefKey::hotkeyCode), 20);
    EXPECT_EQ(outputDir(prefs), QStringLiteral("/home/u/My Pictures"));
    EXPECT_FALSE(prefs.contains(PrefKey::hotkeyMods)); // it belongs to another group
}

TEST_F(IniFormatFile, IntegersAreWholeDecimalNumbersOnly)
{
    // An escaped NUL ends the number for QString::toLongLong, which then reads "12\0x" as 12.
    writeFile("[General]\n"
              "a=12\\0x\n"
              "b=\" +19 \"\n"
              "c=-7\n"
              "d=0x13\n"
              "e=+\n");
    Preferences prefs(path());
    EXPECT_EQ(prefs.integer("a"), std::nullopt);
    // Blanks inside the quotes and a leading plus are allowed, so " +19 " gives 19.
    EXPECT_EQ(prefs.integer("b"), 19);
    EXPECT_EQ(prefs.integer("c"), -7);
    // 0x13 is 19 in hexadecimal, but the prefix is not accepted.
    EXPECT_EQ(prefs.integer("d"), std::nullopt);
    // A sign without digits is no number, and must not be read as 0.
    EXPECT_EQ(prefs.integer("e"), std::nullopt);
}

TEST_F(IniFormatFile, HandWrittenFolderPathsAreCleaned)
{
    // "///tmp/x" once became the URL "file://" with no path, and the quick save went into
    // the working folder.
    writeFile("[General]\n"
              "outputDir=///tmp/shots//x/\n"
              "saveAs.dir=//srv/y\n");
    Preferences prefs(path());
    // Doubled slashes shrink to one and the last slash goes: ///tmp/shots//x/ becomes
    // /tmp/shots/x.
    EXPECT_EQ(outputDir(prefs), QStringLiteral("/tmp/shots/x"));
    // Qt would take srv in //srv/y for a host name when it makes a file URL, so the leading
    // slashes have to be reduced first.
    EXPECT_EQ(prefs.folderUrl(PrefKey::saveAsDir)->toLocalFile(), QStringLiteral("/srv/y"));
}

} // namespace
