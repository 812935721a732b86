// SPDX-License-Identifier: GPL-3.0-or-later
#include "overlay/LongCapture.h"

#include "base/Log.h"
#include "capture/PageScroller.h"
#include "platform/Platform.h"

#include <QPointer>

#include <algorithm>

// Runs a capture as a loop driven by one single-shot timer: a tick grabs the screen, the grab's
// callback cuts out the region and hands it on for stitching, and the result either ends the
// capture or arms the timer for the next round. With a scroller, the wheel is turned before the
// timer is armed; without one, the loop just waits for the user to scroll. A flag keeps a second
// grab from starting while one is outstanding, and another makes every ending final, whichever
// path reaches it first.
LongCapture::LongCapture(Platform &platform, const ScreenInfo &screen, const QRect &region,
                         std::unique_ptr<PageScroller> scroller, Options options)
    : platform_(platform), screen_(screen), region_(region), scroller_(std::move(scroller)), options_(options),
      stitcher_(PageStitcher::heightWithin(region.width(), options.maxHeight, options.pixelBudget))
{
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &LongCapture::grabNow);
}

// Defined here because the header only forward-declares PageScroller, and unique_ptr needs the
// complete type to delete it.
LongCapture::~LongCapture() = default;

// Both clocks start before the delay, so the delay counts towards followStartMs.
void LongCapture::start(int delayMs)
{
    clock_.start();
    stillSince_.start();
    appLog(QStringLiteral("long capture: started %1x%2 %3, at most %4 rows")
               .arg(region_.width())
               .arg(region_.height())
               .arg(scroller_ ? QStringLiteral("scrolling") : QStringLiteral("following"))
               .arg(PageStitcher::heightWithin(region_.width(), options_.maxHeight, options_.pixelBudget)));
    timer_.start(delayMs);
}

void LongCapture::stop()
{
    finish(QStringLiteral("stopped"), {});
}

// Pausing leaves the timer alone: a tick that comes while paused returns from grabNow() without
// arming another, so resuming has to restart the loop.
void LongCapture::setPaused(bool paused)
{
    if (done_ || paused == paused_)
        return;
    paused_ = paused;
    appLog(paused ? QStringLiteral("long capture: paused") : QStringLiteral("long capture: resumed"));
    // The number ties each time limit to its own pause. Paused at 0 s, resumed at 5 s and paused
    // again at 10 s, the first limit fires at 15 s, sees a newer number and does nothing; the
    // second pause runs until 25 s.
    if (paused) {
        // A tray host that says a menu opened may never say it closed.
        const int pause = ++pauses_;
        QTimer::singleShot(options_.pauseLimitMs, this, [this, pause] {
            if (pause == pauses_)
                setPaused(false);
        });
        return;
    }
    // Time spent paused must not count as the page standing still.
    stillSince_.restart();
    // With a grab still outstanding, its callback carries the loop on; a timer started here as
    // well would be a second driver.
    if (!grabbing_)
        timer_.start(scroller_ ? options_.settleMs : options_.followIntervalMs);
}

void LongCapture::grabNow()
{
    if (done_ || grabbing_ || paused_)
        return;
    // Asked only once a frame is stitched, as aiming happens on the first tick, further down.
    if (scroller_ && stitcher_.frames() && !scroller_->targetShown()) {
        finish(QStringLiteral("the window went away"),
               tr("Cửa sổ đang chụp đã đóng; ảnh giữ phần đã chụp được."));
        return;
    }
    if (scroller_ && !aimed_) {
        // Now that the overlay's hole has reached the server, the page's window is the one
        // under the selection's centre.
        aimed_ = true;
        // The region is relative to the screen's grab, so the screen's native origin is added to
        // get global device pixels. If aiming fails, dropping the scroller switches every later
        // choice of interval, limit and ending to following.
        if (!scroller_->aim(screen_.nativeGeometry.topLeft() + region_.center())) {
            appLog(QStringLiteral("long capture: no window under the selection; following the user's scrolling"));
            scroller_.reset();
        }
    }
    grabbing_ = true;
    // The grab may answer after this object is gone; the callback checks this pointer before
    // touching any member.
    QPointer<LongCapture> self(this);
    QElapsedTimer spent;
    spent.start();
    platform_.grab({screen_}, [self, spent](QList<Grab> grabs) {
        if (!self)
            return;
        self->grabbing_ = false;
        // stop() may have ended the capture while the grab was under way.
        if (self->done_)
            return;
        ++self->grabs_;
        const QImage &full = grabs.isEmpty() ? QImage() : grabs.first().image;
        // A region reaching outside the image would make copy() pad the frame with blank pixels,
        // so it counts as a failed grab.
        if (full.isNull() || !full.rect().contains(self->region_)) {
            self->finish(QStringLiteral("the grab failed"), tr("Không chụp được màn hình; ảnh giữ phần đã chụp được."));
            return;
        }
        QImage frame = full.copy(self->region_);
        // Frames are handled in plain pixels; finish() puts the screen's ratio on the picture.
        frame.setDevicePixelRatio(1);
        grabs.clear(); // the screen's buffer goes back at once
        self->ownNs_ += spent.nsecsElapsed();
        if (self->grabMs_.size() < size_t(self->options_.speedProbeGrabs))
            self->grabMs_.push_back(spent.elapsed());
        if (self->paused_) {
            // Taken while a menu of ours may have opened over the region.
            return;
        }
        if (!self->scroller_ && !self->fastEnoughToFollow())
            return;
        self->take(frame);
    });
}

// Judges once, when speedProbeGrabs times are in, and answers true until then. The median keeps
// one slow grab from deciding. With a median of 90 ms and the default 60 ms interval a round takes
// 150 ms, so a reach of 90 points gives 600 points/s, which just passes.
bool LongCapture::fastEnoughToFollow()
{
    if (speedJudged_ || grabMs_.size() < size_t(options_.speedProbeGrabs))
        return true;
    speedJudged_ = true;
    std::vector<qint64> sorted = grabMs_;
    std::sort(sorted.begin(), sorted.end());
    const qint64 grabMs = sorted[sorted.size() / 2];
    // The most the page may move between two frames, over the time from one frame to the next.
    const qreal reach = (region_.height() - 2 * PageStitcher::minOverlap) / screen_.devicePixelRatio;
    const qreal speed = reach * 1000 / qreal(grabMs + options_.followIntervalMs);
    appLog(QStringLiteral("long capture: a grab takes %1 ms; it follows a page scrolling at up to %2 points/s")
               .arg(grabMs)
               .arg(qRound(speed)));
    // A page that has already been followed through a movement is not given up, whatever the
    // estimate says.
    if (speed >= options_.minFollowSpeed || moved_)
        return true;
    finish(QStringLiteral("the grab is too slow to follow scrolling"),
           tr("Desktop này chụp mỗi màn hình mất %1 ms: quá chậm để theo kịp trang cuộn trong vùng cao %2 điểm "
              "ảnh, nên không chụp cuộn được ở đây. Một vùng chọn cao hơn thì có thể chụp được.")
               .arg(grabMs)
               .arg(region_.height()),
           false);
    return false;
}

void LongCapture::take(const QImage &frame)
{
    QElapsedTimer spent;
    spent.start();
    // lastFrame_ starts null, so the first grab never counts as settled. From the 20th grab on a
    // frame is accepted even if the region is still changing, so an animation cannot hold up the
    // start forever.
    if (!stitcher_.frames()) {
        // The first frame once two grabs agree: the window under the hole has repainted.
        const bool settled = lastFrame_ == frame;
        lastFrame_ = frame;
        if (!settled && grabs_ < 20) {
            ownNs_ += spent.nsecsElapsed();
            timer_.start(options_.settleMs);
            return;
        }
        stitcher_.add(frame);
        lastFrame_ = QImage();
        ownNs_ += spent.nsecsElapsed();
        emit progressed();
        step();
        return;
    }
    const PageStitcher::Step s = stitcher_.add(frame);
    ownNs_ += spent.nsecsElapsed();
    using R = PageStitcher::Result;
    switch (s.result) {
    case R::placed:
        refused_ = 0;
        stillSteps_ = 0;
        moved_ = true;
        stillSince_.restart();
        // The wheel step is tuned from what the last one did: an offset of 120 after 2 notches is
        // 60 per notch, so a region 900 high gets 900 / 3 / 60 = 5 notches next. The max()
        // prevents a division by zero.
        if (scroller_) {
            // Each step moves about a third of the region, so frames overlap well.
            const int perNotch = std::max(1, s.offset / notches_);
            notches_ = std::clamp(region_.height() / 3 / perNotch, 1, 10);
        }
        emit progressed();
        step();
        return;
    case R::unchanged:
        refused_ = 0;
        // One unchanged frame only leads to another turn of the wheel; the second ends the
        // capture. Only a placed frame resets this count, so a refused one in between does not.
        if (scroller_) {
            if (++stillSteps_ >= 2) {
                finish(QStringLiteral("the page ended"), {});
                return;
            }
        } else if (moved_ && stillSince_.elapsed() >= options_.followIdleMs) {
            finish(QStringLiteral("the page stood still"), {});
            return;
        } else if (!moved_ && stillSince_.elapsed() >= options_.followStartMs) {
            finish(QStringLiteral("the page never moved"),
                   tr("Trang trong vùng chọn không cuộn nên ảnh chỉ có một màn hình."));
            return;
        }
        step();
        return;
    case R::full:
        finish(QStringLiteral("height limit"),
               tr("Ảnh đã cao %1 điểm ảnh, mức tối đa; ảnh giữ phần đã chụp được.").arg(stitcher_.height()));
        return;
    // None of these extended the picture, so they share the retry below.
    case R::first:
    case R::ambiguous:
    case R::noMatch:
    case R::wrongSize:
        break;
    }
    // Refused: the same view is grabbed again (not scrolled further) until a frame fits.
    const int limit = scroller_ ? options_.refusedLimit : options_.refusedLimit * 4;
    // Counts refusals in a row, as placed and unchanged frames reset it. By default 12 end a
    // scrolling capture and 48 a followed one.
    if (++refused_ >= limit) {
        if (scroller_)
            finish(QStringLiteral("no frame fits (the page keeps changing)"),
                   tr("Trang trong vùng chọn thay đổi liên tục (video, hình động?) nên không ghép tiếp được; ảnh giữ phần đã chụp được."));
        else
            // The user may also have scrolled past everything the last frame showed.
            finish(QStringLiteral("no frame fits (the page keeps changing or moved too far)"),
                   tr("Trang trong vùng chọn thay đổi liên tục, hoặc được cuộn nhanh hơn mức Tessel theo kịp, nên không "
                      "ghép tiếp được; ảnh giữ phần đã chụp được."));
        return;
    }
    timer_.start(scroller_ ? options_.settleMs : options_.followIntervalMs);
}

void LongCapture::step()
{
    // Slots on progressed() run just before this and may have called stop(); the wheel must not
    // turn after that.
    if (done_)
        return;
    if (scroller_) {
        if (!scroller_->scrollDown(notches_)) {
            finish(QStringLiteral("the wheel could not be sent"), tr("Không cuộn được trang; ảnh giữ phần đã chụp được."));
            return;
        }
        timer_.start(options_.settleMs);
    } else {
        timer_.start(options_.followIntervalMs);
    }
}

// Every ending comes through here, and only the first call has an effect. `why` goes to the log,
// `note` to the user; without keepPicture the receiver gets a null image.
void LongCapture::finish(const QString &why, const QString &note, bool keepPicture)
{
    if (done_)
        return;
    // Set before anything else, so a late grab, a resume or a further step finds the capture over,
    // and running() is already false when finished() is emitted.
    done_ = true;
    timer_.stop();
    const int frames = stitcher_.frames();
    QImage picture = stitcher_.take();
    if (!keepPicture)
        picture = QImage();
    picture.setDevicePixelRatio(screen_.devicePixelRatio);
    appLog(QStringLiteral("long capture: ended (%1): %2 frames of %3 grabs, %4x%5, %6 ms, %7 ms of it grabbing and stitching")
               .arg(why)
               .arg(frames)
               .arg(grabs_)
               .arg(picture.width())
               .arg(picture.height())
               .arg(clock_.elapsed())
               .arg(ownNs_ / 1000000));
    emit finished(picture, note);
}
