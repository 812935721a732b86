// SPDX-License-Identifier: GPL-3.0-or-later
// A window showing a long document that scrolls with the mouse wheel, for the long capture's
// end-to-end tests: numbered lines in the tests' fonts, a picture every few lines, a sticky
// header and footer and a scroll bar on the right. The document is drawn once into an image
// at the window's pixel density and shown by copying its rows, so the whole page as it must
// come out of a stitch is known exactly.
//
//   long_page --place X,Y,W,H [--length ROWS] [--render FILE] [--animate]
//
// Positions and sizes are points. --render writes the whole page (header, every row of the
// document, footer; no scroll bar) as PNG before the window shows. --animate puts a block in
// the document that changes every 30 ms. "ready" on stdout once the window is exposed;
// "scrolled N" after each wheel turn.
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRasterWindow>
#include <QScreen>
#include <QTimer>
#include <QWheelEvent>

#include <cstdio>

namespace {

constexpr int headerHeight = 40, footerHeight = 30, barWidth = 10;

class LongPage : public QRasterWindow {
public:
    LongPage(QSize size, int length, qreal dpr, bool animate) : length(length), animate(animate)
    {
        resize(size);
        const int w = size.width() - barWidth;
        doc = QImage(QSize(w, length) * dpr, QImage::Format_RGB32);
        doc.setDevicePixelRatio(dpr);
        doc.fill(Qt::white);
        QPainter p(&doc);
        const QFont fonts[] = {QFont(QStringLiteral("DejaVu Sans"), 11), QFont(QStringLiteral("DejaVu Sans Mono"), 10),
                               QFont(QStringLiteral("DejaVu Sans"), 14, QFont::Bold)};
        int y = 8, line = 1;
        while (y < length - 30) {
            if (line % 12 == 0) {
                QLinearGradient g(0, y, w, y + 60);
                g.setColorAt(0, QColor::fromHsv((line * 37) % 360, 160, 220));
                g.setColorAt(1, QColor::fromHsv((line * 37 + 120) % 360, 200, 120));
                p.fillRect(QRectF(20, y, w - 40, 60), g);
                p.setBrush(Qt::white);
                p.drawEllipse(QRectF(40 + (line * 13) % 200, y + 10, 40, 40));
                y += 70;
            }
            const QFont &f = fonts[line % 3];
            p.setFont(f);
            p.setPen(QColor::fromHsv((line * 23) % 360, 180, 90));
            const int h = QFontMetrics(f).height() + 4;
            p.drawText(QRectF(12, y, w - 24, h), Qt::AlignLeft | Qt::AlignVCenter,
                       QStringLiteral("Dòng %1 — line %1 of the long page, %2").arg(line).arg(f.family()));
            y += h;
            ++line;
        }
        p.end();
        if (animate) {
            auto *t = new QTimer(this);
            connect(t, &QTimer::timeout, this, [this] {
                ++tick;
                update();
            });
            t->start(30);
        }
    }

    int body() const { return height() - headerHeight - footerHeight; }

    void drawHeader(QPainter &p, int width) const
    {
        p.fillRect(QRect(0, 0, width, headerHeight), QColor(40, 60, 110));
        p.setPen(Qt::white);
        p.setFont(QFont(QStringLiteral("DejaVu Sans"), 12, QFont::Bold));
        p.drawText(QRect(10, 0, width - 20, headerHeight), Qt::AlignVCenter, QStringLiteral("Tiêu đề cố định"));
    }
    void drawFooter(QPainter &p, int width, int top) const
    {
        p.fillRect(QRect(0, top, width, footerHeight), QColor(230, 225, 200));
        p.setPen(QColor(60, 50, 20));
        p.setFont(QFont(QStringLiteral("DejaVu Sans Mono"), 9));
        p.drawText(QRect(10, top, width - 20, footerHeight), Qt::AlignVCenter, QStringLiteral("footer — chân trang"));
    }

    // Header, the whole document and footer, without the scroll bar.
    QImage whole() const
    {
        const qreal dpr = doc.devicePixelRatio();
        const int w = width() - barWidth;
        QImage out(QSize(w, headerHeight + length + footerHeight) * dpr, QImage::Format_RGB32);
        out.setDevicePixelRatio(dpr);
        QPainter p(&out);
        drawHeader(p, w);
        p.drawImage(QPointF(0, headerHeight), doc);
        drawFooter(p, w, headerHeight + length);
        return out;
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const qreal dpr = doc.devicePixelRatio();
        const int w = width() - barWidth;
        p.drawImage(QPointF(0, headerHeight), doc, QRectF(0, offset * dpr, doc.width(), body() * dpr));
        if (animate)
            p.fillRect(QRect(w / 2 - 20, headerHeight + body() / 2 - 20, 40, 40),
                       QColor::fromHsv((tick * 40) % 360, 255, 255));
        drawHeader(p, width());
        drawFooter(p, width(), height() - footerHeight);
        const int thumb = std::max(20, body() * body() / length);
        const int at = (body() - thumb) * offset / std::max(1, length - body());
        p.fillRect(QRect(w, headerHeight, barWidth, body()), QColor(225, 225, 225));
        p.fillRect(QRect(w, headerHeight + at, barWidth, thumb), QColor(120, 120, 120));
    }
    void wheelEvent(QWheelEvent *e) override
    {
        // Three lines of 16 points a notch, as a text view scrolls; never past the end.
        offset = std::clamp(offset - e->angleDelta().y() * 48 / 120, 0, length - body());
        std::printf("scrolled %d\n", offset);
        std::fflush(stdout);
        update();
    }
    void exposeEvent(QExposeEvent *e) override
    {
        QRasterWindow::exposeEvent(e);
        if (isExposed() && !saidReady) {
            saidReady = true;
            std::printf("ready\n");
            std::fflush(stdout);
        }
    }

private:
    QImage doc;
    int length;
    int offset = 0;
    bool animate;
    int tick = 0;
    bool saidReady = false;
};

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QStringList args = app.arguments();
    QRect geometry(100, 80, 600, 450);
    int length = 2400;
    QString render;
    bool animate = false;
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--place") && i + 1 < args.size()) {
            const QStringList v = args[++i].split(QLatin1Char(','));
            if (v.size() == 4)
                geometry = QRect(v[0].toInt(), v[1].toInt(), v[2].toInt(), v[3].toInt());
        } else if (args[i] == QLatin1String("--length") && i + 1 < args.size()) {
            length = std::max(200, args[++i].toInt());
        } else if (args[i] == QLatin1String("--render") && i + 1 < args.size()) {
            render = args[++i];
        } else if (args[i] == QLatin1String("--animate")) {
            animate = true;
        }
    }
    LongPage page(geometry.size(), length, app.primaryScreen()->devicePixelRatio(), animate);
    if (!render.isEmpty() && !page.whole().save(render, "PNG"))
        return 2;
    page.setFlags(Qt::Window | Qt::FramelessWindowHint);
    page.setGeometry(geometry);
    page.show();
    return app.exec();
}
