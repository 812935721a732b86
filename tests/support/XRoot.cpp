// SPDX-License-Identifier: GPL-3.0-or-later
#include "XRoot.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QUuid>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <random>

namespace XRoot {
namespace {

struct Connection {
    explicit Connection(const QString &display)
        : c(xcb_connect(display.isEmpty() ? nullptr : display.toLocal8Bit().constData(), &screenNumber))
    {
    }
    ~Connection() { xcb_disconnect(c); }
    bool ok() const { return !xcb_connection_has_error(c); }
    xcb_screen_t *screen() const
    {
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
        for (int i = 0; i < screenNumber; ++i)
            xcb_screen_next(&it);
        return it.data;
    }
    // A request with a reply forces a round trip: the server handles one client's requests in
    // order, so everything sent earlier is done when the reply arrives. The caller owns the reply
    // and releases it with free().
    void sync() const { std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); }

    // Must stay declared before c: members are initialized in declaration order, and the zero here
    // would otherwise overwrite the number that xcb_connect() stored.
    int screenNumber = 0;
    xcb_connection_t *c;
};

QHash<QString, QProcess *> &servers()
{
    static QHash<QString, QProcess *> all;
    return all;
}

} // namespace

QImage noise(QSize size, quint32 seed)
{
    QImage image(size, QImage::Format_RGB32);
    // The C++ standard fixes the output sequence of mt19937, so a seed gives the same image on
    // every machine.
    std::mt19937 random(seed);
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<quint32 *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] = 0xff000000u | (random() & 0xffffffu);
    }
    return image;
}

bool paint(const QImage &pattern, const QString &display)
{
    Connection x(display);
    if (!x.ok())
        return false;
    xcb_screen_t *screen = x.screen();
    // A smaller pattern would be repeated as tiles over the root window, and the pixel layout
    // uploaded below is meant for depth 24.
    if (pattern.size() != QSize(screen->width_in_pixels, screen->height_in_pixels) ||
        screen->root_depth != 24)
        return false;
    // The server keeps what it is given in the fourth byte; real drawing leaves zero there,
    // so the pattern goes up with zero too and a grab must set it itself.
    QImage rgb = pattern.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y) {
        auto *line = reinterpret_cast<quint32 *>(rgb.scanLine(y));
        for (int x = 0; x < rgb.width(); ++x)
            line[x] &= 0x00ffffffu;
    }
    const xcb_pixmap_t pixmap = xcb_generate_id(x.c);
    xcb_create_pixmap(x.c, screen->root_depth, pixmap, screen->root, uint16_t(rgb.width()),
                      uint16_t(rgb.height()));
    const xcb_gcontext_t gc = xcb_generate_id(x.c);
    xcb_create_gc(x.c, gc, pixmap, 0, nullptr);
    // Strips that fit one request, whose length limit is counted in 4-byte units.
    const qsizetype maxBytes = qsizetype(xcb_get_maximum_request_length(x.c)) * 4 - 1024;
    // For an image 1920 pixels wide a row takes 7680 bytes; with a limit of 65535 units maxBytes
    // is 261116, which gives 33 rows, so 1080 rows go up in 32 full strips and a last one of 24.
    const int rowsPerStrip = int(qMax<qsizetype>(1, maxBytes / rgb.bytesPerLine()));
    for (int y = 0; y < rgb.height(); y += rowsPerStrip) {
        const int rows = qMin(rowsPerStrip, rgb.height() - y);
        xcb_put_image(x.c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc, uint16_t(rgb.width()), uint16_t(rows), 0,
                      int16_t(y), 0, screen->root_depth, uint32_t(rgb.bytesPerLine() * rows),
                      rgb.constScanLine(y));
    }
    const uint32_t background = pixmap;
    xcb_change_window_attributes(x.c, screen->root, XCB_CW_BACK_PIXMAP, &background);
    // Setting the background draws nothing by itself; clearing does, and width and height 0 mean
    // up to the window's far edges.
    xcb_clear_area(x.c, 0, screen->root, 0, 0, 0, 0);
    xcb_free_gc(x.c, gc);
    xcb_free_pixmap(x.c, pixmap);
    x.sync();
    return !xcb_connection_has_error(x.c);
}

bool warpPointer(QPoint to, const QString &display)
{
    Connection x(display);
    if (!x.ok())
        return false;
    // With no source window the move is unconditional, and with the root window as destination the
    // coordinates are absolute.
    xcb_warp_pointer(x.c, XCB_NONE, x.screen()->root, 0, 0, 0, 0, int16_t(to.x()), int16_t(to.y()));
    x.sync();
    return true;
}

QImage import(const QString &display)
{
    const QString file = QDir::tempPath() + QStringLiteral("/xroot-") +
                         QUuid::createUuid().toString(QUuid::WithoutBraces) + ".png";
    QStringList args;
    if (!display.isEmpty())
        args << QStringLiteral("-display") << display;
    args << QStringLiteral("-silent") << QStringLiteral("-window") << QStringLiteral("root") << file;
    // The exit code is not looked at: if the tool is missing or writes nothing, loading the file
    // yields a null image, which the caller receives.
    QProcess::execute(QStringLiteral("import"), args);
    QImage image(file);
    QFile::remove(file);
    return image;
}

qint64 differingPixels(const QImage &a, const QImage &b, QPoint *first)
{
    if (a.size() != b.size())
        return -1;
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    qint64 count = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto *p = reinterpret_cast<const quint32 *>(x.constScanLine(row));
        const auto *q = reinterpret_cast<const quint32 *>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col) {
            // XOR leaves a bit set where the pixels differ: 0xff102030 against 0x00102030 leaves
            // 0xff000000, which the mask turns into 0, so they count as equal.
            if (((p[col] ^ q[col]) & 0xffffffu) != 0) {
                if (count == 0 && first)
                    *first = QPoint(col, row);
                ++count;
            }
        }
    }
    return count;
}

QString startServer(const QStringList &arguments)
{
    auto *server = new QProcess;
    server->setProcessChannelMode(QProcess::SeparateChannels);
    server->start(QStringLiteral("Xvfb"), QStringList{QStringLiteral("-displayfd"), QStringLiteral("1"),
                                                      QStringLiteral("-nolisten"), QStringLiteral("tcp")} +
                                              arguments);
    if (!server->waitForStarted(5000)) {
        delete server;
        return QString();
    }
    // -displayfd writes the display number once the server accepts clients.
    QByteArray out;
    // The number may arrive in pieces, so reading goes on to the newline. If the server exits or
    // stays silent for 10 seconds without writing anything, out is empty and the conversion below
    // fails.
    while (!out.contains('\n') && server->waitForReadyRead(10000))
        out += server->readAllStandardOutput();
    bool ok = false;
    const int number = out.trimmed().toInt(&ok);
    if (!ok) {
        server->kill();
        server->waitForFinished();
        delete server;
        return QString();
    }
    const QString name = QStringLiteral(":%1").arg(number);
    servers().insert(name, server);
    return name;
}

void stopServer(const QString &display)
{
    // take() also removes the entry, so a second call or an unknown name gets null and does
    // nothing.
    QProcess *server = servers().take(display);
    if (!server)
        return;
    server->terminate();
    if (!server->waitForFinished(5000))
        server->kill();
    // Collects the process after kill(); if it has already ended, this returns at once.
    server->waitForFinished();
    delete server;
}

} // namespace XRoot
