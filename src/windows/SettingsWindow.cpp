// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/SettingsWindow.h"

#include "BuildSettings.h"
#include "platform/Autostart.h"
#include "platform/FileManager.h"
#include "base/Preferences.h"
#include "shortcut/Shortcut.h"
#include "base/Brand.h"
#include "windows/Credit.h"
#include "windows/ElidedLabel.h"
#include "windows/Legal.h"
#include "windows/LegalNoticeDialog.h"
#include "windows/Links.h"
#include "windows/WindowPlacement.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Builds the settings window in code and keeps its widgets in step with the stored preferences.
// The constructor lays everything out, calls refresh to fill in the values, and only then connects
// the format, quality and Space widgets to saveChoicesChanged. After that, a user's change is
// written to prefs_ or login_ by a slot, and where other widgets depend on it the slot calls
// refresh, which reads the stored state back. Other windows are reached through the callbacks in
// actions_, and the notices link takes its text from noticesTitle_.
void dim(QWidget *w)
{
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, Brand::secondaryLabel(p));
    w->setPalette(p);
}

QFont uiFont(qreal points, QFont::Weight weight = QFont::Normal)
{
    return Brand::systemFont(points, weight);
}

// A label that wraps at 470 points. Its height is fixed for that width: the window takes
// its size from its content, and a label left to find its own height would be cut off.
QLabel *wrapping(const QString &text, const QFont &font, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    l->setFont(font);
    l->setFixedSize(470, l->heightForWidth(470));
    return l;
}

// Created without a parent: the caller's addLayout hands the row to the enclosing layout, which
// then owns it.
QHBoxLayout *row(int spacing)
{
    auto *r = new QHBoxLayout;
    r->setSpacing(spacing);
    r->setContentsMargins(0, 0, 0, 0);
    return r;
}

} // namespace

// CustomizeWindowHint turns off the default title bar hints, so only the title and the close
// button are asked for. login and prefs are kept as references and must outlive the window.
SettingsWindow::SettingsWindow(Actions actions, Autostart &login, Preferences &prefs, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      actions_(std::move(actions)), login_(login), prefs_(prefs)
{
    setWindowTitle(tr("Tessel · Cài đặt nâng cao"));
    resize(520, 640);

    auto *stack = new QVBoxLayout(this);
    stack->setSpacing(12);
    stack->setContentsMargins(24, 20, 24, 18);

    // 1. Icon, name, headline and version.
    auto *icon = new QLabel(this);
    icon->setFixedSize(64, 64);
    icon->setPixmap(QIcon(QStringLiteral(":/icons/tessel.svg")).pixmap(64, 64));
    auto *name = new QLabel(QStringLiteral("Tessel"), this);
    name->setFont(uiFont(20, QFont::Bold));
    auto *headline = new QLabel(tr("1 phát chụp, khoanh và dán"), this);
    dim(headline);
    // Empty here; refresh writes the version line into it.
    status = new QLabel(this);
    status->setObjectName(QStringLiteral("status"));
    status->setFont(uiFont(11));
    dim(status);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(name);
    titles->addWidget(headline);
    titles->addWidget(status);
    auto *header = row(14);
    header->addWidget(icon);
    header->addLayout(titles);
    header->addStretch(1);
    stack->addLayout(header);

    // 2. What the program does.
    stack->addWidget(
        wrapping(tr("Chụp một vùng màn hình, khoanh và ghi chú ngay tại chỗ, rồi dán thẳng vào "
                    "chat, email hay tài liệu. Chạy offline, nhẹ, không cần cửa sổ phụ."),
                 QApplication::font(), this));

    // 3-4. The settings.
    stack->addWidget(section(tr("Cài đặt")));
    // Column 0 holds the titles and column 1 the controls, which take the spare width. Rows are
    // numbered by hand from 0 (shortcut) to 9 (Space key), so a setting inserted in between means
    // renumbering the rows after it.
    auto *grid = new QGridLayout;
    grid->setVerticalSpacing(8);
    grid->setHorizontalSpacing(10);
    grid->setColumnStretch(1, 1);
    auto *keyTitle = new QLabel(tr("Phím chụp"), this);
    keyTitle->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    keyButton = new QPushButton(this);
    keyButton->setObjectName(QStringLiteral("keyButton"));
    connect(keyButton, &QPushButton::clicked, this, &SettingsWindow::changeKey);
    grid->addWidget(keyTitle, 0, 0, Qt::AlignRight);
    grid->addWidget(keyButton, 0, 1, Qt::AlignLeft);

    auto *folderTitle = new QLabel(tr("Lưu nhanh (Space) vào"), this);
    folderTitle->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    folderLabel = new ElidedLabel(this);
    folderLabel->setObjectName(QStringLiteral("folderLabel"));
    folderLabel->setFont(uiFont(12));
    dim(folderLabel);
    auto *folderRow = row(8);
    folderRow->addWidget(folderLabel, 1);
    folderRow->addWidget(button(tr("Chọn…"), &SettingsWindow::pickFolder));
    folderRow->addWidget(button(tr("Mở"), &SettingsWindow::openFolder));
    grid->addWidget(folderTitle, 1, 0, Qt::AlignRight);
    grid->addLayout(folderRow, 1, 1);

    loginBox = new QCheckBox(tr("Mở Tessel khi đăng nhập"), this);
    loginBox->setObjectName(QStringLiteral("loginBox"));
    // clicked is emitted for the user's clicks but not for setChecked, unlike toggled. That lets
    // refresh set the box without switching the autostart entry back.
    connect(loginBox, &QCheckBox::clicked, this, &SettingsWindow::toggleLogin);
    grid->addWidget(loginBox, 2, 1, Qt::AlignLeft);

    notifyBox = new QCheckBox(tr("Thông báo khi đã lưu ảnh"), this);
    notifyBox->setObjectName(QStringLiteral("notifyBox"));
    // Stored directly, with no refresh: no other widget here depends on this value.
    connect(notifyBox, &QCheckBox::clicked, this, [this](bool on) {
        prefs_.setBoolean(PrefKey::notifyAfterSave, on);
    });
    grid->addWidget(notifyBox, 3, 1, Qt::AlignLeft);

    auto *patternTitle = new QLabel(tr("Tên tệp"), this);
    patternEdit = new QLineEdit(this);
    patternEdit->setObjectName(QStringLiteral("patternEdit"));
    patternEdit->setToolTip(patternHelp());
    // Emitted on Enter or when the field loses focus, so a pattern is not judged while it is half
    // typed.
    connect(patternEdit, &QLineEdit::editingFinished, this, &SettingsWindow::patternEdited);
    grid->addWidget(patternTitle, 4, 0, Qt::AlignRight);
    grid->addWidget(patternEdit, 4, 1);
    auto *help = new QLabel(patternHelp(), this);
    help->setObjectName(QStringLiteral("patternHelp"));
    help->setWordWrap(true);
    help->setFont(uiFont(10));
    dim(help);
    grid->addWidget(help, 5, 1);
    patternProblem = new QLabel(this);
    patternProblem->setObjectName(QStringLiteral("patternProblem"));
    patternProblem->setWordWrap(true);
    patternProblem->setStyleSheet(QStringLiteral("color: #c62828"));
    // Takes up no room until patternEdited finds something to refuse.
    patternProblem->hide();
    grid->addWidget(patternProblem, 6, 1);

    auto *formatTitle = new QLabel(tr("Định dạng"), this);
    formatBox = new QComboBox(this);
    formatBox->setObjectName(QStringLiteral("formatBox"));
    // Each item carries its enum value as data. refresh finds the item by that value and
    // saveChoicesChanged casts it back, so neither depends on the order of the list.
    for (SaveSettings::Format f : {SaveSettings::Format::png, SaveSettings::Format::jpeg, SaveSettings::Format::webp})
        formatBox->addItem(SaveSettings::formatName(f), int(f));
    qualityBox = new QSpinBox(this);
    qualityBox->setObjectName(QStringLiteral("qualityBox"));
    // The spin box clamps to this range: a stored quality of 150 would show as 100.
    qualityBox->setRange(1, 100);
    qualityBox->setPrefix(tr("Chất lượng "));
    auto *formatRow = row(8);
    formatRow->addWidget(formatBox);
    formatRow->addWidget(qualityBox);
    formatRow->addStretch(1);
    grid->addWidget(formatTitle, 7, 0, Qt::AlignRight);
    grid->addLayout(formatRow, 7, 1);
    formatNote = new QLabel(this);
    formatNote->setObjectName(QStringLiteral("formatNote"));
    formatNote->setWordWrap(true);
    formatNote->setFont(uiFont(10));
    dim(formatNote);
    grid->addWidget(formatNote, 8, 1);

    auto *spaceTitle = new QLabel(tr("Phím Space"), this);
    spaceBox = new QComboBox(this);
    spaceBox->setObjectName(QStringLiteral("spaceBox"));
    // As with the formats, the item data is the enum value that refresh and saveChoicesChanged
    // work with.
    spaceBox->addItem(tr("Copy và lưu nhanh"), int(SaveSettings::SpaceAction::copyAndSave));
    spaceBox->addItem(tr("Chỉ copy vào clipboard"), int(SaveSettings::SpaceAction::copyOnly));
    spaceBox->addItem(tr("Chỉ lưu nhanh vào thư mục"), int(SaveSettings::SpaceAction::saveOnly));
    grid->addWidget(spaceTitle, 9, 0, Qt::AlignRight);
    grid->addWidget(spaceBox, 9, 1, Qt::AlignLeft);
    stack->addLayout(grid);

    // 5-6. Every key of a capture.
    stack->addWidget(section(tr("Hướng dẫn nhanh")));
    QLabel *guide = wrapping(guideText(SaveSettings::read(prefs_).space),
        uiFont(12), this);
    // The guide is not a member: refresh looks it up by this name, and under another name it would
    // silently keep its first text.
    guide->setObjectName(QStringLiteral("guide"));
    stack->addWidget(guide);

    // 7-10. Links.
    stack->addWidget(section(tr("Liên kết")));
    auto *links1 = row(14);
    links1->addWidget(link(tr("Trang Tessel"), Links::product()));
    links1->addWidget(plain(tr("Ủng hộ Darvik"), &SettingsWindow::openDonate));
    links1->addStretch(1);
    stack->addLayout(links1);

    auto *links2 = row(14);
    links2->addWidget(link(tr("Các công cụ Orvane · ") + QString::fromUtf8(build::familyShort),
                           Links::family()));
    links2->addWidget(
        link(tr("Darvik · ") + QString::fromUtf8(build::authorShort), Links::author()));
    links2->addWidget(link(tr("Góp ý, báo lỗi"), Links::mail()));
    links2->addStretch(1);
    stack->addLayout(links2);

    auto *links3 = row(14);
    links3->addWidget(
        LegalNoticeDialog::link(tr("Điều khoản sử dụng (EULA)"), Legal::eula(), this));
    links3->addWidget(
        LegalNoticeDialog::link(tr("Quyền riêng tư"), Legal::privacy(), this));
    // Starts without a title; refreshNotices sets the text and hides the button as long as the
    // title is empty.
    noticesButton = plain(QString(), &SettingsWindow::openNotices);
    noticesButton->setObjectName(QStringLiteral("noticesButton"));
    links3->addWidget(noticesButton);
    links3->addStretch(1);
    stack->addLayout(links3);

    // 11. The credit, 20 points below the links.
    stack->addSpacing(20 - stack->spacing());
    stack->addWidget(Credit::label(this), 0, Qt::AlignHCenter);

    // As tall as its content, and not resizable.
    stack->setSizeConstraint(QLayout::SetFixedSize);
    // Must come after every widget above exists, as it writes to nearly all of them without
    // checking for null.
    refresh();
    // After refresh filled them: from here on a change is the user's.
    connect(formatBox, &QComboBox::currentIndexChanged, this, &SettingsWindow::saveChoicesChanged);
    connect(qualityBox, &QSpinBox::valueChanged, this, &SettingsWindow::saveChoicesChanged);
    connect(spaceBox, &QComboBox::currentIndexChanged, this, &SettingsWindow::saveChoicesChanged);
}

QLabel *SettingsWindow::section(const QString &title)
{
    auto *l = new QLabel(title.toUpper(), this);
    // Set before the margin below, which is measured in this font. A font height of 16 gives (16 +
    // 2) / 3 = 6 points of room on top; the + 2 makes the division round up.
    l->setFont(uiFont(11, QFont::DemiBold));
    // Stacked marks on capitals (Ẫ, Ớ) reach above the font's ascent, where the label would
    // cut them off: give them room.
    l->setContentsMargins(0, (l->fontMetrics().height() + 2) / 3, 0, 0);
    dim(l);
    return l;
}

// The action is a pointer to a member of this class, run on this window at each click. The button
// is the window's child and is deleted with it.
QPushButton *SettingsWindow::button(const QString &title,
                                              void (SettingsWindow::*action)())
{
    auto *b = new QPushButton(title, this);
    connect(b, &QPushButton::clicked, this, action);
    return b;
}

// Looks like a link but runs a member function; link() is the counterpart that takes a URL.
QPushButton *SettingsWindow::plain(const QString &title, void (SettingsWindow::*action)())
{
    auto *b = new QPushButton(this);
    Links::styleAsLink(b, title);
    connect(b, &QPushButton::clicked, this, action);
    return b;
}

QPushButton *SettingsWindow::link(const QString &title, const QUrl &url)
{
    return Links::button(title, url, this);
}

QString SettingsWindow::versionLine(const QString &version)
{
    // An empty version gives "Phiên bản dev".
    return tr("Phiên bản %1").arg(version.isEmpty() ? QStringLiteral("dev") : version);
}

QString SettingsWindow::patternMessage(SaveSettings::PatternProblem problem)
{
    using P = SaveSettings::PatternProblem;
    // There is no default case, so a compiler that warns about unhandled enum values can point out
    // a new problem kind. Until it has its own text, such a kind falls through to the empty
    // string, and patternEdited would refuse the pattern without saying why.
    switch (problem) {
    case P::none:
        return {};
    case P::empty:
        return tr("Tên tệp không được để trống.");
    case P::slash:
        return tr("Tên tệp không được chứa dấu “/”: thư mục lưu chọn ở trên.");
    case P::dots:
        return tr("Tên tệp không được là “.” hay bắt đầu bằng “..”.");
    case P::control:
        return tr("Tên tệp không được chứa ký tự điều khiển (tab, xuống dòng…).");
    case P::unknownField:
        return tr("Sau “%” chỉ được là Y, y, m, d, H, M, S, n hoặc % (xem hướng dẫn bên dưới ô).");
    }
    return {};
}

QString SettingsWindow::patternHelp()
{
    // tr gets no count here, so Qt leaves %n as it stands; passing one would replace %n with that
    // number. The text serves both as the field's tooltip and as the label under it.
    return tr("%Y năm (2025), %y năm (25), %m tháng, %d ngày, %H giờ, %M phút, %S giây, "
              "%n số đếm tăng dần, %% dấu %. Đuôi tệp theo định dạng; trùng tên thì thêm -2, -3…");
}

// Three complete texts rather than one with a gap, so each can be translated as a whole. Steps 1
// to 3 are the same in all of them, and a change to those has to be made three times. Any value
// other than copyOnly and saveOnly gets the copy-and-save text.
QString SettingsWindow::guideText(SaveSettings::SpaceAction space)
{
    using SaveSettings::SpaceAction;
    if (space == SpaceAction::copyOnly)
        return tr("1. Bấm phím chụp, kéo chọn vùng. Click không kéo hoặc Esc để huỷ.\n"
                  "2. Chỉnh vùng: kéo 4 góc hoặc 4 cạnh, giữ Ctrl rồi kéo bên trong để dời cả vùng. "
                  "Mũi tên dời 1px (Shift 10px), Alt + mũi tên đổi kích thước.\n"
                  "3. Ghi chú: A mũi tên · R khung · O khoanh tròn · P bút · H dạ quang · T chữ · N đánh số · "
                  "B làm mờ. Phím 1–6 đổi màu, Ctrl+Z hoàn tác.\n"
                  "4. Space hoặc Ctrl+C: copy vào clipboard. Enter: lưu với tên và thư mục tự chọn. "
                  "Sau đó Ctrl+V để dán.");
    if (space == SpaceAction::saveOnly)
        return tr("1. Bấm phím chụp, kéo chọn vùng. Click không kéo hoặc Esc để huỷ.\n"
                  "2. Chỉnh vùng: kéo 4 góc hoặc 4 cạnh, giữ Ctrl rồi kéo bên trong để dời cả vùng. "
                  "Mũi tên dời 1px (Shift 10px), Alt + mũi tên đổi kích thước.\n"
                  "3. Ghi chú: A mũi tên · R khung · O khoanh tròn · P bút · H dạ quang · T chữ · N đánh số · "
                  "B làm mờ. Phím 1–6 đổi màu, Ctrl+Z hoàn tác.\n"
                  "4. Space hoặc Ctrl+C: lưu nhanh vào thư mục, clipboard giữ nguyên. "
                  "Enter: copy và lưu với tên và thư mục tự chọn.");
    return tr("1. Bấm phím chụp, kéo chọn vùng. Click không kéo hoặc Esc để huỷ.\n"
              "2. Chỉnh vùng: kéo 4 góc hoặc 4 cạnh, giữ Ctrl rồi kéo bên trong để dời cả vùng. "
              "Mũi tên dời 1px (Shift 10px), Alt + mũi tên đổi kích thước.\n"
              "3. Ghi chú: A mũi tên · R khung · O khoanh tròn · P bút · H dạ quang · T chữ · N đánh số · "
              "B làm mờ. Phím 1–6 đổi màu, Ctrl+Z hoàn tác.\n"
              "4. Space hoặc Ctrl+C: copy vào clipboard và lưu nhanh. Enter: lưu với tên và thư mục tự chọn. "
              "Sau đó Ctrl+V để dán.");
}

QString SettingsWindow::abbreviateHome(const QString &path, const QString &home)
{
    // Drops a trailing slash, so "/home/an/" and "/home/an" give the same result. path itself is
    // compared as it was passed.
    const QString h = QDir::cleanPath(home);
    // With an empty home the prefix tested below would be just "/", and "/tmp" would come out as
    // "~/tmp". With "/" as home, the root folder would show as "~".
    if (h.isEmpty() || h == QLatin1String("/"))
        return path;
    if (path == h)
        return QStringLiteral("~");
    // The added slash keeps "/home/anna" from matching the home "/home/an". For
    // "/home/an/Pictures" the first 8 characters are dropped, which leaves "~/Pictures".
    if (path.startsWith(h + QLatin1Char('/')))
        return QStringLiteral("~") + path.mid(h.size());
    return path;
}

// QWidget::show is not virtual, so this one only hides it: a call through a QWidget pointer shows
// the window without refreshing or centring it. The refresh comes first because the texts it sets
// can change the window's height, which centring has to take into account.
void SettingsWindow::show()
{
    refresh();
    centreOnScreen(this);
    bringToFront(this);
}

// Reads everything again from the preferences, the autostart entry and the build, and writes
// nothing back. It may therefore run at any time after construction, and the slots use it to show
// what was really stored.
void SettingsWindow::refresh()
{
    status->setText(versionLine(QString::fromUtf8(build::version)));
    keyButton->setText(tr("  %1  ·  Đổi…").arg(Shortcut::saved(prefs_).label()));
    folderLabel->setFullText(abbreviateHome(outputDir(prefs_), QDir::homePath()));
    loginBox->setChecked(login_.isEnabled());
    // A preference that was never stored counts as switched on.
    notifyBox->setChecked(prefs_.boolean(PrefKey::notifyAfterSave).value_or(true));
    const SaveSettings::Settings save = SaveSettings::read(prefs_);
    {
        // Setting these widgets would otherwise emit their change signals. saveChoicesChanged
        // would then store a mix of new and old values while they are only partly filled, and call
        // refresh again from inside this one.
        const QSignalBlocker b1(formatBox), b2(qualityBox), b3(spaceBox);
        // Text the user is still typing is left alone. setText does not emit editingFinished, so
        // filling the field does not run patternEdited.
        if (!patternEdit->hasFocus())
            patternEdit->setText(save.pattern);
        formatBox->setCurrentIndex(formatBox->findData(int(save.format)));
        qualityBox->setValue(save.quality);
        spaceBox->setCurrentIndex(spaceBox->findData(int(save.space)));
    }
    // For PNG the box is only greyed out. It keeps its number, and saveChoicesChanged still passes
    // that on to be written.
    qualityBox->setEnabled(save.format != SaveSettings::Format::png);
    // The note depends on what this machine can write, not on the chosen format, so it also shows
    // while PNG or JPEG is selected.
    const bool webp = SaveSettings::canWrite(SaveSettings::Format::webp);
    formatNote->setText(webp ? QString()
                             : tr("WebP không ghi được trên máy này (thiếu gói qt6-image-formats-plugins); "
                                  "chọn WebP thì ảnh được lưu dạng PNG."));
    formatNote->setVisible(!webp);
    // The constructor fixed the label's size for its first text. Another Space action changes the
    // length of step 4, so the height is worked out again for the same width of 470; otherwise a
    // longer text would be cut off.
    if (auto *guide = findChild<QLabel *>(QStringLiteral("guide"))) {
        guide->setText(guideText(save.space));
        guide->setFixedSize(470, guide->heightForWidth(470));
    }
    refreshNotices();
}

// The source is called at once and again on every refresh, so whatever it captures must live as
// long as it stays set. Passing an empty function hides the link again.
void SettingsWindow::setNoticesTitleSource(std::function<NoticesTitle()> source)
{
    noticesTitle_ = std::move(source);
    refreshNotices();
}

void SettingsWindow::refreshNotices()
{
    // Without a source the default title is empty, which hides the button below.
    const NoticesTitle t = noticesTitle_ ? noticesTitle_() : NoticesTitle{};
    Links::styleAsLink(noticesButton, t.title);
    noticesButton->setAccessibleName(t.accessibleTitle);
    noticesButton->setVisible(!t.title.isEmpty());
}

// Nothing is updated here: keyButton keeps its old text until the next refresh reads the saved
// shortcut.
void SettingsWindow::changeKey()
{
    if (actions_.shortcut)
        actions_.shortcut();
}

void SettingsWindow::pickFolder()
{
    QFileDialog chooser(this);
    chooser.setObjectName(QStringLiteral("folderChooser"));
    chooser.setFileMode(QFileDialog::Directory);
    chooser.setOption(QFileDialog::ShowDirsOnly, true);
    chooser.setAcceptMode(QFileDialog::AcceptOpen);
    chooser.setDirectory(outputDir(prefs_));
    chooser.setLabelText(QFileDialog::Accept, tr("Chọn thư mục"));
    // exec runs its own event loop until the dialog closes. Cancelling leaves the stored folder as
    // it was.
    if (chooser.exec() != QDialog::Accepted)
        return;
    const QList<QUrl> chosen = chooser.selectedUrls();
    // A folder that is not on the local file system, such as one behind a network URL, is ignored
    // and the earlier choice stays.
    if (chosen.isEmpty() || !chosen.first().isLocalFile())
        return;
    prefs_.setFolderUrl(PrefKey::outputDir, chosen.first());
    // Brings the new folder into folderLabel, with the home part shortened.
    refresh();
}

void SettingsWindow::openFolder()
{
    openOutputFolder(prefs_);
}

// The click has already flipped the box by the time this runs. toggle works from the autostart
// entry's own state, and refresh then sets the box to what isEnabled reports, so a change that did
// not take effect shows as such.
void SettingsWindow::toggleLogin()
{
    login_.toggle();
    refresh();
}

void SettingsWindow::openDonate()
{
    if (actions_.donate)
        actions_.donate();
}

void SettingsWindow::patternEdited()
{
    const QString pattern = patternEdit->text();
    const SaveSettings::PatternProblem problem = SaveSettings::check(pattern);
    // Also runs for a valid pattern, where the empty text and the hidden label clear an earlier
    // complaint.
    patternProblem->setText(patternMessage(problem));
    patternProblem->setVisible(problem != SaveSettings::PatternProblem::none);
    // A refused pattern is not written, so the preferences keep the one they had.
    if (problem != SaveSettings::PatternProblem::none)
        return;
    // Reads the whole group and changes one field, so that writing it back keeps the stored
    // format, quality and Space action.
    SaveSettings::Settings s = SaveSettings::read(prefs_);
    s.pattern = pattern;
    SaveSettings::write(prefs_, s);
}

// One slot for three widgets: it takes all three values whichever of them changed. The pattern
// comes from the preferences and not from the field, so text that has not been checked is not
// stored along with them.
void SettingsWindow::saveChoicesChanged()
{
    SaveSettings::Settings s = SaveSettings::read(prefs_);
    s.format = SaveSettings::Format(formatBox->currentData().toInt());
    s.quality = qualityBox->value();
    s.space = SaveSettings::SpaceAction(spaceBox->currentData().toInt());
    SaveSettings::write(prefs_, s);
    // Other widgets follow these choices: choosing PNG greys out the quality box, and another
    // Space action rewrites step 4 of the guide. The signal blockers in refresh keep this from
    // calling itself again.
    refresh();
}

void SettingsWindow::openNotices()
{
    if (actions_.notices)
        actions_.notices();
}
