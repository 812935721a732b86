// SPDX-License-Identifier: GPL-3.0-or-later
#include "overlay/CaptureSession.h"

#include "canvas/CanvasKeys.h"
#include "canvas/CanvasRenderer.h"
#include "overlay/SelectionGeometry.h"
#include "base/KeyCodes.h"

#include <cmath>

using namespace SelectionGeometry;

namespace {

// The rect is copied whatever the report is, but BackdropView reads it only for select and adjust.
// A step without a report still carries its cursor and guide flags.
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

} // namespace

// The tracker's bounds start at (0, 0) in points. Setting the ratio on the member leaves the
// caller's QImage with its own, since QImage is implicitly shared and detaches on write.
CaptureSession::CaptureSession(const QImage &frozen, QSizeF screen)
    : frozen_(frozen), tracker_(QRectF(QPointF(0, 0), screen))
{
    // One factor for both axes, pixel width over point width, as the crop uses.
    frozen_.setDevicePixelRatio(pixelScale(frozen_.width(), screen.width()));
}

QImage CaptureSession::crop(const QRectF &r) const
{
    if (cropper_)
        return cropper_(r);
    if (frozen_.isNull())
        return {};
    const QSizeF points = bounds().size();
    const QRect pixels = cropPixels(r, points, frozen_.size()) & frozen_.rect();
    if (pixels.isEmpty())
        return {};
    QImage cut;
    if (frozen_.depth() % 8 == 0) {
        // The selection's pixels where they are, in the frozen screen: no copy, whatever the
        // selection's size. The view holds a copy of the frozen image, so the pixels stay for
        // as long as any copy of the view lives (a picture on the clipboard, a pin), and it is
        // read-only: whatever writes to it gets pixels of its own.
        auto *held = new QImage(frozen_);
        const uchar *first =
            held->constBits() + pixels.y() * held->bytesPerLine() + pixels.x() * (held->depth() / 8);
        cut = QImage(
            first, pixels.width(), pixels.height(), held->bytesPerLine(), held->format(),
            [](void *image) { delete static_cast<QImage *>(image); }, held);
        if (cut.isNull())
            delete held;
    } else {
        cut = frozen_.copy(pixels);
    }
    if (cut.isNull())
        return {};
    cut.setDevicePixelRatio(pixelScale(frozen_.width(), points.width()));
    return cut;
}

bool CaptureSession::viewsFrozen(const QImage &image) const
{
    const uchar *bits = image.constBits(), *from = frozen_.constBits();
    return bits && from && bits >= from && bits < from + frozen_.sizeInBytes();
}

// Offers a window only while aiming: with a selection, a drag under way or no known pointer there
// is none.
std::optional<QRectF> CaptureSession::snapCandidate() const
{
    if (tracker_.selection || tracker_.dragStart || !tracker_.pointer)
        return std::nullopt;
    const QPointF p = *tracker_.pointer;
    // Walked from the back, so where frames overlap the last one in the list wins. For two frames
    // side by side, 0-100 and 100-200, x = 100 belongs to the second alone.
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
    Outcome o;
    if (!annotating() || !tracker_.selection->contains(p))
        o.request = Outcome::Request::cancel;
    return o;
}

bool CaptureSession::pressMakesMark(QPointF p, bool command) const
{
    // A whole picture has no edges to drag: every press is the marks'.
    if (wholePicture_)
        return annotating();
    if (!annotating() || command)
        return false;
    const QRectF &f = *tracker_.selection;
    if (!f.contains(p))
        return false;
    for (const QPointF &c : {f.topLeft(), f.topRight(), f.bottomLeft(), f.bottomRight()})
        if (std::abs(p.x() - c.x()) <= markCornerReach && std::abs(p.y() - c.y()) <= markCornerReach)
            return false;
    return f.adjusted(markEdgeReach, markEdgeReach, -markEdgeReach, -markEdgeReach).contains(p);
}

bool CaptureSession::begin(const QRectF &rect)
{
    const QRectF r = normalized(rect, bounds());
    if (!isUsable(r, minimumSelection))
        return false;
    QImage cut = crop(r);
    if (cut.isNull())
        return false;
    startAnnotating(std::move(cut), r);
    return true;
}

bool CaptureSession::beginWhole()
{
    if (frozen_.isNull())
        return false;
    wholePicture_ = true;
    // The picture itself, shared, not a copy of it.
    startAnnotating(frozen_, bounds());
    return true;
}

void CaptureSession::startAnnotating(QImage image, const QRectF &selection)
{
    image_ = std::move(image);
    tracker_.selection = selection;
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
}

bool CaptureSession::reframe(const QRectF &rect, QPointF shift)
{
    if (!annotating() || wholePicture_)
        return false;
    const QRectF old = *tracker_.selection;
    const QRectF r = normalized(rect, bounds());
    QImage cut = isUsable(r, minimumResize) ? crop(r) : QImage();
    if (cut.isNull()) {
        tracker_.selection = old;
        return false;
    }
    document_.shift(shift);
    // Every mark moved, in the history too: no kept layer is asked for again.
    if (!shift.isNull())
        markCache_.clear();
    image_ = std::move(cut);
    tracker_.selection = r;
    return true;
}

Effects CaptureSession::adjustSelection(const QRectF &rect)
{
    if (!annotating() || wholePicture_)
        return {};
    const QRectF old = *tracker_.selection;
    Effects e = Effect::layout;
    if (reframe(rect, reframeShift(old, normalized(rect, bounds()))))
        e |= Effect::repaint;
    return e;
}

Effects CaptureSession::key(uint32_t code, Qt::KeyboardModifiers modifiers, const QString &characters)
{
    if (document_.note()) {
        const bool command = CanvasKeys::commandHeld(modifiers);
        if (!command && (code == KeyCodes::returnKey || code == KeyCodes::keypadEnter)) {
            // Shift+Return is a new line, typed by the field.
            if (CanvasKeys::newLineInNote(modifiers))
                return Effect::noteKey;
            document_.commitNote();
            return Effect::repaint;
        }
        if (!command && code == KeyCodes::escape) {
            document_.dropNote();
            return Effect::repaint;
        }
        if (code == KeyCodes::tab)
            return {};
        return Effect::noteKey;
    }
    if (!annotating()) {
        // Before a selection: Esc leaves, W takes the window under the pointer.
        if (code == KeyCodes::escape)
            return Effect::close;
        if (!CanvasKeys::commandHeld(modifiers) && characters.toLower() == QLatin1String("w"))
            if (const std::optional<QRectF> frame = snapCandidate()) {
                Effects e = Effect::select;
                e.rect = *frame;
                return e;
            }
        return {};
    }
    if (const std::optional<Command> c = CanvasKeys::interpret(code, modifiers, characters))
        return apply(*c);
    return {};
}

Effects CaptureSession::apply(const Command &c)
{
    using Kind = Command::Kind;
    if (c.kind == Kind::cancel)
        return Effect::close;
    if (!annotating())
        return {};
    switch (c.kind) {
    case Kind::tool:
        document_.setTool(c.tool); // keeps an open note, leaves select mode
        return Effect::repaint;
    case Kind::color:
        if (c.color < 0 || c.color >= Palette::colors().size())
            return {};
        // An open note takes the colour, and typing goes on in it.
        document_.setColor(Palette::colors()[c.color]);
        return Effect::repaint;
    case Kind::customColor:
        if (!c.customColor.isValid())
            return {};
        document_.setColor(c.customColor);
        return Effects(Effect::repaint) | Effect::storeColor;
    case Kind::size:
        document_.setSize(c.size);
        return Effects(Effect::repaint) | Effect::storeSize;
    case Kind::sizeStep: {
        const MarkSize before = document_.size();
        MarkSize size = before;
        for (int i = 0; i < std::abs(c.steps); ++i)
            size = c.steps > 0 ? larger(size) : smaller(size);
        if (size == before)
            return {};
        document_.setSize(size);
        return Effects(Effect::repaint) | Effect::storeSize;
    }
    case Kind::undo:
        document_.undo();
        return Effect::repaint;
    case Kind::redo:
        document_.redo();
        return Effect::repaint;
    case Kind::deleteMark:
        // In select mode Delete and Backspace remove the picked mark; else they undo.
        if (!document_.selecting() || !document_.removeSelected())
            document_.undo();
        return Effect::repaint;
    case Kind::selectMode:
        document_.setSelecting(!document_.selecting());
        return Effect::repaint;
    case Kind::eyedropper:
        document_.startPicking();
        return Effect::repaint;
    case Kind::colorPanel:
        return Effect::openColorPanel;
    case Kind::nudge:
        return adjustSelection(nudged(*tracker_.selection, c.dx, c.dy, c.resize, bounds()));
    case Kind::readText:
        return Effect::readText;
    case Kind::pin:
        return Effect::pin;
    case Kind::longCapture:
        return Effect::longCapture;
    case Kind::exportImage:
        return Effect::exportImage;
    case Kind::saveAs:
        return Effect::saveAs;
    case Kind::cancel:
        return Effect::close;
    }
    return {};
}

std::optional<Picture> CaptureSession::renderPicture()
{
    document_.commitNote();
    if (image_.isNull())
        return std::nullopt;
    return Picture::render(image_, document_.marks(), document_.current(), &markCache_);
}

Effects CaptureSession::quickSaveFailed(SaveFailure failure)
{
    if (!annotating())
        return {};
    saveFailure_ = std::move(failure);
    return Effect::saveFailed;
}
