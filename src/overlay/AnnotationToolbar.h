#pragma once

#include <QUrl>
#include <QWidget>

#include <functional>

class QAbstractButton;
class QButtonGroup;
class QTimer;
class QToolButton;
class CreditLink;

// The floating toolbar of the capture overlay: the tool picker (segment = the tool's raw
// value), the colour picker (segment = the palette index), undo, read text, cancel, "Copy ␣",
// "Lưu… ↩" and, under them, the credit link, on a translucent rounded panel. It keeps no
// state of its own: the controller selects the segments with setTool / setColor, and hears
// the user through the on… callbacks. None of its buttons takes the keyboard focus, so the
// canvas keeps it; the controller refocuses the canvas after onTool, onColor and onUndo.
//
// Geometry is in widget coordinates (points, y down); its size is fixed at construction
// (sizeHint). The controller places it with toolbarOrigin(), in overlay space.
class AnnotationToolbar : public QWidget {
    Q_OBJECT
public:
    explicit AnnotationToolbar(QWidget *parent = nullptr);

    // Check a segment without calling onTool / onColor. Values outside 0-7 / 0-5 are ignored.
    void setTool(int raw);
    void setColor(int index);
    // The size segment (MarkSize's raw value 0-2); redo's button is enabled only when there
    // is something to redo.
    void setMarkSize(int raw);
    void setRedoEnabled(bool enabled);
    // Whether the select-mode button is lit (no tool segment is, then).
    void setSelecting(bool on);
    // The face of the custom colour button: the last colour chosen in the colour panel.
    // setColor(-1) leaves no palette chip checked (a custom or picked colour is in use);
    // other values outside 0-5 are ignored.
    void setCustomColor(const QColor &color);
    int markSize() const;
    // The checked segments; -1 when none is.
    int tool() const;
    int color() const;

    // The user's clicks. An absent callback makes its button do nothing.
    std::function<void(int raw)> onTool;
    std::function<void(int index)> onColor;
    std::function<void()> onUndo;
    std::function<void()> onRedo;
    std::function<void(int raw)> onSize;
    std::function<void()> onPin;
    std::function<void()> onCustomColor;
    std::function<void()> onSelectMode;
    std::function<void()> onEyedropper;
    // Read the text and codes of the selection (D).
    std::function<void()> onReadText;
    std::function<void()> onCancel;
    std::function<void()> onCopy;
    std::function<void()> onSave;
    // After the credit link has opened the maker's home page (or found its address
    // unusable): the controller closes the overlay.
    std::function<void()> onCredit;

    // How the credit link opens an address; QDesktopServices by default (tests replace it).
    std::function<void(const QUrl &)> openUrl;

    // While text is being read: the button turns into a turning ring and says so; clicking
    // it again does nothing.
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
    QToolButton *cancelButton() const { return cancel_; }
    QToolButton *copyButton() const { return copy_; }
    QToolButton *saveButton() const { return save_; }
    CreditLink *creditLink() const { return credit_; }

    static constexpr int cornerRadius = 8;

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
    QTimer *busyTimer_ = nullptr;
    int busyStep_ = 0;
    QToolButton *cancel_ = nullptr;
    QToolButton *copy_ = nullptr;
    QToolButton *save_ = nullptr;
    CreditLink *credit_ = nullptr;
};
