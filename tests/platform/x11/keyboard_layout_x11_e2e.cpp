// SPDX-License-Identifier: GPL-3.0-or-later
// Key names read from a running X server's keymap. setxkbmap cannot change the keymap of
// Debian 12's Xvfb (its XKB loads fail since the 2026 security updates), so each layout gets
// its own server started with a keyboard-data folder whose rules give "us" another meaning.
#include "base/KeyCodes.h"
#include "platform/x11/KeyboardLayout.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon-x11.h>

#include <gtest/gtest.h>

namespace {

// Each case starts its own Xvfb on a private keyboard-data folder, connects to it and checks the
// key texts KeyboardLayout gives for that connection. LayoutServer does the whole setup in its
// constructor and leaves the connection null when a step fails, so the test asserts on that first.
// It then checks the keysym of the A key, to be sure the server took the requested symbols, and
// only after that compares key texts.
const QString systemXkb = QStringLiteral("/usr/share/X11/xkb");

// An Xvfb whose default keymap has the given symbols ("pc+ru+us:2+inet(evdev)" style).
class LayoutServer {
public:
    explicit LayoutServer(const QString &symbols)
    {
        // The "rules" folder is missing from this list on purpose: it has to be a real folder,
        // because through a link the edited file would be written into the system's own data.
        for (const char *part : {"keycodes", "types", "compat", "symbols", "geometry"})
            QFile::link(systemXkb + QLatin1Char('/') + QLatin1String(part),
                        dir.filePath(QLatin1String(part)));
        QDir(dir.path()).mkdir(QStringLiteral("rules"));
        QFile rules(systemXkb + QStringLiteral("/rules/evdev"));
        if (!rules.open(QIODevice::ReadOnly))
            return;
        QStringList lines = QString::fromUtf8(rules.readAll()).split(QLatin1Char('\n'));
        // The pattern is anchored at both ends, so a header with further columns, such as "! model
        // layout variant = symbols", does not match.
        const QRegularExpression header(QStringLiteral("^!\\s*model\\s+layout\\s*=\\s*symbols\\s*$"));
        for (int i = 0; i < lines.size(); ++i) {
            if (header.match(lines[i]).hasMatch()) {
                // The line goes directly under the header because the first matching rule of a
                // section wins; further down, the section's own rules could match "us" before it.
                lines.insert(i + 1, QStringLiteral("  *\t\tus\t\t\t=\t") + symbols);
                break;
            }
        }
        QFile edited(dir.filePath(QStringLiteral("rules/evdev")));
        if (!edited.open(QIODevice::WriteOnly))
            return;
        edited.write(lines.join(QLatin1Char('\n')).toUtf8());
        // Closing flushes the text to disk before Xvfb starts and reads it.
        edited.close();

        server.start(QStringLiteral("Xvfb"),
                     {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-xkbdir"),
                      dir.path(), QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("64x64x24"),
                      QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        QByteArray out;
        // The number may arrive in pieces, so reading goes on until the newline. The 5 seconds
        // apply to each wait; after a timeout or a failed start the text is no number and the
        // connection stays null.
        while (!out.contains('\n') && server.waitForReadyRead(5000))
            out += server.readAllStandardOutput();
        bool ok = false;
        const int display = out.trimmed().toInt(&ok);
        if (!ok)
            return;
        connection = xcb_connect(QByteArray(":" + QByteArray::number(display)).constData(), nullptr);
        // xcb_connect returns an object even on failure, and that object must be released too.
        // Setting the pointer to null afterwards keeps the destructor from releasing it twice.
        if (xcb_connection_has_error(connection)) {
            xcb_disconnect(connection);
            connection = nullptr;
        }
    }
    ~LayoutServer()
    {
        if (connection)
            xcb_disconnect(connection);
        server.terminate();
        server.waitForFinished(3000);
    }

    // What the server's first layout puts on the A key, to show the keymap is the one asked for.
    std::string firstLayoutA() const
    {
        // libxkbcommon needs the XKB extension set up on this connection before it can ask for the
        // device or its keymap.
        xkb_x11_setup_xkb_extension(connection, 1, 0, XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr,
                                    nullptr, nullptr);
        xkb_context *context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
        xkb_keymap *keymap = xkb_x11_keymap_new_from_device(context, connection,
                                                            xkb_x11_get_core_keyboard_device_id(connection),
                                                            XKB_KEYMAP_COMPILE_NO_FLAGS);
        std::string name;
        const xkb_keysym_t *syms = nullptr;
        // Layout 0, level 0 is the unshifted symbol of the first layout. The symbols belong to the
        // keymap, so the name is copied out before the unref; on failure it stays empty.
        if (keymap && xkb_keymap_key_get_syms_by_level(keymap, 38, 0, 0, &syms) > 0) {
            char buffer[64];
            xkb_keysym_get_name(syms[0], buffer, sizeof buffer);
            name = buffer;
        }
        xkb_keymap_unref(keymap);
        xkb_context_unref(context);
        return name;
    }

    // Declared before the server process, so the folder is removed only after that process object
    // is gone.
    QTemporaryDir dir;
    QProcess server;
    xcb_connection_t *connection = nullptr;
};

struct ServerCase {
    const char *name;
    const char *symbols;
    const char *firstLayoutA;
    std::vector<std::pair<uint32_t, const char *>> keys;
};

class KeyboardLayoutX11Test : public testing::TestWithParam<ServerCase> {};

TEST_P(KeyboardLayoutX11Test, ReadsTheServersKeymap)
{
    const ServerCase &c = GetParam();
    LayoutServer server(QString::fromUtf8(c.symbols));
    ASSERT_NE(server.connection, nullptr) << "no Xvfb with " << c.symbols;
    // For Vietnamese the expected "a" is what a US layout gives as well; there the "ư" on
    // leftBracket tells the two apart.
    ASSERT_EQ(server.firstLayoutA(), c.firstLayoutA);
    const KeyboardLayout layout(server.connection);
    for (const auto &[code, text] : c.keys)
        EXPECT_EQ(layout.keyText(code), QString::fromUtf8(text)) << c.name << " key " << code;
}

using namespace KeyCodes;

INSTANTIATE_TEST_SUITE_P(
    Servers, KeyboardLayoutX11Test,
    testing::Values(
        ServerCase{"RussianThenUs",
                   "pc+ru+us:2+inet(evdev)",
                   "Cyrillic_ef",
                   {{a, "a"}, {two, "2"}, {semicolon, ";"}}},
        ServerCase{"Greek", "pc+gr+inet(evdev)", "Greek_alpha", {{a, "a"}, {two, "2"}, {left, ""}}},
        ServerCase{"Vietnamese", "pc+vn+inet(evdev)", "a", {{a, "a"}, {two, "2"}, {leftBracket, "ư"}}},
        ServerCase{"French", "pc+fr+inet(evdev)", "q", {{a, "q"}, {two, "2"}, {semicolon, "m"}}}),
    [](const testing::TestParamInfo<ServerCase> &i) { return std::string(i.param.name); });

} // namespace
