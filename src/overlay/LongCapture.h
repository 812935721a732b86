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
#include <vector>

class PageScroller;
class Platform;

// One scrolling capture of a region: grabs the region again and again through the
// platform's usual grab, places each frame on the picture so far (PageStitcher) and ends
// with the stitched picture. With a scroller it turns the wheel itself between grabs and
// ends when two steps in a row leave the page where it was; without one it follows the
// user's scrolling and ends once the page has stood still for a while (longer before the
// first movement, while the user gets to the page); where the grab is too slow to follow a
// page being scrolled in this region, it ends before the first movement saying so. Either
// way it also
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
        int followStartMs = 15000;    // still this long from the start: done
        // Following the user: the page may move by at most the region's height (less the
        // overlaps) from one grab to the next. Slower than this many points a second (ten
        // wheel notches of three 20-point lines), the grab cannot follow a wheel.
        int minFollowSpeed = 600;
        int speedProbeGrabs = 3;      // grabs timed before that is judged
        int pauseLimitMs = 15000;     // a pause ends by itself after this long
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
    // While paused nothing is grabbed (a menu of ours may be open over the region); the
    // stand-still clock starts again on resuming.
    void setPaused(bool paused);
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
    void finish(const QString &why, const QString &note, bool keepPicture = true);
    // Following: whether the grabs measured so far can follow a scrolling page here; ends
    // the capture when not.
    bool fastEnoughToFollow();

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
    bool paused_ = false;
    int pauses_ = 0;
    bool speedJudged_ = false;
    std::vector<qint64> grabMs_; // the first grabs' times, for the judgement
    qint64 ownNs_ = 0; // time spent grabbing and stitching
    int grabs_ = 0;
};
