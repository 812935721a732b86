// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/x11/ScreenGrab.h"

#include "base/Log.h"
#include "platform/x11/GrabCache.h"
#include "platform/x11/ShmSegment.h"
#include "platform/x11/XDisplay.h"

#include <QGuiApplication>
#include <QScreen>
#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

struct AtomicCounters {
    std::atomic<int> connections{0};
    std::atomic<int> segments{0};
    std::atomic<int> compositeGrabs{0};
    std::atomic<int> sharedGrabs{0};
    std::atomic<int> plainGrabs{0};
    std::atomic<int> clears{0};
};
AtomicCounters stats;
std::atomic<bool> sharedMemoryAllowed{true};
std::atomic<bool> compositeAllowed{true};

using Cache = GrabCache<XDisplay, ShmSegment>;

// Never destroyed: images handed out may outlive static destruction at exit.
Cache &cache()
{
    static Cache *instance = new Cache;
    return *instance;
}

void emptyCache()
{
    ++stats.clears;
    cache().clear();
}

// Main thread. Every change of the screen set or of a screen's rectangle empties the cache.
void watchScreens()
{
    auto *app = qGuiApp;
    auto watch = [app](QScreen *screen) {
        QObject::connect(screen, &QScreen::geometryChanged, app, [] { emptyCache(); });
    };
    for (QScreen *screen : QGuiApplication::screens())
        watch(screen);
    QObject::connect(app, &QGuiApplication::screenAdded, app, [watch](QScreen *screen) {
        emptyCache();
        watch(screen);
    });
    QObject::connect(app, &QGuiApplication::screenRemoved, app, [] { emptyCache(); });
}

void watchScreensOnce()
{
    if (!qGuiApp || !cache().startWatching())
        return;
    if (QThread::currentThread() == qGuiApp->thread())
        watchScreens();
    else
        QMetaObject::invokeMethod(qGuiApp, &watchScreens, Qt::QueuedConnection);
}

// GetImage leaves the fourth byte of a 24-bit pixel as the server keeps it (zero, usually),
// while QImage::Format_RGB32 promises 0xff there: painted onto an image with alpha, such
// pixels would be transparent. The composite path gets 0xff from the server; the others
// set it here, sixteen pixels a step (a plain loop stays scalar at -O2).
void makeOpaque(uchar *data, size_t pixels)
{
    using Block = quint32 __attribute__((vector_size(64)));
    Block opaque;
    for (int i = 0; i < 16; ++i)
        opaque[i] = 0xff000000u;
    size_t i = 0;
    for (; i + 16 <= pixels; i += 16) {
        Block b;
        std::memcpy(&b, data + i * 4, sizeof b);
        b |= opaque;
        std::memcpy(data + i * 4, &b, sizeof b);
    }
    auto *p = reinterpret_cast<quint32 *>(data);
    for (; i < pixels; ++i)
        p[i] |= 0xff000000u;
}

// The last copy of an image is gone: its segment goes back to the cache without the pages
// this process mapped while the image was read.
void releaseLease(void *lease)
{
    auto *held = static_cast<Cache::Lease *>(lease);
    if (ShmSegment *segment = held->get())
        segment->releaseResidentPages();
    delete held;
}

// The image over a leased segment, with the segment's pixmap; the lease ends when the last
// copy of the image is gone.
Grab wrapSegment(Cache::Lease lease)
{
    ShmSegment *segment = lease.get();
    auto *held = new Cache::Lease(std::move(lease));
    Grab grab;
    grab.image = QImage(segment->data, segment->size.width(), segment->size.height(),
                        qsizetype(segment->size.width()) * 4, QImage::Format_RGB32, releaseLease, held);
    if (grab.image.isNull())
        delete held;
    else
        grab.serverPixmap = segment->screenPixmap;
    return grab;
}

// Render copies the screen into the segment's ARGB pixmap with alpha set: one pass, in the
// server. The root's geometry is asked right behind it, since Render, unlike GetImage, would
// silently fill a rectangle that reaches past the root window; its reply also tells that the
// composite is done, so the whole grab is one round trip.
Grab grabComposited(XDisplay &display, Cache::Lease lease, const QRect &rect, QString *error)
{
    xcb_connection_t *c = display.c;
    ShmSegment *segment = lease.get();
    const xcb_void_cookie_t composite = xcb_render_composite_checked(
        c, XCB_RENDER_PICT_OP_SRC, display.rootPicture, XCB_NONE, segment->picture, int16_t(rect.x()),
        int16_t(rect.y()), 0, 0, 0, 0, uint16_t(rect.width()), uint16_t(rect.height()));
    const xcb_get_geometry_cookie_t geometry = xcb_get_geometry(c, display.root);
    xcb_get_geometry_reply_t *root = xcb_get_geometry_reply(c, geometry, nullptr);
    xcb_generic_error_t *xerror = xcb_request_check(c, composite);
    const bool inside = root && QRect(0, 0, root->width, root->height).contains(rect);
    std::free(root);
    if (xerror || !inside) {
        *error = xerror ? display.describe(xerror, "RenderComposite")
                        : QStringLiteral("the screen reaches past the root window");
        std::free(xerror);
        return {};
    }
    ++stats.compositeGrabs;
    return wrapSegment(std::move(lease));
}

Grab grabShared(XDisplay &display, Cache::Lease lease, const QRect &rect, QString *error)
{
    ShmSegment *segment = lease.get();
    xcb_generic_error_t *xerror = nullptr;
    xcb_shm_get_image_reply_t *reply = xcb_shm_get_image_reply(
        display.c,
        xcb_shm_get_image(display.c, display.root, int16_t(rect.x()), int16_t(rect.y()),
                          uint16_t(rect.width()), uint16_t(rect.height()), ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP,
                          segment->seg, 0),
        &xerror);
    if (!reply) {
        *error = display.describe(xerror, "ShmGetImage");
        std::free(xerror);
        return {};
    }
    std::free(reply);
    makeOpaque(segment->data, size_t(rect.width()) * size_t(rect.height()));
    ++stats.sharedGrabs;
    return wrapSegment(std::move(lease));
}

Grab grabPlain(XDisplay &display, const QRect &rect, QString *error)
{
    xcb_generic_error_t *xerror = nullptr;
    xcb_get_image_reply_t *reply = xcb_get_image_reply(
        display.c,
        xcb_get_image(display.c, XCB_IMAGE_FORMAT_Z_PIXMAP, display.root, int16_t(rect.x()),
                      int16_t(rect.y()), uint16_t(rect.width()), uint16_t(rect.height()), ~0u),
        &xerror);
    if (!reply) {
        *error = display.describe(xerror, "GetImage");
        std::free(xerror);
        return {};
    }
    const qsizetype bytesPerLine = qsizetype(rect.width()) * 4;
    if (xcb_get_image_data_length(reply) < bytesPerLine * rect.height()) {
        std::free(reply);
        *error = QStringLiteral("GetImage returned too few bytes");
        return {};
    }
    makeOpaque(xcb_get_image_data(reply), size_t(rect.width()) * size_t(rect.height()));
    ++stats.plainGrabs;
    // The reply is one malloc'd block; the image keeps it instead of copying the pixels out.
    Grab grab;
    grab.image = QImage(xcb_get_image_data(reply), rect.width(), rect.height(), bytesPerLine,
                        QImage::Format_RGB32, std::free, reply);
    if (grab.image.isNull())
        std::free(reply);
    return grab;
}

Grab grab(const ScreenInfo &screen, QString *error)
{
    const QRect rect = screen.nativeGeometry;
    // The protocol carries 16-bit positions and sizes.
    if (rect.isEmpty() || rect.x() < -32768 || rect.y() < -32768 || rect.right() > 32767 ||
        rect.bottom() > 32767) {
        *error = QStringLiteral("screen %1 has no usable rectangle").arg(screen.name);
        return {};
    }
    std::shared_ptr<XDisplay> display = cache().connection([error] {
        std::shared_ptr<XDisplay> opened = XDisplay::open(error);
        if (opened)
            ++stats.connections;
        return opened;
    });
    if (!display)
        return {};

    if (display->shmUsable && sharedMemoryAllowed) {
        Cache::Lease lease = cache().lease(screen.name, rect, [&] {
            std::unique_ptr<ShmSegment> made = ShmSegment::create(display, rect.size());
            if (made)
                ++stats.segments;
            return made;
        });
        if (!lease)
            display->shmUsable = false; // refused: the plain path from now on
        // A segment made on an older connection cannot serve this one (the cache was emptied meanwhile).
        else if (lease.get()->display == display) {
            if (lease.get()->picture && compositeAllowed)
                return grabComposited(*display, std::move(lease), rect, error);
            return grabShared(*display, std::move(lease), rect, error);
        }
    }
    return grabPlain(*display, rect, error);
}

} // namespace

namespace ScreenGrab {

void warmUp()
{
    watchScreensOnce();
    QList<ScreenInfo> screens;
    for (QScreen *screen : QGuiApplication::screens())
        screens.append(ScreenInfo::from(screen));
    QThreadPool::globalInstance()->start([screens] {
        for (const ScreenInfo &screen : screens) {
            QString error;
            // The image is dropped at once: its segment goes back to the cache, pages mapped.
            if (grab(screen, &error).isNull()) {
                emptyCache();
                return;
            }
        }
    });
}

Grab capture(const ScreenInfo &screen, QString *why)
{
    watchScreensOnce();
    QString error;
    Grab shot = grab(screen, &error);
    if (shot.isNull()) {
        appLog(QStringLiteral("screen grab failed: ") + error);
        if (why)
            *why = error;
        emptyCache();
        return {};
    }
    shot.image.setDevicePixelRatio(screen.devicePixelRatio);
    return shot;
}

void forgetDisplays()
{
    emptyCache();
}

#ifdef TESSEL_TEST_HOOKS
void setSharedMemoryAllowed(bool allowed)
{
    sharedMemoryAllowed = allowed;
}

void setCompositeAllowed(bool allowed)
{
    compositeAllowed = allowed;
}

Counters counters()
{
    Counters c;
    c.connections = stats.connections;
    c.segments = stats.segments;
    c.compositeGrabs = stats.compositeGrabs;
    c.sharedGrabs = stats.sharedGrabs;
    c.plainGrabs = stats.plainGrabs;
    c.clears = stats.clears;
    return c;
}
#endif

} // namespace ScreenGrab
