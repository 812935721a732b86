// SPDX-License-Identifier: GPL-3.0-or-later
// Redo, mark sizes, the window snap and the pin key against the capture session, with no
// window.
#include "overlay/CaptureSession.h"

#include "canvas/CanvasRenderer.h"
#include "capture/WindowFrames.h"
#include "base/KeyCodes.h"

#include "Printers.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using Request = CaptureSession::Outcome::Request;

constexpr Qt::KeyboardModifiers none = Qt::NoModifier;
constexpr Qt::KeyboardModifiers shift = Qt::ShiftModifier;
constexpr Qt::KeyboardModifiers ctrl = Qt::ControlModifier;

// QImage leaves its pixels uninitialised when built from a size, so the fill is what gives the
// session a known picture. One flat grey is enough wherever a test looks at marks or geometry and
// not at the picture's colours.
QImage plainScreen(QSize size)
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(qRgb(240, 240, 240));
    return img;
}

// Each test gets a fresh session whose selection is already made, so marks can be drawn at once.
// The helpers are public because the case tables hold lambdas that receive the fixture by
// reference and drive it from outside the class.
class Editing : public testing::Test {
public:
    // Pixels and logical size are equal, so one image pixel is one point and no test on this
    // fixture has to allow for scaling.
    CaptureSession session{plainScreen(QSize(1440, 900)), QSizeF(1440, 900)};

    // The assertion is fatal: if the selection is refused, googletest skips the test body instead
    // of running it on a session without a selection. The rectangle is centred, with 370 points
    // free at left and right and 225 above and below.
    void SetUp() override { ASSERT_TRUE(session.begin(QRectF(370, 225, 700, 450))); }
    AnnotationDocument &doc() { return session.document(); }
    // Draws a level arrow from x = 10 to x = 200, so its y alone identifies it later. It works on
    // the document directly, not through the session, and leaves the arrow tool chosen; a test
    // that wants another tool afterwards must set it again.
    void arrow(qreal y)
    {
        doc().setTool(Tool::arrow);
        doc().press({10, y});
        doc().drag({200, y});
        doc().release();
    }
    // Goes through the session, so the key mapping is tested along with the edit it triggers. The
    // returned effects are what the session asks of its caller, and describe() turns them into
    // text for comparison.
    Effects key(uint32_t code, Qt::KeyboardModifiers mods, const QString &chars)
    {
        return session.key(code, mods, chars);
    }
    // Reads the first point of every mark in document order and doesn't look at the tool, so the
    // result is only meaningful while the document holds nothing but arrows.
    QList<qreal> arrowYs()
    {
        QList<qreal> ys;
        for (const Annotation &a : doc().marks())
            ys.append(a.points[0].y());
        return ys;
    }
};

// ---------------------------------------------------------------------------------------
// Redo.

struct RedoCase {
    const char *name;
    std::function<void(Editing &)> steps; // after three arrows at y = 10, 20, 30
    QList<qreal> marks;                   // the arrows left, by their y
    // Checked apart from the marks, since the same arrows can be left both with and without a step
    // waiting to be redone.
    bool canRedo;
};

class RedoTable : public Editing, public testing::WithParamInterface<RedoCase> {};

TEST_P(RedoTable, RedoPutsBackWhatUndoTookUntilANewEdit)
{
    arrow(10);
    arrow(20);
    arrow(30);
    GetParam().steps(*this);
    EXPECT_EQ(arrowYs(), GetParam().marks);
    EXPECT_EQ(doc().canRedo(), GetParam().canRedo);
}

// Sends Ctrl+Z through the session, taking back one step per call. With the three arrows of the
// table in place, the first call removes the one at y = 30.
void undo(Editing &e)
{
    e.key(KeyCodes::z, ctrl, QStringLiteral("z"));
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, RedoTable,
    testing::Values(
        RedoCase{"ctrlShiftZAfterUndo",
                 [](Editing &e) {
                     undo(e);
                     // With Shift held the character arrives as a capital Z while the key code
                     // stays the same, so redo has to be told from undo by the modifier.
                     EXPECT_EQ(describe(e.key(KeyCodes::z, ctrl | shift, QStringLiteral("Z"))), "repaint");
                 },
                 {10, 20, 30},
                 false},
        RedoCase{"ctrlYAfterUndo",
                 [](Editing &e) {
                     undo(e);
                     EXPECT_EQ(describe(e.key(KeyCodes::y, ctrl, QStringLiteral("y"))), "repaint");
                 },
                 {10, 20, 30},
                 false},
        RedoCase{"twoUndosOneRedo",
                 [](Editing &e) {
                     // Two undos leave only 10. The single redo brings back 20, the step undone
                     // last, and 30 is still waiting, which is why canRedo stays true.
                     undo(e);
                     undo(e);
                     e.doc().redo();
                 },
                 {10, 20},
                 true},
        RedoCase{"aNewMarkForgetsTheRedo",
                 [](Editing &e) {
                     undo(e);
                     // Drawing at 40 after the undo drops the waiting arrow at 30, so the redo
                     // that follows finds nothing and changes nothing.
                     e.arrow(40);
                     e.doc().redo();
                 },
                 {10, 20, 40},
                 false},
        RedoCase{"nothingUndoneNothingToRedo", [](Editing &e) { e.doc().redo(); }, {10, 20, 30}, false},
        RedoCase{"redoWaitsWhileANoteIsTyped",
                 [](Editing &e) {
                     undo(e);
                     // While the note is open, redo must neither close it nor use up the waiting
                     // step: the arrow at 30 stays away, yet canRedo is still true.
                     e.doc().openNote({50, 50});
                     e.doc().setNoteText(QStringLiteral("chú"));
                     e.doc().redo();
                     EXPECT_TRUE(e.doc().note());
                 },
                 {10, 20},
                 true},
        RedoCase{"backspaceUndoesToo",
                 [](Editing &e) {
                     // With no mark picked, the delete key acts as undo and removes the arrow at
                     // 30, and Ctrl+Y then restores it. The select mode cases below use the same
                     // key to delete the picked mark.
                     e.key(KeyCodes::deleteKey, none, QString());
                     e.key(KeyCodes::y, ctrl, QStringLiteral("y"));
                 },
                 {10, 20, 30},
                 false}),
    [](const testing::TestParamInfo<RedoCase> &info) { return std::string(info.param.name); });

TEST_F(Editing, RedoAfterTheSelectionMovedPutsTheMarkBackWhereItWasOnTheScreen)
{
    arrow(10);
    undo(*this);
    // The left edge goes from 370 to 350 and the width grows by the same 20, so the right edge
    // stays at 1070. Marks are stored relative to the selection, so a spot that was at x = 10 is
    // now at x = 30. The undone arrow must be shifted as well, or redo would put it 20 points too
    // far left.
    ASSERT_TRUE(session.reframe(QRectF(350, 225, 720, 450), QPointF(20, 0))); // left edge 20 further left
    doc().redo();
    ASSERT_EQ(doc().marks().size(), 1);
    EXPECT_EQ(doc().marks()[0].points[0], QPointF(30, 10));
}

// ---------------------------------------------------------------------------------------
// Sizes.

struct SizeKeyCase {
    const char *name;
    MarkSize from;
    const char *characters;
    MarkSize to;
    // The expected effects as describe() prints them, separated by spaces. An empty string means
    // that the key changed nothing.
    const char *effects;
};

class SizeKeys : public Editing, public testing::WithParamInterface<SizeKeyCase> {};

TEST_P(SizeKeys, BracketsStepTheSizeAndStopAtTheEnds)
{
    const SizeKeyCase &c = GetParam();
    doc().setSize(c.from);
    // The key code is derived from the character, so a case can't pair a bracket with the wrong
    // key.
    const uint32_t code = c.characters[0] == '[' ? KeyCodes::leftBracket : KeyCodes::rightBracket;
    EXPECT_EQ(describe(key(code, none, QString::fromLatin1(c.characters))), c.effects);
    EXPECT_EQ(doc().size(), c.to);
}

// At either end the key must give no effects at all: with the size unchanged there is nothing to
// repaint and nothing to store.
INSTANTIATE_TEST_SUITE_P(
    Keys, SizeKeys,
    testing::Values(SizeKeyCase{"mediumDown", MarkSize::medium, "[", MarkSize::small, "repaint storeSize"},
                    SizeKeyCase{"mediumUp", MarkSize::medium, "]", MarkSize::large, "repaint storeSize"},
                    SizeKeyCase{"smallestStays", MarkSize::small, "[", MarkSize::small, ""},
                    SizeKeyCase{"largestStays", MarkSize::large, "]", MarkSize::large, ""}),
    [](const testing::TestParamInfo<SizeKeyCase> &info) { return std::string(info.param.name); });

TEST_F(Editing, WheelNotchesStepTheSizeAndHalfNotchesAddUp)
{
    // One counter serves the whole test because it carries the unfinished part of a notch from one
    // turn to the next. A new one per turn would lose the half notches.
    WheelNotches wheel;
    // A turn that doesn't complete a notch yields no command, and then the session isn't called.
    // Otherwise the step is applied and its effects are returned as text.
    auto turn = [&](int angle) {
        const std::optional<Command> step = wheel.turn(angle);
        return step ? describe(session.apply(*step)) : QStringLiteral("no command");
    };
    EXPECT_EQ(doc().size(), MarkSize::medium) << "the default is the middle size";
    EXPECT_EQ(turn(120), "repaint storeSize");
    EXPECT_EQ(doc().size(), MarkSize::large);
    // A full notch is 120. The first -60 is only remembered, and the second brings the sum to
    // -120, which makes one step from large back to medium.
    EXPECT_EQ(turn(-60), "no command");
    EXPECT_EQ(doc().size(), MarkSize::large);
    EXPECT_EQ(turn(-60), "repaint storeSize");
    EXPECT_EQ(doc().size(), MarkSize::medium);
    // Three notches in one turn give a single command of -3, not three commands. It is only
    // compared here and never applied, so the size is still medium when the next line turns the
    // wheel again and applies the result. Three steps down from medium then stop at small.
    EXPECT_EQ(wheel.turn(-360), Command::stepSize(-3));
    turn(-360);
    EXPECT_EQ(doc().size(), MarkSize::small);
}

TEST_F(Editing, EveryKindOfMarkTakesTheSizeItWasMadeWith)
{
    doc().setSize(MarkSize::large);
    arrow(10);
    doc().setTool(Tool::number);
    // A number mark needs no drag; press and release at one spot are enough.
    doc().press({40, 40});
    doc().release();
    // Changing the size now must leave the arrow and the number large, because select mode is off
    // and no mark is picked. Only the note made afterwards becomes small.
    doc().setSize(MarkSize::small);
    doc().setTool(Tool::text);
    // With the text tool a press opens a note, which joins the marks only when it is committed.
    doc().press({60, 60});
    doc().setNoteText(QStringLiteral("Ổn"));
    doc().commitNote();
    ASSERT_EQ(doc().marks().size(), 3);
    EXPECT_EQ(doc().marks()[0].size, MarkSize::large);
    EXPECT_EQ(doc().marks()[1].size, MarkSize::large);
    EXPECT_EQ(doc().marks()[2].size, MarkSize::small);
}

struct ThicknessCase {
    const char *name;
    MarkSize size;
    qreal dpr;
    // Thickness in points times the pixel ratio: small is 2 points, so 2 pixels at ratio 1 and 4
    // at ratio 2; large is 8 points, so 8 and 16.
    int pixels; // the stroke's measured thickness in device pixels
};

class StrokeThickness : public testing::TestWithParam<ThicknessCase> {};

// A horizontal pen stroke, measured down one column of the rendered picture.
TEST_P(StrokeThickness, PenStrokeIsAsThickAsItsSize)
{
    const ThicknessCase &c = GetParam();
    // The pixel size grows with the ratio, so the picture stays 100 by 60 points and the same
    // stroke coordinates fit every case.
    QImage base(QSize(100, 60) * c.dpr, QImage::Format_RGB32);
    base.fill(Qt::white);
    base.setDevicePixelRatio(c.dpr);
    const Annotation pen{Tool::pen, {{10, 30.5}, {90, 30.5}}, QColor(Qt::black), {}, c.size};
    const QImage out = CanvasRenderer::render(base, {pen});
    int dark = 0;
    // Counts dark pixels down the column at x = 50 points, midway between the stroke's ends at 10
    // and 90, so the shape of the ends can't affect the result.
    for (int y = 0; y < out.height(); ++y)
        dark += qGray(out.pixel(int(50 * c.dpr), y)) < 128;
    // The margin of one pixel allows for partly covered edge rows. A stroke 2 wide centred on 30.5
    // spans 29.5 to 31.5: it fills row 30 but covers only half of rows 29 and 31.
    EXPECT_NEAR(dark, c.pixels, 1);
}

INSTANTIATE_TEST_SUITE_P(Sizes, StrokeThickness,
                         testing::Values(ThicknessCase{"smallAt1", MarkSize::small, 1, 2},
                                         ThicknessCase{"mediumAt1", MarkSize::medium, 1, 4},
                                         ThicknessCase{"largeAt1", MarkSize::large, 1, 8},
                                         ThicknessCase{"smallAt2", MarkSize::small, 2, 4},
                                         ThicknessCase{"largeAt2", MarkSize::large, 2, 16}),
                         [](const testing::TestParamInfo<ThicknessCase> &info) {
                             return std::string(info.param.name);
                         });

// Every size must survive being turned into its name and back. An unknown word or a number gives
// an empty result instead of falling back to some size.
TEST(MarkSizeTest, NamesRoundTripForThePreferences)
{
    for (MarkSize s : allSizes)
        EXPECT_EQ(sizeFromName(sizeName(s)), s);
    EXPECT_EQ(sizeFromName(QStringLiteral("huge")), std::nullopt);
    EXPECT_EQ(sizeFromName(QStringLiteral("1")), std::nullopt);
}

// ---------------------------------------------------------------------------------------
// Select mode: editing placed marks.

struct SelectCase {
    const char *name;
    // Runs between the press and the release in the test body, so a case can go on dragging or
    // release first and then use a key or a colour.
    std::function<void(Editing &)> edit; // with select mode on and the upper box picked
    std::function<void(Editing &)> check;
};

class SelectTable : public Editing, public testing::WithParamInterface<SelectCase> {};

// Two boxes, the second over the first; V, then a press inside both picks the upper one.
TEST_P(SelectTable, EditsOfThePickedMarkAreUndoneAndRedoneInOneStep)
{
    doc().setTool(Tool::rect);
    doc().press({10, 10});
    doc().drag({110, 110});
    doc().release();
    doc().press({50, 50});
    doc().drag({150, 150});
    doc().release();
    // Taken before select mode is entered, so the comparison after undo covers every property of
    // both boxes as well as their order.
    const QList<Annotation> before = doc().marks();
    EXPECT_EQ(describe(key(KeyCodes::v, none, QStringLiteral("v"))), "repaint");
    ASSERT_TRUE(doc().selecting());
    // The boxes share the square from (50, 50) to (110, 110), so this press lies inside both.
    // Index 1 is the box drawn later, which is on top.
    doc().press({80, 80});
    ASSERT_EQ(doc().selected(), 1) << "the topmost mark under the press";
    GetParam().edit(*this);
    // Ends the drag in the moving case. The other cases have already released, so a second release
    // must change nothing.
    doc().release();
    const QList<Annotation> after = doc().marks();
    GetParam().check(*this);
    // Without a real change the undo below would take back the drawing of the second box instead
    // of the edit.
    ASSERT_NE(after, before);
    doc().undo();
    EXPECT_EQ(doc().marks(), before) << "one undo takes the whole edit back";
    doc().redo();
    EXPECT_EQ(doc().marks(), after);
}

INSTANTIATE_TEST_SUITE_P(
    Edits, SelectTable,
    testing::Values(SelectCase{
                        "dragMovesIt",
                        [](Editing &e) {
                            // The shift is measured from the press at (80, 80) to the last
                            // position, (100, 90), which gives 20 and 10: the corner (50, 50)
                            // lands on (70, 60) and (150, 150) on (170, 160). The position in
                            // between must not be added on top, nor become an undo step of its
                            // own.
                            e.doc().drag({90, 85});
                            e.doc().drag({100, 90});
                        },
                        [](Editing &e) {
                            EXPECT_EQ(e.doc().marks()[1].points, (QList<QPointF>{{70, 60}, {170, 160}}));
                            EXPECT_EQ(e.doc().marks()[0].points[0], QPointF(10, 10)) << "the other stays";
                        }},
                    SelectCase{"deleteRemovesIt",
                               [](Editing &e) {
                                   e.doc().release();
                                   EXPECT_EQ(describe(e.key(KeyCodes::deleteKey, none, QString())),
                                             "repaint");
                               },
                               [](Editing &e) {
                                   ASSERT_EQ(e.doc().marks().size(), 1);
                                   EXPECT_EQ(e.doc().marks()[0].points[0], QPointF(10, 10));
                               }},
                    SelectCase{"aColourAppliesToIt",
                               [](Editing &e) {
                                   e.doc().release();
                                   // In select mode a new colour is applied to the picked mark,
                                   // while the other box keeps the first palette colour it was
                                   // drawn in.
                                   e.doc().setColor(Palette::colors()[4]);
                               },
                               [](Editing &e) {
                                   EXPECT_EQ(e.doc().marks()[1].color, Palette::colors()[4]);
                                   EXPECT_EQ(e.doc().marks()[0].color, Palette::colors()[0]);
                               }},
                    SelectCase{"aSizeAppliesToIt",
                               [](Editing &e) {
                                   e.doc().release();
                                   // Both boxes were drawn at the default medium size, so one step
                                   // up makes the picked one large.
                                   e.key(KeyCodes::rightBracket, none, QStringLiteral("]"));
                               },
                               [](Editing &e) { EXPECT_EQ(e.doc().marks()[1].size, MarkSize::large); }}),
    [](const testing::TestParamInfo<SelectCase> &info) { return std::string(info.param.name); });

struct NoteEditCase {
    const char *name;
    std::function<void(AnnotationDocument &)> finish; // with the note open for editing
    QStringList texts;                                // the notes afterwards, in order
    // The notes left after a single undo, which shows whether the ending was recorded as a step of
    // its own.
    QStringList afterUndo;
};

class NoteEdits : public Editing, public testing::WithParamInterface<NoteEditCase> {};

// Two notes and an arrow between them; the first note, of two lines, is opened again.
TEST_P(NoteEdits, EditingAFinishedNoteReplacesItInPlaceAsOneStep)
{
    // The finished document holds the two-line note at index 0, the arrow at 1 and the second note
    // at 2.
    doc().setTool(Tool::text);
    doc().press({20, 20});
    doc().setNoteText(QStringLiteral("Ổn định\nhai dòng"));
    doc().commitNote();
    arrow(100);
    doc().setTool(Tool::text);
    doc().press({20, 200});
    doc().setNoteText(QStringLiteral("Ẩn"));
    doc().commitNote();
    doc().setSelecting(true);
    // The argument is an index into all the marks, not just the notes. Reopening must bring back
    // the old text and anchor, which are checked before the case finishes the note.
    ASSERT_TRUE(doc().editNote(0));
    ASSERT_TRUE(doc().note());
    EXPECT_EQ(doc().note()->text, QStringLiteral("Ổn định\nhai dòng"));
    EXPECT_EQ(doc().note()->anchor, QPointF(20, 20));
    GetParam().finish(doc());
    QStringList texts;
    for (const Annotation &a : doc().marks())
        if (a.tool == Tool::text)
            texts.append(a.text);
    EXPECT_EQ(texts, GetParam().texts);
    // Only applies when both notes remain. When blank text has removed the first one, the arrow
    // moves to index 0 and the check would fail.
    if (!GetParam().texts.isEmpty() && GetParam().texts.size() == 2) {
        EXPECT_EQ(doc().marks()[0].tool, Tool::text) << "back in its place, under the arrow";
    }
    doc().undo();
    texts.clear();
    for (const Annotation &a : doc().marks())
        if (a.tool == Tool::text)
            texts.append(a.text);
    EXPECT_EQ(texts, GetParam().afterUndo);
    // Redo must lead back to the same texts in every case. After a dropped edit, that means
    // restoring the second note, which the undo had removed.
    doc().redo();
    texts.clear();
    for (const Annotation &a : doc().marks())
        if (a.tool == Tool::text)
            texts.append(a.text);
    EXPECT_EQ(texts, GetParam().texts) << "redo";
}

INSTANTIATE_TEST_SUITE_P(
    Endings, NoteEdits,
    testing::Values(NoteEditCase{"returnKeepsTheNewText",
                                 [](AnnotationDocument &d) {
                                     d.setNoteText(QStringLiteral("Ổn định\nhai dòng\nba dòng"));
                                     d.commitNote();
                                 },
                                 {QStringLiteral("Ổn định\nhai dòng\nba dòng"), QStringLiteral("Ẩn")},
                                 {QStringLiteral("Ổn định\nhai dòng"), QStringLiteral("Ẩn")}},
                    NoteEditCase{"escPutsItBack",
                                 [](AnnotationDocument &d) { d.dropNote(); },
                                 {QStringLiteral("Ổn định\nhai dòng"), QStringLiteral("Ẩn")},
                                 // Nothing was recorded: undo takes back the last note made.
                                 {QStringLiteral("Ổn định\nhai dòng")}},
                    NoteEditCase{"blankTextRemovesIt",
                                 [](AnnotationDocument &d) {
                                     // Two spaces count as blank, so committing deletes the
                                     // existing note. The deletion is a recorded step, and one
                                     // undo brings both notes back.
                                     d.setNoteText(QStringLiteral("  "));
                                     d.commitNote();
                                 },
                                 {QStringLiteral("Ẩn")},
                                 {QStringLiteral("Ổn định\nhai dòng"), QStringLiteral("Ẩn")}}),
    [](const testing::TestParamInfo<NoteEditCase> &info) { return std::string(info.param.name); });

TEST_F(Editing, SelectModePicksNothingOnEmptyPictureAndEndsWithAToolKey)
{
    arrow(10);
    key(KeyCodes::v, none, QStringLiteral("v"));
    // Far from the arrow at y = 10, so nothing is hit. The drag that follows must not fall back to
    // drawing with the arrow tool, which is still the one set.
    doc().press({500, 400});
    doc().drag({520, 420});
    doc().release();
    EXPECT_EQ(doc().selected(), std::nullopt);
    EXPECT_EQ(doc().marks().size(), 1) << "no mark made in select mode";
    EXPECT_FALSE(doc().canRedo());
    // A tool key does two things here: it chooses the tool and leaves select mode, so the next
    // press would draw again.
    EXPECT_EQ(describe(key(KeyCodes::r, none, QStringLiteral("r"))), "repaint");
    EXPECT_EQ(doc().tool(), Tool::rect);
    EXPECT_FALSE(doc().selecting());
}

// ---------------------------------------------------------------------------------------
// The eyedropper.

struct PickCase {
    const char *name;
    QPointF at; // image points of the 700 x 450 selection
    // Empty when the press should take no colour, in which case the document keeps the one it had.
    std::optional<QColor> taken;
};

class Eyedropper : public testing::TestWithParam<PickCase> {};

// A screen whose left half is dark green, right half orange; the selection straddles them.
TEST_P(Eyedropper, ThePressTakesThePictureColourAndMakesNoMark)
{
    QImage screen(1440, 900, QImage::Format_RGB32);
    screen.fill(QColor(0xe6, 0x7e, 0x22));
    // Columns 0 to 719 turn green. The selection starts at x = 370, so within it the border
    // between the colours lies at x = 350.
    for (int y = 0; y < 900; ++y)
        for (int x = 0; x < 720; ++x)
            screen.setPixel(x, y, qRgb(0x1e, 0x5b, 0x3a));
    CaptureSession session(screen, QSizeF(1440, 900));
    ASSERT_TRUE(session.begin(QRectF(370, 225, 700, 450)));
    AnnotationDocument &doc = session.document();
    const QColor before = doc.color();
    EXPECT_EQ(describe(session.key(KeyCodes::i, none, QStringLiteral("i"))), "repaint");
    EXPECT_TRUE(doc.picking());
    doc.press(GetParam().at);
    doc.release();
    // Picking ends after one press even if no colour was found, as the case off the picture shows.
    EXPECT_FALSE(doc.picking()) << "one press, then the tool again";
    EXPECT_TRUE(doc.marks().isEmpty());
    EXPECT_EQ(doc.color(), GetParam().taken.value_or(before));
    // The next press draws again, in the colour taken.
    doc.press({100, 100});
    doc.drag({200, 200});
    doc.release();
    ASSERT_EQ(doc.marks().size(), 1);
    EXPECT_EQ(doc.marks()[0].color, GetParam().taken.value_or(before));
}

// The point 349.5 lies at 719.5 on the screen and must be rounded down to column 719, the last
// green one; rounding up would give orange. The point at -5 is still on the screen, at 365, but
// outside the selection, so it takes nothing.
INSTANTIATE_TEST_SUITE_P(
    Presses, Eyedropper,
    testing::Values(PickCase{"onTheGreenHalf", {100, 100}, QColor(0x1e, 0x5b, 0x3a)},
                    PickCase{"onTheOrangeHalf", {600, 100}, QColor(0xe6, 0x7e, 0x22)},
                    PickCase{"lastPixelColumnOfGreen", {349.5, 10}, QColor(0x1e, 0x5b, 0x3a)},
                    PickCase{"offThePicture", {-5, 10}, std::nullopt}),
    [](const testing::TestParamInfo<PickCase> &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------
// Window snap and pin.

class Snap : public testing::Test {
public:
    // No selection is begun here, unlike in the Editing fixture, because windows are only offered
    // for snapping until one exists.
    CaptureSession session{plainScreen(QSize(1440, 900)), QSizeF(1440, 900)};
    // Overlay space (y up): a large window, a smaller one over it, one hanging off the right edge.
    const QRectF lower{100, 100, 800, 600}, upper{300, 300, 300, 200}, offEdge{1300, 400, 400, 200};

    void SetUp() override { session.setWindowFrames({lower, upper, offEdge}); }
    Effects w() { return session.key(KeyCodes::w, none, QStringLiteral("w")); }
};

struct SnapCase {
    const char *name;
    QPointF pointer;
    std::optional<QRectF> frame;
};

class SnapTable : public Snap, public testing::WithParamInterface<SnapCase> {};

TEST_P(SnapTable, WTakesTheTopmostWindowUnderThePointer)
{
    // The W key carries no position, so the session relies on the last hover. Without this call it
    // wouldn't know which window is meant.
    session.hover(GetParam().pointer);
    EXPECT_EQ(session.snapCandidate(), GetParam().frame);
    const Effects e = w();
    if (GetParam().frame) {
        EXPECT_EQ(describe(e), "select");
        EXPECT_EQ(e.rect, *GetParam().frame);
    } else {
        EXPECT_TRUE(e.isEmpty());
    }
}

// The window off the edge runs from x = 1300 to 1700 and is cut at the screen's right edge, 1440,
// leaving a width of 140. The point (400, 400) lies in both the lower and the upper window, and
// the upper one must win.
INSTANTIATE_TEST_SUITE_P(
    Pointers, SnapTable,
    testing::Values(SnapCase{"onlyTheLower", {150, 150}, QRectF(100, 100, 800, 600)},
                    SnapCase{"theUpperOverIt", {400, 400}, QRectF(300, 300, 300, 200)},
                    SnapCase{"clippedToTheScreen", {1350, 450}, QRectF(1300, 400, 140, 200)},
                    SnapCase{"overTheDesktop", {1000, 50}, std::nullopt}),
    [](const testing::TestParamInfo<SnapCase> &info) { return std::string(info.param.name); });

TEST_F(Snap, NoSnapWhileDraggingOrOnceASelectionExistsAndAClickStillCancels)
{
    // Puts the pointer over a window first, so the missing candidate after the press is due to the
    // press and not to an empty spot.
    session.hover({400, 400});
    session.press({400, 400}, false);
    EXPECT_EQ(session.snapCandidate(), std::nullopt) << "a drag has begun";
    EXPECT_EQ(session.release().request, Request::cancel) << "a click without a drag cancels";

    ASSERT_TRUE(session.begin(upper));
    // This point is inside the lower window and would give a candidate if there were no selection.
    // Only the select effect is ruled out for W here; the test doesn't say what else the key may
    // do.
    session.hover({150, 150});
    EXPECT_EQ(session.snapCandidate(), std::nullopt);
    EXPECT_FALSE(w().has(Effect::select));
}

TEST_F(Snap, GPinsOnceASelectionExists)
{
    session.hover({400, 400});
    // The pointer is over a window, yet G does nothing: a snap candidate alone isn't enough to
    // pin, a selection is needed.
    EXPECT_TRUE(session.key(KeyCodes::g, none, QStringLiteral("g")).isEmpty());
    ASSERT_TRUE(session.begin(upper));
    EXPECT_EQ(describe(session.key(KeyCodes::g, none, QStringLiteral("g"))), "pin");
    EXPECT_EQ(describe(session.key(KeyCodes::g, shift, QStringLiteral("G"))), "pin");
}

struct ToOverlayCase {
    const char *name;
    // Both rectangles are in device pixels with y growing downwards and share one desktop origin,
    // so a screen to the right starts at a nonzero x.
    QRect frame, screenPixels;
    QSizeF screenPoints;
    QRectF expected;
};

class ToOverlay : public testing::TestWithParam<ToOverlayCase> {};

// The frame is taken relative to its screen, divided by the ratio of pixels to points, and
// flipped, since the overlay measures y upwards from the bottom edge to the frame's lower side.
TEST_P(ToOverlay, FramesInDevicePixelsLandInTheOverlayOfTheirScreen)
{
    const ToOverlayCase &c = GetParam();
    EXPECT_EQ(WindowFrames::toOverlay(c.frame, c.screenPixels, c.screenPoints), c.expected);
}

// On one screen, y is 900 - (120 + 300) = 480. On the right monitor, x is 1500 - 1440 = 60 and y
// is 1024 - 200 = 824. At scale 2 everything is halved before the flip: x is 100, the size 200 by
// 150, and y is 900 - (100 + 300) / 2 = 700.
INSTANTIATE_TEST_SUITE_P(
    Screens, ToOverlay,
    testing::Values(
        ToOverlayCase{
            "oneScreen", {100, 120, 400, 300}, {0, 0, 1440, 900}, {1440, 900}, {100, 480, 400, 300}},
        ToOverlayCase{
            "rightMonitor", {1500, 100, 200, 100}, {1440, 0, 1280, 1024}, {1280, 1024}, {60, 824, 200, 100}},
        ToOverlayCase{"scale2", {200, 100, 400, 300}, {0, 0, 2880, 1800}, {1440, 900}, {100, 700, 200, 150}}),
    [](const testing::TestParamInfo<ToOverlayCase> &info) { return std::string(info.param.name); });

} // namespace
