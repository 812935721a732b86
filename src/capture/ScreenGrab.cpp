/*
 * Reads one screen's pixels from the X11 root window into a QImage, through a memory segment
 * shared with the X server or, where that is refused, through an ordinary GetImage reply. Both the
 * warm-up on a pool thread and the real capture go through grab(), which takes its connection and
 * segment from one process-wide cache. A shared image holds a lease on its segment until the last
 * copy of its pixels is gone. Changes of the screen layout and failed grabs empty the cache, so a
 * grab must check that its segment belongs to the connection it uses.
 */
#include "capture/ScreenGrab.h"

#include "app/Log.h"
#include "capture/GrabCache.h"

#include <QGuiApplication>
#include <QScreen>
#include <QThread>
#include <QThreadPool>

#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <sys/ipc.h>
#include <sys/shm.h>

namespace {

// Atomic because grabs may run on a pool thread and on the caller's thread at once.
struct AtomicCounters {
    std::atomic<int> connections{0};
    std::atomic<int> segments{0};
    std::atomic<int> sharedGrabs{0};
    std::atomic<int> plainGrabs{0};
    std::atomic<int> clears{0};
};
AtomicCounters stats;
std::atomic<bool> sharedMemoryAllowed{true};

// Covers some core protocol errors. Extension errors are numbered from a base the server assigns,
// so they show up as plain numbers.
QString xErrorName(int code)
{
    switch (code) {
    case 2: return QStringLiteral("BadValue");
    case 3: return QStringLiteral("BadWindow");
    case 8: return QStringLiteral("BadMatch");
    case 9: return QStringLiteral("BadDrawable");
    case 10: return QStringLiteral("BadAccess");
    case 11: return QStringLiteral("BadAlloc");
    case 17: return QStringLiteral("BadImplementation");
    default: return QStringLiteral("error %1").arg(code);
    }
}

// Explains a missing reply. A server error is the most precise answer, so it is tried first;
// without one, a broken connection is told apart from a reply that merely did not come. The caller
// keeps ownership of `error` and frees it.
QString describe(xcb_connection_t *c, xcb_generic_error_t *error, const char *request)
{
    if (error)
        return QStringLiteral("X %1 in %2").arg(xErrorName(error->error_code), QLatin1String(request));
    if (xcb_connection_has_error(c))
        return QStringLiteral("the connection to the X server broke during %1").arg(QLatin1String(request));
    return QStringLiteral("no reply to %1").arg(QLatin1String(request));
}

// A private connection to the X server and what a grab needs to know of its root window.
class XDisplay {
public:
    static std::shared_ptr<XDisplay> open(QString *error)
    {
        int screenNumber = 0;
        xcb_connection_t *c = xcb_connect(nullptr, &screenNumber);
        // xcb_connect never returns null: a failed attempt is an object in an error state, which
        // still has to be disconnected.
        if (xcb_connection_has_error(c)) {
            xcb_disconnect(c);
            const QByteArray name = qgetenv("DISPLAY");
            *error = QStringLiteral("cannot connect to the X server %1")
                         .arg(name.isEmpty() ? QStringLiteral("(DISPLAY is not set)") : QString::fromLocal8Bit(name));
            return nullptr;
        }
        // From here the connection has an owner, so the early return below closes it through the
        // destructor.
        auto display = std::shared_ptr<XDisplay>(new XDisplay(c));
        if (!display->readRoot(screenNumber, error))
            return nullptr;
        // This data belongs to the connection and must not be freed, unlike the version reply
        // below.
        const xcb_query_extension_reply_t *shm = xcb_get_extension_data(c, &xcb_shm_id);
        if (shm && shm->present) {
            xcb_shm_query_version_reply_t *version =
                xcb_shm_query_version_reply(c, xcb_shm_query_version(c), nullptr);
            display->shmUsable = version != nullptr;
            std::free(version);
        }
        ++stats.connections;
        return display;
    }

    ~XDisplay() { xcb_disconnect(c); }
    XDisplay(const XDisplay &) = delete;
    XDisplay &operator=(const XDisplay &) = delete;

    xcb_connection_t *const c;
    xcb_window_t root = 0;
    uint8_t depth = 0;
    // False when the server lacks the extension or refused a segment (a remote display).
    std::atomic<bool> shmUsable{false};

private:
    explicit XDisplay(xcb_connection_t *connection) : c(connection) {}

    // The grab hands out 32-bit pixels as they come, so only the layout QImage::Format_RGB32
    // describes is accepted: a true-colour 24- or 32-bit root in 32-bit units, host order.
    bool readRoot(int screenNumber, QString *error)
    {
        const xcb_setup_t *setup = xcb_get_setup(c);
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
        // The number comes from the display name, as in ":0.1" for screen 1. When the server has
        // fewer roots, `rem` runs out and the check below reports it.
        for (int i = 0; i < screenNumber && it.rem; ++i)
            xcb_screen_next(&it);
        if (!it.rem) {
            *error = QStringLiteral("the X server has no screen %1").arg(screenNumber);
            return false;
        }
        const xcb_screen_t *screen = it.data;
        root = screen->root;
        depth = screen->root_depth;

        // Depth and storage size differ: a 24-bit root usually keeps each pixel in 32 bits, and
        // only that size matches the 4 bytes a pixel assumed by the grabs.
        int bitsPerPixel = 0;
        for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
            if (f.data->depth == depth)
                bitsPerPixel = f.data->bits_per_pixel;
        const xcb_visualtype_t *visual = nullptr;
        for (auto d = xcb_screen_allowed_depths_iterator(screen); d.rem && !visual; xcb_depth_next(&d))
            for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
                if (v.data->visual_id == screen->root_visual)
                    visual = v.data;
        const bool hostLsbFirst = Q_BYTE_ORDER == Q_LITTLE_ENDIAN;
        // True when server and host are both little-endian or both big-endian; otherwise the bytes
        // of each pixel would arrive swapped.
        const bool orderOk = (setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST) == hostLsbFirst;
        if ((depth != 24 && depth != 32) || bitsPerPixel != 32 || !visual ||
            visual->_class != XCB_VISUAL_CLASS_TRUE_COLOR || visual->red_mask != 0xff0000 ||
            visual->green_mask != 0xff00 || visual->blue_mask != 0xff || !orderOk) {
            *error = QStringLiteral("unsupported root window format (depth %1, %2 bits per pixel)")
                         .arg(depth)
                         .arg(bitsPerPixel);
            return false;
        }
        return true;
    }
};

// A System V shared-memory segment attached to both this process and the X server.
class ShmSegment {
public:
    // Each step undoes the ones before it when it fails, and null tells the caller that shared
    // memory is not to be had.
    static std::unique_ptr<ShmSegment> create(const std::shared_ptr<XDisplay> &display, size_t bytes)
    {
        const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
        if (id < 0)
            return nullptr;
        void *data = shmat(id, nullptr, 0);
        // shmat reports failure as -1, not as null.
        if (data == reinterpret_cast<void *>(-1)) {
            shmctl(id, IPC_RMID, nullptr);
            return nullptr;
        }
        const xcb_shm_seg_t seg = xcb_generate_id(display->c);
        // The checked request waits for the server's answer. That wait is needed before the
        // removal mark below, since some systems refuse new attachments to a segment already
        // marked.
        xcb_generic_error_t *error =
            xcb_request_check(display->c, xcb_shm_attach_checked(display->c, seg, uint32_t(id), 0));
        // Marked for removal now, so the segment goes away with the last detach even if we crash.
        shmctl(id, IPC_RMID, nullptr);
        if (error) {
            std::free(error);
            shmdt(data);
            return nullptr;
        }
        ++stats.segments;
        return std::unique_ptr<ShmSegment>(new ShmSegment(display, seg, static_cast<uchar *>(data), bytes));
    }

    ~ShmSegment()
    {
        xcb_shm_detach(display->c, seg);
        // xcb only queues the detach; without the flush the server would hold on to the memory
        // until something else is sent.
        xcb_flush(display->c);
        shmdt(data);
    }
    ShmSegment(const ShmSegment &) = delete;
    ShmSegment &operator=(const ShmSegment &) = delete;

    // Keeps the connection open until the destructor has sent its detach, even if the cache has
    // let go of the connection while an image was still in use.
    const std::shared_ptr<XDisplay> display;
    const xcb_shm_seg_t seg;
    uchar *const data;
    const size_t bytes;

private:
    ShmSegment(std::shared_ptr<XDisplay> d, xcb_shm_seg_t s, uchar *p, size_t n)
        : display(std::move(d)), seg(s), data(p), bytes(n)
    {
    }
};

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

bool isX11Session()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

// Main thread. Every change of the screen set or of a screen's rectangle empties the cache.
void watchScreens()
{
    auto *app = qGuiApp;
    auto watch = [app](QScreen *screen) {
        // With the application as context, the slot runs in its thread and the connection ends
        // with it.
        QObject::connect(screen, &QScreen::geometryChanged, app, [] { emptyCache(); });
    };
    for (QScreen *screen : QGuiApplication::screens())
        watch(screen);
    // The loop above reaches only the screens present now, so each new one gets its own geometry
    // watch here.
    QObject::connect(app, &QGuiApplication::screenAdded, app, [watch](QScreen *screen) {
        emptyCache();
        watch(screen);
    });
    QObject::connect(app, &QGuiApplication::screenRemoved, app, [] { emptyCache(); });
}

void watchScreensOnce()
{
    // Without an application startWatching() is not called, so a later call can still set up the
    // watch.
    if (!qGuiApp || !cache().startWatching())
        return;
    // A capture may come from another thread, while the screens belong to the application's; there
    // the setup is queued to run later.
    if (QThread::currentThread() == qGuiApp->thread())
        watchScreens();
    else
        QMetaObject::invokeMethod(qGuiApp, &watchScreens, Qt::QueuedConnection);
}

// The QImage cleanup function: Qt calls it once the last image sharing the pixels is gone, which
// ends the lease.
void releaseLease(void *lease)
{
    delete static_cast<Cache::Lease *>(lease);
}

QImage grabShared(XDisplay &display, Cache::Lease lease, const QRect &rect, QString *error)
{
    ShmSegment *segment = lease.get();
    xcb_generic_error_t *xerror = nullptr;
    // The server writes the pixels into the segment at offset 0 and answers afterwards, so the
    // segment may be read only once the reply is in. The reply itself holds no pixels. ~0u asks
    // for all planes.
    xcb_shm_get_image_reply_t *reply = xcb_shm_get_image_reply(
        display.c,
        xcb_shm_get_image(display.c, display.root, int16_t(rect.x()), int16_t(rect.y()), uint16_t(rect.width()),
                          uint16_t(rect.height()), ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP, segment->seg, 0),
        &xerror);
    if (!reply) {
        *error = describe(display.c, xerror, "ShmGetImage");
        std::free(xerror);
        return QImage();
    }
    std::free(reply);
    ++stats.sharedGrabs;
    // Moved to the heap so that it can travel through QImage as a plain pointer and outlive this
    // call.
    auto *held = new Cache::Lease(std::move(lease));
    QImage image(segment->data, rect.width(), rect.height(), qsizetype(rect.width()) * 4, QImage::Format_RGB32,
                 releaseLease, held);
    // A QImage that could not be built never calls its cleanup function, so the lease is released
    // by hand.
    if (image.isNull())
        delete held;
    return image;
}

QImage grabPlain(XDisplay &display, const QRect &rect, QString *error)
{
    xcb_generic_error_t *xerror = nullptr;
    xcb_get_image_reply_t *reply = xcb_get_image_reply(
        display.c,
        xcb_get_image(display.c, XCB_IMAGE_FORMAT_Z_PIXMAP, display.root, int16_t(rect.x()), int16_t(rect.y()),
                      uint16_t(rect.width()), uint16_t(rect.height()), ~0u),
        &xerror);
    if (!reply) {
        *error = describe(display.c, xerror, "GetImage");
        std::free(xerror);
        return QImage();
    }
    const qsizetype bytesPerLine = qsizetype(rect.width()) * 4;
    // The image will read height times bytesPerLine bytes straight from the reply, 7680 * 1080 =
    // 8294400 for a 1920x1080 screen; a shorter reply would be read past its end.
    if (xcb_get_image_data_length(reply) < bytesPerLine * rect.height()) {
        std::free(reply);
        *error = QStringLiteral("GetImage returned too few bytes");
        return QImage();
    }
    ++stats.plainGrabs;
    // The reply is one malloc'd block; the image keeps it instead of copying the pixels out.
    QImage image(xcb_get_image_data(reply), rect.width(), rect.height(), bytesPerLine, QImage::Format_RGB32,
                 std::free, reply);
    // As in grabShared(), a null image has not taken ownership; what is freed is the whole reply,
    // as the pixels lie inside it.
    if (image.isNull())
        std::free(reply);
    return image;
}

// Returns an image without a device pixel ratio, which capture() adds, or a null one with the
// reason in `error`.
QImage grab(const ScreenInfo &screen, QString *error)
{
    const QRect rect = screen.nativeGeometry;
    // The protocol carries 16-bit positions and sizes.
    if (rect.isEmpty() || rect.x() < -32768 || rect.y() < -32768 || rect.right() > 32767 ||
        rect.bottom() > 32767) {
        *error = QStringLiteral("screen %1 has no usable rectangle").arg(screen.name);
        return QImage();
    }
    std::shared_ptr<XDisplay> display = cache().connection([error] { return XDisplay::open(error); });
    if (!display)
        return QImage();

    QImage image;
    // shmUsable belongs to the connection, so a refusal lasts as long as that connection and a new
    // one tries shared memory again.
    if (display->shmUsable && sharedMemoryAllowed) {
        // Rows are packed without padding, as the image in grabShared() assumes. Widening before
        // multiplying avoids int overflow.
        const size_t bytes = size_t(rect.width()) * size_t(rect.height()) * 4;
        Cache::Lease lease = cache().lease(screen.name, rect, [&] { return ShmSegment::create(display, bytes); });
        // A segment from an older connection cannot serve this one (the cache was emptied meanwhile).
        if (lease && lease.get()->display == display)
            return grabShared(*display, std::move(lease), rect, error);
        // A lease that exists but belongs to an older connection is no refusal: this grab takes
        // the plain path and the flag stays set.
        if (!lease)
            display->shmUsable = false; // refused: use the plain path from now on
    }
    return grabPlain(*display, rect, error);
}

} // namespace

namespace ScreenGrab {

// Runs a throwaway grab of every screen in the background, so that the connection and the segments
// exist before the first capture.
void warmUp()
{
    if (!isX11Session())
        return;
    watchScreensOnce();
    QList<ScreenInfo> screens;
    // The QScreen objects are read here, on the calling thread; the pool thread gets only copied
    // values and never touches them.
    for (QScreen *screen : QGuiApplication::screens())
        screens.append(ScreenInfo::from(screen));
    QThreadPool::globalInstance()->start([screens] {
        for (const ScreenInfo &screen : screens) {
            QString error;
            // The image is dropped at once: its segment goes back to the cache, pages mapped.
            if (grab(screen, &error).isNull()) {
                // The first failure ends the warm-up without a log entry; capture() makes its own
                // attempt and reports its own error.
                emptyCache();
                return;
            }
        }
    });
}

QImage capture(const ScreenInfo &screen)
{
    if (!isX11Session())
        return QImage();
    watchScreensOnce();
    QString error;
    QImage image = grab(screen, &error);
    if (image.isNull()) {
        appLog(QStringLiteral("ScreenCaptureKit capture failed: ") + error);
        // Keeps the next capture from going on with the connection or segment that has just
        // failed.
        emptyCache();
        return image;
    }
    image.setDevicePixelRatio(screen.devicePixelRatio);
    return image;
}

void forgetDisplays()
{
    emptyCache();
}

#ifdef TESSEL_TEST_HOOKS
void setSharedMemoryAllowed(bool allowed)
{
    // Takes effect at the next grab; images already handed out are untouched.
    sharedMemoryAllowed = allowed;
}

Counters counters()
{
    // The values are read one after another, so a grab running meanwhile can leave them out of
    // step with each other.
    Counters c;
    c.connections = stats.connections;
    c.segments = stats.segments;
    c.sharedGrabs = stats.sharedGrabs;
    c.plainGrabs = stats.plainGrabs;
    c.clears = stats.clears;
    return c;
}
#endif

} // namespace ScreenGrab
