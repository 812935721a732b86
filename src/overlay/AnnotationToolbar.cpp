// SPDX-License-Identifier: GPL-3.0-or-later
#include "overlay/AnnotationToolbar.h"

#include "BuildSettings.h"
#include "canvas/Annotation.h"
#include "overlay/CreditLink.h"
#include "overlay/ToolbarIcons.h"
#include "base/Brand.h"

#include <QButtonGroup>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Builds the floating annotation panel, paints it and turns its clicks into Command values. The
// constructor makes the segment wells and buttons, then wires them to commandRequested. What is
// lit comes back through the setters, which check segments without emitting, so a document update
// never loops round as a new command. Button group ids carry the meaning: a tool's raw value, a
// palette index or a mark size. The select-mode button sits beside the tools but outside their
// group, so setTool has to run before setSelecting for the two to read as one picker.
struct ToolFace {
    Tool tool;
    const char *text; // the tooltip and the accessible name
};

// In raw-value order: the segment index is the tool's raw value.
constexpr ToolFace toolFaces[] = {
    {Tool::pen, QT_TRANSLATE_NOOP("AnnotationToolbar", "Bút (P)")},
    {Tool::highlight, QT_TRANSLATE_NOOP("AnnotationToolbar", "Bút dạ quang (H)")},
    {Tool::rect, QT_TRANSLATE_NOOP("AnnotationToolbar", "Khung (R)")},
    {Tool::ellipse, QT_TRANSLATE_NOOP("AnnotationToolbar", "Khoanh tròn (O)")},
    {Tool::arrow, QT_TRANSLATE_NOOP("AnnotationToolbar", "Mũi tên (A)")},
    {Tool::text, QT_TRANSLATE_NOOP("AnnotationToolbar", "Chữ (T)")},
    {Tool::number, QT_TRANSLATE_NOOP("AnnotationToolbar", "Đánh số (N)")},
    {Tool::blur, QT_TRANSLATE_NOOP("AnnotationToolbar", "Làm mờ, che thông tin (B)")},
};

// The dark HUD look. Segments sit in a faint rounded well; the checked one is lit.
const char *panelStyle = R"(
QWidget#segments { background: rgba(255, 255, 255, 20); border-radius: 6px; }
QToolButton { color: rgba(255, 255, 255, 235); background: transparent; border: none;
              border-radius: 5px; padding: 0px; }
QToolButton:hover { background: rgba(255, 255, 255, 30); }
QToolButton:checked { background: rgba(255, 255, 255, 64); }
QToolButton:pressed { background: rgba(255, 255, 255, 80); }
QToolButton#undo, QToolButton#redo, QToolButton#pin, QToolButton#readText, QToolButton#longCapture, QToolButton#cancel,
QToolButton#copy, QToolButton#save { background: rgba(255, 255, 255, 32); }
QToolButton#undo:hover, QToolButton#redo:hover, QToolButton#pin:hover, QToolButton#readText:hover, QToolButton#longCapture:hover,
QToolButton#cancel:hover, QToolButton#copy:hover, QToolButton#save:hover { background: rgba(255, 255, 255, 52); }
QToolButton#undo:pressed, QToolButton#redo:pressed, QToolButton#pin:pressed, QToolButton#readText:pressed, QToolButton#longCapture:pressed,
QToolButton#cancel:pressed, QToolButton#copy:pressed, QToolButton#save:pressed { background: rgba(255, 255, 255, 84); }
QToolButton#redo:disabled { color: rgba(255, 255, 255, 90); background: rgba(255, 255, 255, 14); }
QToolButton#readText[busy="true"] { background: rgba(255, 255, 255, 84); }
QToolButton#copy, QToolButton#save { padding: 0px 8px; }
)";

// Segments are 22 high in a well with a 1-point rim; the buttons beside them match the well.
constexpr QSize segmentSize(26, 22);
constexpr QSize buttonSize(26, 24);
constexpr QSize glyphSize(16, 16);

// The object name is what the style sheet's #undo, #copy and similar rules match, so renaming a
// button here silently drops its look. Segments share plain names such as "tool" or "size" and
// fall back to the transparent QToolButton rule. The parent owns the button.
QToolButton *makeButton(QWidget *parent, const char *name)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    // The canvas keeps the keyboard whatever is clicked here.
    b->setFocusPolicy(Qt::NoFocus);
    b->setAutoRaise(true);
    b->setCursor(Qt::ArrowCursor);
    return b;
}

// Makes an empty well with a horizontal row and sets the group exclusive; the caller adds each
// button twice, to the row for its place and to the group for its id. A button put only in the row
// looks like a segment but takes no part in the exclusive choice.
QWidget *makeSegments(QWidget *parent, const char *name, QButtonGroup *group)
{
    auto *well = new QWidget(parent);
    // Each well has the same object name so that one style rule covers them; the "picker" property
    // tells them apart.
    well->setObjectName(QStringLiteral("segments"));
    well->setProperty("picker", QLatin1String(name));
    well->setAttribute(Qt::WA_StyledBackground);
    auto *row = new QHBoxLayout(well);
    row->setContentsMargins(1, 1, 1, 1);
    row->setSpacing(0);
    group->setExclusive(true);
    return well;
}

} // namespace

AnnotationToolbar::AnnotationToolbar(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("annotationToolbar"));
    setFocusPolicy(Qt::NoFocus);
    // A widget without a cursor of its own shows its parent's, so a cross or resize cursor set
    // underneath would otherwise appear over the panel.
    setCursor(Qt::ArrowCursor);
    // Set on the toolbar, the sheet applies to its child widgets too, including those created
    // below.
    setStyleSheet(QString::fromUtf8(panelStyle));
    // The default is in place before any click can arrive; a caller may replace it, or empty it,
    // in which case openSite opens nothing.
    openUrl = [](const QUrl &url) { QDesktopServices::openUrl(url); };

    // Tool picker.
    tools_ = new QButtonGroup(this);
    QWidget *toolWell = makeSegments(this, "tools", tools_);
    for (const ToolFace &face : toolFaces) {
        QToolButton *b = makeButton(toolWell, "tool");
        const QString text = tr(face.text);
        b->setCheckable(true);
        b->setIcon(ToolbarIcons::tool(face.tool));
        b->setIconSize(glyphSize);
        b->setFixedSize(segmentSize);
        // The text tool's tooltip also gives the keys of the note being typed.
        b->setToolTip(face.tool == Tool::text
                          ? text + QLatin1Char('\n') +
                                tr("Enter: xong · Shift+Enter: xuống dòng · Esc: bỏ ghi chú")
                          : text);
        b->setAccessibleName(text);
        toolWell->layout()->addWidget(b);
        // The raw value is the id, so the click handler gets the tool back with toolFromRaw and
        // setTool finds the segment with the same number.
        tools_->addButton(b, rawValue(face.tool));
    }

    // Select mode, after the tools: pick a placed mark to move, recolour, resize or delete.
    select_ = makeButton(toolWell, "select");
    // Checkable but not in tools_: a click toggles this button by itself without unchecking the
    // lit tool. The two agree again when setSelecting is called with the document's mode.
    select_->setCheckable(true);
    select_->setIcon(ToolbarIcons::select());
    select_->setIconSize(glyphSize);
    select_->setFixedSize(segmentSize);
    select_->setToolTip(tr("Chọn, di chuyển, xoá nét đã vẽ (V)"));
    select_->setAccessibleName(select_->toolTip());
    toolWell->layout()->addWidget(select_);

    // Colour picker: chips 1 to 6, matching the digit keys of the canvas.
    colors_ = new QButtonGroup(this);
    QWidget *colorWell = makeSegments(this, "colors", colors_);
    const QList<QColor> &palette = Palette::colors();
    for (int i = 0; i < palette.size(); ++i) {
        QToolButton *b = makeButton(colorWell, "color");
        const QString text = tr("Màu (%1)").arg(i + 1);
        b->setCheckable(true);
        b->setIcon(ToolbarIcons::swatch(palette[i]));
        b->setIconSize(QSize(ToolbarIcons::swatchSize, ToolbarIcons::swatchSize));
        b->setFixedSize(QSize(22, segmentSize.height()));
        b->setToolTip(text);
        b->setAccessibleName(text);
        colorWell->layout()->addWidget(b);
        // The id is the zero-based palette index while the label counts from one: the chip
        // labelled 3 has i = 2 and asks for pickColor(2).
        colors_->addButton(b, i);
    }

    // Any colour: the colour panel, and the eyedropper over the picture.
    custom_ = makeButton(colorWell, "custom");
    // An invalid colour stands for "none chosen yet" until setCustomColor gives the button a face.
    // The button is neither checkable nor in colors_, so clicking it leaves the lit chip as it
    // was.
    custom_->setIcon(ToolbarIcons::customSwatch(QColor()));
    custom_->setIconSize(QSize(ToolbarIcons::swatchSize, ToolbarIcons::swatchSize));
    custom_->setFixedSize(QSize(22, segmentSize.height()));
    custom_->setToolTip(tr("Màu tự chọn…"));
    custom_->setAccessibleName(custom_->toolTip());
    colorWell->layout()->addWidget(custom_);
    eyedropper_ = makeButton(colorWell, "eyedropper");
    eyedropper_->setIcon(ToolbarIcons::eyedropper());
    eyedropper_->setIconSize(glyphSize);
    eyedropper_->setFixedSize(QSize(22, segmentSize.height()));
    eyedropper_->setToolTip(tr("Lấy màu từ ảnh (I)"));
    eyedropper_->setAccessibleName(eyedropper_->toolTip());
    colorWell->layout()->addWidget(eyedropper_);

    undo_ = makeButton(this, "undo");
    undo_->setIcon(ToolbarIcons::undo());
    undo_->setIconSize(glyphSize);
    undo_->setFixedSize(buttonSize);
    undo_->setAccessibleName(tr("Undo"));
    undo_->setToolTip(tr("Hoàn tác (Ctrl+Z)"));

    redo_ = makeButton(this, "redo");
    redo_->setIcon(ToolbarIcons::redo());
    redo_->setIconSize(glyphSize);
    redo_->setFixedSize(buttonSize);
    redo_->setAccessibleName(tr("Làm lại"));
    redo_->setToolTip(tr("Làm lại (Ctrl+Shift+Z hoặc Ctrl+Y)"));
    // Starts disabled, as nothing has been undone yet; setRedoEnabled changes it later. Undo has
    // no such switch and stays clickable.
    redo_->setEnabled(false);

    // Sizes of the next mark (and of a chosen one): a dot of each stroke width.
    sizes_ = new QButtonGroup(this);
    QWidget *sizeWell = makeSegments(this, "sizes", sizes_);
    // Indexed by int(size), so the tips must stay in the order of the MarkSize values: value 1
    // takes the middle tip. A new size needs a tip here, or the loop reads past the end of the
    // array.
    const QString sizeTips[] = {tr("Nét nhỏ ([)"), tr("Nét vừa"), tr("Nét lớn (])")};
    for (MarkSize size : allSizes) {
        QToolButton *b = makeButton(sizeWell, "size");
        b->setCheckable(true);
        b->setIcon(ToolbarIcons::size(strokeScale(size)));
        b->setIconSize(glyphSize);
        b->setFixedSize(QSize(22, segmentSize.height()));
        b->setToolTip(sizeTips[int(size)]);
        b->setAccessibleName(sizeTips[int(size)]);
        sizeWell->layout()->addWidget(b);
        // The id is also used as a position in allSizes by the click handler and by markSize(), so
        // the enum values have to match the order of that list.
        sizes_->addButton(b, int(size));
    }

    pin_ = makeButton(this, "pin");
    pin_->setIcon(ToolbarIcons::pin());
    pin_->setIconSize(glyphSize);
    pin_->setFixedSize(buttonSize);
    pin_->setAccessibleName(tr("Ghim"));
    pin_->setToolTip(tr("Ghim ảnh lên màn hình (G)"));

    readText_ = makeButton(this, "readText");
    readText_->setIcon(ToolbarIcons::readText());
    readText_->setIconSize(glyphSize);
    readText_->setFixedSize(buttonSize);
    readText_->setAccessibleName(tr("Đọc chữ"));
    readText_->setToolTip(tr("Đọc chữ và mã QR trong vùng chọn (D)"));

    longCapture_ = makeButton(this, "longCapture");
    longCapture_->setIcon(ToolbarIcons::longCapture());
    longCapture_->setIconSize(glyphSize);
    longCapture_->setFixedSize(buttonSize);
    longCapture_->setAccessibleName(tr("Chụp cuộn"));
    longCapture_->setToolTip(tr("Cuộn trang trong vùng chọn và ghép thành một ảnh dài (S)"));

    cancel_ = makeButton(this, "cancel");
    cancel_->setIcon(ToolbarIcons::cancel());
    cancel_->setIconSize(glyphSize);
    cancel_->setFixedSize(buttonSize);
    cancel_->setAccessibleName(tr("Huỷ"));
    cancel_->setToolTip(tr("Huỷ (Esc)"));

    copy_ = makeButton(this, "copy");
    copy_->setText(tr("Copy ␣"));
    copy_->setAccessibleName(copy_->text());
    copy_->setToolTip(tr("Copy vào clipboard + lưu nhanh (Space hoặc Ctrl+C)"));
    // Only the height is fixed; the width follows the label, which setSpaceAction can change.
    copy_->setFixedHeight(buttonSize.height());

    save_ = makeButton(this, "save");
    save_->setText(tr("Lưu… ↩"));
    save_->setAccessibleName(save_->text());
    save_->setToolTip(tr("Lưu với tên và thư mục tự chọn (Enter)"));
    save_->setFixedHeight(buttonSize.height());

    credit_ = new CreditLink(QString::fromUtf8(build::makerHandle), this);

    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    // This list alone decides the order from left to right, whatever order the pieces were made
    // in: sizes come before colours here. The casts give the braced list a single element type,
    // without which it would not compile.
    for (QWidget *w :
         {toolWell, sizeWell, colorWell, static_cast<QWidget *>(undo_), static_cast<QWidget *>(redo_),
          static_cast<QWidget *>(pin_), static_cast<QWidget *>(readText_), static_cast<QWidget *>(longCapture_),
          static_cast<QWidget *>(cancel_),
          static_cast<QWidget *>(copy_), static_cast<QWidget *>(save_)})
        row->addWidget(w);

    auto *column = new QVBoxLayout(this);
    // The column's insets are the panel's inner margin: top 5, left 6, bottom 4, right 8.
    column->setContentsMargins(6, 5, 8, 4);
    column->setSpacing(2);
    // Ties the widget's size to the layout's size hint, so it can't be resized by hand and follows
    // its contents, such as a new label on the copy button.
    column->setSizeConstraint(QLayout::SetFixedSize);
    column->addLayout(row);
    column->addWidget(credit_, 0, Qt::AlignRight);

    using Kind = Command::Kind;
    // idClicked comes from a click and not from setChecked, which is why the setters can light a
    // segment without sending a command.
    connect(tools_, &QButtonGroup::idClicked, this, [this](int id) {
        if (const std::optional<Tool> t = toolFromRaw(id))
            emit commandRequested(Command::pickTool(*t));
    });
    connect(colors_, &QButtonGroup::idClicked, this,
            [this](int id) { emit commandRequested(Command::pickColor(id)); });
    // The range check guards the array access, as the id is used directly as an index.
    connect(sizes_, &QButtonGroup::idClicked, this, [this](int id) {
        if (id >= 0 && id < int(allSizes.size()))
            emit commandRequested(Command::pickSize(allSizes[size_t(id)]));
    });
    // Buttons whose click asks for a fixed command with no argument. Read text is left out because
    // its click depends on whether a reading is under way.
    const std::pair<QToolButton *, Kind> plain[] = {
        {undo_, Kind::undo},
        {redo_, Kind::redo},
        {select_, Kind::selectMode},
        {custom_, Kind::colorPanel},
        {eyedropper_, Kind::eyedropper},
        {pin_, Kind::pin},
        {longCapture_, Kind::longCapture},
        {cancel_, Kind::cancel},
        {copy_, Kind::exportImage},
        {save_, Kind::saveAs},
    };
    // The kind is copied into each lambda, since this local table is gone by the time a click
    // arrives.
    for (const auto &[button, kind] : plain)
        connect(button, &QToolButton::clicked, this,
                [this, kind = kind] { emit commandRequested(Command::of(kind)); });
    // The button stays enabled during a reading, so its tooltip and busy look remain; the click is
    // dropped here instead.
    connect(readText_, &QToolButton::clicked, this, [this] {
        if (!readingText())
            emit commandRequested(Command::of(Kind::readText));
    });
    connect(credit_, &CreditLink::clicked, this, &AnnotationToolbar::openSite);

    // Gives the panel its real size at once, before it is shown, so that it can be placed by its
    // size straight away.
    adjustSize();
}

// Switches the read-text button between its normal face and the turning ring. The timer's
// existence is the busy state that readingText() reports, so it is created and cleared only here.
// Repeating the current state returns early, which keeps a second timer from being started over
// the first.
void AnnotationToolbar::setReadingText(bool busy)
{
    if (busy == readingText())
        return;
    if (busy) {
        busyTimer_ = new QTimer(this);
        busyStep_ = 0;
        connect(busyTimer_, &QTimer::timeout, this, [this] { readText_->setIcon(ToolbarIcons::busy(++busyStep_)); });
        busyTimer_->start(90);
        // Draws step 0 now instead of waiting 90 ms for the first tick, which then draws step 1.
        readText_->setIcon(ToolbarIcons::busy(0));
        readText_->setToolTip(tr("Đang đọc chữ… (Esc để huỷ)"));
    } else {
        // Deleting the timer also ends its connection, so no late tick can put the ring back over
        // the icon restored below; the null pointer is what makes readingText() false.
        delete busyTimer_;
        busyTimer_ = nullptr;
        readText_->setIcon(ToolbarIcons::readText());
        readText_->setToolTip(tr("Đọc chữ và mã QR trong vùng chọn (D)"));
    }
    readText_->setProperty("busy", busy);
    // The style sheet reads the property only when the style is applied again.
    readText_->style()->unpolish(readText_);
    readText_->style()->polish(readText_);
}

// Checking one segment unchecks the previous one through the exclusive group. It leaves the select
// button alone, so leaving select mode also takes setSelecting(false).
void AnnotationToolbar::setTool(Tool tool)
{
    if (QAbstractButton *b = tools_->button(rawValue(tool)))
        b->setChecked(true);
}

// An index with a chip lights it. With -1 no button is found and the lit chip, if there is one, is
// cleared; any other unknown index, such as 99, matches neither branch and changes nothing.
void AnnotationToolbar::setColor(int index)
{
    if (QAbstractButton *b = colors_->button(index)) {
        b->setChecked(true);
    } else if (QAbstractButton *checked = colors_->checkedButton(); index == -1 && checked) {
        // A colour off the palette: no chip stays lit.
        colors_->setExclusive(false);
        checked->setChecked(false);
        colors_->setExclusive(true);
    }
}

// Turning select mode on clears the lit tool segment; turning it off lights none, so the caller
// has to follow the document's tool with setTool.
void AnnotationToolbar::setSelecting(bool on)
{
    select_->setChecked(on);
    // The tool segments and the select button read as one picker.
    if (QAbstractButton *checked = tools_->checkedButton(); checked && on) {
        // As in setColor, the group lets go of its checked button only while it is not exclusive.
        tools_->setExclusive(false);
        checked->setChecked(false);
        tools_->setExclusive(true);
    }
}

void AnnotationToolbar::setCustomColor(const QColor &color)
{
    custom_->setIcon(ToolbarIcons::customSwatch(color));
}

void AnnotationToolbar::setMarkSize(MarkSize size)
{
    if (QAbstractButton *b = sizes_->button(int(size)))
        b->setChecked(true);
}

void AnnotationToolbar::setRedoEnabled(bool enabled)
{
    redo_->setEnabled(enabled);
}

// checkedId() is -1 when no size is lit, which the lower bound turns into an empty result before
// the array is read.
std::optional<MarkSize> AnnotationToolbar::markSize() const
{
    const int id = sizes_->checkedId();
    if (id < 0 || id >= int(allSizes.size()))
        return std::nullopt;
    return allSizes[size_t(id)];
}

// Reports what is lit, not the document's tool: in select mode no segment is checked, so the id is
// -1.
std::optional<Tool> AnnotationToolbar::tool() const
{
    return toolFromRaw(tools_->checkedId());
}

// Returns the palette index of the lit chip, or -1 when the colour in use is off the palette, the
// same value setColor takes to clear the chips.
int AnnotationToolbar::color() const
{
    return colors_->checkedId();
}

void AnnotationToolbar::openSite()
{
    // The root of the maker's site; an address that does not parse opens nothing, and the
    // overlay closes all the same.
    if (const std::optional<QUrl> url = Brand::parseAddress(QString::fromUtf8(build::makerHomeUrl));
        url && openUrl)
        openUrl(*url);
    // Sent whether or not an address was opened, and after the opening, so the request to close
    // comes last.
    emit commandRequested(Command::of(Command::Kind::cancel));
}

void AnnotationToolbar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-point inset keeps the 1-wide outline inside the widget: on a panel 100 wide it runs
    // from 0.5 to 99.5 and its stroke covers 0 to 100, with no half cut off at the edge.
    const QRectF panel = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(panel, cornerRadius, cornerRadius);
    // A dark, mostly opaque HUD panel: the frozen screen shows through a little.
    p.fillPath(shape, QColor(28, 28, 32, 222));
    p.setPen(QPen(QColor(255, 255, 255, 38), 1));
    p.drawPath(shape);
}

// QWidget's own handler ignores the event, and Qt then offers it to the parent; accepting it ends
// the journey here. The three handlers below do the same for the rest of the gesture.
void AnnotationToolbar::mousePressEvent(QMouseEvent *event)
{
    event->accept();
}

void AnnotationToolbar::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
}

void AnnotationToolbar::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
}

// Qt sends the second press of a double click as this event rather than as a press, so it is
// accepted as well.
void AnnotationToolbar::mouseDoubleClickEvent(QMouseEvent *event)
{
    event->accept();
}

// Rewrites the copy button's label, accessible name and tooltip to match what Space does; the
// command it sends stays exportImage. The label tells only saving apart from copying, while the
// tooltip has a text for each of copy only, save only and, as the remaining case, both.
void AnnotationToolbar::setSpaceAction(SaveSettings::SpaceAction action)
{
    using SaveSettings::SpaceAction;
    copy_->setText(action == SpaceAction::saveOnly ? tr("Lưu ␣") : tr("Copy ␣"));
    copy_->setAccessibleName(copy_->text());
    copy_->setToolTip(action == SpaceAction::copyOnly   ? tr("Copy vào clipboard (Space hoặc Ctrl+C)")
                      : action == SpaceAction::saveOnly ? tr("Lưu nhanh vào thư mục, clipboard giữ nguyên (Space hoặc Ctrl+C)")
                                                        : tr("Copy vào clipboard + lưu nhanh (Space hoặc Ctrl+C)"));
}
