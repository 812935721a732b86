/*
 * Drives a CanvasView inside a small parent widget and checks the marks it keeps, the text field
 * it opens, the mouse presses it passes on and the pixels it shows. The fixture builds a fresh
 * widget pair for each test and waits for an active window, which the focus checks rely on. Its
 * helpers call pressAt, dragTo and releaseAt directly in canvas points, while the routing tests
 * send real Qt mouse events so that the parent can receive them. Results are read back from
 * annotations(), from the open NoteField, or by comparing a grab of the widget with what
 * CanvasRenderer draws from the same image and marks.
 */
#include "TestEnv.h"
#include "ImageCompare.h"
#include "canvas/CanvasRenderer.h"
#include "overlay/CanvasView.h"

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

// The colour the tests expect on a mark when setColor was not called, so it has to match the
// canvas's starting colour.
const QColor red = Palette::colors()[0];
const QColor blue = Palette::colors()[4];

// Builds a picture in which neighbouring areas differ, so that a shifted or badly cropped repaint
// changes pixel values.
QImage patternImage(QSize points)
{
    // Red flips between 150 and 200 in 8-pixel squares, green climbs with x and blue with y. Pixel
    // (8, 0) is (200, 142, 130). At 200 x 120 green ends at 206 and blue at 189; a picture wider
    // than about 345 pixels would push green past 255.
    QImage img(points, QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            img.setPixel(x, y, qRgb(150 + ((x / 8 + y / 8) % 2) * 50, 140 + x / 3, 130 + y / 2));
    return img;
}

// The selection backdrop stand-in: records the mouse events that reach it.
class Backdrop : public QWidget {
public:
    // Entries look like "press 60,50", in the backdrop's own coordinates, because Qt maps the
    // position when it hands an ignored event from a child to its parent.
    QStringList events;

protected:
    void mousePressEvent(QMouseEvent *e) override { record("press", e); }
    void mouseMoveEvent(QMouseEvent *e) override { record("move", e); }
    void mouseReleaseEvent(QMouseEvent *e) override { record("release", e); }

private:
    void record(const char *what, QMouseEvent *e)
    {
        // The coordinates are doubles, and arg() prints a whole one without decimals, so the tests
        // can compare with plain text such as "move 80,70".
        events << QStringLiteral("%1 %2,%3")
                      .arg(QLatin1String(what))
                      .arg(e->position().x())
                      .arg(e->position().y());
    }
};

// A canvas of 200 x 120 points placed at (50, 40) on a 400 x 300 backdrop, with every
// callback recorded as text.
class CanvasFixture : public testing::Test {
protected:
    void SetUp() override
    {
        // A failed assertion in here is fatal, so googletest skips the test body rather than
        // running it on an inactive window.
        backdrop.resize(400, 300);
        // Created before the backdrop is shown, so that show() reveals it too; a child added to a
        // visible parent stays hidden until it is shown itself. The backdrop owns it and deletes
        // it.
        canvas = new CanvasView(patternImage(QSize(200, 120)), &backdrop);
        canvas->move(50, 40);
        backdrop.show();
        backdrop.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&backdrop));
    }

    // One press, a single drag event and a release at the same end point. Because this bypasses
    // the mouse event handlers, a start at (10, 10) still makes a mark, although a real press
    // there goes to the backdrop.
    void drag(QPointF from, QPointF to)
    {
        canvas->pressAt(from);
        canvas->dragTo(to);
        canvas->releaseAt(to);
    }

    // No drag event is sent between press and release, which is what separates a click from a
    // stroke for the pen.
    void click(QPointF at)
    {
        canvas->pressAt(at);
        canvas->releaseAt(at);
    }

    // Switches to the text tool, clicks and types into the field that opens. Returns null when no
    // field appeared, so callers assert on the result first. QTest's key clicks handle ASCII;
    // other letters go through typeText with an empty string passed here.
    NoteField *openText(QPointF at, const QString &typed)
    {
        canvas->setTool(Tool::text);
        click(at);
        NoteField *field = canvas->textField();
        if (field)
            QTest::keyClicks(field, typed);
        return field;
    }

    Backdrop backdrop;
    CanvasView *canvas = nullptr;
};

// ---------------------------------------------------------------------------------------
// Making marks.

struct DragCase {
    // Also becomes the end of the generated test's name, so it may hold just letters, digits and
    // underscores, and must differ from the other cases.
    const char *name;
    Tool tool;
    // Added to the press point (40, 40) to get the release point.
    QPointF offset;
    bool kept;
};

// Found by googletest through the namespace of DragCase; without it a failing parameter would be
// printed as raw bytes.
void PrintTo(const DragCase &c, std::ostream *os)
{
    *os << c.name;
}

class DragTest : public CanvasFixture, public testing::WithParamInterface<DragCase> {};

TEST_P(DragTest, BoxMarksNeedADragLongerThanThreePoints)
{
    // After the release no mark may be left in progress, whether it was kept or dropped. A kept
    // one holds exactly the press and the release point, in that order and without sorting into
    // corners.
    const DragCase &c = GetParam();
    canvas->setTool(c.tool);
    drag({40, 40}, QPointF(40, 40) + c.offset);
    EXPECT_EQ(canvas->current(), nullptr);
    ASSERT_EQ(canvas->annotations().size(), c.kept ? 1 : 0);
    if (c.kept) {
        const Annotation &a = canvas->annotations()[0];
        EXPECT_EQ(a.tool, c.tool);
        EXPECT_EQ(a.points, (QList<QPointF>{{40, 40}, QPointF(40, 40) + c.offset}));
        EXPECT_EQ(a.color, red);
        EXPECT_TRUE(a.text.isEmpty());
    }
}

// A length of exactly 3 is dropped and 3.1 is kept, whatever the direction. The diagonal case
// moves about 2.12 points on each axis, a distance of 3: adding the two axes would give 4.24 and
// wrongly keep it. The 1e-9 taken off stops rounding from lifting the length above 3.
INSTANTIATE_TEST_SUITE_P(
    Thresholds, DragTest,
    testing::Values(
        DragCase{"rect3", Tool::rect, {3, 0}, false}, DragCase{"rect3_1", Tool::rect, {3.1, 0}, true},
        DragCase{"ellipse3", Tool::ellipse, {0, -3}, false},
        DragCase{"ellipse3_1", Tool::ellipse, {0, -3.1}, true},
        DragCase{"arrowDiagonal3", Tool::arrow, {3 / std::sqrt(2.0), 3 / std::sqrt(2.0) - 1e-9}, false},
        DragCase{"arrow3_1", Tool::arrow, {-3.1, 0}, true}, DragCase{"blur3", Tool::blur, {0, 3}, false},
        DragCase{"blur3_1", Tool::blur, {0, 3.1}, true}),
    [](const testing::TestParamInfo<DragCase> &info) { return std::string(info.param.name); });

TEST_F(CanvasFixture, PenNeedsOneDragEventAndKeepsEveryPoint)
{
    canvas->setTool(Tool::pen);
    // A press and release without a drag leaves a single point, and the pen drops it.
    click({20, 20});
    EXPECT_TRUE(canvas->annotations().isEmpty());
    canvas->pressAt({20, 20});
    canvas->dragTo({25, 22});
    ASSERT_NE(canvas->current(), nullptr);
    // The press point plus the one dragged point.
    EXPECT_EQ(canvas->current()->points.size(), 2);
    canvas->releaseAt({99, 99}); // the release position is not used
    ASSERT_EQ(canvas->annotations().size(), 1);
    EXPECT_EQ(canvas->annotations()[0].points, (QList<QPointF>{{20, 20}, {25, 22}}));

    canvas->setTool(Tool::highlight);
    canvas->pressAt({30, 30});
    for (int i = 0; i < 5; ++i)
        canvas->dragTo({30, 30}); // repeated points are kept
    canvas->releaseAt({30, 30});
    ASSERT_EQ(canvas->annotations().size(), 2);
    // One point from the press and five from the drags, with no merging of equal neighbours.
    EXPECT_EQ(canvas->annotations()[1].points.size(), 6);
}

TEST_F(CanvasFixture, ThreeNumberClicksAtOneSpotMakeMarkers1To3)
{
    canvas->setTool(Tool::number);
    for (int i = 0; i < 3; ++i) {
        canvas->pressAt({60, 60});
        canvas->dragTo({90, 90}); // a drag after a number click does nothing
        canvas->releaseAt({90, 90});
    }
    ASSERT_EQ(canvas->annotations().size(), 3);
    // The numbers come from drawingOrder, which works them out from the list of marks, so they are
    // checked there and not on the annotations.
    std::vector<int> shown;
    for (const PlacedMark &p : drawingOrder(canvas->annotations()))
        shown.push_back(p.number);
    EXPECT_EQ(shown, (std::vector<int>{1, 2, 3}));
    // The marker stays at the press point; neither the drag nor the release at (90, 90) moves it.
    for (const Annotation &a : canvas->annotations())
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
    // Two points of room above and below leave 24 for the line itself.
    EXPECT_EQ(field->height(), 28);
    EXPECT_GE(field->width(), 120);
    EXPECT_EQ(field->placeholderText(), QStringLiteral("Ghi chú, Enter để xong"));
    // Turns the font's point size back into pixels, so the check holds at any screen density: at
    // 96 dots per inch, 20 pixels are 15 points.
    EXPECT_NEAR(field->font().pointSizeF() * field->logicalDpiY() / 72.0, 20, 1e-6);
    EXPECT_EQ(field->font().weight(), QFont::DemiBold);
    EXPECT_EQ(field->frameShape(), QFrame::NoFrame);
    EXPECT_EQ(field->palette().color(QPalette::Text), red);
    // White at 0.9 over the picture, inside the field's bottom-left corner.
    QApplication::processEvents();
    // QRect's bottom is top + height - 1, so this is (28, 75) moved to (29, 74), a spot in the
    // margin that no letter covers.
    const QPoint inside = field->geometry().bottomLeft() + QPoint(1, -1);
    const QRgb under = canvas->image().pixel(inside), shown = canvas->grab().toImage().pixel(inside);
    // The picture has red 150 at that spot, so 229.5 + 15 gives 244.5; the tolerance of 2 absorbs
    // rounding in the blend.
    EXPECT_NEAR(qRed(shown), 0.9 * 255 + 0.1 * qRed(under), 2);
    EXPECT_NEAR(qGreen(shown), 0.9 * 255 + 0.1 * qGreen(under), 2);
    EXPECT_NEAR(qBlue(shown), 0.9 * 255 + 0.1 * qBlue(under), 2);
    EXPECT_TRUE(field->hasFocus());

    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(canvas->textField(), nullptr);
    // The field must be gone from the canvas at once, not just forgotten by textField(), or a
    // stale one would still be found as a child.
    EXPECT_EQ(canvas->findChild<NoteField *>(), nullptr);
    ASSERT_EQ(canvas->annotations().size(), 1);
    // The mark keeps the click point (30, 50), not the field's corner at (28, 48), and the spaces
    // around "hi" are trimmed.
    EXPECT_EQ(canvas->annotations()[0], (Annotation{Tool::text, {{30, 50}}, red, QStringLiteral("hi")}));
    EXPECT_FALSE(canvas->hasFocus()) << "the canvas never takes the keys; the overlay routes them";
}

// A long paste was cut by the field at 32 767 characters without a sign; the note's own limit
// applies instead, and the field shows where it was cut.
TEST_F(CanvasFixture, PasteIntoTheFieldPastTheLimitIsCutWithASign)
{
    NoteField *field = openText({30, 50}, QStringLiteral("x"));
    ASSERT_NE(field, nullptr);
    // Well past the field's former cut, so whichever limit is smaller would show in the result.
    QGuiApplication::clipboard()->setText(QString(100'000, u'p'));
    field->paste();
    // The typed x and the p's together come to one less than noteMaxLength, and the sign follows
    // them.
    const QString expected = QLatin1Char('x') + QString(AnnotationDocument::noteMaxLength - 2, u'p') +
                             AnnotationDocument::cutSign;
    // The text is already cut while the field is open, and committing afterwards must not change
    // it again.
    EXPECT_EQ(field->text(), expected);
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_EQ(canvas->annotations().size(), 1);
    EXPECT_EQ(canvas->annotations()[0].text, expected);
}

TEST_F(CanvasFixture, EscDiscardsTheTextAndDoesNotCancel)
{
    NoteField *field = openText({30, 50}, QStringLiteral("draft"));
    ASSERT_NE(field, nullptr);
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_EQ(canvas->textField(), nullptr);
    EXPECT_TRUE(canvas->annotations().isEmpty());
}

TEST_F(CanvasFixture, BlankTextAddsNothing)
{
    // Spaces and a tab trim down to nothing, and an empty note is not kept as a mark.
    NoteField *field = openText({30, 50}, QStringLiteral(" \t "));
    ASSERT_NE(field, nullptr);
    QTest::keyClick(field, Qt::Key_Enter);
    EXPECT_TRUE(canvas->annotations().isEmpty());
}

TEST_F(CanvasFixture, AClickElsewhereCommitsAndOpensANewEntryThere)
{
    ASSERT_NE(openText({30, 50}, QStringLiteral("one")), nullptr);
    // This one click does two things in order: it commits "one" at its own position, then opens an
    // empty field at the new spot.
    click({100, 80});
    ASSERT_EQ(canvas->annotations().size(), 1);
    EXPECT_EQ(canvas->annotations()[0].text, QStringLiteral("one"));
    EXPECT_EQ(canvas->annotations()[0].points[0], QPointF(30, 50));
    NoteField *second = canvas->textField();
    ASSERT_NE(second, nullptr);
    // The placeholder's marks (ú, ể) may grow it a little above the line and below.
    EXPECT_LE(second->geometry().top(), 78);
    // QRect's bottom() is the last row inside the rectangle, hence the + 1 to get the edge below
    // it.
    EXPECT_GE(second->geometry().bottom() + 1, 78 + 26);
    EXPECT_TRUE(canvas->rect().contains(second->geometry())) << "the field stays inside the canvas";
    EXPECT_TRUE(second->text().isEmpty());
    // The first field has to be removed before the second is created, so the canvas holds one at a
    // time.
    EXPECT_EQ(canvas->findChildren<NoteField *>().size(), 1);
}

TEST_F(CanvasFixture, AClickOnTheSameSpotKeepsTheNoteAndStartsAnEmptyOne)
{
    ASSERT_NE(openText({30, 50}, QStringLiteral("one")), nullptr);
    // With the text tool active, a click on an existing note does not reopen it: a second note
    // starts on top, and both end up in the list.
    click({30, 50});
    ASSERT_NE(canvas->textField(), nullptr);
    EXPECT_TRUE(canvas->textField()->text().isEmpty());
    QTest::keyClicks(canvas->textField(), QStringLiteral("two"));
    canvas->commitText();
    ASSERT_EQ(canvas->annotations().size(), 2);
    EXPECT_EQ(canvas->annotations()[0].text, QStringLiteral("one"));
    EXPECT_EQ(canvas->annotations()[1].text, QStringLiteral("two"));
}

TEST_F(CanvasFixture, UndoWhileTypingDiscardsTheTypingThenRemovesMarks)
{
    canvas->setTool(Tool::rect);
    drag({10, 10}, {50, 50});
    ASSERT_NE(openText({30, 50}, QStringLiteral("typing")), nullptr);
    // While a field is open, undo uses up its step on the draft, so the rectangle survives until
    // the next call.
    canvas->undo();
    EXPECT_EQ(canvas->textField(), nullptr);
    EXPECT_EQ(canvas->annotations().size(), 1);
    canvas->undo();
    EXPECT_TRUE(canvas->annotations().isEmpty());
    canvas->undo(); // an empty list stays empty
    EXPECT_TRUE(canvas->annotations().isEmpty());
}

TEST_F(CanvasFixture, AColourChangeWhileTypingColoursTheMark)
{
    NoteField *field = openText({30, 50}, QStringLiteral("note"));
    ASSERT_NE(field, nullptr);
    // The colour is changed after the typing, so both the open field and the note it turns into
    // have to follow.
    canvas->setColor(blue);
    EXPECT_EQ(field->palette().color(QPalette::Text), blue);
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_EQ(canvas->annotations().size(), 1);
    EXPECT_EQ(canvas->annotations()[0].color, blue);
}

TEST_F(CanvasFixture, InputMethodTextBecomesTheMark)
{
    NoteField *field = openText({30, 50}, QString());
    ASSERT_NE(field, nullptr);
    // A preedit string is text an input method is still composing. It is drawn in the field but is
    // not part of text(), so sizing by text() alone would leave the field too narrow.
    QInputMethodEvent preedit(QStringLiteral("Sử"), {});
    QApplication::sendEvent(field, &preedit);
    // A long composition widens the field before it is committed.
    const int narrow = field->width();
    QInputMethodEvent longer(QStringLiteral("Sửa chỗ này trước khi gửi nhé"), {});
    QApplication::sendEvent(field, &longer);
    EXPECT_GT(field->width(), narrow);
    EXPECT_TRUE(field->text().isEmpty()) << "composing is not typing yet";
    // The committed string replaces the composition, which was longer here, so nothing of the
    // preedit may remain in the mark.
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("Sửa chỗ này"));
    QApplication::sendEvent(field, &commit);
    canvas->commitText();
    ASSERT_EQ(canvas->annotations().size(), 1);
    EXPECT_EQ(canvas->annotations()[0].text, QStringLiteral("Sửa chỗ này"));
}

TEST_F(CanvasFixture, ToolChangeReframeAndRenderCommitTheText)
{
    ASSERT_NE(openText({30, 50}, QStringLiteral("a")), nullptr);
    canvas->setTool(Tool::pen);
    EXPECT_EQ(canvas->annotations().size(), 1);

    ASSERT_NE(openText({30, 70}, QStringLiteral("b")), nullptr);
    // The same image and a zero shift: a reframe that changes nothing else still has to commit the
    // open text.
    canvas->reframe(canvas->image(), {0, 0});
    EXPECT_EQ(canvas->annotations().size(), 2);

    ASSERT_NE(openText({30, 90}, QStringLiteral("c")), nullptr);
    // Rendering commits first, so the typed "c" is in the exported picture. The decoded PNG is
    // then compared with a fresh render of the three marks.
    const std::optional<QByteArray> png = canvas->renderPNG();
    ASSERT_TRUE(png);
    EXPECT_EQ(canvas->annotations().size(), 3);
    QImage out;
    ASSERT_TRUE(out.loadFromData(*png));
    EXPECT_TRUE(samePixels(out, CanvasRenderer::render(canvas->image(), canvas->annotations())));
}

// Notes of several lines.

const QString threeLines = QStringLiteral("Ổ Ẩ Ỗ\nẨm ướt\nỘ Ặ bờ");

// Key presses that type `text`, one character each, as a keyboard layout with the letters
// sends them (QTest's own clicks know only ASCII).
void typeText(QWidget *to, const QString &text)
{
    // The key code is 0, so just the event's text tells the field what was typed. Sending is
    // synchronous: each character has been handled before the next one goes out.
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
    // A text that begins with a newline splits into an empty first line, so the line break is
    // typed first; the tests use this to add lines to a field that already has text.
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Odd breaks use Return and even ones keypad Enter, so a text of three lines tries both
        // keys.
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
    // Measured with the first line already typed, so that letters with stacked marks do not count
    // as growth from the added lines.
    const QRect oneLine = field->geometry();
    typeLines(field, QStringLiteral("\nẨm ướt\nỘ Ặ bờ"));
    EXPECT_EQ(field->text(), threeLines);
    // The document's note follows the typing and does not wait for the commit.
    EXPECT_EQ(canvas->document().note()->text, threeLines);
    EXPECT_GE(field->height(), oneLine.height() + 2 * 23) << "two more lines";
    EXPECT_TRUE(canvas->rect().contains(field->geometry()));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(canvas->textField(), nullptr);
    ASSERT_EQ(canvas->annotations().size(), 1);
    EXPECT_EQ(canvas->annotations()[0].text, threeLines);
    EXPECT_EQ(canvas->annotations()[0].points, (QList<QPointF>{{30, 20}}));
}

TEST_F(CanvasFixture, ANoteOfSeveralLinesOpensAgainWhereItIsAndUndoRedoCoverTheEdit)
{
    NoteField *field = openText({30, 20}, QString());
    ASSERT_NE(field, nullptr);
    typeLines(field, QStringLiteral("Ổn định\nhai dòng"));
    const QRect typed = field->geometry();
    QTest::keyClick(field, Qt::Key_Return);
    canvas->document().setSelecting(true);
    // Ten points right of and below the note's origin at (30, 20), which lands on its first line.
    QTest::mouseDClick(canvas, Qt::LeftButton, {}, QPoint(40, 30));
    field = canvas->textField();
    ASSERT_NE(field, nullptr) << "a double click on the note opens it";
    EXPECT_EQ(field->text(), QStringLiteral("Ổn định\nhai dòng"));
    EXPECT_EQ(field->geometry(), typed) << "where it was typed";
    // Moves the caret to the end of the whole text, since the lines typed next are meant to follow
    // the last one.
    QTest::keyClick(field, Qt::Key_End, Qt::ControlModifier);
    typeLines(field, QStringLiteral("\nba"));
    QTest::keyClick(field, Qt::Key_Return);
    const QString edited = QStringLiteral("Ổn định\nhai dòng\nba");
    ASSERT_EQ(canvas->annotations().size(), 1);
    EXPECT_EQ(canvas->annotations()[0].text, edited);
    // The edit is one undo step of its own: undoing it brings back the two-line note and does not
    // remove the mark.
    canvas->undo();
    ASSERT_EQ(canvas->annotations().size(), 1);
    EXPECT_EQ(canvas->annotations()[0].text, QStringLiteral("Ổn định\nhai dòng"));
    // Redo is called on the document directly, behind the view's back, so sync() follows to bring
    // the canvas in line with it.
    canvas->document().redo();
    canvas->sync();
    ASSERT_EQ(canvas->annotations().size(), 1);
    EXPECT_EQ(canvas->annotations()[0].text, edited);
}

// The wheel over the field sizes the note being typed, and the field shows the new size.
TEST_F(CanvasFixture, TheWheelOverTheFieldSizesTheNoteAndTheFieldFollows)
{
    NoteField *field = openText({30, 20}, QString());
    ASSERT_NE(field, nullptr);
    typeText(field, QStringLiteral("Ổn"));
    const QRect medium = field->geometry();
    const QPointF over(10, 10);
    // An angle delta of 120 is one wheel notch, and a positive one raises the size by one step,
    // from medium to large. It goes to the viewport because that is the child widget under the
    // pointer in a scroll area.
    QWheelEvent up(over, field->viewport()->mapToGlobal(over), {}, {0, 120}, Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
    QApplication::sendEvent(field->viewport(), &up);
    EXPECT_EQ(canvas->document().size(), MarkSize::large);
    EXPECT_EQ(canvas->textField(), field) << "typing goes on";
    EXPECT_GT(field->height(), medium.height()) << "the field shows the larger letters";
    // The large size is 1.5 times the renderer's text size. The expected font comes from markFont,
    // the renderer's own function, so the field and the export cannot drift apart.
    EXPECT_EQ(field->font().pointSizeF(),
              CanvasRenderer::markFont(CanvasRenderer::textSize * 1.5, QFont::DemiBold, field).pointSizeF());
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_EQ(canvas->annotations().size(), 1);
    EXPECT_EQ(canvas->annotations()[0].size, MarkSize::large);
}

// The text's ink: how red a pixel is against grey (red less green), which does not depend on
// the grey behind it, so the field's background and the kept note's plate both read as none.
QImage inkOf(const QImage &picture)
{
    // Converted to plain RGB first, so that the channels read the same whatever format the grab or
    // the render came in.
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    QImage ink(rgb.size(), QImage::Format_Grayscale8);
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x) {
            const QRgb c = rgb.pixel(x, y);
            // Multiplying by 0x010101 copies the value into the three channels. A pixel with red
            // 200 and green 50 becomes grey 150, while grey 128 gives 0; max() keeps greenish
            // pixels from going negative.
            ink.setPixel(x, y, qRgb(0, 0, 0) | (std::max(0, qRed(c) - qGreen(c)) * 0x010101));
        }
    return ink;
}

// Smallest rectangle around the pixels stronger than the threshold, which leaves out the faint
// rims of smoothed letters. It starts as a null rectangle, which a union ignores, and stays empty
// when there is no ink.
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
    // In points; the test multiplies it by the device pixel ratio to get the image size.
    QSize canvas;
    MarkSize size = MarkSize::medium;
};

// What shows while typing is what is exported: the glyphs of the kept note, drawn into the
// picture, lie where the field drew them, pixel for pixel, and none of them was cut by the
// field's edges. Also run on a real X server at one and at two pixels per point.
TEST_F(CanvasFixture, KeptNotesShowWhereTheFieldShowedThem)
{
    // The cases cover a plain note, one clicked 20 points from the right and 10 from the bottom
    // edge so that it has to move, one too long for its picture so that it wraps, and one at
    // another size.
    const std::vector<SeenCase> cases = {
        {"threeVietnameseLines", threeLines, {20, 30}, {400, 200}},
        {"movedUpAndLeftInTheCorner", QStringLiteral("Ổn\nXem lại nhé"), {380, 190}, {400, 200}},
        {"wrappedInANarrowPicture", QStringLiteral("Một ghi chú rất dài không vừa vùng chọn này"), {10, 10},
         {150, 160}},
        {"largeLetters", QStringLiteral("Ổ Ẩ\nỖ ạ"), {20, 30}, {400, 200}, MarkSize::large},
    };
    canvas->hide();
    const qreal dpr = backdrop.devicePixelRatio();
    for (const SeenCase &c : cases) {
        SCOPED_TRACE(c.name);
        // At two pixels per point a 400 x 200 case becomes an 800 x 400 image; setting the ratio
        // on it keeps the view at 400 x 200 points. The fill is pure grey so that inkOf reads the
        // background as zero.
        QImage grey(c.canvas * dpr, QImage::Format_RGB32);
        grey.fill(qRgb(128, 128, 128));
        grey.setDevicePixelRatio(dpr);
        CanvasView view(grey, &backdrop);
        // Its parent is already visible, so the new view needs its own show().
        view.show();
        view.setTool(Tool::text);
        view.document().setSize(c.size);
        view.pressAt(c.at);
        view.releaseAt(c.at);
        NoteField *field = view.textField();
        ASSERT_NE(field, nullptr);
        typeLines(field, c.text);
        field->setCursorWidth(0); // the caret is not part of the note
        QApplication::processEvents();
        const QImage typing = inkOf(view.grab().toImage());
        // The field's geometry is in points and the ink in image pixels, so it is scaled before
        // the two are compared.
        const QRect fieldPixels(field->geometry().topLeft() * dpr, field->geometry().size() * dpr);
        const QRect inkWhileTyping = inkBox(typing);
        ASSERT_FALSE(inkWhileTyping.isEmpty());
        // The rectangle is shrunk by one pixel on each side: ink in the outermost row or column
        // counts as touching the edge.
        EXPECT_TRUE(fieldPixels.adjusted(1, 1, -1, -1).contains(inkWhileTyping))
            << "a glyph touches the field's edge, so it may be cut";

        QTest::keyClick(field, Qt::Key_Return);
        ASSERT_EQ(view.annotations().size(), 1);
        EXPECT_EQ(view.annotations()[0].text, c.text);
        const QImage exported = inkOf(CanvasRenderer::render(grey, view.annotations()));
        // The loop below reads both images at the same coordinates, so their sizes have to match
        // before it runs.
        ASSERT_EQ(exported.size(), typing.size());
        EXPECT_EQ(inkBox(exported), inkWhileTyping);
        int differ = 0, inked = 0;
        for (int y = 0; y < typing.height(); ++y)
            for (int x = 0; x < typing.width(); ++x) {
                const int a = qGray(typing.pixel(x, y)), b = qGray(exported.pixel(x, y));
                // Comparisons add 0 or 1. A pixel counts as ink above 40 and as different when the
                // two strengths are more than 24 apart, which lets small smoothing differences
                // pass.
                inked += a > 40;
                differ += std::abs(a - b) > 24;
            }
        // At most one pixel in a hundred may differ: 3000 ink pixels allow 30, and fewer than 100
        // allow none.
        EXPECT_LE(differ, inked / 100) << differ << " of " << inked << " ink pixels differ";
        // Setting this variable saves both ink pictures, even when the test passes, for comparing
        // by eye.
        if (qEnvironmentVariableIsSet("TESSEL_KEEP_OUTPUT")) {
            typing.save(failureImagePath(QStringLiteral("note-typing-%1.png").arg(QLatin1String(c.name))));
            exported.save(failureImagePath(QStringLiteral("note-exported-%1.png").arg(QLatin1String(c.name))));
        }
    }
}

// ---------------------------------------------------------------------------------------
// Presses that belong to the backdrop.

constexpr Qt::KeyboardModifiers none = Qt::NoModifier;
constexpr Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
constexpr Qt::KeyboardModifiers super = Qt::MetaModifier;

struct HitCase {
    const char *name;
    QPointF inParent; // canvas frame is (50, 40, 200, 120)
    Qt::KeyboardModifiers modifiers;
    bool accepted;
};

void PrintTo(const HitCase &c, std::ostream *os)
{
    *os << c.name;
}

class HitTest : public CanvasFixture, public testing::WithParamInterface<HitCase> {};

TEST_P(HitTest, CornersEdgesAndCommandGoToTheBackdrop)
{
    // acceptsPress takes the position in the parent's coordinates, not the canvas's.
    EXPECT_EQ(canvas->acceptsPress(GetParam().inParent, GetParam().modifiers), GetParam().accepted);
}

// Subtract (50, 40) to get canvas coordinates: (60, 50) is 10 in from both sides of a corner and
// declined, (63, 53) is 13 in and accepted. Along the edges 3 points in is declined and 6 is
// accepted, so corners reach deeper than edges. Ctrl or the Meta key declines even the middle.
INSTANTIATE_TEST_SUITE_P(Positions, HitTest,
                         testing::Values(HitCase{"middle", {150, 100}, none, true},
                                         HitCase{"middleWithCtrl", {150, 100}, ctrl, false},
                                         HitCase{"middleWithSuper", {150, 100}, super, false},
                                         HitCase{"tenInsideTopLeftCorner", {60, 50}, none, false},
                                         HitCase{"tenInsideBottomRightCorner", {240, 150}, none, false},
                                         HitCase{"thirteenInsideCorner", {63, 53}, none, true},
                                         HitCase{"threeInsideLeftEdge", {53, 100}, none, false},
                                         HitCase{"threeInsideBottomEdge", {150, 157}, none, false},
                                         HitCase{"sixInsideTopEdge", {150, 46}, none, true},
                                         HitCase{"outside", {30, 100}, none, false}),
                         [](const testing::TestParamInfo<HitCase> &info) {
                             return std::string(info.param.name);
                         });

TEST_F(CanvasFixture, DeclinedPressesAndTheirDragsReachTheBackdrop)
{
    canvas->setTool(Tool::rect);
    // 10 points inside the top-left corner.
    QTest::mousePress(canvas, Qt::LeftButton, {}, QPoint(10, 10));
    // This position is one the canvas would accept for a press, but the drag belongs to whoever
    // took the press, so the move and the release go to the backdrop too.
    QTest::mouseMove(canvas, QPoint(30, 30));
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, QPoint(30, 30));
    EXPECT_EQ(backdrop.events, (QStringList{"press 60,50", "move 80,70", "release 80,70"}));
    EXPECT_TRUE(canvas->annotations().isEmpty());

    // Ctrl in the middle: a move of the selection, not a mark.
    backdrop.events.clear();
    QTest::mousePress(canvas, Qt::LeftButton, Qt::ControlModifier, QPoint(100, 60));
    QTest::mouseRelease(canvas, Qt::LeftButton, Qt::ControlModifier, QPoint(120, 60));
    // value(0) gives an empty string when nothing was recorded, so a missing event fails the
    // comparison instead of stopping the program.
    EXPECT_EQ(backdrop.events.value(0), QStringLiteral("press 150,100"));
    EXPECT_TRUE(canvas->annotations().isEmpty());

    // A plain drag in the middle is the canvas's own.
    backdrop.events.clear();
    QTest::mousePress(canvas, Qt::LeftButton, {}, QPoint(40, 40));
    QTest::mouseMove(canvas, QPoint(90, 80));
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, QPoint(90, 80));
    EXPECT_TRUE(backdrop.events.isEmpty());
    ASSERT_EQ(canvas->annotations().size(), 1);
    EXPECT_EQ(canvas->annotations()[0].points, (QList<QPointF>{{40, 40}, {90, 80}}));
}

TEST_F(CanvasFixture, CtrlPressOnTheTextFieldReachesTheBackdropToo)
{
    NoteField *field = openText({20, 50}, QStringLiteral("x"));
    ASSERT_NE(field, nullptr);
    // Sent to the field's viewport, the innermost widget, so the press has to pass up through the
    // field and the canvas to be recorded.
    QTest::mousePress(field->viewport(), Qt::LeftButton, Qt::ControlModifier, QPoint(30, 10));
    QTest::mouseRelease(field->viewport(), Qt::LeftButton, Qt::ControlModifier, QPoint(30, 10));
    EXPECT_EQ(backdrop.events.value(0), QStringLiteral("press 98,98")); // 50 + 18 + 30, 40 + 48 + 10
    EXPECT_EQ(canvas->textField(), field) << "a declined press does not commit";
}

// ---------------------------------------------------------------------------------------
// Reframing.

TEST_F(CanvasFixture, ReframeShiftsEveryMarkSoItStaysOnScreen)
{
    canvas->setTool(Tool::arrow);
    drag({30, 30}, {80, 60});
    canvas->setTool(Tool::number);
    click({100, 100});
    // The selection's left edge moved 20 points right: the new image starts 20 later.
    const QImage cropped = patternImage(QSize(180, 120));
    // The offset is added to each point: the arrow's (30, 30) becomes (10, 30) and the marker's x
    // goes from 100 to 80.
    canvas->reframe(cropped, {-20, 0});
    EXPECT_EQ(canvas->image(), cropped);
    ASSERT_EQ(canvas->annotations().size(), 2);
    EXPECT_EQ(canvas->annotations()[0].points, (QList<QPointF>{{10, 30}, {60, 60}}));
    EXPECT_EQ(canvas->annotations()[1].points, QList<QPointF>{QPointF(80, 100)});
    // Marks pushed outside are kept, not clipped.
    canvas->reframe(cropped, {-150, 0});
    // Shifts add up over successive calls: 30 - 20 - 150 = -140.
    EXPECT_EQ(canvas->annotations()[0].points[0], QPointF(-140, 30));
}

// ---------------------------------------------------------------------------------------
// Partial repaints.

// Paint events the canvas receives, so the test sees that drags repaint only a part.
class PaintSpy : public QObject {
public:
    QList<QRect> rects;
    bool eventFilter(QObject *, QEvent *e) override
    {
        // The rectangle bounds the area Qt asked the canvas to redraw. Returning false below lets
        // the event go on, so the canvas still paints.
        if (e->type() == QEvent::Paint)
            rects << static_cast<QPaintEvent *>(e)->rect();
        return false;
    }
};

TEST_F(CanvasFixture, PartialRepaintsGiveTheSamePictureAsAFullOne)
{
    // The blur and the number come first so that later strokes cross them, and a partial repaint
    // has to restore them correctly.
    canvas->setTool(Tool::blur);
    drag({20, 20}, {150, 100});
    canvas->setTool(Tool::number);
    click({160, 30});
    // Lets the first full paints happen before the spy is installed, so they are not counted among
    // the repaints caused by drags.
    QApplication::processEvents();

    // What the window shows after the partial repaints, against a full repaint of the widget
    // (grab paints it whole) and, at one pixel per point, the model rendered from scratch.
    auto onScreen = [&] {
        // Updates are queued, so they are processed before the window is read from the screen.
        QApplication::processEvents();
        const QImage window = backdrop.screen()->grabWindow(backdrop.winId()).toImage();
        // The grabbed window is in device pixels, so the canvas's position and size are scaled
        // before its part is cut out.
        const int d = qRound(canvas->devicePixelRatio());
        return window.copy(QRect(canvas->pos() * d, canvas->size() * d));
    };
    PaintSpy spy;
    auto fromModel = [&] {
        // grab() paints the whole widget, and recording that would break the count of partial
        // repaints at the end, so the spy is taken off around it.
        canvas->removeEventFilter(&spy);
        const QImage whole = canvas->grab().toImage();
        canvas->installEventFilter(&spy);
        // The mark in progress is passed as well, so the comparison also holds in the middle of a
        // drag.
        if (canvas->devicePixelRatio() == 1) {
            EXPECT_TRUE(samePixels(
                whole, CanvasRenderer::render(canvas->image(), canvas->annotations(), canvas->current())));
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
    // Paths turn back on themselves, so a shape that shrinks must also clear the area it covered
    // before. The number step has one point and therefore no drags.
    const std::vector<Step> steps = {
        {Tool::arrow,
         {{10, 110}, {60, 80}, {120, 40}, {140, 30}, {150, 106}, {90, 100}}}, // the head pokes out sideways
        {Tool::rect, {{40, 30}, {190, 115}, {70, 60}}}, // grows, then shrinks back over the blur
        {Tool::pen, {{30, 90}, {50, 70}, {80, 95}, {110, 60}, {130, 90}}},
        {Tool::highlight, {{25, 60}, {180, 65}, {60, 75}}},
        {Tool::number, {{100, 50}}},
        {Tool::ellipse, {{90, 20}, {130, 70}, {170, 100}}, false}, // still being drawn
    };
    for (const Step &s : steps) {
        canvas->setTool(s.tool);
        canvas->pressAt(s.path[0]);
        for (qsizetype i = 1; i < s.path.size(); ++i) {
            canvas->dragTo(s.path[i]);
            // Compared after each drag event, because a later, larger repaint could cover up
            // pixels left stale by this one.
            ASSERT_TRUE(samePixels(onScreen(), fromModel())) << "tool " << rawValue(s.tool) << " drag " << i;
        }
        if (s.release)
            canvas->releaseAt(s.path.last());
        ASSERT_TRUE(samePixels(onScreen(), fromModel())) << "after tool " << rawValue(s.tool);
    }
    // Finishes the ellipse at its last drag point, turning it into a kept mark that the first undo
    // can remove.
    canvas->releaseAt({170, 100});
    canvas->undo(); // removes the ellipse
    canvas->undo(); // removes the number; the blur's number-free ordering stays
    ASSERT_TRUE(samePixels(onScreen(), fromModel())) << "after undo";

    // Without this, a spy that recorded nothing would pass the count below as 0 equal to 0.
    ASSERT_FALSE(spy.rects.isEmpty());
    int partial = 0;
    for (const QRect &r : spy.rects)
        partial += r.width() * r.height() < canvas->width() * canvas->height();
    EXPECT_EQ(partial, spy.rects.size()) << "every change repainted only its own area";
}

} // namespace
