// SPDX-License-Identifier: GPL-3.0-or-later
// The capture's editing rules against the session and its document, with no window: drag
// thresholds, numbering, undo, note trimming, colour while typing, keys with and without an
// open note, right clicks, which presses make marks, and reframing with the marks kept in
// place on the screen.
#include "overlay/CaptureSession.h"

#include "canvas/CanvasRenderer.h"
#include "overlay/SelectionGeometry.h"
#include "base/KeyCodes.h"

#include "Printers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

using Request = CaptureSession::Outcome::Request;

// A fresh document draws in the first palette colour: tests that pick no colour expect red on
// their marks. Digit keys are one ahead of these indexes, so key 5 stands for index 4, the blue
// used here.
const QColor red = Palette::colors()[0];
const QColor blue = Palette::colors()[4];

constexpr Qt::KeyboardModifiers none = Qt::NoModifier;
constexpr Qt::KeyboardModifiers shift = Qt::ShiftModifier;
constexpr Qt::KeyboardModifiers ctrl = Qt::ControlModifier;

// Paints a pattern that tells a pixel's place: red is x modulo 256, green is y modulo 256, and
// blue rises by 40 for each full 256 in either direction. Pixel (300, 10) is therefore (44, 10,
// 40). A crop that lands one pixel off gives another colour, which is what the crop tests rely on.
QImage screenImage(QSize size, qreal dpr = 1)
{
    // The density goes into the pixel count only: 400 x 300 points at density 2 make 800 x 600
    // pixels, while the image's own device pixel ratio stays 1. A session receives the size in
    // points as a separate argument, and the crop it returns then reports a ratio of 2.
    QImage img((QSizeF(size) * dpr).toSize(), QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            img.setPixel(x, y, qRgb(x % 256, y % 256, (x / 256 + y / 256) * 40));
    return img;
}

// One frozen screen for every case (shared, never written).
const QImage &fullScreen()
{
    // Built on the first call and kept for the rest of the run, because the pattern sets 1,296,000
    // pixels one at a time and the tables below construct a session for each row.
    static const QImage screen = screenImage(QSize(1440, 900));
    return screen;
}

// A 1440 x 900 screen with a 700 x 450 selection in its middle, annotating.
class Session : public testing::Test {
public:
    // Every test gets a session of its own, so marks, history and tool never carry over. The
    // members are public because twoBoxes() and the step lambdas of the undo table work on the
    // fixture from outside the class.
    CaptureSession session{fullScreen(), QSizeF(1440, 900)};
    // In overlay space, where y grows upward: the bottom edge is at y = 225 and the top edge at
    // 225 + 450 = 675. It is centred, since (1440 - 700) / 2 = 370 and (900 - 450) / 2 = 225.
    const QRectF s0{370, 225, 700, 450};

    // A fatal failure in SetUp makes GoogleTest skip the test body. That matters because
    // onScreen() and the reframing test dereference the selection without checking it.
    void SetUp() override { ASSERT_TRUE(session.begin(s0)); }

    AnnotationDocument &doc() { return session.document(); }
    // Sends one press, one drag event and one release straight to the document. The points are
    // relative to the selected picture, not to the screen, and end up unchanged as the points of
    // the mark.
    void drag(QPointF from, QPointF to)
    {
        doc().press(from);
        doc().drag(to);
        doc().release();
    }
    // A press and release with no drag event between them. That is enough to place a number or to
    // open a note, but a pen stroke ends up with too few points to be kept.
    void click(QPointF at)
    {
        doc().press(at);
        doc().release();
    }
    // Leaves the note open, so the caller decides how it ends. The tool has to be set first,
    // because it is the press with the text tool that opens the note, and setNoteText() replaces
    // the whole text instead of adding to it.
    void note(QPointF at, const QString &typed)
    {
        doc().setTool(Tool::text);
        click(at);
        doc().setNoteText(typed);
    }
    // Goes through the session and not the document, since it is the session that decides whether
    // a key belongs to the open note or to the capture. Without characters the session sees the
    // key code alone, which is enough for Return and Esc.
    Effects key(uint32_t code, Qt::KeyboardModifiers mods = none, const QString &chars = {})
    {
        return session.key(code, mods, chars);
    }
    // Where a mark's first point is on the screen (overlay space).
    QPointF onScreen(const Annotation &a) const
    {
        // Maps a rectangle of zero size placed at the mark's first point. With no height its top
        // and bottom edges coincide, so the corner read back is the point itself even though the y
        // axis turns over between picture and overlay. Needs a selection and a mark with at least
        // one point.
        const QRectF r = OverlaySpace::imageToOverlay(QRectF(a.points[0], QSizeF()), *session.selection());
        return r.topLeft();
    }
};

// ---------------------------------------------------------------------------------------
// Making marks.

struct DragCase {
    // Becomes part of the test's name, where GoogleTest accepts letters, digits and underscores
    // and wants no duplicates within a table; this is why 3.1 is written as 3_1.
    const char *name;
    Tool tool;
    // From the press at (40, 40) to the single drag event, in points.
    QPointF offset;
    bool kept;
};

// Takes the parameter from WithParamInterface because Session already derives from testing::Test;
// TestWithParam would bring in that base a second time.
class Drags : public Session, public testing::WithParamInterface<DragCase> {};

// Runs one gesture per row and compares the complete mark, so a row also checks that the tool,
// both points, the default colour and the empty text were recorded.
TEST_P(Drags, BoxMarksNeedMoreThanThreePointsStrokesTwoPoints)
{
    const DragCase &c = GetParam();
    doc().setTool(c.tool);
    drag({40, 40}, QPointF(40, 40) + c.offset);
    // The mark in progress has to be gone after the release whether it was kept or dropped;
    // otherwise a dropped one would linger as a half-made mark.
    EXPECT_EQ(doc().current(), nullptr);
    // Fatal on a mismatch, because the comparison below reads the first mark.
    ASSERT_EQ(doc().marks().size(), c.kept ? 1 : 0);
    if (c.kept) {
        EXPECT_EQ(doc().marks()[0], (Annotation{c.tool, {{40, 40}, QPointF(40, 40) + c.offset}, red, {}}));
    }
}

// The limit is exclusive: a drag of exactly 3 is dropped and 3.1 is kept, even as a box of 3.1 by
// 0, so it is distance that counts and not area. The diagonal arrow moves about 2.12 on both axes,
// which is 3 along the diagonal; adding the axes would give 4.24 and wrongly keep it. The 1e-9
// stops rounding from lifting the length above 3.
INSTANTIATE_TEST_SUITE_P(
    Thresholds, Drags,
    testing::Values(DragCase{"rect3", Tool::rect, {3, 0}, false}, DragCase{"rect3_1", Tool::rect, {3.1, 0}, true},
                    DragCase{"ellipse3", Tool::ellipse, {0, -3}, false},
                    DragCase{"ellipse3_1", Tool::ellipse, {0, -3.1}, true},
                    DragCase{"arrowDiagonal3", Tool::arrow, {3 / std::sqrt(2.0), 3 / std::sqrt(2.0) - 1e-9}, false},
                    DragCase{"arrow3_1", Tool::arrow, {-3.1, 0}, true},
                    DragCase{"blur3", Tool::blur, {0, 3}, false}, DragCase{"blur3_1", Tool::blur, {0, 3.1}, true},
                    // A pen or highlighter press, one drag event and a release: two points.
                    DragCase{"penOneDrag", Tool::pen, {0, 0}, true},
                    DragCase{"highlightOneDrag", Tool::highlight, {5, 5}, true}),
    [](const testing::TestParamInfo<DragCase> &info) { return std::string(info.param.name); });

// The counterpart of the penOneDrag row: there a drag event of zero length supplies the second
// point and the stroke is kept, here there is just the press. A dropped stroke must not leave an
// undo step either, or the next undo would appear to do nothing.
TEST_F(Session, APenClickWithoutADragLeavesNothing)
{
    doc().setTool(Tool::pen);
    click({20, 20});
    EXPECT_TRUE(doc().marks().isEmpty());
    EXPECT_FALSE(doc().canUndo());
}

TEST_F(Session, NumbersCountOnlyNumberMarksAndFollowUndo)
{
    doc().setTool(Tool::number);
    // Two clicks on the same spot are two marks with two numbers; a repeated position is not
    // merged.
    click({60, 60});
    click({60, 60});
    doc().setTool(Tool::blur);
    drag({10, 10}, {90, 90});
    doc().setTool(Tool::number);
    click({60, 60});
    // Collects the numbers in the order the marks are painted, with 0 for a mark that carries
    // none. The blur is made third but painted first, so the list starts with 0 and the numbers
    // after it run on without a gap.
    auto shown = [&] {
        std::vector<int> n;
        for (const PlacedMark &p : drawingOrder(doc().marks()))
            n.push_back(p.number);
        return n;
    };
    EXPECT_EQ(shown(), (std::vector<int>{0, 1, 2, 3})) << "the blur draws first and takes no number";
    // Takes back the third number. The click that follows gets 3 again and not 4, which shows that
    // numbers follow from the marks present and not from a counter that keeps rising.
    doc().undo();
    click({70, 70});
    EXPECT_EQ(shown(), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(doc().marks().last().points, QList<QPointF>{QPointF(70, 70)});
}

// ---------------------------------------------------------------------------------------
// Notes.

struct TrimCase {
    const char *name;
    // UTF-8 bytes, decoded with fromUtf8 in the test because several rows hold Vietnamese letters
    // and special spaces.
    const char *typed;
    const char *kept; // null: no mark
};

class Trimming : public Session, public testing::WithParamInterface<TrimCase> {};

// Types a note, ends it with Return and looks at the mark that results. With no note open the same
// key answers saveAs, so the effects are compared as well as the text.
TEST_P(Trimming, ReturnKeepsTheTextWithoutSpacesAndTabsAtItsEnds)
{
    note({30, 50}, QString::fromUtf8(GetParam().typed));
    EXPECT_EQ(describe(key(KeyCodes::returnKey, none, QStringLiteral("\r"))), "repaint")
        << "Return must not save";
    EXPECT_FALSE(doc().note());
    // A null expectation means the note held nothing worth keeping: it is closed like the others
    // but adds no mark.
    if (!GetParam().kept) {
        EXPECT_TRUE(doc().marks().isEmpty());
        return;
    }
    ASSERT_EQ(doc().marks().size(), 1);
    EXPECT_EQ(doc().marks()[0], (Annotation{Tool::text, {{30, 50}}, red, QString::fromUtf8(GetParam().kept)}));
}

// Just plain spaces and tabs are cut, and just at the two ends of the whole text. A final line
// break or a leading no-break space stays, and so do spaces at the ends of inner lines. The
// blankLines row shows a second rule: cutting its ends would still leave line breaks and a tab,
// yet no mark is made, so a text of nothing but blanks counts as empty.
INSTANTIATE_TEST_SUITE_P(Texts, Trimming,
                         testing::Values(TrimCase{"spaces", "  hi  ", "hi"}, TrimCase{"tabs", "\thi\t", "hi"},
                                         TrimCase{"inner", " a  b ", "a  b"},
                                         TrimCase{"vietnamese", " Sửa chỗ này ", "Sửa chỗ này"},
                                         // Lines stay as typed, blank ones and their spaces too.
                                         TrimCase{"lines", " Ổ Ẩ Ỗ\n  Ẩm ướt \n\nỘ Ặ\t", "Ổ Ẩ Ỗ\n  Ẩm ướt \n\nỘ Ặ"},
                                         TrimCase{"endsWithANewLine", "xong\n", "xong\n"},
                                         TrimCase{"noBreakSpaceStays", "\u00a0a\u2028b", "\u00a0a\u2028b"},
                                         TrimCase{"blank", " \t ", nullptr}, TrimCase{"empty", "", nullptr},
                                         TrimCase{"blankLines", " \n\t\n ", nullptr}),
                         [](const testing::TestParamInfo<TrimCase> &info) { return std::string(info.param.name); });

// A note has a length limit of its own; past it the note is cut and ends with the sign.
struct LengthCase {
    const char *name;
    // A QString and not a literal, because the long texts are built from the limit when the table
    // is made.
    QString typed;
    QString kept;
};

class NoteLength : public Session, public testing::WithParamInterface<LengthCase> {};

// The cut happens as the text is set, before Return: the open note is compared first, then the
// mark made from it. Keeping the note must neither shorten it again nor lose the sign.
TEST_P(NoteLength, LongTextIsCutWithAVisibleSign)
{
    note({30, 50}, GetParam().typed);
    EXPECT_EQ(doc().note()->text, GetParam().kept);
    // Counted in UTF-16 units as QString::size() does, with the sign included in the limit.
    EXPECT_LE(doc().note()->text.size(), AnnotationDocument::noteMaxLength);
    key(KeyCodes::returnKey, none, QStringLiteral("\r"));
    ASSERT_EQ(doc().marks().size(), 1);
    EXPECT_EQ(doc().marks()[0].text, GetParam().kept);
}

const int limit = AnnotationDocument::noteMaxLength;
// Takes up one unit of the limit, which is why the cut rows keep limit - 1 letters in front of it.
const QString cut = AnnotationDocument::cutSign;
const QString smile = QString::fromUtf8("😀"); // two UTF-16 units

// A text of exactly the limit is untouched and one unit more triggers the cut. In the surrogate
// row the text is limit - 2 letters plus two pairs, so limit + 2 units. Keeping limit - 1 units
// before the sign would take in the first half of a pair, which is no valid character alone; the
// pair is dropped and the result is one unit shorter than the limit.
INSTANTIATE_TEST_SUITE_P(
    Lengths, NoteLength,
    testing::Values(LengthCase{"atTheLimit", QString(limit, u'a'), QString(limit, u'a')},
                    LengthCase{"oneOver", QString(limit + 1, u'a'), QString(limit - 1, u'a') + cut},
                    LengthCase{"pastedHundredThousand", QString(100'000, u'b'), QString(limit - 1, u'b') + cut},
                    // The cut would fall inside the last pair: the whole pair goes.
                    LengthCase{"surrogatePairAtTheCut", QString(limit - 2, u'c') + smile + smile,
                               QString(limit - 2, u'c') + cut}),
    [](const testing::TestParamInfo<LengthCase> &info) { return std::string(info.param.name); });

TEST_F(Session, AColourPickedWhileTypingColoursTheNoteAndTypingGoesOn)
{
    note({30, 50}, QStringLiteral("ab"));
    doc().setColor(blue);
    ASSERT_TRUE(doc().note()) << "a colour does not close the note";
    // The full text once more, since setNoteText() replaces what was there.
    doc().setNoteText(QStringLiteral("abcd"));
    key(KeyCodes::returnKey);
    ASSERT_EQ(doc().marks().size(), 1);
    // The colour belongs to the note as a whole: the letters typed before the change turn blue
    // too.
    EXPECT_EQ(doc().marks()[0], (Annotation{Tool::text, {{30, 50}}, blue, QStringLiteral("abcd")}));
}

TEST_F(Session, APressAToolChangeOrAnExportKeepTheNote)
{
    note({30, 50}, QStringLiteral("one"));
    // The press first turns the open note into a mark and then opens the next one at the new
    // point, so two notes are never open together.
    click({100, 80}); // still the text tool: a new note opens there
    ASSERT_TRUE(doc().note());
    EXPECT_EQ(doc().note()->anchor, QPointF(100, 80));
    doc().setNoteText(QStringLiteral("two"));
    doc().setTool(Tool::pen);
    note({30, 90}, QStringLiteral("three"));
    // The third note is still open here. Rendering keeps it as a mark first, so that an exported
    // picture holds the text the user sees on the screen; nothing else in this test would have
    // closed it.
    ASSERT_TRUE(session.renderPicture());
    QStringList texts;
    for (const Annotation &a : doc().marks())
        texts << a.text;
    EXPECT_EQ(texts, (QStringList{"one", "two", "three"}));
}

// ---------------------------------------------------------------------------------------
// Undo.

struct UndoCase {
    const char *name;
    // Receives the running fixture, so a row can mix direct calls on the document with keys sent
    // through the session.
    std::function<void(Session &)> steps;
    int marks;     // left after the steps
    bool noteOpen; // a note is still open
};

class UndoTable : public Session, public testing::WithParamInterface<UndoCase> {};

// Compares the end state alone: how many marks are left and whether a note is open. The two are
// checked separately because undo treats a note being typed and a finished mark as different
// things.
TEST_P(UndoTable, TakesBackTheNoteFirstThenTheNewestMark)
{
    GetParam().steps(*this);
    EXPECT_EQ(doc().marks().size(), GetParam().marks);
    EXPECT_EQ(doc().note().has_value(), GetParam().noteOpen);
}

// Draws two boxes of 40 x 40 side by side, at x 10 to 50 and 60 to 100, far above the distance a
// box needs. It leaves the rectangle tool picked, and the row with a mark in progress depends on
// that for its third box.
void twoBoxes(Session &s)
{
    s.doc().setTool(Tool::rect);
    for (qreal x : {10, 60}) {
        s.doc().press({x, 10});
        s.doc().drag({x + 40, 50});
        s.doc().release();
    }
}

// Undo on an empty document is a harmless no-op, even twice in a row. The rows with two boxes
// start from a count of 2, so the expected number shows directly how many marks the steps took
// away.
INSTANTIATE_TEST_SUITE_P(
    Steps, UndoTable,
    testing::Values(
        UndoCase{"newestMark", [](Session &s) { twoBoxes(s); s.doc().undo(); }, 1, false},
        UndoCase{"emptyStaysEmpty", [](Session &s) { s.doc().undo(); s.doc().undo(); }, 0, false},
        UndoCase{"typingFirst",
                 [](Session &s) {
                     twoBoxes(s);
                     s.doc().setTool(Tool::text);
                     s.doc().press({30, 50});
                     s.doc().setNoteText(QStringLiteral("typing"));
                     // With a note open, undo on the document discards the note and stops there:
                     // both boxes remain. The press alone opened the note, no release was needed.
                     s.doc().undo();
                 },
                 2, false},
        UndoCase{"ctrlZ",
                 [](Session &s) {
                     twoBoxes(s);
                     s.session.key(KeyCodes::z, ctrl, QStringLiteral("z"));
                 },
                 1, false},
        UndoCase{"backspaceAndDelete",
                 [](Session &s) {
                     twoBoxes(s);
                     // Backspace and Delete behave alike here: one mark goes with the first key,
                     // the other with the second.
                     s.session.key(KeyCodes::deleteKey, none, {});
                     s.session.key(KeyCodes::forwardDelete, none, {});
                 },
                 0, false},
        UndoCase{"ctrlZWithANoteIsTheField",
                 [](Session &s) {
                     twoBoxes(s);
                     s.doc().setTool(Tool::text);
                     s.doc().press({30, 50});
                     // The same shortcut as in the ctrlZ row, but with a note open it is left to
                     // the text field, so the session neither drops the note nor takes back a box.
                     s.session.key(KeyCodes::z, ctrl, QStringLiteral("z"));
                 },
                 2, true},
        UndoCase{"markInProgressUntouched",
                 [](Session &s) {
                     twoBoxes(s);
                     s.doc().press({100, 100});
                     s.doc().drag({150, 150});
                     // Undo arrives in the middle of the third drag. Three boxes begun and one
                     // undo leave two after the release.
                     s.doc().undo();
                     s.doc().release();
                 },
                 2, false}),
    [](const testing::TestParamInfo<UndoCase> &info) { return std::string(info.param.name); });

TEST_F(Session, EditsReportTheirAreaAsDamagedNotTheWholePicture)
{
    // Empties what starting the capture may have reported, so that the areas read below come from
    // the drag alone.
    doc().takeDamage();
    doc().setTool(Tool::rect);
    drag({100, 100}, {140, 130});
    const QRectF mark = CanvasRenderer::markBounds(doc().marks()[0], 0, nullptr);
    QRectF damaged;
    // United into one bounding rectangle, so a stray area far from the mark would enlarge it and
    // fail the limit below.
    for (const QRectF &r : doc().takeDamage())
        damaged |= r;
    EXPECT_TRUE(damaged.contains(mark));
    // Five percent of the 700 x 450 picture is 15,750 square points. The box itself covers 40 x 30
    // = 1,200, which leaves ample room for its line width but not for repainting everything.
    EXPECT_LT(damaged.width() * damaged.height(), 0.05 * 700 * 450);
    doc().undo();
    const QList<QRectF> undone = doc().takeDamage();
    ASSERT_FALSE(undone.isEmpty());
    // The area of a removed mark has to be reported too, or its old pixels would stay on the
    // screen.
    EXPECT_TRUE(undone[0].contains(mark));
    EXPECT_TRUE(doc().takeDamage().isEmpty()) << "taken once";
}

// ---------------------------------------------------------------------------------------
// Keys.

// What a key leads to: its effects, the tool afterwards, and for a nudge that the selection moved.
struct KeyCase {
    const char *name;
    // When set, a note reading "draft" is open before the key is pressed. This decides most rows,
    // as the same key then edits text instead of commanding the capture.
    bool noteOpen;
    uint32_t code;
    Qt::KeyboardModifiers modifiers;
    // The text the key produces. Tool letters and digits go by this and not by the key code, as
    // the row with the code of Q and the text "r" shows by picking the rectangle.
    const char *characters;
    const char *effects; // describe() of the effects
    bool noteAfter;
    // The arrow is the tool a capture starts with, so rows that leave the tool alone can omit
    // this. It is not read for rows with an open note, which expect the text tool.
    Tool toolAfter = Tool::arrow;
};

class Keys : public Session, public testing::WithParamInterface<KeyCase> {};

// Checks the answer and the state together: the session applies what it can itself and returns
// effects for its caller to carry out, such as export or close. The last comparison ties the
// layout effect to a selection that really moved, in both directions.
TEST_P(Keys, AreAppliedAndAnswerWithTheirEffects)
{
    const KeyCase &c = GetParam();
    if (c.noteOpen)
        note({30, 50}, QStringLiteral("draft"));
    const Effects e = key(c.code, c.modifiers, QString::fromUtf8(c.characters));
    EXPECT_EQ(describe(e), QString::fromUtf8(c.effects));
    EXPECT_EQ(doc().note().has_value(), c.noteAfter);
    EXPECT_EQ(doc().tool(), c.noteOpen ? Tool::text : c.toolAfter);
    // A nudge is applied at once: the selection is where the key moved it.
    EXPECT_EQ(session.selection() != s0, e.has(Effect::layout));
}

constexpr Qt::KeyboardModifiers alt = Qt::AltModifier;
constexpr Qt::KeyboardModifiers super = Qt::MetaModifier;

// An empty effects string means the key is ignored. With a note open most keys answer noteKey,
// which hands them to the text field; Tab is held back from it and changes nothing. Ctrl+Z and
// Ctrl+Shift+Z answer repaint even with no history. The code ~0u belongs to no known key, yet its
// text still reaches the note.
INSTANTIATE_TEST_SUITE_P(
    Table, Keys,
    testing::Values(
        KeyCase{"Space", false, KeyCodes::space, none, " ", "export", false},
        KeyCase{"CtrlC", false, KeyCodes::c, ctrl, "c", "export", false},
        KeyCase{"Return", false, KeyCodes::returnKey, none, "\r", "saveAs", false},
        KeyCase{"KeypadEnter", false, KeyCodes::keypadEnter, none, "\r", "saveAs", false},
        KeyCase{"Esc", false, KeyCodes::escape, none, "\x1b", "close", false},
        KeyCase{"SuperW", false, KeyCodes::w, super, "w", "close", false},
        KeyCase{"ShiftLeft", false, KeyCodes::left, shift, "", "repaint layout", false},
        KeyCase{"AltUp", false, KeyCodes::up, alt, "", "repaint layout", false},
        KeyCase{"ShiftAltDown", false, KeyCodes::down, shift | alt, "", "repaint layout", false},
        KeyCase{"Right", false, KeyCodes::right, none, "", "repaint layout", false},
        KeyCase{"ShiftPPicksPen", false, KeyCodes::p, shift, "P", "repaint", false, Tool::pen},
        KeyCase{"BPicksBlur", false, KeyCodes::b, none, "b", "repaint", false, Tool::blur},
        KeyCase{"LetterByCharacterNotPosition", false, KeyCodes::q, none, "r", "repaint", false, Tool::rect},
        KeyCase{"Digit5PicksBlue", false, KeyCodes::five, none, "5", "repaint", false},
        KeyCase{"Digit1PicksRed", false, KeyCodes::one, none, "1", "repaint", false},
        KeyCase{"Digit7", false, KeyCodes::seven, none, "7", "", false},
        KeyCase{"DReadsText", false, KeyCodes::d, none, "d", "readText", false},
        KeyCase{"ShiftDReadsText", false, KeyCodes::d, shift, "D", "readText", false},
        KeyCase{"CtrlDNothing", false, KeyCodes::d, ctrl, "d", "", false},
        KeyCase{"GPins", false, KeyCodes::g, none, "g", "pin", false},
        KeyCase{"NoteDTypes", true, KeyCodes::d, none, "d", "noteKey", true},
        KeyCase{"LetterX", false, KeyCodes::x, none, "x", "", false},
        KeyCase{"NoCharacters", false, 200, none, "", "", false},
        KeyCase{"CtrlZUndoes", false, KeyCodes::z, ctrl, "z", "repaint", false},
        KeyCase{"CtrlShiftZRedoes", false, KeyCodes::z, ctrl | shift, "Z", "repaint", false},
        KeyCase{"CtrlPNothing", false, KeyCodes::p, ctrl, "p", "", false},
        KeyCase{"Tab", false, KeyCodes::tab, none, "\t", "", false},
        KeyCase{"ShiftTab", false, KeyCodes::tab, shift, "", "", false},
        KeyCase{"NoteReturnKeeps", true, KeyCodes::returnKey, none, "\r", "repaint", false},
        KeyCase{"NoteKeypadEnterKeeps", true, KeyCodes::keypadEnter, none, "\r", "repaint", false},
        // Shift+Return (or keypad Enter) is the field's new line; with Ctrl it still keeps.
        KeyCase{"NoteShiftReturnIsANewLine", true, KeyCodes::returnKey, shift, "\r", "noteKey", true},
        KeyCase{"NoteShiftKeypadEnterIsANewLine", true, KeyCodes::keypadEnter, shift, "\r", "noteKey", true},
        KeyCase{"NoteCtrlShiftReturnIsTheField", true, KeyCodes::returnKey, ctrl | shift, "\r", "noteKey",
                true},
        KeyCase{"ShiftReturnSaves", false, KeyCodes::returnKey, shift, "\r", "saveAs", false},
        KeyCase{"NoteEscDropsOnlyTheNote", true, KeyCodes::escape, none, "\x1b", "repaint", false},
        KeyCase{"NoteTab", true, KeyCodes::tab, none, "\t", "", true},
        KeyCase{"NoteShiftTab", true, KeyCodes::tab, shift, "", "", true},
        KeyCase{"NoteSpaceTypes", true, KeyCodes::space, none, " ", "noteKey", true},
        KeyCase{"NoteLetterTypes", true, KeyCodes::r, none, "r", "noteKey", true},
        KeyCase{"NoteDigitTypes", true, KeyCodes::five, none, "5", "noteKey", true},
        KeyCase{"NoteArrowEdits", true, KeyCodes::left, none, "", "noteKey", true},
        KeyCase{"NoteBackspaceEdits", true, KeyCodes::deleteKey, none, "", "noteKey", true},
        KeyCase{"NoteCtrlCIsTheField", true, KeyCodes::c, ctrl, "c", "noteKey", true},
        KeyCase{"NoteCtrlWIsTheField", true, KeyCodes::w, ctrl, "w", "noteKey", true},
        KeyCase{"NoteUnknownKeyTypes", true, ~0u, none, "ư", "noteKey", true}),
    [](const testing::TestParamInfo<KeyCase> &info) { return std::string(info.param.name); });

// Esc works in two stages: the first press discards the draft and leaves the finished box, and
// with no note open the second asks to close.
TEST_F(Session, EscOnANoteKeepsTheMarks)
{
    doc().setTool(Tool::rect);
    drag({10, 10}, {50, 50});
    note({30, 50}, QStringLiteral("draft"));
    key(KeyCodes::escape);
    EXPECT_EQ(doc().marks().size(), 1);
    EXPECT_EQ(describe(key(KeyCodes::escape)), "close") << "the next Esc closes the capture";
}

TEST(SessionBeforeASelection, OnlyEscAndClicksMeanSomething)
{
    // Constructed without begin(), so there is no selection. That is why these tests are plain
    // TEST cases and not built on the Session fixture, whose SetUp begins one.
    CaptureSession s(screenImage(QSize(400, 300)), QSizeF(400, 300));
    EXPECT_TRUE(s.key(KeyCodes::space, none, QStringLiteral(" ")).isEmpty());
    EXPECT_TRUE(s.key(KeyCodes::r, none, QStringLiteral("r")).isEmpty());
    EXPECT_EQ(describe(s.key(KeyCodes::escape, none, {})), "close");
    // Cancels even in the middle of the screen: with no selection, no point counts as inside.
    EXPECT_EQ(s.rightPress({200, 150}).request, Request::cancel);
    EXPECT_FALSE(s.pressMakesMark({200, 150}, false));
    EXPECT_FALSE(s.renderPicture());
}

// ---------------------------------------------------------------------------------------
// The pointer on the selection.

struct PressCase {
    const char *name;
    QPointF at; // overlay space; the selection is (370, 225, 700, 450)
    // Whether the command modifier is held. With it, a press in the middle that would otherwise
    // draw makes no mark.
    bool command;
    bool makesMark;
    // A right click is judged by inside or outside alone; the corners and edges that do not take
    // marks still count as inside.
    Request right;
};

class Presses : public Session, public testing::WithParamInterface<PressCase> {};

TEST_P(Presses, MarksInsideResizeAtCornersAndEdgesRightClickCancelsOutside)
{
    EXPECT_EQ(session.pressMakesMark(GetParam().at, GetParam().command), GetParam().makesMark);
    EXPECT_EQ(session.rightPress(GetParam().at).request, GetParam().right);
}

// Brackets the grab zones from both sides. At a corner, 10 points in on both axes still belongs to
// resizing and 13 makes a mark; along an edge, 3 and 4 points in resize and 6 makes a mark. The
// edges lie at x = 370 and 1070 and y = 225 and 675 with y upward, so (720, 228) is 3 above the
// bottom edge and (720, 669) is 6 below the top one.
INSTANTIATE_TEST_SUITE_P(
    Positions, Presses,
    testing::Values(PressCase{"middle", {720, 450}, false, true, Request::none},
                    PressCase{"middleWithCommand", {720, 450}, true, false, Request::none},
                    PressCase{"tenInsideBottomLeftCorner", {380, 235}, false, false, Request::none},
                    PressCase{"tenInsideTopRightCorner", {1060, 665}, false, false, Request::none},
                    PressCase{"thirteenInsideCorner", {383, 238}, false, true, Request::none},
                    PressCase{"threeInsideLeftEdge", {373, 450}, false, false, Request::none},
                    PressCase{"threeInsideBottomEdge", {720, 228}, false, false, Request::none},
                    PressCase{"fourInsideRightEdge", {1066, 450}, false, false, Request::none},
                    PressCase{"sixInsideBottomEdge", {720, 231}, false, true, Request::none},
                    PressCase{"sixInsideTopEdge", {720, 669}, false, true, Request::none},
                    PressCase{"outsideOnTheDimmedArea", {100, 80}, false, false, Request::cancel}),
    [](const testing::TestParamInfo<PressCase> &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------
// Reframing.

struct ReframeCase {
    const char *name;
    QRectF to; // the new selection asked for, overlay space
    // The selection in force afterwards. It equals the one asked for unless that was clipped at
    // the screen or refused.
    QRectF kept;
};

class Reframes : public Session, public testing::WithParamInterface<ReframeCase> {};

// Marks are stored relative to the picture, so when the selection moves their points must shift
// the opposite way to look still. In the leftEdgeIn20 row the left edge goes from 370 to 390: the
// arrow's start changes from 30 to 10 within the picture and stays at x = 400 on the screen.
TEST_P(Reframes, MarksStayWhereTheyWereOnTheScreen)
{
    doc().setTool(Tool::arrow);
    drag({30, 30}, {80, 60});
    doc().setTool(Tool::number);
    click({100, 100});
    const QPointF arrow = onScreen(doc().marks()[0]), number = onScreen(doc().marks()[1]);

    // A copy, because reframe() replaces the selection and the old one is needed for the shift and
    // for the check of the result.
    const QRectF old = *session.selection();
    // The shift is worked out from the normalized rectangle and not from the raw request, so that
    // marks follow the frame that is really applied when the request reaches past the screen.
    const bool applied = session.reframe(GetParam().to, SelectionGeometry::reframeShift(
                                                            old, SelectionGeometry::normalized(
                                                                     GetParam().to, session.bounds())));
    EXPECT_EQ(applied, GetParam().kept != old);
    EXPECT_EQ(session.selection(), GetParam().kept);
    // The picture is cropped anew along with the selection; a leftover image of the old size would
    // no longer match the frame.
    EXPECT_EQ(session.image().deviceIndependentSize(), GetParam().kept.size());
    ASSERT_EQ(doc().marks().size(), 2) << "no mark is dropped, even outside the new picture";
    EXPECT_EQ(onScreen(doc().marks()[0]), arrow);
    EXPECT_EQ(onScreen(doc().marks()[1]), number);
    // The history moved with them: undo takes the newest, the other stays put.
    doc().undo();
    ASSERT_EQ(doc().marks().size(), 1);
    EXPECT_EQ(onScreen(doc().marks()[0]), arrow);
}

// In pastTheMarks the left edge moves to 800, so the arrow that starts at screen x = 400 sits 400
// points outside the picture and is kept all the same. The clipped row asks for 700 x 450 at
// (1000, 600) and gets 440 x 300, since the screen ends at 1440 x 900. A width of 7 is refused
// outright: the old frame stays and is not replaced by a smallest allowed one.
INSTANTIATE_TEST_SUITE_P(
    Changes, Reframes,
    testing::Values(ReframeCase{"leftEdgeIn20", {390, 225, 680, 450}, {390, 225, 680, 450}},
                    ReframeCase{"moved", {330, 245, 700, 450}, {330, 245, 700, 450}},
                    ReframeCase{"topDownBottomOut", {370, 195, 700, 440}, {370, 195, 700, 440}},
                    ReframeCase{"pastTheMarks", {800, 225, 270, 100}, {800, 225, 270, 100}},
                    ReframeCase{"clippedAtTheScreen", {1000, 600, 700, 450}, {1000, 600, 440, 300}},
                    ReframeCase{"tooSmallRefused", {370, 225, 7, 450}, {370, 225, 700, 450}}),
    [](const testing::TestParamInfo<ReframeCase> &info) { return std::string(info.param.name); });

// Every command on a session with no selection yet (the overlay shows no toolbar then, but a
// key or a stray signal may still ask): only cancel means something, and nothing changes.
class NoSelection : public testing::TestWithParam<Command> {};

// Applies the command and then compares the document with its starting values, so a command that
// quietly changed the tool, size or colour would be caught even though it reported no effect.
TEST_P(NoSelection, OnlyCancelMeansAnythingAndNothingChanges)
{
    CaptureSession s(screenImage(QSize(400, 300)), QSizeF(400, 300));
    const Effects e = s.apply(GetParam());
    EXPECT_EQ(describe(e), GetParam().kind == Command::Kind::cancel ? "close" : "");
    EXPECT_FALSE(s.selection());
    EXPECT_TRUE(s.image().isNull());
    const AnnotationDocument &d = s.document();
    EXPECT_TRUE(d.marks().isEmpty());
    EXPECT_FALSE(d.canUndo());
    EXPECT_FALSE(d.canRedo());
    EXPECT_EQ(d.tool(), Tool::arrow);
    EXPECT_EQ(d.size(), MarkSize::medium);
    // Compared with a newly made document, so the check does not depend on which colour is the
    // default.
    EXPECT_EQ(d.color(), AnnotationDocument().color());
    EXPECT_FALSE(d.selecting());
    EXPECT_FALSE(d.picking());
}

using Kind = Command::Kind;

// Commands with a value appear with samples, among them negative steps and both forms of nudgeBy,
// because these are the ones that would touch a missing selection or size.
INSTANTIATE_TEST_SUITE_P(EveryKind, NoSelection,
                         testing::Values(Command::pickTool(Tool::rect), Command::pickColor(2),
                                         Command::pickCustomColor(QColor(1, 2, 3)),
                                         Command::pickSize(MarkSize::large), Command::stepSize(1),
                                         Command::stepSize(-2), Command::of(Kind::undo),
                                         Command::of(Kind::redo), Command::of(Kind::deleteMark),
                                         Command::of(Kind::selectMode), Command::of(Kind::eyedropper),
                                         Command::of(Kind::colorPanel), Command::nudgeBy(10, 0, false),
                                         Command::nudgeBy(0, 1, true), Command::of(Kind::readText),
                                         Command::of(Kind::pin), Command::of(Kind::longCapture),
                                         Command::of(Kind::exportImage),
                                         Command::of(Kind::saveAs), Command::of(Kind::cancel)),
                         [](const testing::TestParamInfo<Command> &info) {
                             // Builds the test name from describe(), swapping characters
                             // GoogleTest does not accept. A minus becomes m and other signs
                             // become underscores, so "sizeStep -2" turns into sizeStep_m2 and
                             // cannot be confused with a positive step.
                             std::string name;
                             for (const QChar c : describe(info.param))
                                 name += c.isLetterOrNumber() ? char(c.toLatin1()) : c == u'-' ? 'm' : '_';
                             return name;
                         });

// A command that asks for something outside the palette, or a colour that is none, is nothing.
TEST_F(Session, ColoursOutsideThePaletteAreNothing)
{
    // The palette has indexes 0 to 5, so 6 and -1 fall just outside it, and a default QColor is
    // invalid. The requests are ignored, not clamped to the nearest colour.
    for (const Command &c :
         {Command::pickColor(6), Command::pickColor(-1), Command::pickCustomColor(QColor())}) {
        SCOPED_TRACE(describe(c).toStdString());
        EXPECT_TRUE(session.apply(c).isEmpty());
        EXPECT_EQ(doc().color(), red);
    }
    // A valid custom colour is applied by the session itself; storeColor asks the caller to
    // remember it.
    EXPECT_EQ(describe(session.apply(Command::pickCustomColor(QColor(0x12, 0x34, 0x56)))),
              "repaint storeColor");
    EXPECT_EQ(doc().color(), QColor(0x12, 0x34, 0x56));
}

TEST(SessionCrop, TakesThePixelsUnderTheSelectionAtTheScreensDensity)
{
    for (qreal scale : {1.0, 2.0}) {
        const QImage screen = screenImage(QSize(400, 300), scale);
        CaptureSession s(screen, QSizeF(400, 300));
        // Fractions grow the selection to whole points. Horizontally 50.4 to 150.4 becomes 50 to
        // 151, a width of 101; vertically 75 to 155.2 becomes 75 to 156, a height of 81.
        ASSERT_TRUE(s.begin({50.4, 75, 100, 80.2}));
        EXPECT_EQ(s.selection(), QRectF(50, 75, 101, 81)) << "rounded outward";
        EXPECT_EQ(s.image().deviceIndependentSize(), QSizeF(101, 81));
        // The top-left pixel sits under the selection's top edge, its maximum y.
        const int top = int((300 - (75 + 81)) * scale);
        // The screen image counts rows from the top while the selection counts upward. The top
        // edge at 156 is 300 - 156 = 144 points down, so the first pixel is (50, 144) at density 1
        // and (100, 288) at density 2.
        EXPECT_EQ(s.image().pixel(0, 0), screen.pixel(int(50 * scale), top));
        // Clipped to the screen before its size is judged: of the 30 points of width just 3 are
        // left between 397 and 400.
        EXPECT_FALSE(s.begin({397, 150, 30, 30})) << "under 4 x 4 points on the screen";
    }
}

// The selection's image is the frozen screen's own memory (the export encodes it from there),
// and it outlives the session it was cropped in; writing to it leaves the frozen screen alone.
TEST(SessionCrop, IsAViewOfTheFrozenPixelsThatOutlivesTheSession)
{
    // A twin of the session's screen with identical pixels, kept outside so there is something to
    // compare with once the session's own is gone.
    const QImage screen = screenImage(QSize(400, 300), 2);
    // The selection below in pixels at density 2: x is 2 x 50, the top row is 2 x (300 - 155) =
    // 290 because its top edge is at 75 + 80 = 155, and the size doubles to 200 x 160.
    const QRect under(100, 2 * (300 - 155), 200, 160);
    QImage kept;
    {
        // The session holds the only copy of its frozen screen.
        CaptureSession s(screenImage(QSize(400, 300), 2), QSizeF(400, 300));
        ASSERT_TRUE(s.begin({50, 75, 100, 80}));
        EXPECT_TRUE(s.viewsFrozen(s.image()));
        EXPECT_EQ(s.image().devicePixelRatio(), 2);
        // A view steps through memory by the full screen's row length, 800 x 4 = 3200 bytes. A
        // separate copy of this 200 pixel wide crop would have rows of 800 bytes.
        EXPECT_EQ(s.image().bytesPerLine(), screen.bytesPerLine()) << "rows of the frozen image";
        kept = s.image();
        // Writing to this second handle makes it take memory of its own, so it stops being a view,
        // while the session's image and the frozen screen keep their pixels.
        QImage written = s.image();
        written.setPixel(0, 0, qRgb(1, 2, 3));
        EXPECT_FALSE(s.viewsFrozen(written));
        EXPECT_EQ(s.image().pixel(0, 0), screen.pixel(under.topLeft()));
    }
    // The session and its frozen screen are gone; the view still reads the same pixels.
    EXPECT_EQ(kept.copy(), screen.copy(under));
}

} // namespace
