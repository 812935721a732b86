// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/ShortcutWindowController.h"

#include "shortcut/ManualBinding.h"
#include "base/Brand.h"

#include "base/Preferences.h"
#include "shortcut/HotKeyCenter.h"
#include "base/KeyCodes.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpacerItem>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>

namespace {

QString recordingTitle()
{
    return ShortcutWindowController::tr("Bấm tổ hợp phím mới… (Esc để huỷ)");
}

// "<shortcut> đang được ứng dụng khác dùng. Chọn tổ hợp khác."
QString takenMessage(const QString &shortcut)
{
    return ShortcutWindowController::tr("%1 đang được ứng dụng khác dùng. Chọn tổ hợp khác.").arg(shortcut);
}

QFont pixelFont(int pixels, bool bold)
{
    QFont font = QApplication::font();
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

} // namespace

ShortcutWindowController::ShortcutWindowController(HotKeyCenter &hotkeys_, std::function<void()> onChange_,
                                                   Preferences &prefs_, QObject *parent)
    : QObject(parent), hotkeys(hotkeys_), onChange(std::move(onChange_)), prefs(prefs_)
{
    // Titled and closable; neither resizable nor minimizable.
    windowWidget = new QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                            Qt::WindowCloseButtonHint);
    windowWidget->setWindowTitle(tr("Tessel · Phím tắt"));
    windowWidget->installEventFilter(this);

    auto *stack = new QVBoxLayout(windowWidget);
    stack->setSpacing(12);
    stack->setContentsMargins(20, 18, 20, 18);
    stack->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    auto *heading = new QLabel(tr("Phím tắt chụp màn hình"));
    heading->setFont(pixelFont(13, true));
    stack->addWidget(heading);

    auto *row = new QHBoxLayout;
    recordButton_ = new QPushButton;
    resetButton_ = new QPushButton(tr("Về mặc định (%1)").arg(Shortcut::defaultShortcut().label()));
    // Keys typed while recording must not press the buttons.
    recordButton_->setAutoDefault(false);
    resetButton_->setAutoDefault(false);
    connect(recordButton_, &QPushButton::clicked, this, &ShortcutWindowController::record);
    connect(resetButton_, &QPushButton::clicked, this, &ShortcutWindowController::resetDefault);
    row->addWidget(recordButton_);
    row->addWidget(resetButton_);
    row->addStretch();
    stack->addLayout(row);

    auto *hint = new QLabel(
        tr("Khuyến nghị: không dùng phím chụp có sẵn của màn hình nền (Print, Shift+Print, Alt+Print). "
           "Giữ chúng cho màn hình nền để không bị chụp hai lần hay lỗi phím."));
    // Wrapped labels fill the window's width: the layout measures their height at that width
    // (a narrower maximum width makes them need more lines than it gave them room for).
    hint->setWordWrap(true);
    hint->setFont(pixelFont(11, false));
    QPalette hintPalette = hint->palette();
    hintPalette.setColor(QPalette::WindowText, Brand::secondaryLabel(hintPalette));
    hint->setPalette(hintPalette);
    stack->addWidget(hint);

    message_ = new QLabel;
    message_->setWordWrap(true);
    stack->addWidget(message_);

    // Where the desktop allows no global shortcut: how to bind the command there instead.
    manualPanel_ = new QWidget;
    auto *manual = new QVBoxLayout(manualPanel_);
    manual->setContentsMargins(0, 0, 0, 0);
    manualText_ = new QLabel;
    manualText_->setWordWrap(true);
    manual->addWidget(manualText_);
    auto *commandRow = new QHBoxLayout;
    manualCommand_ = new QLineEdit;
    manualCommand_->setReadOnly(true);
    copyButton_ = new QPushButton(tr("Sao chép lệnh"));
    copyButton_->setAutoDefault(false);
    connect(copyButton_, &QPushButton::clicked, this,
            [this] { QGuiApplication::clipboard()->setText(manualCommand_->text()); });
    commandRow->addWidget(manualCommand_, 1);
    commandRow->addWidget(copyButton_);
    manual->addLayout(commandRow);
    manualPanel_->hide();
    stack->addWidget(manualPanel_);
    // 400 wide where the fonts allow.
    stack->addSpacerItem(new QSpacerItem(400 - 40, 0, QSizePolicy::Fixed, QSizePolicy::Minimum));

    // The record button keeps the width of its recording title, so the row does not jump.
    recordButton_->setText(recordingTitle());
    recordButton_->setMinimumWidth(recordButton_->sizeHint().width());

    refresh();
}

ShortcutWindowController::~ShortcutWindowController()
{
    // The program frees the window once it is hidden, which need not have gone through a
    // close event: a recording in progress gives the saved shortcut back all the same.
    if (recording) {
        stopRecording();
        hotkeys.registerShortcut(Shortcut::saved(prefs));
    }
    delete windowWidget;
}

QColor ShortcutWindowController::red()
{
    return QColor(0xFF, 0x3B, 0x30);
}

QColor ShortcutWindowController::green()
{
    return QColor(0x34, 0xC7, 0x59);
}

void ShortcutWindowController::refresh()
{
    recordButton_->setText(tr("  %1  ·  Đổi…").arg(Shortcut::saved(prefs).label()));
    // Recording would refuse every combination where none can be registered at all.
    const bool unavailable = hotkeys.unavailable();
    recordButton_->setEnabled(!unavailable);
    resetButton_->setEnabled(!unavailable);
    if (unavailable) {
        const ManualBinding binding =
            ManualBinding::forDesktop(qEnvironmentVariable("XDG_CURRENT_DESKTOP"), Shortcut::saved(prefs));
        manualText_->setText(tr("Phím tắt toàn hệ thống không thể dùng trên desktop này. ") +
                             binding.instructions);
        manualCommand_->setText(binding.command);
        manualCommand_->setCursorPosition(0);
    }
    manualPanel_->setVisible(unavailable);
    fitToTexts();
}

void ShortcutWindowController::fitToTexts()
{
    // The window takes the size its texts need, in the desktop's font and the person's
    // language, and follows them as they change (the binding panel, a message): a set height
    // cut the first and last lines off where the desktop's font is larger. The wrapped
    // labels need more height the narrower they are, which a top-level window's minimum
    // size does not follow: the height is the layout's for the width it asks for. Not
    // resizable.
    QLayout *layout = windowWidget->layout();
    layout->invalidate();
    layout->activate();
    const QSize hint = layout->totalSizeHint().expandedTo(layout->totalMinimumSize());
    const int height = layout->hasHeightForWidth() ? std::max(hint.height(), layout->totalHeightForWidth(hint.width()))
                                                   : hint.height();
    windowWidget->setFixedSize(hint.width(), height);
}

void ShortcutWindowController::showMessage(const QString &text, const QColor &colour)
{
    QPalette palette = message_->palette();
    // The system red and green are too light to read on a light window (1.9:1 for the
    // green): kept in hue, taken as far as 4.5:1 from the window colour.
    palette.setColor(QPalette::WindowText, Brand::readableOn(colour, palette.color(QPalette::Window)));
    message_->setPalette(palette);
    message_->setText(text);
    fitToTexts();
}

void ShortcutWindowController::show()
{
    refresh();
    message_->clear();
    fitToTexts();
    QScreen *screen = QGuiApplication::primaryScreen();
    if (screen) {
        QRect frame = windowWidget->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        windowWidget->move(frame.topLeft());
    }
    windowWidget->show();
    windowWidget->raise();
    windowWidget->activateWindow();
}

void ShortcutWindowController::close()
{
    // The window's close event does the rest.
    windowWidget->close();
}

void ShortcutWindowController::closing()
{
    if (!recording)
        return;
    stopRecording();
    hotkeys.registerShortcut(Shortcut::saved(prefs));
    refresh();
}

void ShortcutWindowController::record()
{
    if (recording)
        return;
    recordButton_->setText(recordingTitle());
    // Pressing the current shortcut must reach this window instead of starting a capture.
    hotkeys.unregister();
    qApp->installEventFilter(this);
    recording = true;
}

void ShortcutWindowController::hotKeyChanged()
{
    if (recording) {
        // A refusal waits for the recorded combination; "none possible" ends the recording.
        if (!hotkeys.unavailable())
            return;
        stopRecording();
    }
    refresh();
}

void ShortcutWindowController::stopRecording()
{
    if (!recording)
        return;
    qApp->removeEventFilter(this);
    recording = false;
}

bool ShortcutWindowController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == windowWidget && event->type() == QEvent::Close) {
        closing();
        return false;
    }
    if (!recording)
        return false;
    if (event->type() == QEvent::ShortcutOverride) {
        // Accepting it keeps key bindings from acting on the press.
        event->accept();
        return true;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    // Modifiers alone are not a key press of the model; the key pressed with them is.
    if (KeyCodes::isModifierKey(key->key()))
        return false;
    recorded(*key);
    return true;
}

void ShortcutWindowController::recorded(const QKeyEvent &event)
{
    const std::optional<Shortcut> candidate = Shortcut::fromEvent(event);
    // A key without a virtual key code cannot be registered: keep waiting for another one.
    if (!candidate)
        return;
    // A combination the rules refuse is no answer: the window says why and keeps waiting for
    // another (Esc still ends the recording).
    if (candidate->code != KeyCodes::escape)
        if (const std::optional<QString> problem = candidate->problem()) {
            showMessage(*problem, red());
            return;
        }
    stopRecording();

    if (candidate->code == KeyCodes::escape) {
        hotkeys.registerShortcut(Shortcut::saved(prefs));
        refresh();
        return;
    }
    if (hotkeys.registerShortcut(*candidate)) {
        candidate->store(prefs);
        showMessage(tr("Đã đổi phím tắt thành %1.").arg(candidate->label()),
                    green());
        refresh();
        if (onChange)
            onChange();
        return;
    }
    showMessage(takenMessage(candidate->label()), red());
    hotkeys.registerShortcut(Shortcut::saved(prefs));
    refresh();
}

void ShortcutWindowController::resetDefault()
{
    stopRecording();
    const Shortcut standard = Shortcut::defaultShortcut();
    // Stored first, whatever the registration says.
    standard.store(prefs);
    if (hotkeys.registerShortcut(standard))
        showMessage(tr("Đã về mặc định %1.").arg(standard.label()), green());
    else
        showMessage(takenMessage(standard.label()), red());
    refresh();
    if (onChange)
        onChange();
}
