// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wayland/WaylandScreencopy.h"

#include "wlr-screencopy-unstable-v1-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"

#include <QDeadlineTimer>

#include <wayland-client.h>

#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace {

// Takes one still picture of each requested screen over a private Wayland connection, using the
// wlroots screencopy protocol. The work is driven by events: listeners fill Connection, Output and
// Frame through the raw pointers given to them, and dispatchUntil runs those listeners until a
// condition holds or the deadline passes. A grab connects, learns the globals in one round trip
// and the outputs in a second, matches each screen to an output, then asks for one frame at a
// time. The pixels land in shared memory owned by the Frame and are copied into a QImage before it
// goes. A screen that fails gets a null image and a line in the error text, while the others still
// succeed.
struct Output {
    wl_output *output = nullptr;
    zxdg_output_v1 *xdgOutput = nullptr;
    QString name;
    QPoint position;
    int32_t transform = WL_OUTPUT_TRANSFORM_NORMAL;
};

// Owns every proxy of the connection. The registry listener holds its address, so it must stay
// where it was created, here behind a unique_ptr.
struct Connection {
    wl_display *display = nullptr;
    wl_registry *registry = nullptr;
    wl_shm *shm = nullptr;
    zxdg_output_manager_v1 *xdgOutputs = nullptr;
    zwlr_screencopy_manager_v1 *screencopy = nullptr;
    // Held by pointer because each listener keeps its Output's address, which must not change when
    // the vector grows.
    std::vector<std::unique_ptr<Output>> outputs;

    // Proxies go first and the display last, since destroying a proxy still uses the display it
    // belongs to. The null checks let a half-made connection be torn down after an early return.
    ~Connection()
    {
        for (auto &o : outputs) {
            if (o->xdgOutput)
                zxdg_output_v1_destroy(o->xdgOutput);
            if (o->output)
                wl_output_destroy(o->output);
        }
        if (screencopy)
            zwlr_screencopy_manager_v1_destroy(screencopy);
        if (xdgOutputs)
            zxdg_output_manager_v1_destroy(xdgOutputs);
        if (shm)
            wl_shm_destroy(shm);
        if (registry)
            wl_registry_destroy(registry);
        if (display)
            wl_display_disconnect(display);
    }
};

// --- wl_output and xdg-output: each output's name, place in the layout and rotation

void outputGeometry(void *data, wl_output *, int32_t, int32_t, int32_t, int32_t, int32_t, const char *,
                    const char *, int32_t transform)
{
    static_cast<Output *>(data)->transform = transform;
}
// Events of no interest still need a handler: libwayland aborts when an event arrives for an empty
// listener entry.
void outputMode(void *, wl_output *, uint32_t, int32_t, int32_t, int32_t) {}
void outputDone(void *, wl_output *) {}
void outputScale(void *, wl_output *, int32_t) {}
void outputName(void *data, wl_output *, const char *name)
{
    auto *o = static_cast<Output *>(data);
    // Fills in the name only while none is known; xdgName below overwrites without asking. The
    // xdg-output name therefore wins in whichever order the two events arrive.
    if (o->name.isEmpty())
        o->name = QString::fromUtf8(name);
}
void outputDescription(void *, wl_output *, const char *) {}
const wl_output_listener outputListener = {outputGeometry, outputMode, outputDone, outputScale, outputName,
                                           outputDescription};

void xdgPosition(void *data, zxdg_output_v1 *, int32_t x, int32_t y)
{
    static_cast<Output *>(data)->position = QPoint(x, y);
}
void xdgSize(void *, zxdg_output_v1 *, int32_t, int32_t) {}
void xdgDone(void *, zxdg_output_v1 *) {}
void xdgName(void *data, zxdg_output_v1 *, const char *name)
{
    static_cast<Output *>(data)->name = QString::fromUtf8(name);
}
void xdgDescription(void *, zxdg_output_v1 *, const char *) {}
const zxdg_output_v1_listener xdgOutputListener = {xdgPosition, xdgSize, xdgDone, xdgName, xdgDescription};

// Runs once per global the compositor announces, during the first round trip. Globals come in no
// fixed order, so the xdg-output objects are made later, when the manager and the outputs are both
// known.
void onGlobal(void *data, wl_registry *registry, uint32_t name, const char *interface, uint32_t version)
{
    auto *c = static_cast<Connection *>(data);
    const auto bind = [&](const wl_interface *iface, uint32_t upTo) {
        // Binds no higher than the compositor offers, which would be a protocol error, and no
        // higher than the listeners here cover. An offer of 3 with a cap of 4 binds 3.
        return wl_registry_bind(registry, name, iface, std::min(version, upTo));
    };
    if (std::strcmp(interface, wl_shm_interface.name) == 0) {
        c->shm = static_cast<wl_shm *>(bind(&wl_shm_interface, 1));
    } else if (std::strcmp(interface, zxdg_output_manager_v1_interface.name) == 0) {
        c->xdgOutputs = static_cast<zxdg_output_manager_v1 *>(bind(&zxdg_output_manager_v1_interface, 3));
    } else if (std::strcmp(interface, zwlr_screencopy_manager_v1_interface.name) == 0) {
        c->screencopy = static_cast<zwlr_screencopy_manager_v1 *>(bind(&zwlr_screencopy_manager_v1_interface, 1));
    } else if (std::strcmp(interface, wl_output_interface.name) == 0) {
        auto o = std::make_unique<Output>();
        o->output = static_cast<wl_output *>(bind(&wl_output_interface, 4));
        wl_output_add_listener(o->output, &outputListener, o.get());
        c->outputs.push_back(std::move(o));
    }
}
void onGlobalRemove(void *, wl_registry *, uint32_t) {}
const wl_registry_listener registryListener = {onGlobal, onGlobalRemove};

// Dispatches the connection's events until `done` holds, the deadline passes or the
// connection fails. The compositor is another process: a grab must never wait on it forever.
bool dispatchUntil(wl_display *display, const QDeadlineTimer &deadline, const std::function<bool()> &done)
{
    while (!done()) {
        // A nonzero result means events are already queued; they must be dispatched before this
        // thread may announce a read.
        while (wl_display_prepare_read(display) != 0) {
            if (wl_display_dispatch_pending(display) < 0)
                return false;
        }
        // The events just dispatched may have met the condition. Without this second look, poll
        // would wait for an answer that has already come. Each exit between here and the read must
        // cancel the announced read.
        if (done()) {
            wl_display_cancel_read(display);
            return true;
        }
        // The requests must leave before waiting for their answers. EAGAIN only means the socket
        // is full, not that the connection is lost.
        if (wl_display_flush(display) < 0 && errno != EAGAIN) {
            wl_display_cancel_read(display);
            return false;
        }
        pollfd fd = {wl_display_get_fd(display), POLLIN, 0};
        // Once the deadline has passed the remaining time is 0, so poll returns at once, and 0
        // ready descriptors ends the wait as a failure.
        const int ready = poll(&fd, 1, int(deadline.remainingTime()));
        if (ready <= 0) {
            wl_display_cancel_read(display);
            return false;
        }
        // Reading ends the announced read even when it fails, so there is nothing to cancel here.
        if (wl_display_read_events(display) < 0 || wl_display_dispatch_pending(display) < 0)
            return false;
    }
    return true;
}

void syncDone(void *data, wl_callback *, uint32_t) { *static_cast<bool *>(data) = true; }
const wl_callback_listener syncListener = {syncDone};

// The compositor handles requests in order, so its answer to the sync arrives after the events
// caused by everything sent before it.
bool roundtrip(wl_display *display, const QDeadlineTimer &deadline)
{
    bool done = false;
    wl_callback *callback = wl_display_sync(display);
    wl_callback_add_listener(callback, &syncListener, &done);
    const bool ok = dispatchUntil(display, deadline, [&] { return done; });
    // Destroyed on failure as well, because the listener points at the local flag, which ends with
    // this call.
    wl_callback_destroy(callback);
    return ok;
}

// --- One output's frame

struct Frame {
    // Borrowed from the Connection, which must outlive the frame.
    wl_shm *shm = nullptr;
    zwlr_screencopy_frame_v1 *frame = nullptr;
    uint32_t format = 0;
    int width = 0, height = 0, stride = 0;
    uint32_t flags = 0;
    enum class State { waiting, ready, failed } state = State::waiting;
    QString error;
    // MAP_FAILED, not null, stands for "not mapped", as that is what mmap returns on failure.
    void *pixels = MAP_FAILED;
    size_t size = 0;
    wl_buffer *buffer = nullptr;

    ~Frame()
    {
        if (buffer)
            wl_buffer_destroy(buffer);
        if (pixels != MAP_FAILED)
            munmap(pixels, size);
        if (frame)
            zwlr_screencopy_frame_v1_destroy(frame);
    }

    void fail(const QString &why)
    {
        state = State::failed;
        error = why;
    }
};

// The wl_shm formats a QImage reads directly (little-endian words).
QImage::Format imageFormat(uint32_t format)
{
    // The alpha formats map to the same opaque QImage formats as their X twins, so the fourth byte
    // is ignored.
    switch (format) {
    case WL_SHM_FORMAT_XRGB8888:
    case WL_SHM_FORMAT_ARGB8888:
        return QImage::Format_RGB32;
    case WL_SHM_FORMAT_XBGR8888:
    case WL_SHM_FORMAT_ABGR8888:
        return QImage::Format_RGBX8888;
    default:
        return QImage::Format_Invalid;
    }
}

void frameBuffer(void *data, zwlr_screencopy_frame_v1 *, uint32_t format, uint32_t width, uint32_t height,
                 uint32_t stride)
{
    auto *f = static_cast<Frame *>(data);
    if (f->buffer)
        return; // one buffer per frame: the first offer is taken
    if (imageFormat(format) == QImage::Format_Invalid)
        return f->fail(QStringLiteral("pixel format 0x%1 not handled").arg(format, 0, 16));
    f->format = format;
    f->width = int(width);
    f->height = int(height);
    f->stride = int(stride);
    // Widened before multiplying so the product is computed in size_t: a stride of 7680 and 1080
    // rows give 8294400 bytes.
    f->size = size_t(stride) * height;
    const int fd = memfd_create("tessel-screencopy", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, off_t(f->size)) < 0) {
        if (fd >= 0)
            close(fd);
        return f->fail(QStringLiteral("no shared memory: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
    }
    f->pixels = mmap(nullptr, f->size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (f->pixels == MAP_FAILED) {
        close(fd);
        return f->fail(QStringLiteral("no shared memory: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
    }
    wl_shm_pool *pool = wl_shm_create_pool(f->shm, fd, int32_t(f->size));
    f->buffer = wl_shm_pool_create_buffer(pool, 0, f->width, f->height, f->stride, format);
    // The buffer keeps the pool's memory alive, and the mapping outlasts its descriptor, so both
    // handles can go now.
    wl_shm_pool_destroy(pool);
    close(fd);
    // At protocol version 1 the buffer event is the whole offer, so the copy is asked for right
    // here. The ready or failed event then ends the wait in grab.
    zwlr_screencopy_frame_v1_copy(f->frame, f->buffer);
}
void frameFlags(void *data, zwlr_screencopy_frame_v1 *, uint32_t flags) { static_cast<Frame *>(data)->flags = flags; }
void frameReady(void *data, zwlr_screencopy_frame_v1 *, uint32_t, uint32_t, uint32_t)
{
    static_cast<Frame *>(data)->state = Frame::State::ready;
}
void frameFailed(void *data, zwlr_screencopy_frame_v1 *)
{
    static_cast<Frame *>(data)->fail(QStringLiteral("the compositor could not copy the output"));
}
const zwlr_screencopy_frame_v1_listener frameListener = {frameBuffer, frameFlags, frameReady, frameFailed};

QImage frameImage(const Frame &f)
{
    // Only a view: it borrows the mapped memory and uses the compositor's stride, which may be
    // wider than the pixels of a row.
    const QImage view(static_cast<const uchar *>(f.pixels), f.width, f.height, f.stride, imageFormat(f.format));
    // A deep copy: the shared memory goes with the frame (converting to the same format
    // would only share it).
    QImage image = view.format() == QImage::Format_RGB32 ? view.copy() : view.convertToFormat(QImage::Format_RGB32);
    // The flag says the rows come bottom first, so the image is flipped vertically.
    if (f.flags & ZWLR_SCREENCOPY_FRAME_V1_FLAGS_Y_INVERT)
        image = image.mirrored(false, true);
    return image;
}

// Connects and learns the outputs; `why` says what is missing when it returns null.
std::unique_ptr<Connection> connectToCompositor(const QDeadlineTimer &deadline, QString *why)
{
    auto c = std::make_unique<Connection>();
    c->display = wl_display_connect(nullptr);
    if (!c->display) {
        *why = QStringLiteral("no Wayland compositor to connect to");
        return nullptr;
    }
    c->registry = wl_display_get_registry(c->display);
    wl_registry_add_listener(c->registry, &registryListener, c.get());
    // After this round trip the globals are known, so a null pointer below means the compositor
    // does not offer that interface.
    if (!roundtrip(c->display, deadline)) {
        *why = QStringLiteral("the compositor did not answer");
        return nullptr;
    }
    if (!c->screencopy) {
        *why = QStringLiteral("the compositor does not offer zwlr_screencopy_manager_v1");
        return nullptr;
    }
    if (!c->shm) {
        *why = QStringLiteral("the compositor does not offer wl_shm");
        return nullptr;
    }
    // Optional: without it, names can still come from wl_output itself.
    if (c->xdgOutputs) {
        for (auto &o : c->outputs) {
            o->xdgOutput = zxdg_output_manager_v1_get_xdg_output(c->xdgOutputs, o->output);
            zxdg_output_v1_add_listener(o->xdgOutput, &xdgOutputListener, o.get());
        }
    }
    // The outputs were bound while the first round trip was being dispatched, so their names,
    // positions and transforms are certain to be in only after this second one.
    if (!roundtrip(c->display, deadline)) {
        *why = QStringLiteral("the compositor did not describe its outputs");
        return nullptr;
    }
    return c;
}

// Names are tried over all outputs before any position, so a later output with the right name
// beats an earlier one at the same place. Of outputs sharing a position, the first is taken.
// Returns null when neither matches.
Output *outputFor(const Connection &c, const ScreenInfo &screen)
{
    for (const auto &o : c.outputs) {
        if (!o->name.isEmpty() && o->name == screen.name)
            return o.get();
    }
    for (const auto &o : c.outputs) {
        if (o->position == screen.geometry.topLeft())
            return o.get();
    }
    return nullptr;
}

} // namespace

namespace WaylandScreencopy {

Result grab(const QList<ScreenInfo> &screens, int timeoutMs)
{
    Result result;
    // One null image per screen up front, so images[i] belongs to screens[i] whatever fails later.
    for (qsizetype i = 0; i < screens.size(); ++i)
        result.images.append(QImage());
    // One deadline covers connecting and all the frames together, not each screen.
    const QDeadlineTimer deadline(timeoutMs);
    QString why;
    // Declared before the frames so that it is destroyed after them: their proxies need the open
    // display.
    const std::unique_ptr<Connection> c = connectToCompositor(deadline, &why);
    if (!c) {
        result.error = why;
        return result;
    }

    // One output after the other: sway 1.7 answers a second frame asked for while the first
    // is pending with a stale picture of that output (its empty workspace), measured.
    std::vector<std::unique_ptr<Frame>> frames;
    QStringList errors;
    // Turns false at the first timeout or connection failure; later screens are then not asked for
    // at all.
    bool answered = true;
    for (const ScreenInfo &screen : screens) {
        auto f = std::make_unique<Frame>();
        Output *output = outputFor(*c, screen);
        if (!output) {
            f->fail(QStringLiteral("no output matches the screen"));
        } else if (output->transform != WL_OUTPUT_TRANSFORM_NORMAL) {
            // A rotated output's frame is in its unrotated buffer's orientation.
            f->fail(QStringLiteral("the output is rotated"));
        } else if (answered) {
            f->shm = c->shm;
            // The 0 leaves the mouse pointer out of the picture.
            f->frame = zwlr_screencopy_manager_v1_capture_output(c->screencopy, 0, output->output);
            zwlr_screencopy_frame_v1_add_listener(f->frame, &frameListener, f.get());
            answered = dispatchUntil(c->display, deadline, [&f] { return f->state != Frame::State::waiting; });
        }
        // Failed frames are kept too, so that frames[i] still matches screens[i]. Moving the
        // unique_ptr does not move the Frame its listener points at.
        frames.push_back(std::move(f));
    }

    for (size_t i = 0; i < frames.size(); ++i) {
        const Frame &f = *frames[i];
        const ScreenInfo &screen = screens[qsizetype(i)];
        if (f.state == Frame::State::ready) {
            // A frame 2880 pixels wide for a screen 1920 wide gets the ratio 1.5. A screen of zero
            // width falls back to its own ratio, avoiding a division by zero.
            QImage image = frameImage(f);
            // Qt 6.4 rounds a fractional output scale up (1.5 comes as 2): the ratio of the
            // pixels to the screen's size is the one that maps the screen onto the image.
            image.setDevicePixelRatio(screen.geometry.width() > 0 ? qreal(image.width()) / screen.geometry.width()
                                                                    : screen.devicePixelRatio);
            result.images[qsizetype(i)] = image;
        } else {
            // A frame still waiting has no error of its own; that covers both the one that timed
            // out and those never asked for after it.
            const QString reason = f.state == Frame::State::failed ? f.error
                                   : answered ? QStringLiteral("no frame")
                                              : QStringLiteral("the compositor did not answer in time");
            errors.append(QStringLiteral("%1: %2").arg(screen.name, reason));
        }
    }
    // Empty when every screen succeeded. Images and an error can come back together, so callers
    // must check each image.
    result.error = errors.join(QStringLiteral("; "));
    return result;
}

// Makes the same connection as a grab, waiting at most a second, and drops it without asking for a
// frame. `why` may be null; on success it is set to an empty string.
bool available(QString *why)
{
    QString missing;
    const bool ok = connectToCompositor(QDeadlineTimer(1000), &missing) != nullptr;
    if (why)
        *why = missing;
    return ok;
}

} // namespace WaylandScreencopy
