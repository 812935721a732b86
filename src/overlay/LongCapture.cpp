// SPDX-License-Identifier: GPL-3.0-or-later
#include "overlay/LongCapture.h"

#include "base/Log.h"
#include "capture/PageScroller.h"
#include "platform/Platform.h"

#include <QPointer>

#include <algorithm>

LongCapture::LongCapture(Platform &platform, const ScreenInfo &screen, const QRect &region,
                         std::unique_ptr<PageScroller> scroller, Options options)
    : platform_(platform), screen_(screen), region_(region), scroller_(std::move(scroller)), options_(options),
      stitcher_(PageStitcher::heightWithin(region.width(), options.maxHeight, options.pixelBudget))
{
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &LongCapture::grabNow);
}

LongCapture::~LongCapture() = default;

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

void LongCapture::grabNow()
{
    if (done_ || grabbing_)
        return;
    if (scroller_ && stitcher_.frames() && !scroller_->targetShown()) {
        finish(QStringLiteral("the window went away"),
               tr("Cửa sổ đang chụp đã đóng; ảnh giữ phần đã chụp được."));
        return;
    }
    if (scroller_ && !aimed_) {
        // Now that the overlay's hole has reached the server, the page's window is the one
        // under the selection's centre.
        aimed_ = true;
        if (!scroller_->aim(screen_.nativeGeometry.topLeft() + region_.center())) {
            appLog(QStringLiteral("long capture: no window under the selection; following the user's scrolling"));
            scroller_.reset();
        }
    }
    grabbing_ = true;
    QPointer<LongCapture> self(this);
    QElapsedTimer spent;
    spent.start();
    platform_.grab({screen_}, [self, spent](QList<Grab> grabs) {
        if (!self)
            return;
        self->grabbing_ = false;
        if (self->done_)
            return;
        ++self->grabs_;
        const QImage &full = grabs.isEmpty() ? QImage() : grabs.first().image;
        if (full.isNull() || !full.rect().contains(self->region_)) {
            self->finish(QStringLiteral("the grab failed"), tr("Không chụp được màn hình; ảnh giữ phần đã chụp được."));
            return;
        }
        QImage frame = full.copy(self->region_);
        frame.setDevicePixelRatio(1);
        grabs.clear(); // the screen's buffer goes back at once
        self->ownNs_ += spent.nsecsElapsed();
        self->take(frame);
    });
}

void LongCapture::take(const QImage &frame)
{
    QElapsedTimer spent;
    spent.start();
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
        if (scroller_) {
            if (++stillSteps_ >= 2) {
                finish(QStringLiteral("the page ended"), {});
                return;
            }
        } else if (moved_ && stillSince_.elapsed() >= options_.followIdleMs) {
            finish(QStringLiteral("the page stood still"), {});
            return;
        }
        step();
        return;
    case R::full:
        finish(QStringLiteral("height limit"),
               tr("Ảnh đã cao %1 điểm ảnh, mức tối đa; ảnh giữ phần đã chụp được.").arg(stitcher_.height()));
        return;
    case R::first:
    case R::ambiguous:
    case R::noMatch:
    case R::wrongSize:
        break;
    }
    // Refused: the same view is grabbed again (not scrolled further) until a frame fits.
    const int limit = scroller_ ? options_.refusedLimit : options_.refusedLimit * 4;
    if (++refused_ >= limit) {
        finish(QStringLiteral("no frame fits (the page keeps changing)"),
               tr("Trang trong vùng chọn thay đổi liên tục (video, hình động?) nên không ghép tiếp được; ảnh giữ phần đã chụp được."));
        return;
    }
    timer_.start(scroller_ ? options_.settleMs : options_.followIntervalMs);
}

void LongCapture::step()
{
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

void LongCapture::finish(const QString &why, const QString &note)
{
    if (done_)
        return;
    done_ = true;
    timer_.stop();
    const int frames = stitcher_.frames();
    QImage picture = stitcher_.take();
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
