// SPDX-License-Identifier: GPL-3.0-or-later
// Windows of the kinds people select text in, built from real Qt widgets and rendered with
// the tests' own fonts: what each shows is known line by line.
#include "OcrCorpus.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include <memory>

namespace OcrCorpus {

namespace {

// Builds pictures of windows together with the text they show, taking both from the same strings
// so that a reading can be scored against what was drawn. A builder fills a widget on its own
// stack, passes it to render() for the picture, and joins its strings in reading order with
// lines(). windows() runs the six builders for both languages at each scale and gives the results
// their final names; desktop() places four of them on one larger image. Widgets need a running
// QApplication, and sans() and mono() need the fonts loaded, so both entry points call loadFonts()
// before building.
bool vi(Language language)
{
    return language == Language::vietnamese;
}

// The English text is UTF-8 bytes decoded here, the Vietnamese one arrives as a finished QString.
// Both arguments are evaluated whichever is chosen, so neither may have side effects.
QString pick(Language language, const char *english, const QString &vietnamese)
{
    return vi(language) ? vietnamese : QString::fromUtf8(english);
}

// A size in pixels does not depend on the screen's DPI, as one in points would, so the layouts
// below keep their proportions between machines. Hinting is declined so that letter shapes are not
// bent to the pixel grid.
QFont sans(int px, bool bold = false)
{
    QFont font(sansFamily());
    font.setPixelSize(px);
    font.setBold(bold);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

// The style hint counts when the family cannot be matched: Qt then looks for another fixed-pitch
// font, and the listing's columns still line up.
QFont mono(int px)
{
    QFont font(monoFamily());
    font.setPixelSize(px);
    font.setStyleHint(QFont::Monospace);
    return font;
}

// Renders a widget the way the screen shows it at `scale` device pixels per point.
QImage render(QWidget &widget, QSize size, int scale)
{
    // Has to be set before show(): the widget then goes through polishing and layout as a visible
    // one does, without a window appearing on the screen.
    widget.setAttribute(Qt::WA_DontShowOnScreen);
    widget.resize(size);
    // Showing the widget and running the event loop applies fonts and style sheets and lets the
    // layouts place the children. A picture taken earlier could show unsettled geometry.
    widget.show();
    QApplication::processEvents();
    // Showing may have changed the size, for example through a layout's minimum. The image is
    // measured from `size` and not from the widget, so the two are made to agree again.
    widget.resize(size);
    QApplication::processEvents();
    // The image is counted in device pixels: 620x400 at scale 2 gives 1240x800. With the ratio set
    // below, the widget still paints in its own coordinates, so letters are drawn at the full
    // resolution and not enlarged afterwards.
    QImage image(size * scale, QImage::Format_RGB32);
    image.setDevicePixelRatio(scale);
    // A new QImage holds undefined pixels, so whatever the widget leaves unpainted would otherwise
    // be noise.
    image.fill(Qt::white);
    widget.render(&image);
    // Hidden, not destroyed: the caller owns the widget, and terminal() still asks it for the
    // cursor's place afterwards.
    widget.hide();
    // From here on the image is plain pixels. terminal() multiplies by the scale itself and
    // desktop() places the pictures pixel for pixel; a ratio left at 2 would apply the scale
    // twice.
    image.setDevicePixelRatio(1);
    return image;
}

// An empty string in the list becomes an empty line: {"a", "", "b"} gives "a\n\nb". The builders
// mark the breaks between blocks this way.
QString lines(const QStringList &list)
{
    return list.join(QLatin1Char('\n'));
}

// The menus stay empty, since just their titles are visible in a closed bar. The bar belongs to
// `parent` and is freed with it.
QMenuBar *menuBar(QWidget *parent, const QStringList &items)
{
    auto *bar = new QMenuBar(parent);
    for (const QString &item : items)
        bar->addMenu(item);
    return bar;
}

// A terminal of light text on near black, a listing in columns and a cursor block after
// the last prompt.
Page terminal(Language language, int scale)
{
    // The trailing space keeps the cursor block one cell away from the `$`. The expected text ends
    // with the trimmed form.
    const QString prompt = QStringLiteral("an@may-tinh:~/du-an$ ");
    QStringList listing = {
        prompt + QStringLiteral("ls -l"),
        pick(language, "total 96", QStringLiteral("tổng 96")),
    };
    // The mode and the time are read as Latin-1, the two names as UTF-8. A new name may therefore
    // hold any letter, a mode or a time may not.
    struct Entry {
        const char *mode;
        int links;
        int size;
        const char *time;
        const char *english;
        const char *vietnamese;
    };
    // Link counts of one and two digits and sizes of two to five digits make the padding differ
    // from row to row.
    const Entry entries[] = {
        {"drwxr-xr-x", 2, 4096, "09:12", "build", "build"},
        {"-rw-r--r--", 1, 1824, "10:03", "CMakeLists.txt", "CMakeLists.txt"},
        {"-rw-r--r--", 1, 35149, "08:47", "COPYING", "COPYING"},
        {"drwxr-xr-x", 5, 4096, "11:30", "docs", "tài-liệu"},
        {"-rw-r--r--", 1, 7260, "14:21", "README.md", "đọc-trước.md"},
        {"-rwxr-xr-x", 1, 912, "16:05", "run.sh", "chạy.sh"},
        {"drwxr-xr-x", 12, 4096, "13:44", "src", "src"},
        {"-rw-r--r--", 1, 20480, "07:58", "notes.txt", "ghi-chú.txt"},
        {"-rw-r--r--", 1, 512, "12:16", "todo.md", "việc-cần-làm.md"},
        {"drwxr-xr-x", 3, 4096, "15:09", "tests", "kiểm-thử"},
        {"-rw-------", 1, 2211, "17:37", "secret.key", "khóa-bí-mật.key"},
        {"lrwxrwxrwx", 1, 11, "09:50", "latest -> build", "mới-nhất -> build"},
        {"-rw-r--r--", 1, 148, "10:27", "report.csv", "báo-cáo.csv"},
        {"drwxr-xr-x", 2, 4096, "18:02", "images", "hình-ảnh"},
        {"-rw-r--r--", 1, 63004, "19:15", "data.json", "dữ-liệu.json"},
    };
    for (const Entry &e : entries) {
        // The widths 2 and 6 right-align the numbers as `ls -l` does: 912 becomes three spaces and
        // "912", 35149 one space and "35149". The runs of spaces may stay in the expected text
        // because both sides are compared with spaces collapsed.
        listing << QStringLiteral("%1 %2 an an %3 %4 %5 %6")
                       .arg(QLatin1String(e.mode))
                       .arg(e.links, 2)
                       .arg(e.size, 6)
                       .arg(pick(language, "Mar 14", QStringLiteral("Thg 3 14")))
                       .arg(QLatin1String(e.time))
                       .arg(QString::fromUtf8(vi(language) ? e.vietnamese : e.english));
    }
    QPlainTextEdit edit;
    edit.setFont(mono(13));
    edit.setFrameShape(QFrame::NoFrame);
    // Without wrapping a listing entry stays one visual line, which is what the expected text
    // counts on.
    edit.setLineWrapMode(QPlainTextEdit::NoWrap);
    edit.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edit.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edit.setStyleSheet(QStringLiteral("QPlainTextEdit { background: #1e1f22; color: #d8d8d8; }"));
    // The last prompt is added here and not to `listing`, so that it keeps its trailing space in
    // the picture.
    edit.setPlainText(lines(listing) + QLatin1Char('\n') + prompt);
    // Puts the text cursor behind the last prompt, where cursorRect() is asked for it after the
    // rendering.
    edit.moveCursor(QTextCursor::End);
    Page page;
    page.name = QStringLiteral("terminal");
    page.image = render(edit, {620, 400}, scale);
    // The cursor block after the last prompt, as a terminal draws it: where the edit's own
    // cursor stands, one letter wide.
    {
        QPainter p(&page.image);
        // The rectangle is in the edit's unscaled coordinates, while the image is now plain
        // pixels, hence the factors below: a left edge at 150 is painted at 300 when the scale is
        // 2. Having no frame, the edit's viewport starts at the widget's corner, so no offset is
        // added.
        const QRect at = edit.cursorRect();
        p.fillRect(at.left() * scale, at.top() * scale, QFontMetrics(mono(13)).horizontalAdvance(QLatin1Char('M')) * scale,
                   at.height() * scale, QColor(0xd8, 0xd8, 0xd8));
    }
    listing << prompt.trimmed();
    page.expected = lines(listing);
    page.lightOnDark = true;
    return page;
}

// A text editor: menus, a toolbar of buttons, a red banner right under them, the text, and
// a status bar.
Page editor(Language language, int scale)
{
    // The window on the stack owns its menu bar, toolbar and central widget, so what is created
    // with `new` below is freed when the function returns.
    QMainWindow window;
    window.setFont(sans(13));
    const QStringList menus = vi(language)
                                  ? QStringList{"Tệp", "Sửa", "Tìm kiếm", "Xem", "Tài liệu", "Trợ giúp"}
                                  : QStringList{"File", "Edit", "Search", "View", "Document", "Help"};
    window.setMenuBar(menuBar(&window, menus));
    auto *tools = window.addToolBar(QStringLiteral("tools"));
    // A movable toolbar draws a drag handle before its first button, a mark that the expected text
    // does not have.
    tools->setMovable(false);
    // Buttons with an icon beside their word, as editors show them: the style's own pictures
    // of a page, a folder, a disk and a printer, in colour.
    tools->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    tools->setIconSize(QSize(16, 16));
    const QStringList actions = vi(language) ? QStringList{"Mới", "Mở", "Lưu", "In"}
                                             : QStringList{"New", "Open", "Save", "Print"};
    // Runs parallel to `actions`: the loop uses one index for both, so a button added to the lists
    // needs an icon here too.
    const QStyle::StandardPixmap icons[] = {QStyle::SP_FileIcon, QStyle::SP_DirOpenIcon, QStyle::SP_DialogSaveButton,
                                            QStyle::SP_DriveFDIcon};
    for (int i = 0; i < actions.size(); ++i)
        tools->addAction(window.style()->standardIcon(icons[i]), actions[i]);
    auto *central = new QWidget;
    auto *column = new QVBoxLayout(central);
    // Without margins or spacing the banner's colour reaches the toolbar above it and the text
    // area below it.
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const QString warning = pick(language, "Warning: you are using the root account. You may harm your system.",
                                 QStringLiteral("Cảnh báo: bạn đang dùng tài khoản root. Bạn có thể làm hỏng hệ thống."));
    auto *banner = new QLabel(warning);
    banner->setStyleSheet(QStringLiteral("QLabel { background: #c01c28; color: white; padding: 6px 8px; }"));
    column->addWidget(banner);
    // The empty entry separates two sections. It is an empty line in the edit and stays one in the
    // expected text.
    const QStringList text = vi(language)
                                 ? QStringList{
                                       "# Cấu hình máy chủ",
                                       "địa_chỉ = 192.168.1.20",
                                       "cổng = 8080",
                                       "người_dùng = quản_trị",
                                       "",
                                       "# Nhật ký",
                                       "thư_mục = /var/log/ứng-dụng",
                                       "mức = cảnh báo",
                                       "giữ_lại = 14 ngày",
                                   }
                                 : QStringList{
                                       "# Server settings",
                                       "address = 192.168.1.20",
                                       "port = 8080",
                                       "user = admin",
                                       "",
                                       "# Logging",
                                       "folder = /var/log/app",
                                       "level = warning",
                                       "keep = 14 days",
                                   };
    auto *edit = new QPlainTextEdit;
    edit->setFrameShape(QFrame::NoFrame);
    edit->setFont(mono(13));
    edit->setPlainText(lines(text));
    edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    column->addWidget(edit, 1);
    window.setCentralWidget(central);
    const QString status = pick(language, "Line 3, Column 12    UTF-8    Unix (LF)",
                                QStringLiteral("Dòng 3, Cột 12    UTF-8    Unix (LF)"));
    window.statusBar()->showMessage(status);
    // The size grip would be drawn as a small mark in the corner beside the status text.
    window.statusBar()->setSizeGripEnabled(false);
    Page page;
    page.name = QStringLiteral("editor");
    page.image = render(window, {640, 380}, scale);
    // Top to bottom as drawn. A bar's words share one visual line, so they are joined with spaces:
    // "File Edit Search View Document Help".
    QStringList expected = {menus.join(QLatin1Char(' ')), actions.join(QLatin1Char(' ')), warning};
    expected += text;
    expected << status;
    page.expected = lines(expected);
    return page;
}

// A settings dialog: a heading, a form of labels and fields, check boxes, a list box and
// the buttons.
Page dialog(Language language, int scale)
{
    QWidget window;
    window.setFont(sans(13));
    auto *column = new QVBoxLayout(&window);
    column->setContentsMargins(18, 14, 18, 14);
    auto *heading = new QLabel(pick(language, "Account settings", QStringLiteral("Cài đặt tài khoản")));
    heading->setFont(sans(17, true));
    column->addWidget(heading);
    auto *form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignLeft);
    form->setHorizontalSpacing(16);
    // The field types follow the parameters of pick(): UTF-8 literals for English, QStrings for
    // Vietnamese.
    struct Row {
        const char *label, *value;
        QString viLabel, viValue;
    };
    const Row rows[] = {
        {"Display name:", "Tran Minh Khoa", QStringLiteral("Tên hiển thị:"), QStringLiteral("Trần Minh Khoa")},
        {"Email:", "khoa.tran@example.com", QStringLiteral("Thư điện tử:"), QStringLiteral("khoa.tran@example.com")},
        {"Phone:", "+84 912 345 678", QStringLiteral("Điện thoại:"), QStringLiteral("+84 912 345 678")},
        {"City:", "Da Nang", QStringLiteral("Thành phố:"), QStringLiteral("Đà Nẵng")},
    };
    // Filled while the widgets are added. The column's order is the reading order, so moving a
    // widget means moving its `expected` line with it.
    QStringList expected = {heading->text()};
    for (const Row &row : rows) {
        const QString label = pick(language, row.label, row.viLabel), value = pick(language, row.value, row.viValue);
        auto *field = new QLineEdit(value);
        // A line edit scrolls a long value instead of growing, so its width must show the longest
        // value whole.
        field->setMinimumWidth(260);
        form->addRow(label, field);
        // Label and field stand side by side and count as one line, such as "City: Da Nang".
        expected << label + QLatin1Char(' ') + value;
    }
    const QString languageLabel = pick(language, "Language:", QStringLiteral("Ngôn ngữ:"));
    const QString languageValue = pick(language, "English", QStringLiteral("Tiếng Việt"));
    auto *combo = new QComboBox;
    // The first item put into an empty combo box becomes its current one, so the text shows
    // without being selected.
    combo->addItem(languageValue);
    form->addRow(languageLabel, combo);
    expected << languageLabel + QLatin1Char(' ') + languageValue;
    // The labels and fields get their parent here: attaching the form to the window's layout hands
    // them to `window`, which frees them.
    column->addLayout(form);
    const QStringList checks = {pick(language, "Start when I log in", QStringLiteral("Khởi động khi đăng nhập")),
                                pick(language, "Show notifications", QStringLiteral("Hiện thông báo"))};
    for (const QString &c : checks) {
        auto *box = new QCheckBox(c);
        box->setChecked(true);
        column->addWidget(box);
        expected << c;
    }
    column->addStretch(1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    const QString cancel = pick(language, "Cancel", QStringLiteral("Hủy")), ok = pick(language, "Save", QStringLiteral("Lưu"));
    buttons->addWidget(new QPushButton(cancel));
    buttons->addWidget(new QPushButton(ok));
    column->addLayout(buttons);
    expected << cancel + QLatin1Char(' ') + ok;
    Page page;
    page.name = QStringLiteral("dialog");
    page.image = render(window, {520, 400}, scale);
    page.expected = lines(expected);
    return page;
}

// A dark menu bar joined to a dark sidebar (one L-shaped panel) around a light page.
Page darkPanel(Language language, int scale)
{
    QWidget window;
    window.setFont(sans(13));
    // The rules find their widgets by object name. "top", "side" and "page" must match the names
    // set below, or the panel loses its colours.
    window.setStyleSheet(QStringLiteral(
        "#top, #side { background: #2b2d31; color: #e0e0e0; } #top QLabel { color: #e0e0e0; }"
        "QListWidget { background: #2b2d31; color: #e0e0e0; border: none; }"
        "#page { background: #fafafa; color: #202020; }"));
    auto *rows = new QVBoxLayout(&window);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    auto *top = new QWidget;
    top->setObjectName(QStringLiteral("top"));
    // A plain QWidget is told here to paint the background given by the style sheet. The bar must
    // be dark for it to join the sidebar.
    top->setAttribute(Qt::WA_StyledBackground);
    auto *topRow = new QHBoxLayout(top);
    topRow->setContentsMargins(12, 6, 12, 6);
    const QStringList menus = vi(language) ? QStringList{"Tệp", "Sửa", "Xem", "Dự án", "Công cụ", "Trợ giúp"}
                                           : QStringList{"File", "Edit", "View", "Project", "Tools", "Help"};
    for (const QString &m : menus)
        topRow->addWidget(new QLabel(m));
    topRow->addStretch(1);
    rows->addWidget(top);
    auto *body = new QHBoxLayout;
    // No gap between the sidebar and the page; with the zero spacing of `rows`, no light seam
    // between the bar and the sidebar either.
    body->setSpacing(0);
    auto *side = new QListWidget;
    side->setObjectName(QStringLiteral("side"));
    side->setFixedWidth(190);
    side->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    side->setSpacing(2);
    const QStringList items =
        vi(language) ? QStringList{"Hộp thư đến (12)", "Đã gửi", "Thư nháp", "Lưu trữ 2024", "Thùng rác",
                                   "Dự án", "Ghi chú phát hành", "Biên bản họp", "Báo cáo quý III",
                                   "Hóa đơn tháng 9", "Danh bạ", "Lịch", "Cài đặt", "Đăng xuất"}
                     : QStringList{"Inbox (12)", "Sent", "Drafts", "Archive 2024", "Trash", "Projects",
                                   "Release notes", "Meeting minutes", "Quarterly report", "Invoices",
                                   "Contacts", "Calendar", "Settings", "Sign out"};
    // The scroll bar is off, so an item below the window's edge would be missing from the picture
    // but not from the expected text. The 14 rows have to fit into the 470 px less the top bar.
    side->addItems(items);
    body->addWidget(side);
    auto *pageWidget = new QWidget;
    pageWidget->setObjectName(QStringLiteral("page"));
    pageWidget->setAttribute(Qt::WA_StyledBackground);
    auto *content = new QVBoxLayout(pageWidget);
    content->setContentsMargins(24, 18, 24, 18);
    const QString title = pick(language, "Weekly progress report", QStringLiteral("Báo cáo tiến độ hằng tuần"));
    auto *heading = new QLabel(title);
    heading->setFont(sans(18, true));
    content->addWidget(heading);
    // Broken by hand: a QLabel does not wrap unless told to, so these strings are the visual
    // lines.
    const QStringList paragraph =
        vi(language) ? QStringList{"Nhóm đã hoàn thành 18 trên 24 hạng mục. Việc kiểm",
                                   "thử trên máy chủ mới bắt đầu từ thứ Hai; thời gian",
                                   "phản hồi giảm khoảng 35%. Hai lỗi nghiêm trọng",
                                   "còn mở sẽ được sửa trước ngày 20/10."}
                     : QStringList{"The team finished 18 of 24 items. Testing on the",
                                   "new server began on Monday; response times fell by",
                                   "about 35%. Two serious bugs are still open and will",
                                   "be fixed before 20 October."};
    auto *text = new QLabel(lines(paragraph));
    content->addWidget(text);
    content->addStretch(1);
    body->addWidget(pageWidget, 1);
    rows->addLayout(body, 1);
    Page page;
    page.name = QStringLiteral("dark-l-panel");
    page.image = render(window, {720, 470}, scale);
    // The order is the menu line, the 14 items, the title and the paragraph, with an empty line
    // between them: 23 lines in either language.
    QStringList expected = {menus.join(QLatin1Char(' ')), QString()};
    expected += items;
    expected << QString() << title << QString();
    expected += paragraph;
    page.expected = lines(expected);
    page.lightOnDark = true;
    return page;
}

// A page of two columns under a heading, as a web page or a newsletter sets it.
Page twoColumns(Language language, int scale)
{
    QWidget window;
    window.setFont(sans(13));
    window.setStyleSheet(QStringLiteral("QWidget { background: white; color: #1a1a1a; }"));
    auto *rows = new QVBoxLayout(&window);
    rows->setContentsMargins(28, 20, 28, 20);
    rows->setSpacing(14);
    const QString title = pick(language, "Notes from the city library", QStringLiteral("Tin tức từ thư viện thành phố"));
    auto *heading = new QLabel(title);
    heading->setFont(sans(20, true));
    rows->addWidget(heading);
    const QStringList left =
        vi(language) ? QStringList{"Thư viện mở cửa từ 8 giờ đến 20 giờ", "các ngày trong tuần, trừ thứ Hai.",
                                   "Bạn đọc có thể mượn tối đa năm cuốn", "sách trong hai tuần và gia hạn một",
                                   "lần qua trang web hoặc điện thoại."}
                     : QStringList{"The library is open from 8 am to 8 pm", "every day of the week except Monday.",
                                   "Readers may borrow up to five books", "for two weeks and renew them once on",
                                   "the website or by telephone."};
    const QStringList right =
        vi(language) ? QStringList{"Phòng đọc thiếu nhi ở tầng hai có", "hơn 12.000 đầu sách và góc kể chuyện",
                                   "vào sáng thứ Bảy. Vé gửi xe máy là", "5.000 đồng; xe đạp được miễn phí."}
                     : QStringList{"The children's room on the second floor", "holds more than 12,000 books and a",
                                   "story corner on Saturday mornings.", "Parking costs $2; bicycles park free."};
    auto *columns = new QHBoxLayout;
    columns->setSpacing(48);
    auto *a = new QLabel(lines(left));
    auto *b = new QLabel(lines(right));
    // The columns have five and four lines. A label centres its text vertically by default, which
    // would shift the shorter column against the longer one.
    a->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    b->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    columns->addWidget(a);
    columns->addWidget(b);
    // Takes up the spare width, so the columns keep their natural widths and stay 48 px apart.
    columns->addStretch(1);
    rows->addLayout(columns);
    rows->addStretch(1);
    Page page;
    page.name = QStringLiteral("two-columns");
    page.image = render(window, {760, 260}, scale);
    // The left column is finished before the right one begins, though their lines stand at the
    // same heights.
    QStringList expected = {title, QString()};
    expected += left;
    expected << QString();
    expected += right;
    page.expected = lines(expected);
    return page;
}

// A table with a header row and grid lines.
Page table(Language language, int scale)
{
    const QStringList header = vi(language) ? QStringList{"Mã", "Hạng mục", "Trạng thái", "Phụ trách"}
                                            : QStringList{"Code", "Item", "Status", "Owner"};
    // Each inner list needs as many entries as `header`, since the loop below indexes the cells by
    // the header's size.
    const QList<QStringList> cells =
        vi(language) ? QList<QStringList>{{"A-101", "Đăng nhập", "Xong", "Hạnh"},
                                          {"A-102", "Thanh toán", "Đang làm", "Quốc"},
                                          {"A-103", "Báo cáo", "Chờ duyệt", "Lan"},
                                          {"B-204", "Xuất PDF", "Xong", "Tuấn"},
                                          {"B-205", "Gửi thư", "Lỗi", "Dũng"},
                                          {"C-310", "Sao lưu", "Đang làm", "Phương"}}
                     : QList<QStringList>{{"A-101", "Sign in", "Done", "Hanh"},
                                          {"A-102", "Payments", "In progress", "Quoc"},
                                          {"A-103", "Reports", "In review", "Lan"},
                                          {"B-204", "PDF export", "Done", "Tuan"},
                                          {"B-205", "Email", "Failed", "Dung"},
                                          {"C-310", "Backup", "In progress", "Phuong"}};
    QTableWidget widget(int(cells.size()), int(header.size()));
    widget.setFont(sans(13));
    widget.setHorizontalHeaderLabels(header);
    // The vertical header would show row numbers that the expected text does not contain.
    widget.verticalHeader()->hide();
    widget.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    widget.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    widget.horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QStringList expected = {header.join(QLatin1Char(' '))};
    for (int r = 0; r < cells.size(); ++r) {
        // The table takes ownership of the items. A row is read across its cells, for example
        // "A-101 Sign in Done Hanh".
        for (int c = 0; c < header.size(); ++c)
            widget.setItem(r, c, new QTableWidgetItem(cells[r][c]));
        expected << cells[r].join(QLatin1Char(' '));
    }
    // The widths add up to 470, and the picture is 476 wide, so the four columns fit beside the
    // frame without scrolling.
    const int widths[] = {80, 150, 130, 110};
    for (int c = 0; c < header.size(); ++c)
        widget.setColumnWidth(c, widths[c]);
    Page page;
    page.name = QStringLiteral("table");
    page.image = render(widget, {476, 230}, scale);
    page.expected = lines(expected);
    return page;
}

} // namespace

// The result is ordered by builder, then language (Vietnamese first), then scale. Scales {1, 2}
// give 6 x 2 x 2 = 24 pages.
QList<Page> windows(const QList<int> &scales)
{
    Q_ASSERT(qobject_cast<QApplication *>(QCoreApplication::instance()));
    loadFonts();
    using Make = Page (*)(Language, int);
    const Make makers[] = {terminal, editor, dialog, darkPanel, twoColumns, table};
    QList<Page> out;
    for (Make make : makers) {
        for (Language language : {Language::vietnamese, Language::english}) {
            for (int scale : scales) {
                Page page = make(language, scale);
                // The builder's short name is saved as the kind before the name is replaced:
                // "terminal" stays the kind, and the name becomes "terminal-vi-x2".
                page.kind = page.name;
                page.name = QStringLiteral("%1-%2-x%3").arg(page.kind, vi(language) ? QLatin1String("vi") : QLatin1String("en")).arg(scale);
                out << page;
            }
        }
    }
    return out;
}

Page desktop()
{
    loadFonts();
    struct Placed {
        Page page;
        QPoint at;
    };
    // The positions depend on the sizes the builders render. The panel ends at x 720 and the
    // editor starts at 760; the table ends at x 486 and y 730, the columns start at 520 and end at
    // 1280 and 820. Nothing overlaps or leaves the 1440x900, so the whole text stays visible.
    const Placed placed[] = {
        {darkPanel(Language::vietnamese, 1), {0, 0}},
        {editor(Language::english, 1), {760, 0}},
        {table(Language::vietnamese, 1), {10, 500}},
        {twoColumns(Language::english, 1), {520, 560}},
    };
    Page page;
    page.name = QStringLiteral("desktop-1440x900");
    page.kind = QStringLiteral("desktop");
    page.image = QImage(1440, 900, QImage::Format_RGB32);
    page.image.fill(QColor(0x3c, 0x5a, 0x78));
    QPainter p(&page.image);
    QStringList expected;
    for (const Placed &w : placed) {
        p.drawImage(w.at, w.page.image);
        // The texts follow the order of `placed`, each with an empty line after it, so reordering
        // the array changes the expected reading.
        expected << w.page.expected << QString();
    }
    page.expected = lines(expected);
    return page;
}

} // namespace OcrCorpus
