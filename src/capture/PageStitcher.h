// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Frames are device pixels of one region, 4 bytes a pixel (Format_RGB32 or ARGB32), all of
// one size. Rows run top to bottom; a page scrolled down shows later rows higher up.

#include <QImage>
#include <QRect>

#include <cstdint>
#include <memory>
#include <vector>

// Builds one tall picture from frames of a region while the page in it scrolls down. Each
// frame is placed at its exact vertical offset against the frame before it: row hashes of
// the middle columns propose the offsets, a frame with one proposal is then checked pixel by
// pixel over the whole overlap. Rows at the top and bottom that stay put between frames (a
// sticky header, a footer) are kept once: the header of the first frame at the top, the
// footer of the last at the bottom. Columns at the left and right edges that do not scroll
// with the page (a scroll bar, a fixed side panel) are left out of the picture. A frame
// that fits at no offset, or at more than one (repeating content, too little overlap), is
// refused and changes nothing: nothing is ever blended or guessed.
class PageStitcher {
public:
    enum class Result {
        first,     // the first frame: the picture so far
        placed,    // placed `offset` rows below the frame before it
        unchanged, // the page did not move
        ambiguous, // the overlap fits at several offsets: refused
        noMatch,   // no offset fits (the page changed, moved up or too far): refused
        full,      // placing it would pass the height limit: refused, the picture is done
        wrongSize, // not the first frame's size or depth: refused
    };
    struct Step {
        Result result = Result::noMatch;
        int offset = 0; // rows the page moved (placed)
    };

    // Rows two frames must share for an offset to count.
    static constexpr int minOverlap = 16;

    // At most maxHeight rows (at least one frame's). The rows are reserved at once but
    // only touched as the picture grows.
    explicit PageStitcher(int maxHeight);
    ~PageStitcher();
    PageStitcher(const PageStitcher &) = delete;
    PageStitcher &operator=(const PageStitcher &) = delete;

    Step add(const QImage &frame);

    // The height limit for pictures `width` pixels wide: maxHeight rows, fewer when the
    // picture would pass maxPixels pixels (4 bytes each).
    static int heightWithin(int width, int maxHeight, qint64 maxPixels);

    // The picture so far, header and footer once, the fixed edge columns left out: a view
    // of the stitcher's own rows, valid until the next add() or take(). Null before a frame.
    QImage view() const;
    // The picture, handed over with its rows (no copy); the stitcher is empty afterwards.
    QImage take();

    int height() const { return frames_ ? top_ + size_.height() : 0; }
    int frames() const { return frames_; }
    // The columns kept, in frame coordinates.
    int left() const { return left_; }
    int right() const { return right_; }

private:
    std::vector<uint64_t> hashes(const QImage &frame) const;
    void write(const QImage &frame, int fromRow, int at);

    int maxHeight_;
    QSize size_;
    QImage::Format format_ = QImage::Format_Invalid;
    qsizetype stride_ = 0;
    struct Free {
        void operator()(uchar *p) const;
    };
    std::unique_ptr<uchar, Free> rows_;
    QImage last_;                 // the last frame placed
    std::vector<uint64_t> lastHashes_;
    int top_ = 0;                 // the page row of the last frame's top
    int frames_ = 0;
    int bandLeft_ = 0, bandRight_ = 0; // columns hashed
    int left_ = 0, right_ = 0;         // columns kept: [left_, right_)
};
