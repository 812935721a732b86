// The program with one known fault, named by TESSEL_FAULT, for the self-check's failure
// tests: they show that `--selftest` notices when the overlay misbehaves. The faults are
// made from outside, through the overlay's own callbacks, so the shipped program has no
// switch for them.
//   canvas-stays-visible     the canvas stays on screen while the selection is dragged
//   marks-follow-selection   after a resize the marks move with the selection's corner
#include "app/SessionPlatform.h"
#include "app/AppDelegate.h"
#include "app/AppMain.h"
#include "overlay/CanvasView.h"
#include "overlay/BackdropView.h"
#include "overlay/OverlayController.h"
#include "overlay/SelectionGeometry.h"

#include <cstdio>

namespace {

void breakCanvasHiding(OverlayController &overlay)
{
    BackdropView *backdrop = overlay.backdrop();
    backdrop->onResizeBegin = [begin = std::move(backdrop->onResizeBegin), &overlay] {
        if (begin)
            begin();
        if (CanvasView *canvas = overlay.canvas())
            canvas->show();
    };
}

void breakMarksStayingPut(OverlayController &overlay)
{
    BackdropView *backdrop = overlay.backdrop();
    backdrop->onResize = [resize = std::move(backdrop->onResize), &overlay](QRectF r) {
        const std::optional<QRectF> before = overlay.canvasFrame();
        if (resize)
            resize(r);
        const std::optional<QRectF> after = overlay.canvasFrame();
        CanvasView *canvas = overlay.canvas();
        // Undo the shift that kept the marks in place on the screen.
        if (canvas && before && after && *before != *after)
            canvas->reframe(canvas->image(), -SelectionGeometry::reframeShift(*before, *after));
    };
}

} // namespace

int main(int argc, char **argv)
{
    const QByteArray fault = qgetenv("TESSEL_FAULT");
    void (*breakIt)(OverlayController &) = nullptr;
    if (fault == "canvas-stays-visible")
        breakIt = breakCanvasHiding;
    else if (fault == "marks-follow-selection")
        breakIt = breakMarksStayingPut;
    else {
        std::fprintf(stderr, "faulty_tessel: unknown TESSEL_FAULT '%s'\n", fault.constData());
        return 2;
    }
    return tesselMain(argc, argv, [breakIt](AppDelegate &app) {
        CaptureBackend backend = app.captureBackend();
        backend.makeOverlay = [breakIt](const Grab &shot, QScreen *screen) -> std::unique_ptr<CaptureOverlay> {
            auto overlay = std::make_unique<OverlayController>(shot, screen, sessionPlatform());
            breakIt(*overlay);
            return overlay;
        };
        app.setCaptureBackend(std::move(backend));
    });
}
