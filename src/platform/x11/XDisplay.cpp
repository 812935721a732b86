// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/x11/XDisplay.h"

#include <xcb/shm.h>

#include <cstdlib>

namespace {

// Knows some core protocol codes by name. Other codes come out as numbers, so 128, in the range
// the server hands to extensions, gives "error 128".
QString xErrorName(int code)
{
    switch (code) {
    case 2:
        return QStringLiteral("BadValue");
    case 3:
        return QStringLiteral("BadWindow");
    case 4:
        return QStringLiteral("BadPixmap");
    case 8:
        return QStringLiteral("BadMatch");
    case 9:
        return QStringLiteral("BadDrawable");
    case 10:
        return QStringLiteral("BadAccess");
    case 11:
        return QStringLiteral("BadAlloc");
    case 17:
        return QStringLiteral("BadImplementation");
    default:
        return QStringLiteral("error %1").arg(code);
    }
}

// xcb allocates replies with malloc and leaves freeing to the caller, hence free instead of
// delete.
template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

// Deduces the reply type and supplies the deleter, which a function-pointer deleter type cannot
// default. A null reply gives an empty pointer that tests false.
template <typename T> Reply<T> reply(T *r)
{
    return Reply<T>(r, &std::free);
}

} // namespace

std::shared_ptr<XDisplay> XDisplay::open(QString *error)
{
    int screenNumber = 0;
    // The display string also selects the screen: ":0.1" sets screenNumber to 1. xcb returns a
    // connection object even on failure, so it is tested with has_error and still has to be
    // disconnected.
    xcb_connection_t *c = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        const QByteArray name = qgetenv("DISPLAY");
        *error =
            QStringLiteral("cannot connect to the X server %1")
                .arg(name.isEmpty() ? QStringLiteral("(DISPLAY is not set)") : QString::fromLocal8Bit(name));
        return nullptr;
    }
    // From here the object owns the connection, so an early return closes it through the
    // destructor. The constructor is private, which rules out make_shared.
    auto display = std::shared_ptr<XDisplay>(new XDisplay(c));
    if (!display->readRoot(screenNumber, error))
        return nullptr;

    bool sharedPixmaps = false;
    // This data belongs to xcb's per-connection cache and must not be freed, so it is not wrapped
    // in reply().
    const xcb_query_extension_reply_t *shm = xcb_get_extension_data(c, &xcb_shm_id);
    if (shm && shm->present) {
        if (auto version = reply(xcb_shm_query_version_reply(c, xcb_shm_query_version(c), nullptr))) {
            display->shmUsable = true;
            // Both conditions count: a server may share pixmaps in another format than Z, where
            // each pixel's bits are stored together.
            sharedPixmaps = version->shared_pixmaps && version->pixmap_format == XCB_IMAGE_FORMAT_Z_PIXMAP;
        }
    }
    // No check for the end is needed here, because readRoot has already failed for a screen number
    // out of range.
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next(&it);
    display->sharedPixmaps = sharedPixmaps;
    // Needs the root and rootVisual that readRoot stored. Its failure is not an error: the display
    // is returned with compositeUsable still false.
    display->setUpComposite(it.data, sharedPixmaps);
    return display;
}

XDisplay::~XDisplay()
{
    // The server releases what this connection created, rootPicture included, when it closes.
    xcb_disconnect(c);
}

// A server error takes precedence over a broken connection. The error is only read, so freeing it
// stays with the caller.
QString XDisplay::describe(const xcb_generic_error_t *error, const char *request) const
{
    if (error)
        return QStringLiteral("X %1 in %2").arg(xErrorName(error->error_code), QLatin1String(request));
    if (xcb_connection_has_error(c))
        return QStringLiteral("the connection to the X server broke during %1").arg(QLatin1String(request));
    return QStringLiteral("no reply to %1").arg(QLatin1String(request));
}

// Only the layout QImage::Format_RGB32 describes is accepted: a true-colour 24- or 32-bit
// root in 32-bit units, in host byte order. Anything else is left to the fallback tool.
bool XDisplay::readRoot(int screenNumber, QString *error)
{
    const xcb_setup_t *setup = xcb_get_setup(c);
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
    // With one screen and screenNumber 1, a single step brings rem to 0 and the check below
    // reports the missing screen.
    for (int i = 0; i < screenNumber && it.rem; ++i)
        xcb_screen_next(&it);
    if (!it.rem) {
        *error = QStringLiteral("the X server has no screen %1").arg(screenNumber);
        return false;
    }
    const xcb_screen_t *screen = it.data;
    root = screen->root;
    rootVisual = screen->root_visual;
    const uint8_t depth = screen->root_depth;
    rootDepth = depth;

    // Depth counts the meaningful bits, while this is the storage per pixel: depth 24 often takes
    // 32 bits. It stays 0, and is refused below, if no format lists the depth.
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
    // True when server and host agree, either way round: an LSB-first server with a big-endian
    // host gives true == false, so the root is refused.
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

// Each early return leaves compositeUsable false, though argbFormat may already be set, so the
// flag is what tells whether this path works.
void XDisplay::setUpComposite(const xcb_screen_t *screen, bool sharedPixmaps)
{
    if (!sharedPixmaps)
        return;
    bool depth32 = false;
    for (auto d = xcb_screen_allowed_depths_iterator(screen); d.rem; xcb_depth_next(&d))
        depth32 = depth32 || d.data->depth == 32;
    const xcb_query_extension_reply_t *render = xcb_get_extension_data(c, &xcb_render_id);
    if (!depth32 || !render || !render->present)
        return;
    // Render must be told the version we speak before anything else.
    auto version = reply(xcb_render_query_version_reply(c, xcb_render_query_version(c, 0, 11), nullptr));
    auto formats = reply(xcb_render_query_pict_formats_reply(c, xcb_render_query_pict_formats(c), nullptr));
    if (!version || !formats)
        return;

    for (auto f = xcb_render_query_pict_formats_formats_iterator(formats.get()); f.rem;
         xcb_render_pictforminfo_next(&f)) {
        // Render's masks apply after the shift. For pixel 0x80ff0000, alpha is (pixel >> 24) &
        // 0xff = 0x80 and red is (pixel >> 16) & 0xff = 0xff.
        const xcb_render_directformat_t &d = f.data->direct;
        if (f.data->type == XCB_RENDER_PICT_TYPE_DIRECT && f.data->depth == 32 && d.alpha_shift == 24 &&
            d.alpha_mask == 0xff && d.red_shift == 16 && d.red_mask == 0xff && d.green_shift == 8 &&
            d.green_mask == 0xff && d.blue_shift == 0 && d.blue_mask == 0xff)
            argbFormat = f.data->id;
    }
    // A picture of a window must use the format of that window's visual, so this is looked up by
    // rootVisual, separately from the ARGB format.
    xcb_render_pictformat_t rootFormat = 0;
    for (auto s = xcb_render_query_pict_formats_screens_iterator(formats.get()); s.rem;
         xcb_render_pictscreen_next(&s))
        for (auto d = xcb_render_pictscreen_depths_iterator(s.data); d.rem; xcb_render_pictdepth_next(&d))
            for (auto v = xcb_render_pictdepth_visuals_iterator(d.data); v.rem;
                 xcb_render_pictvisual_next(&v))
                if (v.data->visual == rootVisual)
                    rootFormat = v.data->format;
    if (!argbFormat || !rootFormat)
        return;

    // Children included: the root window's own picture would otherwise show only its background.
    rootPicture = xcb_generate_id(c);
    const uint32_t includeInferiors = XCB_SUBWINDOW_MODE_INCLUDE_INFERIORS;
    // Creating a picture has no reply; the checked form waits for the server's verdict and returns
    // null or an error to free.
    xcb_generic_error_t *error = xcb_request_check(
        c, xcb_render_create_picture_checked(c, rootPicture, root, rootFormat, XCB_RENDER_CP_SUBWINDOW_MODE,
                                             &includeInferiors));
    if (error) {
        std::free(error);
        // Back to 0, since the generated id names no picture.
        rootPicture = 0;
        return;
    }
    // Raised last, so a thread that sees it true also finds argbFormat and rootPicture filled in.
    compositeUsable = true;
}
