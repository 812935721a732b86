// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/EditorWindow.h"
#include "editor/EditorZoom.h"

#include "app/SessionPlatform.h"
#include "base/Preferences.h"
#include "export/Clipboard.h"
#include "export/Sounds.h"
#include "overlay/CanvasView.h"

#include "../overlay/Events.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

class SilentClipboard : public Clipboard {
public:
    std::unique_ptr<QMimeData> contents;
    void setContents(QMimeData *data) override { contents.reset(data); }
};

class SilentSounds : public Sounds {
public:
    void play(Sound) override {}
    bool flush(int) override { return true; }
};

class EditorWindowTest : public testing::Test {
protected:
    QTemporaryDir dir;
    Preferences prefs{dir.filePath(QStringLiteral("Tessel.conf"))};
    SilentClipboard clipboard;
    SilentSounds sounds;
    QPointer<EditorWindow> window;

    void SetUp() override
    {
        QImage picture(600, 400, QImage::Format_RGB32);
        picture.fill(QColor(40, 90, 160));
        Exporter::Services services;
        services.clipboard = &clipboard;
        services.sounds = &sounds;
        window = new EditorWindow(picture, QStringLiteral("shot.png"), sessionPlatform(), prefs, services);
    }
    void TearDown() override { delete window.data(); }

    void stroke(QPointF from, QPointF to)
    {
        CanvasView *canvas = window->canvas();
        events::press(canvas, from);
        events::drag(canvas, (from + to) / 2);
        events::drag(canvas, to);
        events::release(canvas, to);
    }
};

// The pointer's place on the zoomed canvas is the picture's pixel under it, at any zoom.
TEST_F(EditorWindowTest, MarksLandOnThePicturesPixelsAtAnyZoom)
{
    EXPECT_EQ(window->windowTitle(), QStringLiteral("shot.png — Tessel"));
    for (const double zoom : {0.5, 2.0 / 3, 1.0, 3.0}) {
        window->setZoom(zoom);
        EXPECT_EQ(window->canvas()->size(), QSize(qRound(600 * zoom), qRound(400 * zoom)));
        stroke(QPointF(100, 100) * zoom, QPointF(300, 200) * zoom);
        const QList<QPointF> points = window->session().document().marks().last().points;
        ASSERT_GE(points.size(), 2);
        EXPECT_NEAR(points.first().x(), 100, 0.5) << zoom;
        EXPECT_NEAR(points.first().y(), 100, 0.5) << zoom;
        EXPECT_NEAR(points.last().x(), 300, 0.5) << zoom;
        EXPECT_NEAR(points.last().y(), 200, 0.5) << zoom;
    }
    // The export is at the picture's own pixels, whatever the zoom.
    window->setZoom(0.5);
    const std::optional<Picture> picture = window->session().renderPicture();
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->image.size(), QSize(600, 400));
}

// The whole picture is the selection: a press at its very edge draws (there is nothing to
// resize), and the arrow keys move nothing.
TEST_F(EditorWindowTest, ThePictureHasNoEdgesToDragOrNudge)
{
    stroke(QPointF(1, 1), QPointF(80, 60));
    EXPECT_EQ(window->session().document().marks().size(), 1);
    const QRectF before = *window->session().selection();
    events::key(window, Qt::Key_Right, Qt::ShiftModifier);
    events::key(window, Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(*window->session().selection(), before);
    EXPECT_EQ(window->session().image().size(), QSize(600, 400));
}

TEST_F(EditorWindowTest, ZoomKeysStepAndCtrlZeroShowsThePicturesOwnPixels)
{
    window->setZoom(0.8);
    events::key(window, Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(window->zoom(), 2.0 / 3);
    events::key(window, Qt::Key_Plus, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_DOUBLE_EQ(window->zoom(), 1);
    events::key(window, Qt::Key_Equal, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(window->zoom(), 1.5);
    events::key(window, Qt::Key_0, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(window->zoom(), 1);
    // No mark, no colour: the zoom keys are not the palette's digits.
    EXPECT_TRUE(window->session().document().marks().isEmpty());
}

// Esc closes at once without marks; with marks it asks, and "no" keeps everything.
TEST_F(EditorWindowTest, EscAsksBeforeMarksAreLost)
{
    int asked = 0;
    bool answer = false;
    window->confirmDiscard = [&] {
        ++asked;
        return answer;
    };
    window->show();
    stroke(QPointF(50, 50), QPointF(200, 120));
    events::key(window, Qt::Key_Escape);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->session().document().marks().size(), 1);

    answer = true;
    int closed = 0;
    QObject::connect(window, &EditorWindow::closed, [&closed] { ++closed; });
    events::key(window, Qt::Key_Escape);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(closed, 1);
}

// The question itself: the window stays while it is open, going back keeps the marks, and
// "close without saving" closes.
TEST_F(EditorWindowTest, TheQuestionGoesBackByDefault)
{
    window->show();
    stroke(QPointF(50, 50), QPointF(200, 120));
    const auto question = [this] { return window->findChild<QMessageBox *>(QStringLiteral("editorDiscard")); };
    for (const bool discard : {false, true}) {
        events::key(window, Qt::Key_Escape);
        QMessageBox *box = question();
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(window->isVisible());
        ASSERT_NE(box->defaultButton(), nullptr);
        EXPECT_EQ(box->buttonRole(box->defaultButton()), QMessageBox::RejectRole) << "Return goes back";
        for (QAbstractButton *b : box->buttons())
            if ((box->buttonRole(b) == QMessageBox::DestructiveRole) == discard) {
                b->click();
                break;
            }
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (discard) {
            EXPECT_TRUE(window.isNull()) << "closed and gone";
        } else {
            ASSERT_FALSE(window.isNull());
            EXPECT_TRUE(window->isVisible());
            EXPECT_EQ(window->session().document().marks().size(), 1);
        }
    }
}

TEST_F(EditorWindowTest, EscWithoutMarksDoesNotAsk)
{
    int asked = 0;
    window->confirmDiscard = [&asked] { return ++asked, false; };
    window->show();
    stroke(QPointF(50, 50), QPointF(200, 120));
    events::key(window, Qt::Key_Z, Qt::ControlModifier, QStringLiteral("z")); // undo: nothing left to lose
    events::key(window, Qt::Key_Escape);
    EXPECT_EQ(asked, 0);
    EXPECT_FALSE(window->isVisible());
}

TEST(EditorZoomTest, FitsWithinTheRoomNeverAboveOwnSize)
{
    struct Case {
        QSizeF picture, room;
        double fit;
    } cases[] = {
        {{600, 400}, {1400, 800}, 1},        // small: its own pixels
        {{3000, 1000}, {1500, 800}, 0.5},    // wide: the width decides
        {{1000, 4000}, {1500, 800}, 0.2},    // tall: the height decides
        {{100000, 100}, {1000, 800}, EditorZoom::smallest},
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(EditorZoom::fit(c.picture, c.room), c.fit) << c.picture.width() << "x" << c.picture.height();
    // From a fitted zoom between stops, a step goes to the next stop in that direction; the
    // ends hold.
    EXPECT_DOUBLE_EQ(EditorZoom::step(0.2, +1), 0.25);
    EXPECT_DOUBLE_EQ(EditorZoom::step(0.2, -1), 1.0 / 6);
    EXPECT_DOUBLE_EQ(EditorZoom::step(1, -2), 0.5);
    EXPECT_DOUBLE_EQ(EditorZoom::step(EditorZoom::largest, +1), EditorZoom::largest);
    EXPECT_DOUBLE_EQ(EditorZoom::step(EditorZoom::smallest, -3), EditorZoom::smallest);
}

} // namespace
