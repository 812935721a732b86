// SPDX-License-Identifier: GPL-3.0-or-later
// latency-qt-tools: the Qt side of the latency harness.
//   scene W H OUT [text] renders a desktop-like screen (wallpaper, panel, an editor full of
//                        text, a browser with a photo; with `text` the browser shows only
//                        text) as raw BGRX rows for the probe's window
//   pngsave IN OUT N     times QImage::save(OUT, "PNG") with Qt's default settings N times,
//                        after one untimed save, on the pixels of IN; prints one ms per line
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>

namespace {

// Smooth value noise in [0, 1]: the texture of a photograph rather than of a UI.
class ValueNoise {
public:
    // Uses the raw output of mt19937, whose sequence the C++ standard fixes, so a seed gives the
    // same lattice with any standard library. The values run from 0 to 0.9999 in steps of 1/10000.
    explicit ValueNoise(unsigned seed)
    {
        std::mt19937 random(seed);
        for (float &v : lattice)
            v = float(random() % 10000) / 10000.0f;
    }
    // Adds five octaves, each about twice as fine as the one before and 0.55 times as strong. The
    // weights 1, 0.55, 0.3025 and so on add up to about 2.11; dividing by their sum brings the
    // result back into the lattice's range.
    float at(float x, float y) const
    {
        float sum = 0, weight = 0, amplitude = 1;
        for (int octave = 0; octave < 5; ++octave) {
            sum += amplitude * smooth(x, y);
            weight += amplitude;
            x *= 2.03f;
            y *= 2.03f;
            amplitude *= 0.55f;
        }
        return sum / weight;
    }

private:
    static constexpr int size = 256;
    // The mask repeats the lattice in both directions and works only while size is a power of two.
    // Negative coordinates wrap too: -1 & 255 is 255.
    float cell(int x, int y) const { return lattice[size_t((y & (size - 1)) * size + (x & (size - 1)))]; }
    float smooth(float x, float y) const
    {
        // floor rather than a plain cast, which rounds towards zero: the fractions then stay in
        // [0, 1) for negative coordinates as well.
        const int ix = int(std::floor(x)), iy = int(std::floor(y));
        float fx = x - float(ix), fy = y - float(iy);
        // The curve 3t² - 2t³ is flat at 0 and 1, so neighbouring cells join without a visible
        // crease. A fraction of 0.25 becomes 0.0625 * 2.5 = 0.15625.
        fx = fx * fx * (3 - 2 * fx);
        fy = fy * fy * (3 - 2 * fy);
        const float top = cell(ix, iy) + (cell(ix + 1, iy) - cell(ix, iy)) * fx;
        const float bottom = cell(ix, iy + 1) + (cell(ix + 1, iy + 1) - cell(ix, iy + 1)) * fx;
        return top + (bottom - top) * fy;
    }
    // 65536 floats, 256 KB held in the object itself, so a local ValueNoise takes that much stack.
    float lattice[size * size];
};

// Writes pixels straight into the scan lines, with no painter and no clipping: the image must have
// 32-bit pixels, the area must lie wholly inside it, and no QPainter may be active on it. Both
// seeds are fixed, so the same area always gets the same photograph.
void drawPhoto(QImage &image, const QRect &area)
{
    ValueNoise noise(7);
    std::mt19937 grain(11);
    for (int y = area.top(); y <= area.bottom(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        // Height within the photograph, from 0 at the top row to just under 1 at the bottom one;
        // it decides between sky and land and darkens the red of the hills further down.
        const float v = float(y - area.top()) / float(area.height());
        for (int x = area.left(); x <= area.right(); ++x) {
            const float n = noise.at(float(x) / 90.0f, float(y) / 90.0f);
            // One value from -4 to 4 goes to all three channels, so the grain changes brightness
            // and hardly the hue.
            const int g = int(grain() % 9) - 4;
            int r, gr, b;
            // The noise moves the horizon: it lies at 0.375 of the height where n is 0 and at
            // 0.525 where n is 1, which gives an uneven skyline instead of a straight line.
            if (v < 0.45f + 0.15f * (n - 0.5f)) { // sky with clouds
                r = int(120 + 110 * n * n) + g;
                gr = int(160 + 80 * n) + g;
                b = int(215 + 35 * n) + g;
            } else { // hills and fields
                r = int(40 + 120 * n * (1 - v)) + g;
                gr = int(90 + 110 * n) + g;
                b = int(30 + 50 * n) + g;
            }
            row[x] = qRgb(std::clamp(r, 0, 255), std::clamp(gr, 0, 255), std::clamp(b, 0, 255));
        }
    }
}

// Paints back to front: the shadow, 4 pixels right and 6 down, stays visible only along the right
// and bottom edges once the frame covers it. The painter is left with the title font, no pen and
// the last button's brush, so callers set their own pen and font before drawing text.
void drawWindowFrame(QPainter &p, const QRect &frame, const QString &title)
{
    p.fillRect(frame.adjusted(4, 6, 4, 6), QColor(0, 0, 0, 60));
    p.fillRect(frame, QColor(250, 250, 250));
    const QRect bar(frame.left(), frame.top(), frame.width(), 30);
    p.fillRect(bar, QColor(235, 235, 238));
    p.setPen(QColor(40, 40, 40));
    p.setFont(QFont(QStringLiteral("DejaVu Sans"), 10, QFont::Bold));
    p.drawText(bar, Qt::AlignCenter, title);
    const QColor buttons[] = {QColor(255, 95, 86), QColor(255, 189, 46), QColor(39, 201, 63)};
    for (int i = 0; i < 3; ++i) {
        p.setBrush(buttons[i]);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPoint(frame.left() + 16 + i * 20, bar.center().y()), 6, 6);
    }
}

// photo: the browser shows a photograph beside its text; else text fills the page.
QImage renderScene(int w, int h, bool photo)
{
    // The pixels start uninitialised; the gradient filled over the whole rectangle below gives
    // each of them a first value.
    QImage image(w, h, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    // Wallpaper: a gradient with soft light and a little grain, as photographs have.
    QLinearGradient sky(0, 0, w, h);
    sky.setColorAt(0, QColor(18, 32, 74));
    sky.setColorAt(0.6, QColor(30, 110, 130));
    sky.setColorAt(1, QColor(220, 140, 90));
    p.fillRect(image.rect(), sky);
    // Five glows with centres at 15, 33, 51, 69 and 87 % of the width, their heights cycling
    // through 30, 40 and 50 %.
    for (int i = 0; i < 5; ++i) {
        QRadialGradient glow(QPointF(w * (0.15 + 0.18 * i), h * (0.3 + 0.1 * (i % 3))), h * 0.35);
        glow.setColorAt(0, QColor(255, 255, 255, 50));
        glow.setColorAt(1, QColor(255, 255, 255, 0));
        p.fillRect(image.rect(), glow);
    }
    // The painter is closed while the grain goes directly into the scan lines. Opening it again
    // resets its state, which is why the render hints are set a second time afterwards.
    p.end();
    std::mt19937 grain(3);
    for (int y = 0; y < h; ++y) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const int g = int(grain() % 5) - 2;
            const QRgb c = row[x];
            // qRgb keeps only the low 8 bits of a channel, so without the clamp 255 + 2 would wrap
            // to 1 and leave dark specks in bright places.
            row[x] = qRgb(std::clamp(qRed(c) + g, 0, 255), std::clamp(qGreen(c) + g, 0, 255),
                          std::clamp(qBlue(c) + g, 0, 255));
        }
    }
    p.begin(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    // Top panel.
    p.fillRect(QRect(0, 0, w, 28), QColor(28, 28, 30));
    p.setPen(QColor(230, 230, 230));
    p.setFont(QFont(QStringLiteral("DejaVu Sans"), 10));
    p.drawText(QRect(0, 0, w - 16, 28), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("Thứ Ba 14:32"));
    p.drawText(QRect(16, 0, 400, 28), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Hoạt động   Tệp   Sửa   Xem"));

    // An editor full of code.
    const QRect editor(w * 4 / 100, h * 8 / 100, w * 56 / 100, h * 62 / 100);
    drawWindowFrame(p, editor, QStringLiteral("OverlayController.cpp — Editor"));
    p.fillRect(editor.adjusted(0, 30, 0, 0), QColor(39, 40, 34));
    const QFont mono(QStringLiteral("DejaVu Sans Mono"), 10);
    p.setFont(mono);
    const char *words[] = {"const", "auto",   "return", "if",      "for",    "QRect",  "selection",
                           "image", "canvas", "->",     "toolbar", "=",      "(",      ")",
                           "{",     "}",      ";",      "frame",   "device", "pixels", "0x1300"};
    const QColor tokens[] = {QColor(249, 38, 114),  QColor(166, 226, 46),  QColor(230, 219, 116),
                             QColor(102, 217, 239), QColor(248, 248, 242), QColor(174, 129, 255)};
    // A fixed seed keeps the code text the same from run to run. Each draw moves the sequence on,
    // so adding or reordering one changes all the text after it.
    std::mt19937 text(5);
    const int lineHeight = 17;
    // y is a text baseline: the first line sits 18 pixels below the 30-pixel title bar, and the
    // loop ends before a baseline comes within 4 pixels of the lower edge.
    for (int y = editor.top() + 48, line = 1; y < editor.bottom() - 4; y += lineHeight, ++line) {
        p.setPen(QColor(117, 113, 94));
        p.drawText(editor.left() + 8, y, QString::number(line).rightJustified(4));
        int x = editor.left() + 60 + int(text() % 5) * 24;
        const int count = 2 + int(text() % 9);
        // A line has 2 to 10 words, fewer when it gets near the right edge: no word starts in the
        // last 80 pixels, which leaves room for the one begun just before them.
        for (int t = 0; t < count && x < editor.right() - 80; ++t) {
            const QString word = QString::fromLatin1(words[text() % std::size(words)]);
            p.setPen(tokens[text() % std::size(tokens)]);
            p.drawText(x, y, word);
            x += p.fontMetrics().horizontalAdvance(word) + 8;
        }
    }

    // A browser with a headline, paragraphs and a photograph.
    const QRect browser(w * 38 / 100, h * 26 / 100, w * 58 / 100, h * 66 / 100);
    drawWindowFrame(p, browser, QStringLiteral("Tin tức — Trình duyệt"));
    p.fillRect(QRect(browser.left(), browser.top() + 30, browser.width(), 36), QColor(222, 225, 230));
    p.setPen(QColor(60, 60, 60));
    p.setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
    p.drawText(browser.left() + 16, browser.top() + 53,
               QStringLiteral("https://news.example/xa-hoi/ngay-hom-nay"));
    // The 80 pixels at the top clear the title bar (30) and the address bar (36) and leave 14 of
    // margin.
    const QRect page = browser.adjusted(24, 80, -24, -16);
    p.setFont(QFont(QStringLiteral("DejaVu Serif"), 20, QFont::Bold));
    p.setPen(QColor(20, 20, 20));
    p.drawText(QRect(page.left(), page.top(), page.width(), 40), Qt::AlignLeft,
               QStringLiteral("Một ngày đẹp trời trên những ngọn đồi"));
    const QRect picture(page.left(), page.top() + 50, page.width() * 55 / 100, page.height() * 55 / 100);
    // drawPhoto needs the image without an active painter, so the painter is closed around it and
    // the text hint, lost in begin(), is set again below.
    if (photo) {
        p.end();
        drawPhoto(image, picture);
        p.begin(&image);
    }
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(QFont(QStringLiteral("DejaVu Sans"), 10));
    p.setPen(QColor(50, 50, 50));
    const QString sentence =
        QStringLiteral("Người dân trong vùng kể rằng mùa này sương tan muộn, và những cánh đồng "
                       "xanh hiện ra dần dưới nắng sớm. ");
    QString paragraph;
    // One long text serves all the boxes: drawText wraps it at each width and clips what does not
    // fit in the rectangle.
    for (int i = 0; i < 40; ++i)
        paragraph += sentence;
    if (!photo)
        p.drawText(picture, Qt::TextWordWrap, paragraph);
    const QRect beside(picture.right() + 16, picture.top(), page.right() - picture.right() - 16,
                       picture.height());
    p.drawText(beside, Qt::TextWordWrap, paragraph);
    const QRect below(page.left(), picture.bottom() + 16, page.width(), page.bottom() - picture.bottom() - 16);
    p.drawText(below, Qt::TextWordWrap, paragraph);

    // Dock.
    const QRect dock(w / 2 - 300, h - 64, 600, 56);
    p.setBrush(QColor(255, 255, 255, 70));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(dock, 14, 14);
    for (int i = 0; i < 9; ++i) {
        p.setBrush(QColor::fromHsv(i * 40, 160, 220));
        p.drawRoundedRect(QRect(dock.left() + 14 + i * 64, dock.top() + 6, 44, 44), 10, 10);
    }
    return image;
}

int scene(int w, int h, const char *out, bool photo)
{
    const QImage image = renderScene(w, h, photo);
    QFile file(QString::fromLocal8Bit(out));
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    // A Format_RGB32 pixel is a 32-bit word, which a little-endian machine stores as B, G, R, X:
    // the order the probe's scene has. Writing w * 4 bytes a row puts the rows end to end with no
    // header, so the reader must know the size.
    for (int y = 0; y < h; ++y)
        file.write(reinterpret_cast<const char *>(image.constScanLine(y)), qint64(w) * 4);
    return file.error() == QFile::NoError ? 0 : 1;
}

int pngsave(const char *in, const char *out, int count)
{
    QImage image(QString::fromLocal8Bit(in));
    if (image.isNull())
        return 1;
    // The selection as the program holds it: opaque screen pixels, as an X grab yields them.
    image = image.convertToFormat(QImage::Format_RGB32);
    const QString target = QString::fromLocal8Bit(out);
    // This first save also checks the target: when it cannot be written, the program ends with 1
    // before any figure is printed.
    if (!image.save(target, "PNG"))
        return 1;
    for (int i = 0; i < count; ++i) {
        QElapsedTimer timer;
        timer.start();
        // Encoding and writing the file are both inside the timed span; the printing is not, as
        // the clock is read before printf runs.
        image.save(target, "PNG");
        std::printf("%.3f\n", double(timer.nsecsElapsed()) / 1e6);
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // argc is compared first so that argv[5] is read only when it exists. Five arguments mean the
    // scene with the photograph, six with `text` the one without.
    if ((argc == 5 || (argc == 6 && std::strcmp(argv[5], "text") == 0)) && std::strcmp(argv[1], "scene") == 0) {
        QGuiApplication app(argc, argv); // fonts
        return scene(std::atoi(argv[2]), std::atoi(argv[3]), argv[4], argc == 5);
    }
    if (argc == 5 && std::strcmp(argv[1], "pngsave") == 0) {
        // Loading and saving a QImage needs no fonts or display, so the core application is enough
        // here.
        QCoreApplication app(argc, argv);
        return pngsave(argv[2], argv[3], std::atoi(argv[4]));
    }
    std::fputs("usage: latency-qt-tools scene W H OUT [text] | pngsave IN OUT N\n", stderr);
    return 2;
}
