// SPDX-License-Identifier: GPL-3.0-or-later
// A machine without a working sound device: the sounds of saves fail, and nothing of it
// reaches stderr (ALSA used to print its "Unknown PCM" lines at every save).
#include "platform/SystemSounds.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

// A short silent WAV: 8 kHz, 8-bit mono.
QByteArray silentWav()
{
    const quint32 samples = 800;
    QByteArray w;
    auto u32 = [&w](quint32 v) { w.append(reinterpret_cast<const char *>(&v), 4); };
    auto u16 = [&w](quint16 v) { w.append(reinterpret_cast<const char *>(&v), 2); };
    w += "RIFF";
    u32(36 + samples);
    w += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(1);
    u32(8000);
    u32(8000);
    u16(1);
    u16(8);
    w += "data";
    u32(samples);
    w += QByteArray(int(samples), char(0x80));
    return w;
}

TEST(SoundsQuietTest, AFailingDeviceSaysNothingOnStderr)
{
    QTemporaryDir tmp;
    // The sound theme's files exist, so the sound goes as far as opening the device; the
    // device is one ALSA cannot find.
    const QString stereo = tmp.filePath(QStringLiteral("share/sounds/freedesktop/stereo"));
    ASSERT_TRUE(QDir().mkpath(stereo));
    for (const char *event : {"screen-capture", "bell"}) {
        QFile f(stereo + QLatin1Char('/') + QLatin1String(event) + QStringLiteral(".wav"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(silentWav());
    }
    QFile index(tmp.filePath(QStringLiteral("share/sounds/freedesktop/index.theme")));
    ASSERT_TRUE(index.open(QIODevice::WriteOnly));
    index.write("[Sound Theme]\nName=freedesktop\nDirectories=stereo\n\n[stereo]\nOutputProfile=stereo\n");
    index.close();
    QFile alsa(tmp.filePath(QStringLiteral("alsa.conf")));
    ASSERT_TRUE(alsa.open(QIODevice::WriteOnly));
    alsa.write("pcm.!default { type plug slave.pcm \"nosuchpcm\" }\n");
    alsa.close();
    ::setenv("CANBERRA_DRIVER", "alsa", 1);
    ::setenv("ALSA_CONFIG_PATH", QFile::encodeName(alsa.fileName()).constData(), 1);
    ::setenv("XDG_DATA_DIRS", QFile::encodeName(tmp.filePath(QStringLiteral("share"))).constData(), 1);
    ::setenv("XDG_DATA_HOME", QFile::encodeName(tmp.filePath(QStringLiteral("none"))).constData(), 1);

    const QString caught = tmp.filePath(QStringLiteral("stderr.txt"));
    std::fflush(stderr);
    const int saved = ::dup(STDERR_FILENO);
    std::FILE *sink = std::fopen(QFile::encodeName(caught).constData(), "w");
    ASSERT_TRUE(sink);
    ::dup2(::fileno(sink), STDERR_FILENO);
    for (int save = 0; save < 3; ++save)
        systemSounds().play(Sound::pop);
    systemSounds().play(Sound::beep);
    const bool handed = systemSounds().flush(5000);
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    std::fclose(sink);

    EXPECT_TRUE(handed) << "the sounds were handed to the sound system";
    QFile out(caught);
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    EXPECT_EQ(out.readAll().toStdString(), "");
}

} // namespace
