// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/Clipboard.h"
#include "export/ImageMimeData.h"
#include "overlay/PinWindow.h"

#include <QApplication>
#include <QBuffer>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Drives pinned pictures through real windows: a picture with known pixels goes to PinBoard::pin,
// the tests send mouse, wheel and key events straight to the window, then read back its geometry,
// zoom, rendered pixels or what it put on the clipboard. The clipboard used here just keeps what
// it is handed. Windows expected to close are watched through QPointer, and as their deletion may
// be deferred, flushDeletes runs before those pointers are checked.
class FakeClipboard : public Clipboard {
public:
    // Takes ownership: the data of an earlier copy is deleted here, so a pointer got from contents
    // holds only until the next copy.
    void setContents(QMimeData *data) override { contents.reset(data); }
    std::unique_ptr<QMimeData> contents;
};

QByteArray pngOf(const QImage &img)
{
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return bytes;
}

// A picture whose every pixel differs from its neighbours, so a shifted copy shows.
QImage picture(QSize size)
{
    QImage img(size, QImage::Format_RGB32);
    // 37 and 53 are odd, so red and green repeat only after 256 columns or rows, more than the
    // sizes used here. Pixel (2, 3), for example, is (74, 159, 6).
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            img.setPixel(x, y, qRgb((x * 37) & 255, (y * 53) & 255, (x * y) & 255));
    return img;
}

// The image as the export hands it over: its pixels and their PNG.
Picture exported(const QImage &img)
{
    return Picture{img, pngOf(img)};
}

void flushDeletes()
{
    // processEvents alone can leave deferred deletes waiting for an outer event loop, so they are
    // sent explicitly first; the null receiver stands for any object.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

void mouse(QWidget *w, QEvent::Type type, QPoint local, Qt::MouseButtons buttons = Qt::LeftButton)
{
    // A move changes no button, so its button is NoButton and what is held comes from buttons. The
    // global position is worked out from where the window stands at the time of the call.
    QMouseEvent e(type, QPointF(local), QPointF(w->mapToGlobal(local)),
                  type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

void key(QWidget *w, int k, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QKeyEvent e(QEvent::KeyPress, k, mods);
    QApplication::sendEvent(w, &e);
}

class PinWindowTest : public testing::Test {
protected:
    FakeClipboard clipboard;
    // Declared after the clipboard it writes to, so it is destroyed first, and pins a test left
    // open go while the clipboard still exists.
    PinBoard board{clipboard};
};

TEST_F(PinWindowTest, ShowsTheExportedPixelsWhereTheyWereTaken)
{
    struct Case {
        qreal dpr;
        QSize pixels;
    };
    // Both cases measure 40 x 30 in window units, since 80 x 60 pixels at ratio 2 are halved, so
    // one expected size serves both.
    for (const Case c : {Case{1, {40, 30}}, Case{2, {80, 60}}}) {
        const QImage img = picture(c.pixels);
        PinWindow *pin = board.pin(exported(img), c.dpr, QPoint(200, 150));
        EXPECT_EQ(pin->pictureOrigin(), QPoint(200, 150)) << c.dpr;
        EXPECT_EQ(pin->size(), QSize(40, 30) + QSize(2, 2) * PinWindow::border) << c.dpr;
        EXPECT_TRUE(pin->windowFlags() & Qt::WindowStaysOnTopHint);
        EXPECT_TRUE(pin->windowFlags() & Qt::FramelessWindowHint);

        // What the window paints, inside its outline, is the picture pixel for pixel.
        QImage shown(pin->size() * c.dpr, QImage::Format_RGB32);
        // Has to be set before render, which then paints at that ratio: at 2 the 42 x 32 window
        // fills 84 x 64 pixels and its outline is 2 pixels wide.
        shown.setDevicePixelRatio(c.dpr);
        pin->render(&shown);
        const int b = int(PinWindow::border * c.dpr);
        EXPECT_EQ(shown.copy(b, b, c.pixels.width(), c.pixels.height()).convertToFormat(QImage::Format_RGB32),
                  img)
            << c.dpr;
    }
    EXPECT_EQ(board.open().size(), 2) << "several pins stay open side by side";
}

TEST_F(PinWindowTest, WheelZoomsAboutThePointerWithinLimits)
{
    PinWindow *pin = board.pin(exported(picture({40, 40})), 1, QPoint(100, 100));
    const QPoint anchor(11, 21);
    // Taken before the event, because zooming moves the window and the same local point would then
    // map elsewhere.
    const QPointF globalAnchor = pin->mapToGlobal(QPointF(anchor));
    QWheelEvent in(QPointF(anchor), globalAnchor, QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
    QApplication::sendEvent(pin, &in);
    EXPECT_DOUBLE_EQ(pin->zoom(), 1.25);
    EXPECT_EQ(pin->size(), QSize(50, 50) + QSize(2, 2));
    // The picture point under the pointer (10, 20) is still under it: 10·1.25 from the corner.
    EXPECT_EQ(pin->pictureOrigin() + QPoint(12, 25), globalAnchor.toPoint());

    // Half notches add up; far out or in it stops at the limits.
    QWheelEvent half(QPointF(anchor), globalAnchor, QPoint(), QPoint(0, -60), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    // -60 is half of a notch's 120, so the first event leaves the zoom alone; the second completes
    // the notch and takes 1.25 back to 1.
    QApplication::sendEvent(pin, &half);
    EXPECT_DOUBLE_EQ(pin->zoom(), 1.25);
    QApplication::sendEvent(pin, &half);
    EXPECT_DOUBLE_EQ(pin->zoom(), 1);
    pin->zoomBy(-30, QPointF(anchor));
    EXPECT_DOUBLE_EQ(pin->zoom(), PinWindow::minZoom);
    // Starts from minZoom, not from 1, so the amount has to cross the whole range to reach the
    // upper limit.
    pin->zoomBy(60, QPointF(anchor));
    EXPECT_DOUBLE_EQ(pin->zoom(), PinWindow::maxZoom);
}

TEST_F(PinWindowTest, DragMovesIt)
{
    PinWindow *pin = board.pin(exported(picture({40, 30})), 1, QPoint(300, 200));
    mouse(pin, QEvent::MouseButtonPress, QPoint(10, 10));
    // The local position stays at the grab point while the global one goes 50 right and 30 up, so
    // the window can find the distance only from global coordinates: (300, 200) becomes (350,
    // 170).
    QMouseEvent move(QEvent::MouseMove, QPointF(10, 10),
                     QPointF(pin->mapToGlobal(QPoint(10, 10)) + QPoint(50, -30)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(pin, &move);
    // No button is held any more after the release. Its position differs from the last move's, yet
    // the origin must stay where that move left it.
    mouse(pin, QEvent::MouseButtonRelease, QPoint(60, -20), Qt::NoButton);
    EXPECT_EQ(pin->pictureOrigin(), QPoint(350, 170));
    // A move without the button held does nothing.
    mouse(pin, QEvent::MouseMove, QPoint(90, 90), Qt::NoButton);
    EXPECT_EQ(pin->pictureOrigin(), QPoint(350, 170));
}

TEST_F(PinWindowTest, CtrlCCopiesTheSamePng)
{
    const Picture shot = exported(picture({40, 30}));
    PinWindow *pin = board.pin(shot, 1, QPoint(0, 0));
    key(pin, Qt::Key_C, Qt::ControlModifier);
    ASSERT_TRUE(clipboard.contents);
    auto *item = dynamic_cast<ImageMimeData *>(clipboard.contents.get());
    ASSERT_TRUE(item);
    EXPECT_EQ(item->png(), shot.png);
}

// The pin shows, and copies, the picture's own pixels: with junk for its PNG it still shows
// the picture, so nothing decoded the PNG. The pixels are the export's, shared, not a copy.
TEST_F(PinWindowTest, KeepsTheExportedPixelsNotADecodedPng)
{
    const QImage img = picture({40, 30});
    const QByteArray junk("\x89PNG\r\n\x1a\n and no image after it");
    QPointer<PinWindow> pin = board.pin(Picture{img, junk}, 1, QPoint(0, 0));
    // Gives a queued close the chance to run, so that the check below would notice a pin that gave
    // up on its picture.
    QCoreApplication::processEvents();
    flushDeletes();
    ASSERT_TRUE(pin) << "the pin closed as if it had no picture";
    // QImage shares its pixels until one copy is written to, and constBits does not detach, so
    // equal addresses mean the same buffer.
    EXPECT_EQ(pin->picture().constBits(), img.constBits());

    QImage shown(pin->size(), QImage::Format_RGB32);
    pin->render(&shown);
    const int b = PinWindow::border;
    EXPECT_EQ(shown.copy(b, b, img.width(), img.height()), img);

    key(pin, Qt::Key_C, Qt::ControlModifier);
    auto *item = dynamic_cast<ImageMimeData *>(clipboard.contents.get());
    ASSERT_TRUE(item);
    EXPECT_EQ(item->png(), junk);
    // With an unreadable PNG, a TIFF that decodes to the picture can only have been made from the
    // pixels. The decoder may choose another format, and QImage equality compares formats too,
    // hence the conversion below.
    const QImage tiff = QImage::fromData(item->tiff(), "TIFF");
    ASSERT_FALSE(tiff.isNull());
    EXPECT_EQ(tiff.convertToFormat(QImage::Format_RGB32), img);
}

TEST_F(PinWindowTest, EscOrDoubleClickClosesOnlyThatPin)
{
    const Picture shot = exported(picture({20, 20}));
    QPointer<PinWindow> first = board.pin(shot, 1, QPoint(0, 0));
    QPointer<PinWindow> second = board.pin(shot, 1, QPoint(50, 0));
    QPointer<PinWindow> third = board.pin(shot, 1, QPoint(100, 0));
    key(first, Qt::Key_Escape);
    mouse(second, QEvent::MouseButtonDblClick, QPoint(5, 5));
    key(third, Qt::Key_A); // other keys do nothing
    flushDeletes();
    EXPECT_FALSE(first);
    EXPECT_FALSE(second);
    ASSERT_TRUE(third);
    EXPECT_TRUE(third->isVisible());
    // A closed pin has to leave the board's list as well, or the list would keep a dangling
    // pointer.
    EXPECT_EQ(board.open(), QList<PinWindow *>{third.data()});
}

TEST(PinBoardTest, PinsStillOpenCloseWithTheBoard)
{
    FakeClipboard clipboard;
    QList<QPointer<PinWindow>> pins;
    {
        // The inner block ends the board's life before the checks, while the clipboard outside it
        // lives on.
        PinBoard board(clipboard);
        for (int i = 0; i < 3; ++i)
            pins.append(board.pin(exported(picture({10, 10})), 1, QPoint(i * 20, 0)));
    }
    flushDeletes();
    for (const QPointer<PinWindow> &p : pins)
        EXPECT_FALSE(p);
}

TEST(PinBoardTest, PictureWithoutPixelsClosesAtOnce)
{
    FakeClipboard clipboard;
    PinBoard board(clipboard);
    // The PNG bytes are not empty, so it is the null image that must make the pin close.
    QPointer<PinWindow> pin = board.pin(Picture{QImage(), QByteArray("not a png")}, 1, QPoint(0, 0));
    QCoreApplication::processEvents();
    flushDeletes();
    EXPECT_FALSE(pin);
    EXPECT_TRUE(board.open().isEmpty());
}

} // namespace
