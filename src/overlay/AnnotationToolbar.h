// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "export/SaveSettings.h"

#include "canvas/Command.h"

#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;
class QButtonGroup;
class QTimer;
class QToolButton;
class CreditLink;

// The floating toolbar of the capture overlay: the tool picker, the sizes, the colour picker
// (segment = the palette index) with the colour panel and the eyedropper, undo, redo, pin,
// read text, cancel, "Copy ␣", "Lưu… ↩" and, under them, the credit link, on a translucent
// rounded panel. It keeps no state of its own: the controller selects the segments with
// setTool / setColor / setMarkSize, and every click is a Command, emitted by
// commandRequested: the same one the key of the same request asks for. None of its buttons
// takes the keyboard focus; the overlay's keys go to the capture session whatever is clicked.
//
// Geometry is in widget coordinates (points, y down); its size is fixed at construction
// (sizeHint). The controller places it with toolbarOrigin(), in overlay space.
class AnnotationToolbar : public QWidget {
    Q_OBJECT
public:
    explicit AnnotationToolbar(QWidget *parent = nullptr);

    // Check a segment without emitting anything.
    void setTool(Tool tool);
    // The palette chip `index`; -1 leaves no chip checked (a custom or picked colour is in
    // use); other values outside the palette are ignored.
    void setColor(int index);
    void setMarkSize(MarkSize size);
    // Redo's button is enabled only when there is something to redo.
    void setRedoEnabled(bool enabled);
    // Whether the select-mode button is lit (no tool segment is, then).
    void setSelecting(bool on);
    // The face of the custom colour button: the last colour chosen in the colour panel.
    void setCustomColor(const QColor &color);
    // The checked segments; nothing (or -1 for the colour) when none is.
    std::optional<MarkSize> markSize() const;
    std::optional<Tool> tool() const;
    int color() const;

    // How the credit link opens an address; QDesktopServices by default (tests replace it).
    std::function<void(const QUrl &)> openUrl;

    // While text is being read: the button turns into a turning ring and says so; clicking
    // it again asks for nothing.
    void setReadingText(bool busy);
    bool readingText() const { return busyTimer_ != nullptr; }

    // The pieces, for the controller and for tests.
    QButtonGroup *toolGroup() const { return tools_; }
    QButtonGroup *colorGroup() const { return colors_; }
    QToolButton *undoButton() const { return undo_; }
    QToolButton *redoButton() const { return redo_; }
    QButtonGroup *sizeGroup() const { return sizes_; }
    QToolButton *pinButton() const { return pin_; }
    QToolButton *customColorButton() const { return custom_; }
    QToolButton *selectButton() const { return select_; }
    QToolButton *eyedropperButton() const { return eyedropper_; }
    QToolButton *readTextButton() const { return readText_; }
    QToolButton *longCaptureButton() const { return longCapture_; }
    QToolButton *cancelButton() const { return cancel_; }
    QToolButton *copyButton() const { return copy_; }
    // The copy button's text and tip say what Space does (the saving settings).
    void setSpaceAction(SaveSettings::SpaceAction action);
    QToolButton *saveButton() const { return save_; }
    CreditLink *creditLink() const { return credit_; }

    static constexpr int cornerRadius = 8;

signals:
    // A click: a segment picks a tool, a colour or a size; the custom chip asks for the colour
    // panel; the others for what their keys ask for (undo, redo, selectMode, eyedropper, pin,
    // readText, longCapture, cancel, exportImage, saveAs). The credit link opens the maker's home page
    // first (openUrl), then asks to cancel: the overlay closes.
    void commandRequested(const Command &command);

protected:
    void paintEvent(QPaintEvent *event) override;
    // The panel swallows the mouse: a click between its buttons must not reach the backdrop
    // underneath and start a new selection.
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void openSite();

    QButtonGroup *tools_ = nullptr;
    QButtonGroup *colors_ = nullptr;
    QToolButton *undo_ = nullptr;
    QToolButton *redo_ = nullptr;
    QButtonGroup *sizes_ = nullptr;
    QToolButton *pin_ = nullptr;
    QToolButton *custom_ = nullptr;
    QToolButton *select_ = nullptr;
    QToolButton *eyedropper_ = nullptr;
    QToolButton *readText_ = nullptr;
    QToolButton *longCapture_ = nullptr;
    QTimer *busyTimer_ = nullptr;
    int busyStep_ = 0;
    QToolButton *cancel_ = nullptr;
    QToolButton *copy_ = nullptr;
    QToolButton *save_ = nullptr;
    CreditLink *credit_ = nullptr;
};
