// SPDX-License-Identifier: GPL-3.0-or-later
#include "overlay/TextResultPanel.h"

#include "ocr/OcrEngine.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Turns one Recognition into a panel: code labels, a message and an editable text field over two
// buttons. The constructor builds everything once from the result and leaves out, hides or
// disables what has no content. Afterwards the field is the only source of the text, so copying
// sends the user's edits and not the result. placement() and fitWithin() do not call each other:
// one computes a rectangle from sizes, the other shrinks the widgets to a given room.
const char *panelStyle = R"(
TextResultPanel { background: rgb(250, 250, 250); border: 1px solid rgba(0, 0, 0, 60); border-radius: 8px; }
QLabel#code { color: rgb(30, 30, 30); }
QLabel#message { color: rgb(150, 60, 0); }
QLabel#heading { color: rgb(90, 90, 90); }
)";

// The text with a place to break after every run of 24 characters without one, so a long
// address or a code of kilobytes wraps inside the panel. The marks are zero-width spaces,
// shown as nothing.
QString breakable(const QString &text)
{
    // Fifty characters without a space get a mark after the 24th and the 48th. When the 24th is
    // the first half of a surrogate pair, the mark waits for the second half, since a mark between
    // them would break the character.
    QString out;
    out.reserve(text.size() + text.size() / 24);
    int run = 0;
    for (const QChar c : text) {
        out += c;
        run = c.isSpace() ? 0 : run + 1;
        if (run >= 24 && !c.isHighSurrogate()) {
            out += QChar(0x200b);
            run = 0;
        }
    }
    return out;
}

} // namespace

QString TextResultPanel::message(const Recognition &r)
{
    using S = Recognition::Status;
    // No default case, so a compiler that checks enum switches can point out a status without a
    // message. The last return serves values outside the enum.
    switch (r.status) {
    case S::ok:
        // A successful reading can still lack some languages, so ok is not silent when packages
        // are missing.
        if (!r.missingPackages.isEmpty())
            return tr("Thiếu dữ liệu ngôn ngữ: cài gói %1 để đọc đủ các ngôn ngữ.")
                .arg(r.missingPackages.join(QLatin1String(", ")));
        return {};
    case S::nothingFound:
        return tr("Không tìm thấy chữ hay mã nào trong vùng chọn.");
    case S::noLanguageData:
        return tr("Chưa cài dữ liệu ngôn ngữ để đọc chữ: hãy cài gói %1.")
            .arg(r.missingPackages.join(QLatin1String(", ")));
    case S::unreadableImage:
        return tr("Không đọc được ảnh của vùng chọn.");
    case S::imageTooLarge:
        return tr("Vùng chọn quá lớn để đọc chữ.");
    case S::cancelled:
        return tr("Đã huỷ việc đọc chữ.");
    case S::engineFailed:
        return tr("Không khởi động được bộ đọc chữ (Tesseract).");
    case S::unavailable:
        return tr("Không đọc được chữ: mô-đun đọc chữ %1 của Tessel bị thiếu hoặc hỏng. Hãy cài lại Tessel.")
            .arg(OcrModule::fileName());
    }
    return {};
}

QString TextResultPanel::initialText(const Recognition &r)
{
    // Joining only the parts that exist avoids stray blank lines: codes A and B with the text "hi"
    // give "A\nB\n\nhi", and the text alone gives just "hi".
    QStringList parts;
    QStringList codes;
    for (const RecognizedCode &code : r.codes)
        codes << code.text;
    if (!codes.isEmpty())
        parts << codes.join(QLatin1Char('\n'));
    if (!r.text.isEmpty())
        parts << r.text;
    return parts.join(QLatin1String("\n\n"));
}

QRectF TextResultPanel::placement(const QRectF &selection, QSizeF panel, const QRectF &bounds)
{
    constexpr qreal gap = 8;
    // Cut first, so that the side tests and the clamps below work with the size that is returned.
    panel = panel.boundedTo(bounds.size());
    qreal x;
    // With bounds 0 to 1000, a panel 300 wide and a selection from 100 to 900, the right side
    // needs 1208 and the left side starts at -208, so the panel lies over the selection at 900 -
    // 300 - 8 = 592.
    if (selection.right() + gap + panel.width() <= bounds.right())
        x = selection.right() + gap;
    else if (selection.left() - gap - panel.width() >= bounds.left())
        x = selection.left() - gap - panel.width();
    else
        x = selection.right() - panel.width() - gap;
    // std::clamp needs its lower limit to be no greater than its upper one; the inner max keeps
    // that true even when rounding puts right minus width just below left.
    x = std::clamp(x, bounds.left(), std::max(bounds.left(), bounds.right() - panel.width()));
    qreal y = std::clamp(selection.top(), bounds.top(), std::max(bounds.top(), bounds.bottom() - panel.height()));
    return QRectF(QPointF(x, y), panel);
}

TextResultPanel::TextResultPanel(const Recognition &result, QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("textResultPanel"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QString::fromUtf8(panelStyle));
    // Without a cursor of its own, a child widget shows its parent's.
    setCursor(Qt::ArrowCursor);
    // Looked up at each click, so replacing it after construction takes effect.
    openUrl = [](const QUrl &url) { QDesktopServices::openUrl(url); };

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(10, 8, 10, 8);
    column->setSpacing(6);

    if (!result.codes.isEmpty()) {
        auto *heading = new QLabel(tr("Mã trong vùng chọn"), this);
        heading->setObjectName(QStringLiteral("heading"));
        column->addWidget(heading);
    }
    // The codes scroll when they are many or long; a label never grows wider than the panel.
    auto *codes = new QWidget;
    auto *codeColumn = new QVBoxLayout(codes);
    codeColumn->setContentsMargins(0, 0, 0, 0);
    codeColumn->setSpacing(4);
    for (const RecognizedCode &code : result.codes) {
        auto *label = new QLabel(codes);
        label->setObjectName(QStringLiteral("code"));
        label->setWordWrap(true);
        // Ignored drops the label's width hint from the layout, so the column sets the width and
        // the text wraps to it.
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        if (code.isWebLink()) {
            const QString shown = code.shownLink();
            label->setTextFormat(Qt::RichText);
            // Escaping comes after breakable(), so no mark can land inside an entity such as
            // &amp;amp;. The href is escaped too, as it sits inside a quoted attribute.
            label->setText(QStringLiteral("<a href=\"%1\">%2</a>")
                               .arg(code.webLink().toString(QUrl::FullyEncoded).toHtmlEscaped(),
                                    breakable(shown).toHtmlEscaped()));
            label->setToolTip(shown);
            label->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
            // Left to itself the label would open the href; with this off it emits linkActivated,
            // which the lambda below answers.
            label->setOpenExternalLinks(false);
            // The address opened is the one shown, taken from the code again, never the
            // label's href.
            connect(label, &QLabel::linkActivated, this, [this, code] {
                const QUrl url = code.webLink();
                if (url.isValid() && openUrl)
                    openUrl(url);
            });
        } else {
            // A code can hold anything, so markup in it must be shown as characters and not
            // rendered.
            label->setTextFormat(Qt::PlainText);
            label->setText(breakable(code.format + QLatin1String(": ") + code.text));
            label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        }
        codeColumn->addWidget(label);
        codeLabels_ << label;
    }
    if (!result.codes.isEmpty()) {
        codeArea_ = new QScrollArea(this);
        codeArea_->setWidget(codes);
        codeArea_->setWidgetResizable(true);
        codeArea_->setFrameShape(QFrame::NoFrame);
        codeArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        codeArea_->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
        codeArea_->setMaximumHeight(200);
        column->addWidget(codeArea_);
    } else {
        delete codes;
    }

    message_ = new QLabel(message(result), this);
    message_->setObjectName(QStringLiteral("message"));
    message_->setWordWrap(true);
    message_->setTextFormat(Qt::PlainText);
    // A hidden widget takes no room in the layout, so an empty message leaves no gap.
    message_->setVisible(!message_->text().isEmpty());
    column->addWidget(message_);

    editor_ = new QPlainTextEdit(this);
    editor_->setPlainText(initialText(result));
    // Long lines wrap on screen only: the text keeps the line breaks it was read with.
    editor_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    editor_->setMinimumSize(420, 220);
    // One flag decides both the field and the copy button: with nothing read, the field is hidden
    // and copying is off.
    const bool anything = !editor_->toPlainText().isEmpty();
    editor_->setVisible(anything);
    column->addWidget(editor_, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    back_ = new QPushButton(tr("Quay lại"), this);
    back_->setToolTip(tr("Trở lại vùng chọn, các nét vẽ vẫn còn"));
    copy_ = new QPushButton(tr("Sao chép"), this);
    copy_->setToolTip(tr("Chép chữ vào clipboard và đóng (Ctrl+Enter)"));
    copy_->setDefault(true);
    copy_->setEnabled(anything);
    buttons->addWidget(back_);
    buttons->addWidget(copy_);
    column->addLayout(buttons);

    connect(copy_, &QPushButton::clicked, this, [this] { emit copyRequested(text()); });
    connect(back_, &QPushButton::clicked, this, &TextResultPanel::backRequested);
    // Last, because the size hint depends on the widgets added above.
    adjustSize();
}

void TextResultPanel::fitWithin(const QSize &bounds)
{
    // Kept between 1 and QWIDGETSIZE_MAX, the range a widget's maximum size can take.
    const QSize room = bounds.boundedTo(QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX)).expandedTo(QSize(1, 1));
    setMaximumSize(room);
    // The 20 is the column's left and right margins. A room of 300 by 400 lowers the 420 by 220
    // minimum to 280 by 200. The minimum only goes down: a later call with a larger room does not
    // restore it.
    if (editor_->minimumWidth() > room.width() - 20 || editor_->minimumHeight() > room.height() / 2)
        editor_->setMinimumSize(std::min(editor_->minimumWidth(), std::max(80, room.width() - 20)),
                                std::min(editor_->minimumHeight(), std::max(40, room.height() / 2)));
    // A third of the height, between 40 and 200: a room 300 high gives 100, one 900 high gives
    // 200.
    if (codeArea_)
        codeArea_->setMaximumHeight(std::max(40, std::min(200, room.height() / 3)));
    // The hint is read after the limits above have changed, so it already counts them.
    resize(sizeHint().boundedTo(room));
}

QString TextResultPanel::text() const
{
    return editor_->toPlainText();
}
