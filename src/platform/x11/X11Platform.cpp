// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/x11/X11Platform.h"

#include "base/Log.h"
#include "base/Sandbox.h"
#include "platform/FallbackGrab.h"
#include "platform/ScreenshotPortal.h"
#include "platform/x11/ScreenGrab.h"
#include "platform/x11/X11WindowList.h"
#include "platform/SystemClipboard.h"
#include "platform/x11/KeyboardLayout.h"
#include "shortcut/Shortcut.h"
#include "platform/x11/X11HotKeyGrabber.h"
#include "platform/x11/X11Session.h"
#include "platform/x11/X11PageScroller.h"

#include <QCoreApplication>
#include <QScreen>
#include <QStandardPaths>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>

namespace {

// Makes the frozen screen the window's background, so the server paints it the moment the
// window maps, before our first paint. The server takes a background only of the window's
// own depth.
void setServerBackground(QWidget &window, quint32 pixmap)
{
    xcb_connection_t *c = X11Session::connection();
    if (!pixmap || !c)
        return;
    const auto id = xcb_window_t(window.winId());
    const xcb_get_geometry_cookie_t windowCookie = xcb_get_geometry(c, id);
    const xcb_get_geometry_cookie_t pixmapCookie = xcb_get_geometry(c, pixmap);
    xcb_generic_error_t *error = nullptr;
    xcb_get_geometry_reply_t *windowGeometry = xcb_get_geometry_reply(c, windowCookie, &error);
    std::free(error);
    error = nullptr;
    xcb_get_geometry_reply_t *pixmapGeometry = xcb_get_geometry_reply(c, pixmapCookie, &error);
    std::free(error);
    if (windowGeometry && pixmapGeometry && windowGeometry->depth == pixmapGeometry->depth)
        xcb_change_window_attributes(c, id, XCB_CW_BACK_PIXMAP, &pixmap);
    std::free(windowGeometry);
    std::free(pixmapGeometry);
}

} // namespace

X11Platform::X11Platform(Session session_) : session(session_) {}
X11Platform::~X11Platform() = default;

QString X11Platform::name() const
{
    return session == Session::x11 ? QStringLiteral("x11") : QStringLiteral("xwayland");
}

QList<QScreen *> X11Platform::captureScreens() const
{
    return screenUnderPointer();
}

void X11Platform::warmUp()
{
    if (session == Session::x11)
        ScreenGrab::warmUp();
}

void X11Platform::grab(const QList<ScreenInfo> &screens, GrabDone done)
{
    {
        std::lock_guard guard(failures_->lock);
        failures_->grab.clear();
        failures_->fallback.clear();
        failures_->toolMissing = false;
    }
    if (session == Session::xwayland) {
        std::lock_guard guard(failures_->lock);
        failures_->grab = QStringLiteral("under Xwayland the X server's root window shows no Wayland window");
        answerLater(screens.size(), std::move(done));
        return;
    }
    grabEachOffMainThread(
        screens,
        [failures = failures_](const ScreenInfo &screen) {
            QString why;
            Grab shot = ScreenGrab::capture(screen, &why);
            if (shot.isNull()) {
                std::lock_guard guard(failures->lock);
                failures->grab = why;
            }
            return shot;
        },
        std::move(done));
}

void X11Platform::fallbackGrab(const QList<ScreenInfo> &screens, GrabDone done)
{
    if (Sandbox::flatpak()) {
        if (!portal)
            portal = std::make_unique<ScreenshotPortal>();
        appLog(QStringLiteral("grab: asking the Screenshot portal"));
        portal->request([screens, done = std::move(done)](ScreenshotPortal::Result result) {
            QList<Grab> grabs;
            if (result.error.isEmpty()) {
                appLog(QStringLiteral("grab: Screenshot portal, %1 screens").arg(screens.size()));
                for (const QImage &part : ScreenshotPortal::cut(result.image, screens, ScreenshotPortal::sessionScreens()))
                    grabs.append(Grab(part));
            } else {
                appLog(QStringLiteral("grab: ") + result.error);
                grabs.resize(screens.size());
            }
            done(std::move(grabs));
        });
        return;
    }
    const FallbackCommand::Tool tool =
        session == Session::x11 ? FallbackCommand::Tool::import : FallbackCommand::Tool::grim;
    {
        const QString program = tool == FallbackCommand::Tool::import ? QStringLiteral("import") : QStringLiteral("grim");
        std::lock_guard guard(failures_->lock);
        failures_->toolMissing = QStandardPaths::findExecutable(program).isEmpty();
    }
    grabEachOffMainThread(
        screens,
        [tool, failures = failures_](const ScreenInfo &screen) {
            QString why;
            Grab shot(FallbackGrab::screencapture(tool, screen, {}, &why));
            if (shot.isNull()) {
                std::lock_guard guard(failures->lock);
                failures->fallback = why;
            }
            return shot;
        },
        std::move(done));
}

Platform::GrabAdvice X11Platform::grabFailureAdvice() const
{
    std::lock_guard guard(failures_->lock);
    const bool x11 = session == Session::x11;
    const QString tool = x11 ? QStringLiteral("import") : QStringLiteral("grim");
    const QString package = x11 ? QStringLiteral("imagemagick") : QStringLiteral("grim");
    const QString grab = failures_->grab.isEmpty() ? QStringLiteral("?") : failures_->grab;
    QString fallback;
    if (failures_->toolMissing)
        fallback = QCoreApplication::translate("X11Platform", "Công cụ dự phòng %1 (gói %2) chưa được cài.")
                       .arg(tool, package);
    else
        fallback = QCoreApplication::translate("X11Platform", "Công cụ dự phòng %1 cũng không chụp được (%2).")
                       .arg(tool, failures_->fallback.isEmpty() ? QStringLiteral("?") : failures_->fallback);
    GrabAdvice advice;
    advice.text = (x11 ? QCoreApplication::translate("X11Platform", "Không đọc được ảnh màn hình từ máy chủ X (%1).")
                       : QCoreApplication::translate("X11Platform",
                                                     "Tessel chạy qua Xwayland, nơi máy chủ X không có ảnh của "
                                                     "các cửa sổ Wayland (%1)."))
                      .arg(grab) +
                  QLatin1Char(' ') + fallback + QLatin1Char(' ') +
                  QCoreApplication::translate("X11Platform", "Nhật ký của Tessel ghi từng bước đã thử.");
    if (failures_->toolMissing)
        advice.command = QStringLiteral("sudo apt install ") + package;
    advice.offerLog = true;
    return advice;
}

QList<QRect> X11Platform::windowFrames(const QList<quintptr> &skip) const
{
    // Under Xwayland the client list holds only the X clients among the windows shown.
    if (session == Session::xwayland)
        return {};
    QList<xcb_window_t> own;
    for (quintptr id : skip)
        own.append(xcb_window_t(id));
    return X11WindowList::frames(own);
}

namespace {

// Whether the window, or the frame a window manager put around it (its ancestor just below
// the root), is still viewable.
bool stillShown(xcb_connection_t *c, xcb_window_t window)
{
    xcb_window_t top = window;
    for (int depth = 0; depth < 16; ++depth) {
        xcb_query_tree_reply_t *tree = xcb_query_tree_reply(c, xcb_query_tree(c, top), nullptr);
        if (!tree)
            return false;
        const xcb_window_t parent = tree->parent, root = tree->root;
        std::free(tree);
        if (parent == root || parent == XCB_WINDOW_NONE)
            break;
        top = parent;
    }
    bool shown = false;
    for (const xcb_window_t w : {window, top}) {
        xcb_get_window_attributes_reply_t *a =
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr);
        shown = shown || (a && a->map_state == XCB_MAP_STATE_VIEWABLE);
        std::free(a);
    }
    return shown;
}

} // namespace

void X11Platform::whenOffScreen(const QList<quintptr> &hidden, std::function<void()> then)
{
    xcb_connection_t *c = X11Session::connection();
    if (!c || session == Session::xwayland) {
        Platform::whenOffScreen(hidden, std::move(then));
        return;
    }
    // Qt's unmap requests go out on this connection; each question below is answered only
    // after the server has carried them out. The window manager unmaps its frames a moment
    // later, so those are asked again until they are gone.
    xcb_flush(c);
    auto pending = std::make_shared<QList<quintptr>>(hidden);
    auto tries = std::make_shared<int>(0);
    auto check = std::make_shared<std::function<void()>>();
    *check = [c, pending, tries, check, then = std::move(then)] {
        pending->removeIf([c](quintptr id) { return !stillShown(c, xcb_window_t(id)); });
        if (pending->isEmpty() || ++*tries > 100) {
            if (!pending->isEmpty())
                appLog(QStringLiteral("capture: %1 window(s) of ours still shown after a second; grabbing anyway")
                           .arg(pending->size()));
            // The function holds itself: let it go once this call is over.
            QTimer::singleShot(0, QCoreApplication::instance(), [check] { *check = nullptr; });
            then();
            return;
        }
        QTimer::singleShot(10, QCoreApplication::instance(), [check] {
            if (*check)
                (*check)();
        });
    };
    (*check)();
}

bool X11Platform::xembedTrayPresent() const
{
    xcb_connection_t *c = X11Session::connection();
    if (!c)
        return false;
    // An X11 tray manager owns the selection _NET_SYSTEM_TRAY_S<screen>.
    const QByteArray name = "_NET_SYSTEM_TRAY_S0";
    xcb_intern_atom_reply_t *atom =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, uint16_t(name.size()), name.constData()), nullptr);
    if (!atom)
        return false;
    const xcb_atom_t selection = atom->atom;
    std::free(atom);
    if (selection == XCB_ATOM_NONE)
        return false;
    xcb_get_selection_owner_reply_t *owner =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr);
    const bool owned = owner && owner->owner != XCB_WINDOW_NONE;
    std::free(owner);
    return owned;
}

std::unique_ptr<PageScroller> X11Platform::makePageScroller()
{
    if (session == Session::xwayland)
        return nullptr;
    return makeX11PageScroller();
}

std::unique_ptr<HotKeyGrabber> X11Platform::makeHotKeyGrabber()
{
    // Without a connection every grab fails as unavailable.
    return std::make_unique<X11HotKeyGrabber>(session == Session::x11 ? X11Session::connection() : nullptr);
}

void X11Platform::installKeyNames()
{
    // Xwayland keeps the X keymap in step with the compositor's, so it names keys as well.
    Shortcut::setKeyTranslator(
        [](uint32_t code) { return KeyboardLayout(X11Session::connection()).keyText(code); });
}

Qt::WindowFlags X11Platform::overlayWindowFlags() const
{
    // Override-redirect: above panels and docks whatever the window manager, placed exactly,
    // never decorated; it then takes the keyboard itself.
    return Qt::X11BypassWindowManagerHint;
}

void X11Platform::showOverlay(QWidget &window, QScreen *screen, quint32 serverBackground)
{
    setServerBackground(window, serverBackground);
    if (screen)
        window.setGeometry(screen->geometry());
    window.show();
    // Without a window manager nothing raises or focuses the window for us.
    window.raise();
    window.activateWindow();
}

bool X11Platform::grabKeyboard(QWidget &window)
{
    // An override-redirect window never gets the focus from the window manager; the grab
    // sends every key to it while it is up, whoever had the focus before.
    return window.windowHandle() && window.isVisible() && window.windowHandle()->setKeyboardGrabEnabled(true);
}

void X11Platform::releaseKeyboard(QWidget &window)
{
    if (window.windowHandle())
        window.windowHandle()->setKeyboardGrabEnabled(false);
}

bool X11Platform::overlayHasKeyboard(const QWidget &, bool grabHeld) const
{
    // The grab is what brings every key here, before the focus change has even arrived
    // from the server and whatever a window manager does with the focus.
    return grabHeld;
}

Clipboard &X11Platform::clipboard()
{
    return systemClipboard();
}

QString X11Platform::connectionLost() const
{
    xcb_connection_t *c = X11Session::connection();
    const int error = c ? xcb_connection_has_error(c) : 0;
    if (error == 0)
        return {};
    return QStringLiteral("the X server went away (connection error %1)").arg(error);
}
