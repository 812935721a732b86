// SPDX-License-Identifier: GPL-3.0-or-later
// The program with one known fault, named by TESSEL_FAULT, for the self-check's failure
// tests: they show that `--selftest` notices when the overlay misbehaves. The faults are
// made from outside, through the overlay's own signals, so the shipped program has no
// switch for them.
//   canvas-stays-visible     the canvas stays on screen while the selection is dragged
//   marks-follow-selection   after a resize the marks move with the selection's corner
#include "app/SessionPlatform.h"
#include "app/AppDelegate.h"
#include "app/AppMain.h"
#include "base/Preferences.h"
#include "overlay/CanvasView.h"
#include "overlay/BackdropView.h"
#include "overlay/OverlayController.h"
#include "overlay/SelectionGeometry.h"

#include <cstdio>
#include <memory>
#include <optional>

namespace {

// Connected after the controller's own connections, these run after them.
void breakCanvasHiding(OverlayController &overlay)
{
    QObject::connect(overlay.backdrop(), &BackdropView::adjustStarted, &overlay, [&overlay] {
        if (CanvasView *canvas = overlay.canvas())
            canvas->show();
    });
}

void breakMarksStayingPut(OverlayController &overlay)
{
    auto before = std::make_shared<std::optional<QRectF>>();
    QObject::connect(overlay.backdrop(), &BackdropView::adjustStarted, &overlay,
                     [&overlay, before] { *before = overlay.canvasFrame(); });
    QObject::connect(overlay.backdrop(), &BackdropView::adjusted, &overlay, [&overlay, before](QRectF) {
        const std::optional<QRectF> after = overlay.canvasFrame();
        CanvasView *canvas = overlay.canvas();
        // Undo the shift that kept the marks in place on the screen.
        if (canvas && *before && after && **before != *after) {
            AnnotationDocument &doc = overlay.session().document();
            doc.shift(-SelectionGeometry::reframeShift(**before, *after));
            doc.takeDamage();
            canvas->update();
        }
    });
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
            auto overlay = std::make_unique<OverlayController>(shot, screen, sessionPlatform(), Preferences::standard());
            breakIt(*overlay);
            return overlay;
        };
        app.setCaptureBackend(std::move(backend));
    });
}
