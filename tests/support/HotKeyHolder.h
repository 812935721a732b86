// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// Runs hotkey_holder: another X client holding a key combination until it is destroyed.
class HotKeyHolder {
public:
    // X11 key code, X modifier mask, and the lock variants to grab (default: all four).
    HotKeyHolder(int keycode, int modifiers, const QList<int> &variants = {})
    {
        QStringList args{QString::number(keycode), QString::number(modifiers)};
        for (int v : variants)
            args << QString::number(v);
        process.start(QStringLiteral(HOTKEY_HOLDER), args);
        process.waitForStarted(5000);
        while (!process.canReadLine() && process.waitForReadyRead(5000)) {
        }
        statuses = QString::fromUtf8(process.readLine()).trimmed();
    }
    ~HotKeyHolder()
    {
        process.closeWriteChannel();
        if (!process.waitForFinished(3000))
            process.kill();
        process.waitForFinished(1000);
    }

    // One status per variant: "0 0 0 0" when it holds them all, "10 ..." where someone else did.
    QString statuses;

private:
    QProcess process;
};

// X modifier masks of Xvfb's keymap.
constexpr int xShift = 0x1, xLock = 0x2, xControl = 0x4, xMod1 = 0x8, xNumLock = 0x10, xSuper = 0x40;
// Key codes of Xvfb's keyboard.
constexpr int xKey2 = 11, xKeyK = 45, xKeyJ = 44;
