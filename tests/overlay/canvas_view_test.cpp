// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestEnv.h"
#include "ImageCompare.h"
#include "canvas/CanvasRenderer.h"
#include "canvas/MarkCache.h"
#include "canvas/NoteLayout.h"
#include "overlay/CanvasView.h"
#include "overlay/CaptureSession.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QClipboard>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QScreen>
#include <QTest>

#include <iostream>
#include <gtest/gtest.h>

#include <cmath>

// Readable failure messages for Qt strings.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

const QColor red = Palette::colors()[0];
const QColor blue = Palette::colors()[4];

QImage patternImage(QSize points)
{
    QImage img(points, QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            img.setPixel(x, y, qRgb(150 + ((x / 8 + y / 8) % 2) * 50, 140 + x / 3, 130 + y / 2));
    return img;
}

// The selection backdrop stand-in: records the mouse events that reach it.
class Backdrop : public QWidget {
public:
    QStringList events;

protected:
    void mousePressEvent(QMouseEvent *e) override { record("press", e); }
    void mouseMoveEvent(QMouseEvent *e) override { record("move", e); }
    void mouseReleaseEvent(QMouseEvent *e) override { record("release", e); }

private:
    void record(const char *what, QMouseEvent *e)
    {
        events << QStringLiteral("%1 %2,%3")
                      .arg(QLatin1String(what))
                      .arg(e->position().x())
                      .arg(e->position().y());
    }
};

// Mouse input sent to one widget, at its positions, with the buttons held as given.
void mouse(QWidget *w, QEvent::Type type, QPointF pos, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent e(type, pos, w->mapTo(w->window(), pos), w->mapToGlobal(pos), button, buttons,
                  Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// A capture session on a 400 x 300 screen whose selection, (50, 140, 200, 120) in overlay
// space (y up), is (50, 40, 200, 120) on the 400 x 300 backdrop; the canvas shows it there. The
// canvas's commands go to the session as the overlay's controller sends them.
class CanvasFixture : public testing::Test {
protected:
    void SetUp() override
    {
        backdrop.resize(400, 300);
        ASSERT_TRUE(session.begin(QRectF(50, 140, 200, 120)));
        canvas = new CanvasView(session, &backdrop);
        QObject::connect(canvas, &CanvasView::commandRequested, canvas,
                         [this](const Command &c) { apply(c); });
        backdrop.show();
        backdrop.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&backdrop));
    }

    AnnotationDocument &doc() { return session.document(); }
    const QList<Annotation> &marks() { return session.document().marks(); }

    // What the controller does with a command: the session applies it, the canvas shows it.
    void apply(const Command &command)
    {
        session.apply(command);
        canvas->sync();
    }
    void setTool(Tool tool) { apply(Command::pickTool(tool)); }

    // The canvas's own mouse events, at canvas positions.
    void press(QPointF at) { mouse(canvas, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton); }
    void move(QPointF to) { mouse(canvas, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton); }
    void release(QPointF at) { mouse(canvas, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton); }
    void drag(QPointF from, QPointF to)
    {
        press(from);
        move(to);
        release(to);
    }
    void click(QPointF at)
    {
        press(at);
        release(at);
    }

    NoteField *openText(QPointF at, const QString &typed)
    {
        setTool(Tool::text);
        click(at);
        NoteField *field = canvas->textField();
        if (field)
            QTest::keyClicks(field, typed);
        return field;
    }

    // The session outlives the backdrop, which deletes the canvas showing it.
    CaptureSession session{patternImage(QSize(400, 300)), QSizeF(400, 300)};
    Backdrop backdrop;
    CanvasView *canvas = nullptr;
};

// ---------------------------------------------------------------------------------------
// Making marks with the canvas's mouse events. (How long a drag must be to keep a mark is the
// session's rule, tested there.)

TEST_F(CanvasFixture, TheCanvasTakesTheSessionsSelectionAndImage)
{
    EXPECT_EQ(canvas->geometry(), QRect(50, 40, 200, 120));
    EXPECT_EQ(canvas->viewScale(), 1);
    QApplication::processEvents();
    EXPECT_TRUE(samePixels(canvas->grab().toImage(), CanvasRenderer::render(session.image(), {})));
}

TEST_F(CanvasFixture, PenNeedsOneDragEventAndKeepsEveryPoint)
{
    setTool(Tool::pen);
    click({20, 20});
    EXPECT_TRUE(marks().isEmpty());
    press({20, 20});
    move({25, 22});
    ASSERT_NE(doc().current(), nullptr);
    EXPECT_EQ(doc().current()->points.size(), 2);
    release({99, 99}); // the release position is not used
    ASSERT_EQ(marks().size(), 1);
    EXPECT_EQ(marks()[0].points, (QList<QPointF>{{20, 20}, {25, 22}}));

    setTool(Tool::highlight);
    press({30, 30});
    for (int i = 0; i < 5; ++i)
        move({30, 30}); // repeated points are kept
    release({30, 30});
    ASSERT_EQ(marks().size(), 2);
    EXPECT_EQ(marks()[1].points.size(), 6);
}

TEST_F(CanvasFixture, ThreeNumberClicksAtOneSpotMakeMarkers1To3)
{
    setTool(Tool::number);
    for (int i = 0; i < 3; ++i) {
        press({60, 60});
        move({90, 90}); // a drag after a number click does nothing
        release({90, 90});
    }
    ASSERT_EQ(marks().size(), 3);
    std::vector<int> shown;
    for (const PlacedMark &p : drawingOrder(marks()))
        shown.push_back(p.number);
    EXPECT_EQ(shown, (std::vector<int>{1, 2, 3}));
    for (const Annotation &a : marks())
        EXPECT_EQ(a.points, QList<QPointF>{QPointF(60, 60)});
}

// ---------------------------------------------------------------------------------------
// Text entry.

TEST_F(CanvasFixture, TextFieldSitsAtTheClickWithItsLookAndReturnKeepsTheTrimmedText)
{
    NoteField *field = openText({30, 50}, QStringLiteral("  hi  "));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->parentWidget(), canvas);
    // The text's top-left corner at the click, 2 points of room around it, one line high;
    // as wide as its placeholder or text.
    EXPECT_EQ(field->geometry().topLeft(), QPoint(28, 48));
    EXPECT_EQ(field->height(), 28);
    EXPECT_GE(field->width(), 120);
    EXPECT_EQ(field->placeholderText(), QStringLiteral("Ghi chú, Enter để xong"));
    EXPECT_NEAR(field->font().pointSizeF() * field->logicalDpiY() / 72.0, 20, 1e-6);
    EXPECT_EQ(field->font().weight(), QFont::DemiBold);
    EXPECT_EQ(field->frameShape(), QFrame::NoFrame);
    EXPECT_EQ(field->palette().color(QPalette::Text), red);
    // White at 0.9 over the picture, inside the field's bottom-left corner.
    QApplication::processEvents();
    const QPoint inside = field->geometry().bottomLeft() + QPoint(1, -1);
    const QRgb under = session.image().pixel(inside), shown = canvas->grab().toImage().pixel(inside);
    EXPECT_NEAR(qRed(shown), 0.9 * 255 + 0.1 * qRed(under), 2);
    EXPECT_NEAR(qGreen(shown), 0.9 * 255 + 0.1 * qGreen(under), 2);
    EXPECT_NEAR(qBlue(shown), 0.9 * 255 + 0.1 * qBlue(under), 2);
    EXPECT_TRUE(field->hasFocus());

    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(canvas->textField(), nullptr);
    EXPECT_EQ(canvas->findChild<NoteField *>(), nullptr);
    ASSERT_EQ(marks().size(), 1);
    EXPECT_EQ(marks()[0], (Annotation{Tool::text, {{30, 50}}, red, QStringLiteral("hi")}));
    EXPECT_FALSE(canvas->hasFocus()) << "the canvas never takes the keys; the overlay routes them";
}

// A long paste was cut by the field at 32 767 characters without a sign; now it is cut to
// what the field shows whole (the note's own limit of 1000 characters first), and the field
// and the kept note end with the same sign.
TEST_F(CanvasFixture, PasteIntoTheFieldPastTheLimitIsCutWithASign)
{
    NoteField *field = openText({30, 50}, QStringLiteral("x"));
    ASSERT_NE(field, nullptr);
    QGuiApplication::clipboard()->setText(QString(100'000, u'p'));
    field->paste();
    const QString shown = field->text();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("xpp"))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(AnnotationDocument::cutSign)) << shown.toStdString();
    EXPECT_LT(shown.size(), AnnotationDocument::noteMaxLength);
    EXPECT_EQ(shown.count(QLatin1Char('p')), shown.size() - 2) << "only the pasted letters and the sign";
    EXPECT_LE(field->height(), canvas->height()) << "the field holds it all";
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_EQ(marks().size(), 1);
    EXPECT_EQ(marks()[0].text, shown);
}

TEST_F(CanvasFixture, EscDiscardsTheTextAndDoesNotCancel)
{
    NoteField *field = openText({30, 50}, QStringLiteral("draft"));
    ASSERT_NE(field, nullptr);
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_EQ(canvas->textField(), nullptr);
    EXPECT_TRUE(marks().isEmpty());
}

TEST_F(CanvasFixture, BlankTextAddsNothing)
{
    NoteField *field = openText({30, 50}, QStringLiteral(" \t "));
    ASSERT_NE(field, nullptr);
    QTest::keyClick(field, Qt::Key_Enter);
    EXPECT_TRUE(marks().isEmpty());
}

TEST_F(CanvasFixture, AClickElsewhereCommitsAndOpensANewEntryThere)
{
    ASSERT_NE(openText({30, 50}, QStringLiteral("one")), nullptr);
    click({100, 80});
    ASSERT_EQ(marks().size(), 1);
    EXPECT_EQ(marks()[0].text, QStringLiteral("one"));
    EXPECT_EQ(marks()[0].points[0], QPointF(30, 50));
    NoteField *second = canvas->textField();
    ASSERT_NE(second, nullptr);
    // The placeholder's marks (ú, ể) may grow it a little above the line and below.
    EXPECT_LE(second->geometry().top(), 78);
    EXPECT_GE(second->geometry().bottom() + 1, 78 + 26);
    EXPECT_TRUE(canvas->rect().contains(second->geometry())) << "the field stays inside the canvas";
    EXPECT_TRUE(second->text().isEmpty());
    EXPECT_EQ(canvas->findChildren<NoteField *>().size(), 1);
}

TEST_F(CanvasFixture, AClickOnTheSameSpotKeepsTheNoteAndStartsAnEmptyOne)
{
    ASSERT_NE(openText({30, 50}, QStringLiteral("one")), nullptr);
    click({30, 50});
    ASSERT_NE(canvas->textField(), nullptr);
    EXPECT_TRUE(canvas->textField()->text().isEmpty());
    QTest::keyClicks(canvas->textField(), QStringLiteral("two"));
    QTest::keyClick(canvas->textField(), Qt::Key_Return);
    ASSERT_EQ(marks().size(), 2);
    EXPECT_EQ(marks()[0].text, QStringLiteral("one"));
    EXPECT_EQ(marks()[1].text, QStringLiteral("two"));
}

TEST_F(CanvasFixture, UndoWhileTypingDiscardsTheTypingThenRemovesMarks)
{
    setTool(Tool::rect);
    drag({20, 20}, {50, 50});
    ASSERT_EQ(marks().size(), 1);
    ASSERT_NE(openText({30, 50}, QStringLiteral("typing")), nullptr);
    apply(Command::of(Command::Kind::undo));
    EXPECT_EQ(canvas->textField(), nullptr);
    EXPECT_EQ(marks().size(), 1);
    apply(Command::of(Command::Kind::undo));
    EXPECT_TRUE(marks().isEmpty());
    apply(Command::of(Command::Kind::undo)); // an empty list stays empty
    EXPECT_TRUE(marks().isEmpty());
}

TEST_F(CanvasFixture, AColourChangeWhileTypingColoursTheMark)
{
    NoteField *field = openText({30, 50}, QStringLiteral("note"));
    ASSERT_NE(field, nullptr);
    apply(Command::pickColor(4));
    EXPECT_EQ(field->palette().color(QPalette::Text), blue);
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_EQ(marks().size(), 1);
    EXPECT_EQ(marks()[0].color, blue);
}

TEST_F(CanvasFixture, InputMethodTextBecomesTheMark)
{
    NoteField *field = openText({30, 50}, QString());
    ASSERT_NE(field, nullptr);
    QInputMethodEvent preedit(QStringLiteral("Sử"), {});
    QApplication::sendEvent(field, &preedit);
    // A long composition widens the field before it is committed.
    const int narrow = field->width();
    QInputMethodEvent longer(QStringLiteral("Sửa chỗ này trước khi gửi nhé"), {});
    QApplication::sendEvent(field, &longer);
    EXPECT_GT(field->width(), narrow);
    EXPECT_TRUE(field->text().isEmpty()) << "composing is not typing yet";
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("Sửa chỗ này"));
    QApplication::sendEvent(field, &commit);
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_EQ(marks().size(), 1);
    EXPECT_EQ(marks()[0].text, QStringLiteral("Sửa chỗ này"));
}

TEST_F(CanvasFixture, ToolChangeReframeAndRenderCommitTheTextAndTheFieldCloses)
{
    ASSERT_NE(openText({30, 50}, QStringLiteral("a")), nullptr);
    setTool(Tool::pen);
    EXPECT_EQ(canvas->textField(), nullptr);
    EXPECT_EQ(marks().size(), 1);

    ASSERT_NE(openText({30, 70}, QStringLiteral("b")), nullptr);
    session.adjustSelection(*session.selection());
    canvas->sync();
    EXPECT_EQ(canvas->textField(), nullptr);
    EXPECT_EQ(marks().size(), 2);

    ASSERT_NE(openText({30, 90}, QStringLiteral("c")), nullptr);
    const std::optional<Picture> picture = session.renderPicture();
    canvas->sync();
    ASSERT_TRUE(picture);
    EXPECT_EQ(canvas->textField(), nullptr);
    EXPECT_EQ(marks().size(), 3);
    QImage out;
    ASSERT_TRUE(out.loadFromData(picture->png));
    EXPECT_TRUE(samePixels(out, CanvasRenderer::render(session.image(), marks())));
}

// Notes of several lines.

const QString threeLines = QStringLiteral("Ổ Ẩ Ỗ\nẨm ướt\nỘ Ặ bờ");

// Key presses that type `text`, one character each, as a keyboard layout with the letters
// sends them (QTest's own clicks know only ASCII).
void typeText(QWidget *to, const QString &text)
{
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(to, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(to, &release);
    }
}

// Types `text` into the field, a Shift+Return (or Shift+keypad Enter) for every newline.
void typeLines(NoteField *field, const QString &text)
{
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            QTest::keyClick(field, i % 2 ? Qt::Key_Return : Qt::Key_Enter, Qt::ShiftModifier);
        typeText(field, lines[i]);
    }
}

TEST_F(CanvasFixture, ShiftReturnStartsALineTheFieldGrowsAndReturnKeepsTheTextAsTyped)
{
    NoteField *field = openText({30, 20}, QString());
    ASSERT_NE(field, nullptr);
    typeText(field, QStringLiteral("Ổ Ẩ Ỗ"));
    const QRect oneLine = field->geometry();
    typeLines(field, QStringLiteral("\nẨm ướt\nỘ Ặ bờ"));
    EXPECT_EQ(field->text(), threeLines);
    EXPECT_EQ(doc().note()->text, threeLines);
    EXPECT_GE(field->height(), oneLine.height() + 2 * 23) << "two more lines";
    EXPECT_TRUE(canvas->rect().contains(field->geometry()));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(canvas->textField(), nullptr);
    ASSERT_EQ(marks().size(), 1);
    EXPECT_EQ(marks()[0].text, threeLines);
    EXPECT_EQ(marks()[0].points, (QList<QPointF>{{30, 20}}));
}

TEST_F(CanvasFixture, ANoteOfSeveralLinesOpensAgainWhereItIsAndUndoRedoCoverTheEdit)
{
    NoteField *field = openText({30, 20}, QString());
    ASSERT_NE(field, nullptr);
    typeLines(field, QStringLiteral("Ổn định\nhai dòng"));
    const QRect typed = field->geometry();
    QTest::keyClick(field, Qt::Key_Return);
    apply(Command::of(Command::Kind::selectMode));
    int changes = 0;
    QObject::connect(canvas, &CanvasView::documentChanged, canvas, [&] { ++changes; });
    QTest::mouseDClick(canvas, Qt::LeftButton, {}, QPoint(40, 30));
    field = canvas->textField();
    ASSERT_NE(field, nullptr) << "a double click on the note opens it";
    EXPECT_EQ(field->text(), QStringLiteral("Ổn định\nhai dòng"));
    EXPECT_EQ(field->geometry(), typed) << "where it was typed";
    EXPECT_EQ(changes, 1) << "the other views are told";
    QTest::keyClick(field, Qt::Key_End, Qt::ControlModifier);
    typeLines(field, QStringLiteral("\nba"));
    QTest::keyClick(field, Qt::Key_Return);
    const QString edited = QStringLiteral("Ổn định\nhai dòng\nba");
    ASSERT_EQ(marks().size(), 1);
    EXPECT_EQ(marks()[0].text, edited);
    apply(Command::of(Command::Kind::undo));
    ASSERT_EQ(marks().size(), 1);
    EXPECT_EQ(marks()[0].text, QStringLiteral("Ổn định\nhai dòng"));
    apply(Command::of(Command::Kind::redo));
    ASSERT_EQ(marks().size(), 1);
    EXPECT_EQ(marks()[0].text, edited);
}

// The wheel over the field asks for a size step, which sizes the note being typed, and the
// field shows the new size.
TEST_F(CanvasFixture, TheWheelOverTheFieldSizesTheNoteAndTheFieldFollows)
{
    QList<Command> asked;
    QObject::connect(canvas, &CanvasView::commandRequested, canvas, [&](const Command &c) { asked << c; });
    NoteField *field = openText({30, 20}, QString());
    ASSERT_NE(field, nullptr);
    typeText(field, QStringLiteral("Ổn"));
    const QRect medium = field->geometry();
    const QPointF over(10, 10);
    QWheelEvent up(over, field->viewport()->mapToGlobal(over), {}, {0, 120}, Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
    QApplication::sendEvent(field->viewport(), &up);
    EXPECT_EQ(asked, QList<Command>{Command::stepSize(1)});
    EXPECT_EQ(doc().size(), MarkSize::large);
    EXPECT_EQ(canvas->textField(), field) << "typing goes on";
    EXPECT_GT(field->height(), medium.height()) << "the field shows the larger letters";
    EXPECT_EQ(field->font().pointSizeF(),
              CanvasRenderer::markFont(CanvasRenderer::textSize * 1.5, QFont::DemiBold, field).pointSizeF());
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_EQ(marks().size(), 1);
    EXPECT_EQ(marks()[0].size, MarkSize::large);
}

// The text's ink: how red a pixel is against grey (red less green), which does not depend on
// the grey behind it, so the field's background and the kept note's plate both read as none.
QImage inkOf(const QImage &picture)
{
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    QImage ink(rgb.size(), QImage::Format_Grayscale8);
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x) {
            const QRgb c = rgb.pixel(x, y);
            ink.setPixel(x, y, qRgb(0, 0, 0) | (std::max(0, qRed(c) - qGreen(c)) * 0x010101));
        }
    return ink;
}

QRect inkBox(const QImage &ink, int threshold = 40)
{
    QRect box;
    for (int y = 0; y < ink.height(); ++y)
        for (int x = 0; x < ink.width(); ++x)
            if (qGray(ink.pixel(x, y)) > threshold)
                box |= QRect(x, y, 1, 1);
    return box;
}

struct SeenCase {
    const char *name;
    QString text;
    QPointF at;
    QSize canvas;
    MarkSize size = MarkSize::medium;
    bool paste = false; // pasted at once, not typed
    bool fill = false;  // `text` repeated as one line each, as many lines as the canvas holds whole
    bool cut = false;   // more than fits: the lines that fit, the last one ending in the sign
};

QString numberedLines(int count)
{
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines << QStringLiteral("dòng %1").arg(i);
    return lines.join(QLatin1Char('\n'));
}

// What shows while typing is what is exported: the glyphs of the kept note, drawn into the
// picture, lie where the field drew them, pixel for pixel, and none of them was cut by the
// field's edges, for any length: a note longer than the picture holds is cut to the lines
// the field shows, with the same sign at the end in the field, in the note and in the
// picture. Also run on a real X server at one and at two pixels per point.
TEST_F(CanvasFixture, KeptNotesShowWhereTheFieldShowedThem)
{
    QString thousand;
    while (thousand.size() < 1000)
        thousand += QStringLiteral("chữ ") + QString::number(thousand.size()) + QLatin1Char(' ');
    thousand.truncate(1000);
    const std::vector<SeenCase> cases = {
        {"oneLine", QStringLiteral("Một dòng"), {20, 30}, {400, 200}},
        {"threeVietnameseLines", threeLines, {20, 30}, {400, 200}},
        {"movedUpAndLeftInTheCorner", QStringLiteral("Ổn\nXem lại nhé"), {380, 190}, {400, 200}},
        {"wrappedInANarrowPicture", QStringLiteral("Một ghi chú rất dài không vừa vùng chọn này"), {10, 10},
         {150, 160}},
        {"largeLetters", QStringLiteral("Ổ Ẩ\nỖ ạ"), {20, 30}, {400, 200}, MarkSize::large},
        {"asManyLinesAsThePictureHolds", QStringLiteral("Ẩm ướt"), {20, 30}, {400, 200}, MarkSize::medium, true,
         true},
        {"aThousandCharacters", thousand, {20, 30}, {400, 200}, MarkSize::medium, true, false, true},
        {"fourHundredLines", numberedLines(400), {20, 30}, {400, 200}, MarkSize::medium, true, false, true},
        {"fourHundredLinesLarge", numberedLines(400), {200, 150}, {400, 200}, MarkSize::large, true, false, true},
    };
    canvas->hide();
    const qreal dpr = backdrop.devicePixelRatio();
    for (const SeenCase &c : cases) {
        SCOPED_TRACE(c.name);
        // A grey screen at the window's density, the note's picture its top-left corner.
        QImage grey(QSize(400, 300) * dpr, QImage::Format_RGB32);
        grey.fill(qRgb(128, 128, 128));
        CaptureSession seen(grey, QSizeF(400, 300));
        ASSERT_TRUE(seen.begin(QRectF(QPointF(0, 300 - c.canvas.height()), QSizeF(c.canvas))));
        CanvasView view(seen, &backdrop);
        view.show();
        seen.apply(Command::pickTool(Tool::text));
        seen.apply(Command::pickSize(c.size));
        seen.document().press(c.at);
        seen.document().release();
        view.sync();
        NoteField *field = view.textField();
        ASSERT_NE(field, nullptr);
        QString text = c.text;
        if (c.fill) {
            // The most lines the picture shows whole, by the layout's own measure.
            QStringList lines{c.text};
            while (!NoteLayout::place({}, (lines + QStringList{c.text}).join(QLatin1Char('\n')), {}, field->font(),
                                      QSizeF(c.canvas))
                        .scrolls)
                lines << c.text;
            ASSERT_GT(lines.size(), 3);
            text = lines.join(QLatin1Char('\n'));
        }
        if (c.paste) {
            QGuiApplication::clipboard()->setText(text);
            field->paste();
        } else {
            typeLines(field, text);
        }
        const QString shown = field->text();
        if (c.cut) {
            EXPECT_TRUE(shown.endsWith(AnnotationDocument::cutSign)) << shown.toStdString();
            EXPECT_TRUE(text.startsWith(shown.chopped(1).trimmed())) << "the first lines, as pasted";
            EXPECT_LT(shown.size(), text.size());
        } else {
            EXPECT_EQ(shown, text) << "nothing cut";
        }
        EXPECT_LE(field->height(), c.canvas.height()) << "the field holds every line it shows";
        field->setCursorWidth(0); // the caret is not part of the note
        QApplication::processEvents();
        const QImage typing = inkOf(view.grab().toImage());
        const QRect fieldPixels(field->geometry().topLeft() * dpr, field->geometry().size() * dpr);
        const QRect inkWhileTyping = inkBox(typing);
        ASSERT_FALSE(inkWhileTyping.isEmpty());
        EXPECT_TRUE(fieldPixels.adjusted(1, 1, -1, -1).contains(inkWhileTyping))
            << "a glyph touches the field's edge, so it may be cut";

        QTest::keyClick(field, Qt::Key_Return);
        ASSERT_EQ(seen.document().marks().size(), 1);
        EXPECT_EQ(seen.document().marks()[0].text, shown.trimmed());
        const QImage exported = inkOf(CanvasRenderer::render(seen.image(), seen.document().marks()));
        ASSERT_EQ(exported.size(), typing.size());
        EXPECT_EQ(inkBox(exported), inkWhileTyping);
        int differ = 0, inked = 0;
        for (int y = 0; y < typing.height(); ++y)
            for (int x = 0; x < typing.width(); ++x) {
                const int a = qGray(typing.pixel(x, y)), b = qGray(exported.pixel(x, y));
                inked += a > 40;
                differ += std::abs(a - b) > 24;
            }
        EXPECT_LE(differ, inked / 100) << differ << " of " << inked << " ink pixels differ";
        if (qEnvironmentVariableIsSet("TESSEL_KEEP_OUTPUT")) {
            typing.save(failureImagePath(QStringLiteral("note-typing-%1.png").arg(QLatin1String(c.name))));
            exported.save(failureImagePath(QStringLiteral("note-exported-%1.png").arg(QLatin1String(c.name))));
        }
    }
}

// ---------------------------------------------------------------------------------------
// Placed marks come from the session's kept layers, on screen and in the export alike.

TEST_F(CanvasFixture, TheScreenAndTheExportShowTheKeptMarksAsFreshOnesThroughEditsAndUndo)
{
    canvas->hide();
    // The screen at the window's density, so the canvas and the export draw the same pixels.
    const qreal dpr = backdrop.devicePixelRatio();
    CaptureSession seen(patternImage((QSizeF(400, 300) * dpr).toSize()), QSizeF(400, 300));
    ASSERT_TRUE(seen.begin(QRectF(50, 40, 300, 220)));
    CanvasView view(seen, &backdrop);
    view.show();
    AnnotationDocument &d = seen.document();
    auto place = [&](Tool tool, QList<QPointF> path) {
        seen.apply(Command::pickTool(tool));
        d.press(path[0]);
        for (qsizetype i = 1; i < path.size(); ++i)
            d.drag(path[i]);
        d.release();
    };
    auto pick = [&](QPointF at) {
        d.setSelecting(true);
        d.press(at);
    };
    auto compare = [&](const char *step) {
        view.sync();
        QApplication::processEvents();
        const QImage window = backdrop.screen()->grabWindow(backdrop.winId()).toImage();
        const int k = qRound(view.devicePixelRatio());
        const QImage onScreen = window.copy(QRect(view.pos() * k, view.size() * k));
        const QImage whole = view.grab().toImage();
        const std::optional<Picture> exported = seen.renderPicture();
        ASSERT_TRUE(exported) << step;
        EXPECT_TRUE(samePixels(onScreen, whole)) << step << ": partial repaints";
        EXPECT_TRUE(samePixels(whole, exported->image)) << step << ": the export";
        EXPECT_TRUE(samePixels(whole, CanvasRenderer::render(seen.image(), d.marks()))) << step << ": fresh";
        EXPECT_GT(seen.markCache().count(), 0) << step;
    };

    place(Tool::blur, {{150, 120}, {260, 200}});
    place(Tool::pen, {{20, 30}, {50, 15}, {80, 45}});
    place(Tool::highlight, {{20, 70}, {120, 75}});
    place(Tool::rect, {{140, 20}, {210, 80}});
    place(Tool::ellipse, {{220, 20}, {290, 80}});
    place(Tool::arrow, {{30, 200}, {170, 130}}); // over the pixelated box
    place(Tool::number, {{240, 150}});
    place(Tool::number, {{30, 120}});
    seen.apply(Command::pickTool(Tool::text));
    d.openNote({60, 150});
    d.setNoteText(QStringLiteral("Sửa chỗ này"));
    d.commitNote();
    compare("placed");

    pick({175, 22}); // the rectangle's top edge
    d.drag({185, 40});
    d.drag({195, 52.5});
    d.release();
    d.setSelecting(false);
    ASSERT_EQ(d.marks()[3].points[0], QPointF(160, 50.5));
    compare("moved");

    pick({240, 150}); // the first number
    d.release();
    seen.apply(Command::pickColor(4));
    d.setSelecting(false);
    ASSERT_EQ(d.marks()[6].color, blue);
    compare("recoloured");

    pick({240, 150});
    d.release();
    ASSERT_TRUE(d.removeSelected());
    d.setSelecting(false);
    ASSERT_EQ(d.marks().size(), 8);
    compare("the first number removed, the second renumbered");

    const qsizetype layers = seen.markCache().count();
    for (int i = 0; i < 3; ++i)
        seen.apply(Command::of(Command::Kind::undo));
    compare("undone to the placed marks");
    EXPECT_EQ(seen.markCache().count(), layers) << "undo reuses the layers it had";
    seen.apply(Command::of(Command::Kind::redo));
    compare("redone");
}

// ---------------------------------------------------------------------------------------
// Presses that belong to the backdrop.

// Which presses those are is the session's rule (CaptureSession::pressMakesMark, tested with
// the session); here, that the canvas follows it with real input.

TEST_F(CanvasFixture, DeclinedPressesAndTheirDragsReachTheBackdrop)
{
    setTool(Tool::rect);
    // 10 points inside the top-left corner.
    QTest::mousePress(canvas, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseMove(canvas, QPoint(30, 30));
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, QPoint(30, 30));
    EXPECT_EQ(backdrop.events, (QStringList{"press 60,50", "move 80,70", "release 80,70"}));
    EXPECT_TRUE(marks().isEmpty());

    // Ctrl in the middle: a move of the selection, not a mark.
    backdrop.events.clear();
    QTest::mousePress(canvas, Qt::LeftButton, Qt::ControlModifier, QPoint(100, 60));
    QTest::mouseRelease(canvas, Qt::LeftButton, Qt::ControlModifier, QPoint(120, 60));
    EXPECT_EQ(backdrop.events.value(0), QStringLiteral("press 150,100"));
    EXPECT_TRUE(marks().isEmpty());

    // Super in the middle too.
    backdrop.events.clear();
    QTest::mousePress(canvas, Qt::LeftButton, Qt::MetaModifier, QPoint(100, 60));
    QTest::mouseRelease(canvas, Qt::LeftButton, Qt::MetaModifier, QPoint(100, 60));
    EXPECT_EQ(backdrop.events.value(0), QStringLiteral("press 150,100"));

    // 13 points inside a corner, 6 inside an edge: marks.
    backdrop.events.clear();
    setTool(Tool::number);
    QTest::mouseClick(canvas, Qt::LeftButton, {}, QPoint(13, 13));
    QTest::mouseClick(canvas, Qt::LeftButton, {}, QPoint(100, 6));
    // 3 inside the bottom edge: the backdrop's.
    QTest::mouseClick(canvas, Qt::LeftButton, {}, QPoint(100, 117));
    EXPECT_EQ(backdrop.events, (QStringList{"press 150,157", "release 150,157"}));
    ASSERT_EQ(marks().size(), 2);
    apply(Command::of(Command::Kind::undo));
    apply(Command::of(Command::Kind::undo));
    setTool(Tool::rect);

    // A plain drag in the middle is the canvas's own.
    backdrop.events.clear();
    QTest::mousePress(canvas, Qt::LeftButton, {}, QPoint(40, 40));
    QTest::mouseMove(canvas, QPoint(90, 80));
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, QPoint(90, 80));
    EXPECT_TRUE(backdrop.events.isEmpty());
    ASSERT_EQ(marks().size(), 1);
    EXPECT_EQ(marks()[0].points, (QList<QPointF>{{40, 40}, {90, 80}}));
}

TEST_F(CanvasFixture, CtrlPressOnTheTextFieldReachesTheBackdropToo)
{
    NoteField *field = openText({20, 50}, QStringLiteral("x"));
    ASSERT_NE(field, nullptr);
    QTest::mousePress(field->viewport(), Qt::LeftButton, Qt::ControlModifier, QPoint(30, 10));
    QTest::mouseRelease(field->viewport(), Qt::LeftButton, Qt::ControlModifier, QPoint(30, 10));
    EXPECT_EQ(backdrop.events.value(0), QStringLiteral("press 98,98")); // 50 + 18 + 30, 40 + 48 + 10
    EXPECT_EQ(canvas->textField(), field) << "a declined press does not commit";
}

// ---------------------------------------------------------------------------------------
// Reframing.

// The canvas keeps no image of its own: after the selection changed it shows the session's new
// image, where the new selection is, with the marks the session moved.
TEST_F(CanvasFixture, AfterAnAdjustmentTheCanvasShowsTheSessionsNewPictureInItsNewPlace)
{
    setTool(Tool::arrow);
    drag({30, 30}, {80, 60});
    // The left edge 20 points further right.
    const Effects e = session.adjustSelection(QRectF(70, 140, 180, 120));
    ASSERT_TRUE(e.has(Effect::repaint)) << describe(e).toStdString();
    canvas->place();
    canvas->sync();
    EXPECT_EQ(canvas->geometry(), QRect(70, 40, 180, 120));
    ASSERT_EQ(marks().size(), 1);
    EXPECT_EQ(marks()[0].points, (QList<QPointF>{{10, 30}, {60, 60}}));
    QApplication::processEvents();
    EXPECT_TRUE(samePixels(canvas->grab().toImage(), CanvasRenderer::render(session.image(), marks())));
}

// ---------------------------------------------------------------------------------------
// Partial repaints.

// Paint events the canvas receives, so the test sees that drags repaint only a part.
class PaintSpy : public QObject {
public:
    QList<QRect> rects;
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint)
            rects << static_cast<QPaintEvent *>(e)->rect();
        return false;
    }
};

TEST_F(CanvasFixture, PartialRepaintsGiveTheSamePictureAsAFullOne)
{
    setTool(Tool::blur);
    drag({20, 20}, {150, 100});
    setTool(Tool::number);
    click({160, 30});
    QApplication::processEvents();

    // What the window shows after the partial repaints, against a full repaint of the widget
    // (grab paints it whole) and, at one pixel per point, the model rendered from scratch.
    auto onScreen = [&] {
        QApplication::processEvents();
        const QImage window = backdrop.screen()->grabWindow(backdrop.winId()).toImage();
        const int d = qRound(canvas->devicePixelRatio());
        return window.copy(QRect(canvas->pos() * d, canvas->size() * d));
    };
    PaintSpy spy;
    auto fromModel = [&] {
        canvas->removeEventFilter(&spy);
        const QImage whole = canvas->grab().toImage();
        canvas->installEventFilter(&spy);
        if (canvas->devicePixelRatio() == 1) {
            EXPECT_TRUE(samePixels(whole, CanvasRenderer::render(session.image(), marks(), doc().current())));
        }
        if (qEnvironmentVariableIsSet("TESSEL_KEEP_OUTPUT")) {
            whole.save(failureImagePath(QStringLiteral("canvas-full.png")));
            onScreen().save(failureImagePath(QStringLiteral("canvas-partial.png")));
            std::cout << "images in " << failureImagePath(QString()).toStdString() << "\n";
        }
        return whole;
    };
    canvas->installEventFilter(&spy);

    struct Step {
        Tool tool;
        QList<QPointF> path; // press, drags; released at the end unless held
        bool release = true;
    };
    const std::vector<Step> steps = {
        {Tool::arrow,
         {{10, 110}, {60, 80}, {120, 40}, {140, 30}, {150, 106}, {90, 100}}}, // the head pokes out sideways
        {Tool::rect, {{40, 30}, {190, 115}, {70, 60}}}, // grows, then shrinks back over the blur
        {Tool::pen, {{30, 90}, {50, 70}, {80, 95}, {110, 60}, {130, 90}}},
        {Tool::highlight, {{25, 60}, {180, 65}, {60, 75}}},
        {Tool::number, {{100, 50}}},
        {Tool::ellipse, {{90, 20}, {130, 70}, {170, 100}}, false}, // still being drawn
    };
    // Driven through the session's document, as the canvas's own events drive it (its first
    // press, in a corner, would go to the backdrop).
    for (const Step &s : steps) {
        setTool(s.tool);
        doc().press(s.path[0]);
        canvas->sync();
        for (qsizetype i = 1; i < s.path.size(); ++i) {
            doc().drag(s.path[i]);
            canvas->sync();
            ASSERT_TRUE(samePixels(onScreen(), fromModel())) << "tool " << rawValue(s.tool) << " drag " << i;
        }
        if (s.release) {
            doc().release();
            canvas->sync();
        }
        ASSERT_TRUE(samePixels(onScreen(), fromModel())) << "after tool " << rawValue(s.tool);
    }
    doc().release();
    apply(Command::of(Command::Kind::undo)); // removes the ellipse
    apply(Command::of(Command::Kind::undo)); // removes the number; the blur's number-free ordering stays
    ASSERT_TRUE(samePixels(onScreen(), fromModel())) << "after undo";

    ASSERT_FALSE(spy.rects.isEmpty());
    int partial = 0;
    for (const QRect &r : spy.rects)
        partial += r.width() * r.height() < canvas->width() * canvas->height();
    EXPECT_EQ(partial, spy.rects.size()) << "every change repainted only its own area";
}

} // namespace
