// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Full-screen windows with a known picture on every screen, for grab tests on a real
// compositor. Each screen shows four flat quadrants of its own colours (flat areas survive a
// compositor's scaling unchanged) and a line of text (edges for exact comparisons).

#include "Wait.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRasterWindow>
#include <QScreen>
#include <QStandardPaths>

#include <functional>
#include <memory>
#include <vector>

// Quadrant 0 top left, 1 top right, 2 bottom left, 3 bottom right of screen `screen`.
inline QRgb quadrantColor(int screen, int quadrant)
{
    return QColor::fromHsv((screen * 90 + quadrant * 25) % 360, 200, 100 + 40 * quadrant).rgb();
}

class PatternWindow : public QRasterWindow {
public:
    explicit PatternWindow(int index) : index(index) {}
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const int w = width() / 2, h = height() / 2;
        for (int q = 0; q < 4; ++q)
            p.fillRect(QRect((q % 2) * w, (q / 2) * h, w + 1, h + 1), QColor(quadrantColor(index, q)));
        p.setPen(Qt::white);
        p.drawText(QRect(QPoint(), size()), Qt::AlignCenter, QStringLiteral("screen %1").arg(index));
    }
    const int index;
};

// One pattern window per screen in `screens`' order, shown full screen and painted.
inline std::vector<std::unique_ptr<PatternWindow>> showPatterns(const QList<QScreen *> &screens)
{
    std::vector<std::unique_ptr<PatternWindow>> windows;
    for (qsizetype i = 0; i < screens.size(); ++i) {
        auto window = std::make_unique<PatternWindow>(int(i));
        // A window placed at the layout origin moves back to the first screen: its geometry
        // must lie on the target screen too.
        window->setScreen(screens[i]);
        window->setGeometry(screens[i]->geometry());
        window->showFullScreen();
        windows.push_back(std::move(window));
    }
    waitFor([&] {
        for (const auto &w : windows)
            if (!w->isExposed() || w->size() != w->screen()->size())
                return false;
        return true;
    });
    // Let the compositor show the frames (and sway hide its cursor, 100 ms).
    waitFor([] { return false; }, 400);
    // A slow client (a sanitizer build) may not have a frame on every output yet: where grim
    // reads the outputs (sway), wait until each output shows its own pattern.
    if (qEnvironmentVariableIsSet("SWAYSOCK") && !QStandardPaths::findExecutable(QStringLiteral("grim")).isEmpty()) {
        for (qsizetype i = 0; i < screens.size(); ++i) {
            const QString file = QDir::home().filePath(QStringLiteral("pattern-%1.png").arg(i));
            waitFor([&] {
                if (QProcess::execute(QStringLiteral("grim"), {QStringLiteral("-o"), screens[i]->name(), file}) != 0)
                    return false;
                const QImage shot(file);
                return !shot.isNull() &&
                       shot.pixel(shot.width() / 4, shot.height() / 4) == quadrantColor(int(i), 0) &&
                       shot.pixel(shot.width() * 3 / 4, shot.height() * 3 / 4) == quadrantColor(int(i), 3);
            });
            QFile::remove(file);
        }
        waitFor([] { return false; }, 150);
    }
    return windows;
}
