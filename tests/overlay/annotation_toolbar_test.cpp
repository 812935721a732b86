// SPDX-License-Identifier: GPL-3.0-or-later
#include "BuildSettings.h"
#include "canvas/Annotation.h"
#include "overlay/AnnotationToolbar.h"
#include "overlay/CreditLink.h"
#include "overlay/ToolbarIcons.h"
#include "base/Brand.h"

#include "QtPrinters.h"

#include <QApplication>
#include <QButtonGroup>
#include <QImage>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

// Buttons of a group left to right on screen.
QList<QAbstractButton *> byPosition(QButtonGroup *group)
{
    // QButtonGroup promises no screen order, so the buttons are sorted by their x in the window.
    // Comparing the sorted index with the group id then tests the layout itself.
    QList<QAbstractButton *> buttons = group->buttons();
    std::sort(buttons.begin(), buttons.end(), [](QAbstractButton *a, QAbstractButton *b) {
        return a->mapTo(a->window(), QPoint()).x() < b->mapTo(b->window(), QPoint()).x();
    });
    return buttons;
}

// Opaque-enough pixels of an icon drawn at 16 points: a face, not an empty image.
int inkedPixels(const QIcon &icon, int side = 16)
{
    // The pixmap can hold more pixels than were asked for on a scaled screen, so the loops run
    // over the image's own size and not over side.
    const QImage image = icon.pixmap(QSize(side, side)).toImage().convertToFormat(QImage::Format_ARGB32);
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += qAlpha(image.pixel(x, y)) > 100;
    return n;
}

QString tooltipOf(QAbstractButton *b)
{
    return b->toolTip();
}

// Ties three numberings together: the place on screen, the button's id in the group and the raw
// value of the Tool. Other tests reach a segment with button(rawValue(tool)) and depend on this.
TEST(AnnotationToolbar, ToolSegmentsInRawOrderWithTheirTextsAndFaces)
{
    AnnotationToolbar toolbar;
    const QStringList texts = {"Bút (P)",     "Bút dạ quang (H)", "Khung (R)",   "Khoanh tròn (O)",
                               "Mũi tên (A)", "Chữ (T)",          "Đánh số (N)", "Làm mờ, che thông tin (B)"};
    const QList<QAbstractButton *> segments = byPosition(toolbar.toolGroup());
    // Must be an ASSERT, since the loop indexes segments up to 7 and a shorter list would be read
    // past its end.
    ASSERT_EQ(segments.size(), 8);
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(toolbar.toolGroup()->id(segments[i]), i);
        // The text tool's tooltip adds the keys of a note being typed.
        EXPECT_EQ(tooltipOf(segments[i]),
                  i == rawValue(Tool::text)
                      ? texts[i] + QStringLiteral("\nEnter: xong · Shift+Enter: xuống dòng · Esc: bỏ ghi chú")
                      : texts[i]);
        // The accessible name stays the short text for the text tool too; the extra line with the
        // typing keys belongs to the tooltip alone.
        EXPECT_EQ(segments[i]->accessibleName(), texts[i]);
        EXPECT_TRUE(segments[i]->isCheckable());
        // A 16 by 16 face has 256 pixels, so more than 12 inked ones rules out an empty or nearly
        // empty icon without fixing the drawing.
        EXPECT_GT(inkedPixels(segments[i]->icon()), 12) << "segment without a face";
        // Our own drawing exists for every tool, whatever the icon theme offers.
        EXPECT_GT(inkedPixels(ToolbarIcons::drawnTool(allTools[size_t(i)])), 12);
    }
    EXPECT_TRUE(toolbar.toolGroup()->exclusive());
}

TEST(AnnotationToolbar, ColourChipsAreThePaletteNumberedOneToSix)
{
    AnnotationToolbar toolbar;
    const QList<QAbstractButton *> chips = byPosition(toolbar.colorGroup());
    ASSERT_EQ(chips.size(), 6);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        // Ids count from 0 and the tooltips from 1: the chip with id 3 reads "Màu (4)".
        EXPECT_EQ(toolbar.colorGroup()->id(chips[i]), i);
        EXPECT_EQ(tooltipOf(chips[i]), QStringLiteral("Màu (%1)").arg(i + 1));
        const QImage face = chips[i]->icon().pixmap(QSize(14, 14)).toImage();
        // Pixel (7, 7) lies in the middle of the 14-pixel face, away from the outline, so it must
        // be exactly the palette colour.
        EXPECT_EQ(QColor(face.pixel(7, 7)), Palette::colors()[i]);
    }
    EXPECT_TRUE(toolbar.colorGroup()->exclusive());
}

TEST(AnnotationToolbar, SwatchIsAnInsetOvalWithALightOutline)
{
    const QImage chip = ToolbarIcons::swatch(QColor(0x00, 0x7A, 0xFF))
                            .pixmap(QSize(28, 28))
                            .toImage()
                            .convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(QColor(chip.pixel(14, 14)), QColor(0x00, 0x7A, 0xFF));
    // Corners outside the oval, and the 1-point inset, stay clear.
    EXPECT_EQ(qAlpha(chip.pixel(0, 0)), 0);
    // At 28 pixels the 1-point inset is two pixels wide. On the middle row x = 0 is therefore
    // still clear, and x = 2 is where the outline begins.
    EXPECT_EQ(qAlpha(chip.pixel(0, 14)), 0);
    // The outline on the inset edge is light (white at 60 % over the fill).
    const QColor rim(chip.pixel(2, 14));
    // The fill has no red, so red here can only come from the outline. White at 60 % over red 0
    // gives about 153; the limit of 100 leaves room for a softened edge.
    EXPECT_GT(rim.red(), 100);
}

TEST(AnnotationToolbar, ButtonsCarryTheirTitlesTooltipsAndNames)
{
    AnnotationToolbar toolbar;
    EXPECT_EQ(toolbar.undoButton()->accessibleName(), QStringLiteral("Undo"));
    EXPECT_EQ(toolbar.undoButton()->toolTip(), QStringLiteral("Hoàn tác (Ctrl+Z)"));
    EXPECT_EQ(toolbar.cancelButton()->accessibleName(), QStringLiteral("Huỷ"));
    EXPECT_EQ(toolbar.cancelButton()->toolTip(), QStringLiteral("Huỷ (Esc)"));
    EXPECT_EQ(toolbar.copyButton()->text(), QStringLiteral("Copy ␣"));
    EXPECT_EQ(toolbar.copyButton()->toolTip(),
              QStringLiteral("Copy vào clipboard + lưu nhanh (Space hoặc Ctrl+C)"));
    EXPECT_EQ(toolbar.saveButton()->text(), QStringLiteral("Lưu… ↩"));
    EXPECT_EQ(toolbar.saveButton()->toolTip(), QStringLiteral("Lưu với tên và thư mục tự chọn (Enter)"));
    EXPECT_GT(inkedPixels(toolbar.undoButton()->icon()), 12);
    EXPECT_GT(inkedPixels(toolbar.cancelButton()->icon()), 12);

    // The handle is taken from the build settings, so the expected credit follows the build
    // instead of repeating a name here.
    const QString handle = QString::fromUtf8(build::makerHandle);
    EXPECT_EQ(toolbar.creditLink()->slashRun(), QStringLiteral("/"));
    EXPECT_EQ(toolbar.creditLink()->handleRun(), QStringLiteral("by_") + handle);
    EXPECT_EQ(toolbar.creditLink()->toolTip(), handle);

    // Nothing on the toolbar may take the keyboard from the canvas.
    for (QWidget *w : toolbar.findChildren<QWidget *>())
        EXPECT_EQ(w->focusPolicy(), Qt::NoFocus) << w->metaObject()->className();
}

TEST(AnnotationToolbar, RowOrderInsetsAndCreditAtTheRightEnd)
{
    AnnotationToolbar toolbar;
    toolbar.show();
    // Nothing lays out a toolbar without a parent, so it has to take its hinted size by itself.
    // The geometry checks below rely on show() having placed the children.
    EXPECT_EQ(toolbar.size(), toolbar.sizeHint());
    // The expected order from left to right. The three pickers are represented by the widget that
    // holds their buttons, the others by the button itself, so that neighbours can be compared
    // directly.
    const QList<QWidget *> row = {toolbar.toolGroup()->buttons().first()->parentWidget(),
                                  toolbar.sizeGroup()->buttons().first()->parentWidget(),
                                  toolbar.colorGroup()->buttons().first()->parentWidget(),
                                  toolbar.undoButton(),
                                  toolbar.redoButton(),
                                  toolbar.pinButton(),
                                  toolbar.readTextButton(),
                                  toolbar.longCaptureButton(),
                                  toolbar.cancelButton(),
                                  toolbar.copyButton(),
                                  toolbar.saveButton()};
    EXPECT_EQ(row.first()->x(), 6);
    EXPECT_EQ(row.first()->y(), 5);
    // QRect::right() is x + width - 1, hence the + 1 before the gap of 6. An item at x = 6 that is
    // 100 wide has right() 105, and the next one must start at 112.
    for (int i = 1; i < row.size(); ++i)
        EXPECT_EQ(row[i]->x(), row[i - 1]->geometry().right() + 1 + 6) << i;
    // Counts the free pixels right of the last button: with a width of 500 and right() at 491, 500
    // - 1 - 491 = 8.
    EXPECT_EQ(toolbar.width() - 1 - toolbar.saveButton()->geometry().right(), 8);

    const QRect credit = toolbar.creditLink()->geometry();
    EXPECT_EQ(toolbar.width() - 1 - credit.right(), 8);
    EXPECT_EQ(credit.top(), row.first()->geometry().bottom() + 1 + 2);
    for (QWidget *w : row)
        EXPECT_EQ(w->geometry().top(), 5) << w->objectName().toStdString();
    EXPECT_EQ(toolbar.height() - 1 - credit.bottom(), 4);
}

// What the toolbar asked for, one describe() of a Command per click.
struct Heard {
    QStringList commands;
    explicit Heard(AnnotationToolbar &toolbar)
    {
        // The lambda keeps a pointer to this object, so a Heard must stay where it was built and
        // no command may arrive after it is gone. The tests declare it after the toolbar and use
        // it in the same scope.
        QObject::connect(&toolbar, &AnnotationToolbar::commandRequested,
                         [this](const Command &c) { commands << describe(c); });
    }
};

TEST(AnnotationToolbar, EveryClickIsACommand)
{
    AnnotationToolbar toolbar;
    toolbar.show();
    Heard heard(toolbar);
    QStringList opened;
    // Stands in for the real opener, so that the click on the credit is recorded and no browser
    // starts.
    toolbar.openUrl = [&](const QUrl &url) { opened << url.toString(); };
    // A disabled button ignores clicks, so redo has to be enabled for its command to appear in the
    // list.
    toolbar.setRedoEnabled(true);

    QTest::mouseClick(toolbar.toolGroup()->button(rawValue(Tool::blur)), Qt::LeftButton);
    QTest::mouseClick(toolbar.colorGroup()->button(3), Qt::LeftButton);
    QTest::mouseClick(toolbar.sizeGroup()->button(int(MarkSize::small)), Qt::LeftButton);
    for (QToolButton *b :
         {toolbar.undoButton(), toolbar.redoButton(), toolbar.selectButton(), toolbar.customColorButton(),
          toolbar.eyedropperButton(), toolbar.pinButton(), toolbar.readTextButton(), toolbar.cancelButton(),
          toolbar.copyButton(), toolbar.saveButton()})
        QTest::mouseClick(b, Qt::LeftButton);
    // The credit both opens the address and asks for a cancel: this is the second "cancel" in the
    // expected list, after "saveAs".
    QTest::mouseClick(toolbar.creditLink(), Qt::LeftButton);
    // While text is being read, the segment shows it and a second click asks for nothing.
    toolbar.setReadingText(true);
    EXPECT_TRUE(toolbar.readingText());
    EXPECT_NE(toolbar.readTextButton()->toolTip(), QStringLiteral("Đọc chữ và mã QR trong vùng chọn (D)"));
    QTest::mouseClick(toolbar.readTextButton(), Qt::LeftButton);
    // Once reading ends the same button works again and adds the last "readText". The click made
    // during reading has no entry, so a missing guard would show up as one command too many.
    toolbar.setReadingText(false);
    QTest::mouseClick(toolbar.readTextButton(), Qt::LeftButton);
    // Redo with nothing to redo asks for nothing.
    toolbar.setRedoEnabled(false);
    QTest::mouseClick(toolbar.redoButton(), Qt::LeftButton);

    // The whole list is compared, so an extra, missing or reordered command fails as well as a
    // wrong one.
    EXPECT_EQ(heard.commands, (QStringList{"tool b", "color 3", "size small", "undo", "redo", "selectMode",
                                           "colorPanel", "eyedropper", "pin", "readText", "cancel", "export",
                                           "saveAs", "cancel", "readText"}));
    EXPECT_EQ(opened, QStringList{QString::fromUtf8(build::makerHomeUrl)})
        << "the credit opens the site first";
    // Still blur although the select button was clicked later: that click only asks for select
    // mode, and the toolbar leaves its tool alone until setSelecting is called.
    EXPECT_EQ(toolbar.tool(), Tool::blur);
    EXPECT_EQ(toolbar.color(), 3);
    EXPECT_EQ(toolbar.markSize(), MarkSize::small);
}

TEST(AnnotationToolbar, EveryToolSegmentAsksForItsTool)
{
    AnnotationToolbar toolbar;
    Heard heard(toolbar);
    QStringList expected;
    for (Tool t : allTools) {
        // click() needs no visible widget, unlike a simulated mouse press at a position. Whichever
        // tool is lit at the start, its segment must still send its command.
        toolbar.toolGroup()->button(rawValue(t))->click();
        expected << QStringLiteral("tool ") + QLatin1Char(toolLetter(t));
    }
    EXPECT_EQ(heard.commands, expected);
}

TEST(AnnotationToolbar, SettersSelectWithoutAskingForAnything)
{
    AnnotationToolbar toolbar;
    // Connected before the first setter, so the check at the end covers the whole sequence. A
    // setter that sent a command would echo the caller's own change back to it.
    Heard heard(toolbar);

    toolbar.setTool(Tool::arrow);
    toolbar.setColor(0);
    toolbar.setMarkSize(MarkSize::large);
    EXPECT_EQ(toolbar.tool(), Tool::arrow);
    EXPECT_EQ(toolbar.color(), 0);
    EXPECT_EQ(toolbar.markSize(), MarkSize::large);
    toolbar.setTool(Tool::rect);
    EXPECT_EQ(toolbar.tool(), Tool::rect);
    EXPECT_FALSE(toolbar.toolGroup()->button(rawValue(Tool::arrow))->isChecked());
    // Select mode lights no tool segment.
    toolbar.setSelecting(true);
    // tool() is empty while selecting, so callers must be ready for no tool at all.
    EXPECT_EQ(toolbar.tool(), std::nullopt);
    toolbar.setSelecting(false);
    // Sets the tool again, so the checks below don't depend on what leaving select mode restores.
    toolbar.setTool(Tool::rect);
    // Out of the palette: ignored, the selection stays.
    toolbar.setColor(6);
    // The ids run from 0 to 5, so 6 is the first one outside. It must change neither the colour
    // nor the tool.
    EXPECT_EQ(toolbar.tool(), Tool::rect);
    EXPECT_EQ(toolbar.color(), 0);
    // A colour off the palette (custom, or taken from the picture) lights no chip.
    toolbar.setColor(-1);
    // Unlike 6, -1 is a value the toolbar accepts and reports back: it means that no chip is
    // chosen.
    EXPECT_EQ(toolbar.color(), -1);
    EXPECT_TRUE(heard.commands.isEmpty());
}

// The toolbar lies on the backdrop; a click between its buttons must not start a selection.
class MouseRecorder : public QWidget {
public:
    int presses = 0;
    // Counts a press that reaches the backdrop, whether sent to it directly or passed up by a
    // child that did not accept it.
    void mousePressEvent(QMouseEvent *) override { ++presses; }
};

TEST(AnnotationToolbar, PanelKeepsClicksFromTheBackdropBeneath)
{
    MouseRecorder backdrop;
    backdrop.resize(800, 200);
    // The toolbar must be a child of the backdrop, because Qt hands an unaccepted press to the
    // parent widget. The backdrop also owns and deletes it.
    auto *toolbar = new AnnotationToolbar(&backdrop);
    toolbar->move(100, 50);
    backdrop.show();

    // The gap between the tool picker and the colour picker, and the bottom-left margin.
    const QWidget *tools = toolbar->toolGroup()->buttons().first()->parentWidget();
    // The gap is 6 pixels wide, from right() + 1 to right() + 6, so right() + 3 falls between two
    // pickers and hits no button.
    QTest::mouseClick(toolbar, Qt::LeftButton, {},
                      QPoint(tools->geometry().right() + 3, tools->geometry().center().y()));
    // Two pixels from the left and from the bottom lies inside the margins of 6 and 4, so this
    // press also lands on the bare panel.
    QTest::mouseClick(toolbar, Qt::LeftButton, {}, QPoint(2, toolbar->height() - 2));
    EXPECT_EQ(backdrop.presses, 0);
}

TEST(AnnotationToolbar, ClickingAButtonLeavesTheFocusOnTheCanvas)
{
    QWidget window;
    auto *canvas = new QWidget(&window);
    canvas->setFocusPolicy(Qt::StrongFocus);
    canvas->resize(300, 200);
    auto *toolbar = new AnnotationToolbar(&window);
    toolbar->move(0, 210);
    window.resize(800, 300);
    window.show();
    // hasFocus() is true only in the active window, so the window is activated before the canvas
    // is given the focus.
    QApplication::setActiveWindow(&window);
    canvas->setFocus();
    // Without the focus to begin with, the final check would say nothing about the clicks, so the
    // test stops here.
    ASSERT_TRUE(canvas->hasFocus());

    // One button of three kinds is clicked: a tool segment, a colour chip and a plain command
    // button. A single one that took the focus would fail the check after them.
    QTest::mouseClick(toolbar->toolGroup()->button(2), Qt::LeftButton);
    QTest::mouseClick(toolbar->colorGroup()->button(1), Qt::LeftButton);
    QTest::mouseClick(toolbar->undoButton(), Qt::LeftButton);
    EXPECT_TRUE(canvas->hasFocus());
}

} // namespace
