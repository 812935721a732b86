#pragma once

// Full-screen windows with a known picture on every screen, for grab tests on a real
// compositor. Each screen shows four flat quadrants of its own colours (flat areas survive a
// compositor's scaling unchanged) and a line of text (edges for exact comparisons).

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QRasterWindow>
#include <QScreen>
#include <QThread>

#include <functional>
#include <memory>
#include <vector>

inline void waitFor(const std::function<bool()> &done, int ms = 5000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
}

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
    return windows;
}
