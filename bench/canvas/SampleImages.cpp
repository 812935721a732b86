// SPDX-License-Identifier: GPL-3.0-or-later
#include "SampleImages.h"

#include <QColorSpace>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>

#include <cmath>
#include <random>

namespace {

// Builds the test pictures that the canvas and PNG benchmarks measure, and loads the captured ones
// from disk. One seeded generator per picture is passed by reference through the helpers, so each
// draw depends on the draws before it, and reordering calls changes the words and layout that
// follow. The composite picture is the drawn desktop with the noisy gradient image painted over
// part of it. Text uses the application's font, so a QGuiApplication must exist first.
const char *const words[] = {"capture", "window",   "settings",  "Tệp",      "Chỉnh sửa", "render", "const",
                             "return",  "void",     "selection", "toolbar",  "clipboard", "export", "layer",
                             "pixel",   "annotate", "Xem",       "Trợ giúp", "int",       "QImage", "painter",
                             "for",     "if",       "while",     "12",       "3.5"};

QString sentence(std::mt19937 &rng, int words_)
{
    QString s;
    // Both bounds are inclusive, hence the minus one: 26 entries give indexes 0 to 25.
    std::uniform_int_distribution<int> pick(0, int(std::size(words)) - 1);
    for (int i = 0; i < words_; ++i) {
        if (i)
            s += QLatin1Char(' ');
        s += QString::fromUtf8(words[pick(rng)]);
    }
    return s;
}

void drawWindow(QPainter &p, std::mt19937 &rng, QRect r, bool dark)
{
    const QColor bg = dark ? QColor(30, 32, 38) : QColor(250, 250, 250);
    const QColor fg = dark ? QColor(210, 214, 220) : QColor(30, 30, 30);
    // Painted before the clip is set, since clipping to the window would cut off the 4-pixel strip
    // that shows at the right and bottom.
    p.fillRect(r.adjusted(4, 4, 4, 4), QColor(0, 0, 0, 40)); // shadow
    // The matching restore drops the clip, antialiasing, font and pen, so the next window starts
    // from the caller's state.
    p.save();
    p.setClipRect(r);
    p.fillRect(r, bg);
    const QRect title(r.x(), r.y(), r.width(), 34);
    p.fillRect(title, dark ? QColor(45, 48, 56) : QColor(232, 232, 236));
    p.setRenderHint(QPainter::Antialiasing);
    const QColor dots[] = {QColor(255, 95, 87), QColor(254, 188, 46), QColor(40, 200, 64)};
    for (int i = 0; i < 3; ++i) {
        p.setPen(Qt::NoPen);
        p.setBrush(dots[i]);
        p.drawEllipse(QPointF(r.x() + 18 + i * 20, r.y() + 17), 6, 6);
    }
    QFont f = QGuiApplication::font();
    f.setPixelSize(13);
    p.setFont(f);
    p.setPen(fg);
    p.drawText(title, Qt::AlignCenter, sentence(rng, 3));

    // Sidebar and toolbar.
    const QRect side(r.x(), title.bottom() + 1, std::min(220, r.width() / 4), r.height() - title.height());
    p.fillRect(side, dark ? QColor(38, 40, 47) : QColor(240, 241, 244));
    // Rows are 26 pixels apart and the fourth is drawn as selected. Icon hues step by 37 degrees
    // and wrap: row 10 gets 370 % 360 = 10.
    for (int y = side.y() + 12, i = 0; y < side.bottom() - 20; y += 26, ++i) {
        if (i == 3)
            p.fillRect(QRect(side.x() + 6, y - 4, side.width() - 12, 24), QColor(0, 122, 255));
        p.setPen(i == 3 ? QColor(Qt::white) : fg);
        p.drawText(QPoint(side.x() + 32, y + 12), sentence(rng, 2));
        p.fillRect(QRect(side.x() + 12, y + 1, 14, 14), QColor::fromHsv((i * 37) % 360, 140, 220));
    }
    // Body: paragraphs, a table and buttons.
    int y = title.bottom() + 24;
    const int x = side.right() + 24;
    std::uniform_int_distribution<int> len(4, 14);
    // Every branch moves y down, which is what ends this loop. A block started near the bottom may
    // run past the window, where the clip cuts it.
    while (y < r.bottom() - 40) {
        // Values 3 and 4 both reach the final else, so paragraphs are about twice as likely as any
        // other block.
        const int kind = int(rng() % 5);
        if (kind == 0) {
            f.setPixelSize(20);
            f.setBold(true);
            p.setFont(f);
            p.setPen(fg);
            p.drawText(QPoint(x, y + 18), sentence(rng, 4));
            // The same font object serves later blocks, so the heading's size and weight are
            // undone here.
            f.setBold(false);
            f.setPixelSize(13);
            p.setFont(f);
            y += 36;
        } else if (kind == 1) {
            // The bottom limit is tested again per row, so a table can stop before six rows. A
            // full one takes 6 * 24 + 12 = 156 pixels.
            for (int row = 0; row < 6 && y < r.bottom() - 40; ++row, y += 24) {
                if (row % 2)
                    p.fillRect(QRect(x, y, r.right() - x - 24, 24),
                               dark ? QColor(36, 38, 45) : QColor(244, 246, 250));
                p.setPen(fg);
                for (int c = 0; c < 4; ++c)
                    p.drawText(QPoint(x + 8 + c * 160, y + 16), sentence(rng, 1));
            }
            y += 12;
        } else if (kind == 2) {
            for (int b = 0; b < 3; ++b) {
                const QRectF br(x + b * 110, y, 96, 28);
                p.setPen(QPen(dark ? QColor(80, 84, 96) : QColor(200, 200, 205), 1));
                p.setBrush(b == 0 ? QColor(0, 122, 255)
                                  : (dark ? QColor(50, 53, 62) : QColor(255, 255, 255)));
                p.drawRoundedRect(br, 6, 6);
                p.setPen(b == 0 ? QColor(Qt::white) : fg);
                p.drawText(br, Qt::AlignCenter, sentence(rng, 1));
            }
            y += 44;
        } else {
            p.setPen(fg);
            for (int line = 0; line < 5 && y < r.bottom() - 40; ++line, y += 19)
                p.drawText(QPoint(x, y + 13), sentence(rng, len(rng)));
            y += 14;
        }
    }
    p.restore();
}

} // namespace

QImage SampleImages::screenshot(QSize size)
{
    // The image starts with uninitialised pixels; the gradient fill below covers all of them.
    QImage img(size, QImage::Format_RGB32);
    std::mt19937 rng(20240611);
    QPainter p(&img);
    // Desktop wallpaper: a soft two-colour gradient.
    QLinearGradient g(0, 0, size.width(), size.height());
    g.setColorAt(0, QColor(58, 96, 140));
    g.setColorAt(1, QColor(120, 72, 130));
    p.fillRect(img.rect(), g);
    // A top bar.
    p.fillRect(QRect(0, 0, size.width(), 28), QColor(20, 20, 24));
    QFont f = QGuiApplication::font();
    f.setPixelSize(13);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QPoint(12, 19), QStringLiteral("Hoạt động    Tệp    Chỉnh sửa    Xem"));
    p.drawText(QPoint(size.width() - 90, 19), QStringLiteral("10:42"));
    // Windows tiling most of the screen, one dark.
    const int w = size.width(), h = size.height();
    // Multiplying before dividing keeps the integer fractions accurate. At 1440x900 this window is
    // 792x540 at (36, 64) and ends left of the next one, which starts at x = 864.
    drawWindow(p, rng, QRect(w / 40, h / 14, w * 11 / 20, h * 6 / 10), false);
    drawWindow(p, rng, QRect(w * 12 / 20, h / 10, w * 7 / 20, h * 8 / 10), true);
    drawWindow(p, rng, QRect(w / 12, h * 7 / 10, w * 9 / 20, h * 11 / 40), false);
    return img;
}

QImage SampleImages::photo(QSize size)
{
    QImage img(size, QImage::Format_RGB32);
    std::mt19937 rng(7);
    std::normal_distribution<float> noise(0.f, 4.f);
    const float w = float(size.width()), h = float(size.height());
    for (int y = 0; y < size.height(); ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            // Scaling to the range 0 to 1 stretches the same waves over any image size.
            const float u = float(x) / w, v = float(y) / h;
            const float r = 120 + 70 * std::sin(3.1f * u + 1.3f * v) + 30 * std::sin(9.0f * v * u);
            const float g = 110 + 60 * std::cos(2.3f * v - 0.7f * u) + 25 * std::sin(7.0f * u);
            const float b = 100 + 80 * std::sin(1.7f * u * v + 2.0f * v);
            // Each channel draws its own noise. Red without noise stays within 20 to 220, so the
            // clamp only catches rare outliers.
            auto c = [&](float f) { return std::clamp(int(f + noise(rng)), 0, 255); };
            line[x] = qRgb(c(r), c(g), c(b));
        }
    }
    return img;
}

QImage SampleImages::mixed(QSize size)
{
    QImage img = screenshot(size);
    // At 1440x900 this is 720x558 at (648, 162), so the rows it crosses keep desktop pixels on
    // their left.
    const QRect frame(size.width() * 9 / 20, size.height() * 9 / 50, size.width() / 2,
                      size.height() * 31 / 50);
    QPainter p(&img);
    p.fillRect(frame.adjusted(-6, -30, 6, 6), QColor(45, 48, 56));
    // Generated at exactly the frame's size, so it is drawn unscaled and its noise is not
    // smoothed.
    p.drawImage(frame.topLeft(), photo(frame.size()));
    return img;
}

QStringList SampleImages::capturedNames()
{
    // The order matters: png_settings_bench picks entries by index, and each name is also the
    // file's base name in captured().
    return {QStringLiteral("terminal"), QStringLiteral("editor"), QStringLiteral("settings"),
            QStringLiteral("photo")};
}

QImage SampleImages::captured(const QString &name)
{
    QImage image(QStringLiteral(TESSEL_BENCH_SAMPLES "/%1.png").arg(name));
    // Callers can test for null to report the missing sample, as png_bench does.
    if (image.isNull())
        return image;
    // The pixels alone: the file's colour space chunk would make equal pixels compare unequal.
    image.setColorSpace(QColorSpace());
    return image.convertToFormat(QImage::Format_RGB32);
}
