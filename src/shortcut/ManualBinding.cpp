// SPDX-License-Identifier: GPL-3.0-or-later
#include "shortcut/ManualBinding.h"

#include "base/KeyCodes.h"

#include <QCoreApplication>

#include <QStringList>

namespace {

// Both kinds of result use this one string: sway gets it inside a bindsym line, every other
// desktop gets it alone as the command to paste.
const QString captureCommand = QStringLiteral("tessel --capture");

// The key where a US keyboard has it: "2", "A", "Space", "F5".
QString keyLabel(uint32_t code)
{
    const QString label = KeyCodes::usLabel(code);
    // With an empty translator keyName() can give only its fixed names, such as "F5" for code 96,
    // or "?"; the keyboard layout never takes part.
    if (label.isEmpty())
        return Shortcut::keyName(code, {});
    // Only one-character labels are upper-cased: "a" becomes "A", while a longer name keeps its
    // own case.
    return label.size() == 1 ? label.toUpper() : label;
}

// Matches whole entries, ignoring case: "ubuntu:GNOME" names GNOME, but "GNOME-Classic" alone does
// not. An empty list names nothing.
bool names(const QString &currentDesktop, const char *desktop)
{
    for (const QString &d : currentDesktop.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        if (d.compare(QLatin1String(desktop), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

QString ManualBinding::linuxName(const Shortcut &shortcut)
{
    QStringList parts;
    if (shortcut.mods & Shortcut::control)
        parts << QStringLiteral("Ctrl");
    if (shortcut.mods & Shortcut::option)
        parts << QStringLiteral("Alt");
    if (shortcut.mods & Shortcut::shift)
        parts << QStringLiteral("Shift");
    if (shortcut.mods & Shortcut::command)
        parts << QStringLiteral("Super");
    parts << keyLabel(shortcut.code);
    return parts.join(QLatin1Char('+'));
}

ManualBinding ManualBinding::forDesktop(const QString &currentDesktop, const Shortcut &shortcut)
{
    // The branches below are tried in order and the first match wins, so a list naming both GNOME
    // and KDE gets the GNOME steps.
    const QString keys = linuxName(shortcut);
    if (names(currentDesktop, "sway")) {
        // sway's own names: Mod4 is Super, Mod1 Alt.
        QString line = keys;
        // Swaps the names inside the finished text, so "Ctrl+Shift+Super+2" gives "bindsym
        // Ctrl+Shift+Mod4+2 exec tessel --capture". It relies on the spellings linuxName() writes.
        line.replace(QLatin1String("Super"), QLatin1String("Mod4")).replace(QLatin1String("Alt"), QLatin1String("Mod1"));
        return {QCoreApplication::translate(
                    "ManualBinding", "Thêm dòng này vào ~/.config/sway/config, rồi nạp lại sway (swaymsg reload):"),
                QStringLiteral("bindsym %1 exec %2").arg(line, captureCommand)};
    }
    if (names(currentDesktop, "GNOME"))
        return {QCoreApplication::translate("ManualBinding",
                                            "Mở Cài đặt → Bàn phím → Xem và tuỳ chỉnh phím tắt → Phím tắt tự tạo, "
                                            "bấm +, đặt lệnh là lệnh dưới đây và phím tắt là %1:")
                    .arg(keys),
                captureCommand};
    if (names(currentDesktop, "KDE"))
        return {QCoreApplication::translate("ManualBinding",
                                            "Trong Cài đặt hệ thống của KDE Plasma, mở Phím tắt → Thêm mới → Lệnh hoặc "
                                            "tập lệnh, đặt lệnh là lệnh dưới đây và phím tắt là %1:")
                    .arg(keys),
                captureCommand};
    // Any other desktop, and an empty list, ends here with wording that names no particular
    // settings page.
    return {QCoreApplication::translate("ManualBinding", "Trong phần phím tắt của desktop, gán lệnh dưới đây cho %1:")
                .arg(keys),
            captureCommand};
}
