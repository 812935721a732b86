#include "overlay/CaptureSession.h"

#include "canvas/CanvasRenderer.h"
#include "overlay/SelectionGeometry.h"
#include "base/KeyCodes.h"

#include <cmath>

using namespace SelectionGeometry;

namespace {

CaptureSession::Outcome fromStep(const SelectionTracker::Step &step)
{
    using Request = CaptureSession::Outcome::Request;
    CaptureSession::Outcome o;
    o.recomputeCursors = step.recomputeCursors;
    o.refreshGuides = step.refreshGuides;
    o.closedHand = step.closedHand;
    o.rect = step.rect;
    switch (step.report) {
    case SelectionTracker::Report::none:
        break;
    case SelectionTracker::Report::select:
        o.request = Request::select;
        break;
    case SelectionTracker::Report::cancel:
        o.request = Request::cancel;
        break;
    case SelectionTracker::Report::resizeBegin:
        o.request = Request::adjustBegin;
        break;
    case SelectionTracker::Report::resize:
        o.request = Request::adjust;
        break;
    }
    return o;
}

CaptureSession::Outcome ask(CaptureSession::Outcome::Request r)
{
    CaptureSession::Outcome o;
    o.request = r;
    return o;
}

} // namespace

CaptureSession::CaptureSession(const QImage &frozen, QSizeF screen)
    : frozen_(frozen), tracker_(QRectF(QPointF(0, 0), screen))
{
    // One factor for both axes, pixel width over point width, as the crop uses.
    frozen_.setDevicePixelRatio(pixelScale(frozen_.width(), screen.width()));
}

QImage CaptureSession::crop(const QRectF &r) const
{
    if (frozen_.isNull())
        return {};
    const QSizeF points = bounds().size();
    const QRect pixels = cropPixels(r, points, frozen_.size());
    if (pixels.isEmpty())
        return {};
    QImage cut = frozen_.copy(pixels);
    if (cut.isNull())
        return {};
    cut.setDevicePixelRatio(pixelScale(frozen_.width(), points.width()));
    return cut;
}

std::optional<QRectF> CaptureSession::snapCandidate() const
{
    if (tracker_.selection || tracker_.dragStart || !tracker_.pointer)
        return std::nullopt;
    const QPointF p = *tracker_.pointer;
    for (auto it = windowFrames_.crbegin(); it != windowFrames_.crend(); ++it) {
        // Half-open like pixels: a frame holds its left and top edges, not its right and bottom.
        if (p.x() >= it->left() && p.x() < it->right() && p.y() >= it->top() && p.y() < it->bottom()) {
            const QRectF clipped = *it & bounds();
            if (clipped.isEmpty())
                return std::nullopt;
            return clipped;
        }
    }
    return std::nullopt;
}

bool CaptureSession::hover(QPointF p)
{
    return tracker_.hover(p);
}

CaptureSession::Outcome CaptureSession::press(QPointF p, bool command)
{
    return fromStep(tracker_.press(p, command));
}

CaptureSession::Outcome CaptureSession::drag(QPointF p)
{
    return fromStep(tracker_.drag(p));
}

CaptureSession::Outcome CaptureSession::release()
{
    return fromStep(tracker_.release());
}

CaptureSession::Outcome CaptureSession::rightPress(QPointF p) const
{
    if (annotating() && tracker_.selection->contains(p))
        return {};
    return ask(Outcome::Request::cancel);
}

bool CaptureSession::pressMakesMark(QPointF p, bool command) const
{
    return annotating() && CanvasKeys::pressReachesMarks(*tracker_.selection, p, command);
}

bool CaptureSession::begin(const QRectF &rect)
{
    const QRectF r = normalized(rect, bounds());
    if (!isUsable(r, minimumSelection))
        return false;
    QImage cut = crop(r);
    if (cut.isNull())
        return false;
    image_ = std::move(cut);
    tracker_.selection = r;
    // The eyedropper reads the selection's pixels, whatever they are after a reframe.
    document_.sampler = [this](QPointF p) -> std::optional<QColor> {
        const qreal dpr = image_.devicePixelRatio();
        const QPoint px(int(std::floor(p.x() * dpr)), int(std::floor(p.y() * dpr)));
        if (!image_.rect().contains(px))
            return std::nullopt;
        return QColor(image_.pixel(px));
    };
    // Every capture starts with the arrow and the first colour.
    document_.setTool(Tool::arrow);
    document_.setColor(Palette::colors()[0]);
    return true;
}

bool CaptureSession::reframe(const QRectF &rect, QPointF shift)
{
    if (!annotating())
        return false;
    const QRectF old = *tracker_.selection;
    const QRectF r = normalized(rect, bounds());
    QImage cut = isUsable(r, minimumResize) ? crop(r) : QImage();
    if (cut.isNull()) {
        tracker_.selection = old;
        return false;
    }
    document_.shift(shift);
    image_ = std::move(cut);
    tracker_.selection = r;
    return true;
}

CaptureSession::Outcome CaptureSession::key(uint32_t code, Qt::KeyboardModifiers modifiers,
                                            const QString &characters)
{
    using Request = Outcome::Request;
    if (document_.note()) {
        const bool command = CanvasKeys::commandHeld(modifiers);
        if (!command && (code == KeyCodes::returnKey || code == KeyCodes::keypadEnter)) {
            // Shift+Return is a new line, typed by the field.
            if (CanvasKeys::newLineInNote(modifiers))
                return ask(Request::noteKey);
            document_.commitNote();
            return {};
        }
        if (!command && code == KeyCodes::escape) {
            document_.dropNote();
            return {};
        }
        if (code == KeyCodes::tab)
            return {};
        return ask(Request::noteKey);
    }
    if (!annotating()) {
        // Before a selection: Esc leaves, W takes the window under the pointer.
        if (code == KeyCodes::escape)
            return ask(Request::cancel);
        if (!CanvasKeys::commandHeld(modifiers) && characters.toLower() == QLatin1String("w"))
            if (const std::optional<QRectF> frame = snapCandidate()) {
                Outcome o = ask(Request::select);
                o.rect = *frame;
                o.recomputeCursors = o.refreshGuides = true;
                return o;
            }
        return {};
    }

    const CanvasKeys::Request r = CanvasKeys::interpret(code, modifiers, characters);
    using Kind = CanvasKeys::Request::Kind;
    Outcome o;
    switch (r.kind) {
    case Kind::none:
        break;
    case Kind::exportImage:
        o.request = Request::exportImage;
        break;
    case Kind::saveAs:
        o.request = Request::saveAs;
        break;
    case Kind::cancel:
        o.request = Request::cancel;
        break;
    case Kind::undo:
        // In select mode Delete and Backspace remove the picked mark; Ctrl+Z still undoes.
        if (document_.selecting() && code != KeyCodes::z && document_.removeSelected()) {
            o.request = Request::undo;
            break;
        }
        document_.undo();
        o.request = Request::undo;
        break;
    case Kind::selectMode:
        document_.setSelecting(!document_.selecting());
        o.request = Request::selectMode;
        break;
    case Kind::redo:
        document_.redo();
        o.request = Request::redo;
        break;
    case Kind::smaller:
    case Kind::larger: {
        const MarkSize before = document_.size();
        document_.setSize(r.kind == Kind::smaller ? smaller(before) : larger(before));
        if (document_.size() != before)
            o.request = Request::size;
        break;
    }
    case Kind::pin:
        o.request = Request::pin;
        break;
    case Kind::eyedropper:
        document_.startPicking();
        o.request = Request::eyedropper;
        break;
    case Kind::nudge:
        o.request = Request::nudge;
        o.dx = r.dx;
        o.dy = r.dy;
        o.resize = r.resize;
        break;
    case Kind::tool:
        o.request = Request::tool;
        o.tool = r.tool;
        break;
    case Kind::readText:
        o.request = Request::readText;
        break;
    case Kind::color:
        o.request = Request::color;
        o.color = r.color;
        break;
    }
    return o;
}

CaptureSession::Outcome CaptureSession::wheel(int angleDelta)
{
    // Touchpads send parts of a notch; they add up.
    wheelRemainder_ += angleDelta;
    const int steps = wheelRemainder_ / 120;
    wheelRemainder_ -= steps * 120;
    const MarkSize before = document_.size();
    MarkSize size = before;
    for (int i = 0; i < std::abs(steps); ++i)
        size = steps > 0 ? larger(size) : smaller(size);
    document_.setSize(size);
    return size != before ? ask(Outcome::Request::size) : Outcome{};
}

std::optional<Picture> CaptureSession::renderPicture()
{
    document_.commitNote();
    if (image_.isNull())
        return std::nullopt;
    return Picture::render(image_, document_.marks(), document_.current());
}
