// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Rectangles of pixels are in the screen's grab (device pixels, top-left origin); points
// for the wheel are global device pixels.

#include "capture/PageStitcher.h"
#include "platform/ScreenInfo.h"

#include <QElapsedTimer>
#include <QImage>
#include <QObject>
#include <QRect>
#include <QString>
#include <QTimer>

#include <memory>

class PageScroller;
class Platform;

// One scrolling capture of a region: grabs the region again and again through the
// platform's usual grab, places each frame on the picture so far (PageStitcher) and ends
// with the stitched picture. With a scroller it turns the wheel itself between grabs and
// ends when two steps in a row leave the page where it was; without one it follows the
// user's scrolling and ends once the page has stood still for a while. Either way it also
// ends at the height limit, when stop() is called, when the scrolled window goes away, and
// when no frame fits for too many grabs in a row (a video, an animation), each with a
// sentence saying so; the picture is whatever was stitched by then.
class LongCapture : public QObject {
    Q_OBJECT
public:
    struct Options {
        int maxHeight = 30000;        // rows; fewer for wide regions (pixelBudget)
        qint64 pixelBudget = qint64(64) << 20; // 256 MB of picture at most
        int settleMs = 40;            // after the wheel, before the grab
        int followIntervalMs = 60;    // between grabs while the user scrolls
        int followIdleMs = 4000;      // still this long (after moving once): done
        int refusedLimit = 12;        // frames in a row that fit nowhere: give up
    };

    // region: the pixels of `screen`'s grab to stitch; scroller: none to follow the user.
    LongCapture(Platform &platform, const ScreenInfo &screen, const QRect &region,
                std::unique_ptr<PageScroller> scroller, Options options);
    ~LongCapture() override;

    // The first grab follows after `delayMs` (the overlay's hole must have reached the screen).
    void start(int delayMs);
    // Esc or Space: ends with what is stitched.
    void stop();
    // Whether the wheel is turned here (else the user scrolls); known once the first grab ran.
    bool scrolling() const { return scroller_ != nullptr; }
    bool running() const { return !done_; }

    // The picture so far (a view valid until the next frame), for the preview.
    QImage preview() const { return stitcher_.view(); }

signals:
    void progressed();
    // Once: the picture (null when not even one frame came) and, when it ended for another
    // reason than the page's end or a stop, a sentence for the user.
    void finished(const QImage &picture, const QString &note);

private:
    void grabNow();
    void take(const QImage &frame);
    void step();
    void finish(const QString &why, const QString &note);

    Platform &platform_;
    ScreenInfo screen_;
    QRect region_;
    std::unique_ptr<PageScroller> scroller_;
    Options options_;
    PageStitcher stitcher_;
    QTimer timer_;
    QElapsedTimer clock_;
    QElapsedTimer stillSince_;
    QImage lastFrame_; // the last grab, for the first frame's settling
    int notches_ = 1;
    int stillSteps_ = 0;
    int refused_ = 0;
    bool moved_ = false;
    bool grabbing_ = false;
    bool aimed_ = false;
    bool done_ = false;
    qint64 ownNs_ = 0; // time spent grabbing and stitching
    int grabs_ = 0;
};
