// SPDX-License-Identifier: GPL-3.0-or-later
#include "OcrCorpus.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <vector>

#ifndef TESSEL_OCR_FONTS
#error "TESSEL_OCR_FONTS must name the folder with the test fonts"
#endif

namespace OcrCorpus {

namespace {

// Slot 0 holds the sans family and slot 1 the mono one. The reference lets loadFonts write the
// slots; until it has, both are empty strings. No other index is valid.
QString &family(int which)
{
    static QString families[2];
    return families[which];
}

// An empty entry is a paragraph gap: drawLines leaves half a line for it and joined keeps it as a
// blank line, which normalised drops before scoring.
const QStringList vietnamese = {
    QStringLiteral("Hôm nay trời đẹp, chúng tôi đi dạo quanh hồ Hoàn Kiếm lúc 7 giờ 30."),
    QStringLiteral("Giá vé tham quan là 45.000 đồng; trẻ em dưới 6 tuổi được miễn phí."),
    QStringLiteral("Ảnh chụp màn hình giúp người dùng ghi lại lỗi phần mềm nhanh chóng."),
    QString(),
    QStringLiteral("Cuộc họp tiếp theo: thứ Năm, ngày 14/03/2025 (phòng 201, tầng 2)."),
    QStringLiteral("Những điều cần nhớ: lưu tệp, kiểm tra chính tả và gửi báo cáo!"),
    QStringLiteral("Đường Nguyễn Trãi, quận Thanh Xuân, Hà Nội - điện thoại 024 3856 1234."),
};
const QStringList english = {
    QStringLiteral("The quick brown fox jumps over the lazy dog near the river bank."),
    QStringLiteral("Version 2.4.1 was released on 12 March 2025 with 37 bug fixes."),
    QString(),
    QStringLiteral("Please save your work before closing: unsaved changes will be lost!"),
    QStringLiteral("Total: $1,249.99 (including 8% tax) - order #A-20931."),
    QStringLiteral("Email support@example.com or call +1 (555) 010-4477 for help."),
};
// The leading spaces are drawn, but normalised trims each line, so indentation does not count
// towards the error rate.
const QStringList code = {
    QStringLiteral("for (int i = 0; i < count; ++i) {"),
    QStringLiteral("    total += values[i] * 2;"),
    QStringLiteral("}"),
    QStringLiteral("return total > 100 ? \"big\" : \"small\";"),
};
const QStringList interfaceText = {
    QStringLiteral("Tệp   Sửa   Xem   Trợ giúp"),
    QStringLiteral("Mở gần đây..."),
    QStringLiteral("Search files (Ctrl+P)"),
    QStringLiteral("Đóng cửa sổ"),
    QStringLiteral("3 new notifications"),
    QStringLiteral("Cài đặt chung"),
};

const QColor paper(0xff, 0xff, 0xff), ink(0x20, 0x20, 0x20);
const QColor panel(0x2b, 0x2d, 0x31), panelInk(0xe0, 0xe0, 0xe0);

// Lines at the font's line spacing; an empty line adds half a line more.
QImage drawLines(const QStringList &lines, const QFont &font, int scale, bool dark)
{
    // The first pass measures and the second paints. Both must advance by the same amounts per
    // line, or the text runs past the image or leaves it too tall.
    const QFontMetrics fm(font);
    int width = 0, height = 0;
    for (const QString &line : lines) {
        width = std::max(width, fm.horizontalAdvance(line));
        height += line.isEmpty() ? fm.lineSpacing() / 2 : fm.lineSpacing();
    }
    // The margin grows with the scale as the caller's font does, so a page at scale 2 has 24
    // pixels on each side.
    const int margin = 12 * scale;
    QImage image(width + 2 * margin, height + 2 * margin, QImage::Format_RGB32);
    image.fill(dark ? panel : paper);
    QPainter p(&image);
    p.setFont(font);
    p.setPen(dark ? panelInk : ink);
    int y = margin;
    for (const QString &line : lines) {
        if (line.isEmpty()) {
            y += fm.lineSpacing() / 2;
            continue;
        }
        // drawText takes the baseline, while y is the top of the line, hence the ascent.
        p.drawText(margin, y + fm.ascent(), line);
        y += fm.lineSpacing();
    }
    return image;
}

QString joined(const QStringList &lines)
{
    return lines.join(QLatin1Char('\n'));
}

} // namespace

bool loadFonts()
{
    // The static runs the lambda once per process and keeps its result, so a failed load is
    // remembered and not tried again.
    static const bool loaded = [] {
        const int sans = QFontDatabase::addApplicationFont(QStringLiteral(TESSEL_OCR_FONTS "/DejaVuSans.ttf"));
        const int mono = QFontDatabase::addApplicationFont(QStringLiteral(TESSEL_OCR_FONTS "/DejaVuSansMono.ttf"));
        if (sans < 0 || mono < 0)
            return false;
        // value(0) gives an empty string when the font lists no family, and the check below turns
        // that into a failure.
        family(0) = QFontDatabase::applicationFontFamilies(sans).value(0);
        family(1) = QFontDatabase::applicationFontFamilies(mono).value(0);
        return !family(0).isEmpty() && !family(1).isEmpty();
    }();
    return loaded;
}

// The result of loadFonts is dropped here, so a failed load can show only as an empty family name.
// A caller that must know has to check loadFonts itself.
QString sansFamily()
{
    loadFonts();
    return family(0);
}

QString monoFamily()
{
    loadFonts();
    return family(1);
}

// Makes one page for each combination of kind, size and scale, with scale varying fastest. Two
// sizes and two scales give 5 * 2 * 2 = 20 pages; an empty list for either gives none.
QList<Page> pages(const QList<int> &pixelSizes, const QList<int> &scales)
{
    struct Kind {
        const char *name;
        const QStringList *lines;
        bool mono;
        bool dark;
    };
    const Kind kinds[] = {
        {"vi", &vietnamese, false, false}, {"en", &english, false, false},
        {"code", &code, true, false},      {"ui-dark", &interfaceText, false, true},
        {"vi-dark", &vietnamese, false, true},
    };
    QList<Page> out;
    for (const Kind &kind : kinds) {
        for (int px : pixelSizes) {
            for (int scale : scales) {
                QFont font(kind.mono ? monoFamily() : sansFamily());
                // Size 12 at scale 2 is drawn with a 24 pixel font, yet the page is named by its
                // parts, as in "vi-12px-x2".
                font.setPixelSize(px * scale);
                Page page;
                page.name = QStringLiteral("%1-%2px-x%3").arg(QLatin1String(kind.name)).arg(px).arg(scale);
                page.expected = joined(*kind.lines);
                page.image = drawLines(*kind.lines, font, scale, kind.dark);
                page.lightOnDark = kind.dark;
                out << page;
            }
        }
    }
    return out;
}

// Paints a mock application window block by block. The expected text is gathered in painting
// order, so moving a block in the code also moves it in the expected text. The blank entries
// between blocks are only separators, which normalised removes.
Page interfaceScreen()
{
    Page page;
    page.name = QStringLiteral("interface-1440x900");
    QImage image(1440, 900, QImage::Format_RGB32);
    image.fill(QColor(0xf6, 0xf6, 0xf6));
    QPainter p(&image);
    QFont font(sansFamily());
    font.setPixelSize(13);
    QFont heading = font;
    heading.setPixelSize(20);
    heading.setBold(true);
    const QFontMetrics fm(font);
    QStringList text;
    // Drawing and recording happen in one call so that the image and the expected text cannot
    // drift apart. y is the baseline, and the colour is whatever pen was set last.
    auto put = [&](int x, int y, const QString &s, const QFont &f = QFont()) {
        p.setFont(f.family().isEmpty() ? font : f);
        p.drawText(x, y, s);
        text << s;
    };

    // Menu bar.
    p.fillRect(0, 0, 1440, 28, QColor(0xe8, 0xe8, 0xe8));
    p.setPen(ink);
    put(12, 19, QStringLiteral("Tệp    Sửa    Xem    Dự án    Công cụ    Trợ giúp"));
    text << QString();

    // Sidebar, light on dark.
    p.fillRect(0, 28, 250, 848, panel);
    p.setPen(panelInk);
    const QStringList side = {
        QStringLiteral("Hộp thư đến (12)"), QStringLiteral("Đã gửi"), QStringLiteral("Thư nháp"),
        QStringLiteral("Lưu trữ 2024"),     QStringLiteral("Thùng rác"), QStringLiteral("Projects"),
        QStringLiteral("Release notes"),    QStringLiteral("Meeting minutes"), QStringLiteral("Báo cáo quý III"),
        QStringLiteral("Hóa đơn tháng 9"),  QStringLiteral("Settings"), QStringLiteral("Đăng xuất"),
    };
    int y = 60;
    for (const QString &s : side) {
        put(20, y, s);
        y += 30;
    }
    text << QString();

    // Main column.
    p.setPen(ink);
    put(290, 70, QStringLiteral("Báo cáo tiến độ dự án - tuần 42"), heading);
    text << QString();
    const QStringList paragraphs = {
        QStringLiteral("Nhóm đã hoàn thành 18 trên 24 hạng mục. Việc kiểm thử trên máy chủ mới "
                       "bắt đầu từ thứ Hai; kết quả đầu tiên cho thấy thời gian phản hồi giảm "
                       "khoảng 35%. Hai lỗi nghiêm trọng còn mở sẽ được sửa trước ngày 20/10."),
        QStringLiteral("The migration of the billing service is on schedule. Customers on the old "
                       "plan will receive an email on Friday explaining the changes, and support "
                       "staff have a short guide with the most common questions and answers."),
        QStringLiteral("Chi phí phát sinh trong tháng là 12.450.000 đồng, chủ yếu cho giấy phép "
                       "phần mềm và thiết bị thử nghiệm. Đề nghị phê duyệt ngân sách bổ sung."),
    };
    // From here y runs on through the paragraphs, the form and the buttons, so a paragraph that
    // wraps to more lines pushes everything below it down.
    y = 110;
    for (const QString &paragraph : paragraphs) {
        QString line;
        for (const QString &word : paragraph.split(QLatin1Char(' '))) {
            const QString candidate = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
            // Greedy wrapping: the word that would pass 760 pixels starts the next line. Each
            // wrapped line is recorded separately, so the expected text has the same line breaks
            // as the image.
            if (fm.horizontalAdvance(candidate) > 760) {
                put(290, y, line);
                y += 20;
                line = word;
            } else {
                line = candidate;
            }
        }
        // The loop puts a line only when the next word overflows it, so the last one is still
        // pending here.
        put(290, y, line);
        text << QString();
        y += 36;
    }

    // A small form.
    const QStringList labels = {QStringLiteral("Tên dự án:"), QStringLiteral("Người phụ trách:"),
                                QStringLiteral("Hạn chót:")};
    const QStringList values = {QStringLiteral("Hệ thống thanh toán"), QStringLiteral("Trần Thị Mỹ Hạnh"),
                                QStringLiteral("31/12/2025")};
    for (int i = 0; i < labels.size(); ++i) {
        put(290, y, labels[i]);
        p.setPen(QColor(0xc0, 0xc0, 0xc0));
        // The fill goes first because drawRect, with no brush set, adds just the grey outline. The
        // box spans y - 16 to y + 6, around the baseline of the value.
        p.fillRect(430, y - 16, 300, 22, Qt::white);
        p.drawRect(430, y - 16, 300, 22);
        p.setPen(ink);
        put(438, y, values[i]);
        text << QString();
        y += 34;
    }
    // Buttons.
    p.fillRect(290, y - 8, 90, 28, QColor(0x2b, 0x3b, 0xff));
    p.setPen(Qt::white);
    put(312, y + 11, QStringLiteral("Lưu lại"));
    p.setPen(ink);
    p.drawRect(400, y - 8, 90, 28);
    put(425, y + 11, QStringLiteral("Hủy bỏ"));
    text << QString();
    y += 60;

    // A table on the right.
    const QStringList rows = {
        QStringLiteral("Mã    Hạng mục    Trạng thái"),
        QStringLiteral("A-101    Đăng nhập    Xong"),
        QStringLiteral("A-102    Thanh toán    Đang làm"),
        QStringLiteral("A-103    Báo cáo    Chờ duyệt"),
        QStringLiteral("B-204    Xuất PDF    Xong"),
        QStringLiteral("B-205    Gửi email    Lỗi"),
    };
    // The table restarts at the height of the first paragraph with its own counter. The main
    // column wraps at 290 + 760 = 1050, which leaves 50 pixels before the table at 1100.
    int ty = 110;
    for (const QString &row : rows) {
        put(1100, ty, row);
        ty += 24;
    }
    text << QString();

    // Status bar.
    p.fillRect(0, 876, 1440, 24, QColor(0xe0, 0xe0, 0xe0));
    put(12, 893, QStringLiteral("Đã lưu lúc 14:32 - 3 thay đổi chưa đồng bộ"));
    p.end();

    page.image = image;
    page.expected = text.join(QLatin1Char('\n'));
    return page;
}

// Fills two columns with the words of both prose lists, repeated as often as needed. Baselines run
// from 30 to 870 in steps of 20, which is 43 lines a column.
Page denseScreen()
{
    Page page;
    page.name = QStringLiteral("dense-1440x900");
    QImage image(1440, 900, QImage::Format_RGB32);
    image.fill(paper);
    QPainter p(&image);
    QFont font(sansFamily());
    font.setPixelSize(13);
    p.setFont(font);
    p.setPen(ink);
    const QFontMetrics fm(font);
    QStringList words;
    for (const QStringList *lines : {&vietnamese, &english})
        for (const QString &line : *lines)
            words += line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QStringList text;
    // Carries on across lines and columns, so the right column continues where the left one
    // stopped; the modulo starts the word list again at its end.
    size_t next = 0;
    for (int column = 0; column < 2; ++column) {
        for (int y = 30; y < 880; y += 20) {
            QString line;
            while (true) {
                const QString candidate = line.isEmpty() ? words[qsizetype(next % size_t(words.size()))]
                                                         : line + QLatin1Char(' ') + words[qsizetype(next % size_t(words.size()))];
                // The word that does not fit is not consumed, as next has not moved, so it opens
                // the following line.
                if (fm.horizontalAdvance(candidate) > 640)
                    break;
                line = candidate;
                ++next;
            }
            // The columns start at 40 and 740. At 640 pixels wide, the first ends by 680 and the
            // second by 1380, inside the image.
            p.drawText(40 + column * 700, y, line);
            text << line;
        }
        // Separates the columns: the expected text reads the whole left column before the right
        // one.
        text << QString();
    }
    p.end();
    page.image = image;
    page.expected = text.join(QLatin1Char('\n'));
    return page;
}

// Composes accents (NFC), so a letter with a separate combining mark equals its single-character
// form, then trims lines, collapses runs of spaces and drops blank lines. Line breaks between
// remaining lines stay and count: "  a   b\n\nc" becomes "a b\nc".
QString normalised(const QString &text)
{
    QStringList out;
    for (const QString &line : text.normalized(QString::NormalizationForm_C).split(QLatin1Char('\n'))) {
        const QString simple = line.simplified();
        if (!simple.isEmpty())
            out << simple;
    }
    return out.join(QLatin1Char('\n'));
}

// Levenshtein distance in UTF-16 units, keeping a single row of the table. After round i, row[j]
// is the distance between the first i units of a and the first j of b. For "ab" and "b" the row
// goes from 0 1 to 1 1 to 2 1, giving 1.
int editDistance(const QString &a, const QString &b)
{
    std::vector<int> row(size_t(b.size()) + 1);
    for (size_t j = 0; j < row.size(); ++j)
        row[j] = int(j);
    for (qsizetype i = 1; i <= a.size(); ++i) {
        int diagonal = row[0];
        row[0] = int(i);
        for (qsizetype j = 1; j <= b.size(); ++j) {
            // Saved before it is overwritten, because the next column needs the previous round's
            // value as its diagonal.
            const int above = row[size_t(j)];
            row[size_t(j)] = std::min({above + 1, row[size_t(j - 1)] + 1, diagonal + (a[i - 1] != b[j - 1] ? 1 : 0)});
            diagonal = above;
        }
    }
    return row[size_t(b.size())];
}

// Edits divided by the length of the expected text, both sides normalised first. It can exceed 1:
// "ab" read as "abcdef" is 4 / 2 = 2. With nothing expected, it is 0 if nothing was read and 1
// otherwise, which avoids dividing by zero.
double characterErrorRate(const QString &expected, const QString &recognised)
{
    const QString e = normalised(expected), r = normalised(recognised);
    return e.isEmpty() ? (r.isEmpty() ? 0.0 : 1.0) : double(editDistance(e, r)) / double(e.size());
}

} // namespace OcrCorpus
