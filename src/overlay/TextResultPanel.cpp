#include "overlay/TextResultPanel.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const char *panelStyle = R"(
TextResultPanel { background: rgb(250, 250, 250); border: 1px solid rgba(0, 0, 0, 60); border-radius: 8px; }
QLabel#code { color: rgb(30, 30, 30); }
QLabel#message { color: rgb(150, 60, 0); }
QLabel#heading { color: rgb(90, 90, 90); }
)";

} // namespace

QString TextResultPanel::message(const Recognition &r)
{
    using S = Recognition::Status;
    switch (r.status) {
    case S::ok:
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
    }
    return {};
}

QString TextResultPanel::initialText(const Recognition &r)
{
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
    qreal x;
    if (selection.right() + gap + panel.width() <= bounds.right())
        x = selection.right() + gap;
    else if (selection.left() - gap - panel.width() >= bounds.left())
        x = selection.left() - gap - panel.width();
    else
        x = std::max(bounds.left(), selection.right() - panel.width() - gap);
    qreal y = std::clamp(selection.top(), bounds.top(), std::max(bounds.top(), bounds.bottom() - panel.height()));
    return QRectF(QPointF(x, y), panel);
}

TextResultPanel::TextResultPanel(const Recognition &result, QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("textResultPanel"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QString::fromUtf8(panelStyle));
    setCursor(Qt::ArrowCursor);
    openUrl = [](const QUrl &url) { QDesktopServices::openUrl(url); };

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(10, 8, 10, 8);
    column->setSpacing(6);

    if (!result.codes.isEmpty()) {
        auto *heading = new QLabel(tr("Mã trong vùng chọn"), this);
        heading->setObjectName(QStringLiteral("heading"));
        column->addWidget(heading);
    }
    for (const RecognizedCode &code : result.codes) {
        auto *label = new QLabel(this);
        label->setObjectName(QStringLiteral("code"));
        label->setWordWrap(true);
        if (code.isWebLink()) {
            const QString address = code.text.trimmed();
            label->setTextFormat(Qt::RichText);
            label->setText(QStringLiteral("<a href=\"%1\">%2</a>")
                               .arg(address.toHtmlEscaped(), address.toHtmlEscaped()));
            label->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
            label->setOpenExternalLinks(false);
            // The address opened is the code's own, checked again, never the label's href.
            connect(label, &QLabel::linkActivated, this, [this, code] {
                if (code.isWebLink() && openUrl)
                    openUrl(QUrl(code.text.trimmed(), QUrl::StrictMode));
            });
        } else {
            label->setTextFormat(Qt::PlainText);
            label->setText(code.format + QLatin1String(": ") + code.text);
            label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        }
        column->addWidget(label);
        codeLabels_ << label;
    }

    message_ = new QLabel(message(result), this);
    message_->setObjectName(QStringLiteral("message"));
    message_->setWordWrap(true);
    message_->setTextFormat(Qt::PlainText);
    message_->setVisible(!message_->text().isEmpty());
    column->addWidget(message_);

    editor_ = new QPlainTextEdit(this);
    editor_->setPlainText(initialText(result));
    // Long lines wrap on screen only: the text keeps the line breaks it was read with.
    editor_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    editor_->setMinimumSize(420, 220);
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
    adjustSize();
}

QString TextResultPanel::text() const
{
    return editor_->toPlainText();
}
