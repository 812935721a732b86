// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Sizes are X device pixels.

#include <QSize>
#include <QtGlobal>

#include <xcb/render.h>
#include <xcb/shm.h>

#include <memory>

class XDisplay;

// A System V shared-memory segment attached to this process and to the X server, sized for
// one screen's 32-bit pixels. Where the server allows it, the segment also backs a 32-bit
// ARGB pixmap with a Render picture, so the server can composite the screen straight into it.
// It keeps its connection alive until it is destroyed.
class ShmSegment {
public:
    // A null result when the server refuses the segment (a remote display) or memory is short.
    static std::unique_ptr<ShmSegment> create(const std::shared_ptr<XDisplay> &display, QSize size);
    ~ShmSegment();
    ShmSegment(const ShmSegment &) = delete;

    // Takes this process's page mappings of the pixels back (the pixels stay in the segment,
    // for the server and for the next read). An idle segment then costs this process no
    // resident memory: reading a whole frame had mapped every page of it.
    void releaseResidentPages();
    ShmSegment &operator=(const ShmSegment &) = delete;

    const std::shared_ptr<XDisplay> display;
    const xcb_shm_seg_t seg;
    uchar *const data;
    const QSize size;
    // Zero when the segment has no pixmap over it.
    xcb_pixmap_t pixmap = 0;
    xcb_render_picture_t picture = 0;
    // A pixmap of the root window's depth over the same pixels, for a window background;
    // zero when the server makes no pixmaps over shared memory.
    xcb_pixmap_t screenPixmap = 0;

private:
    ShmSegment(std::shared_ptr<XDisplay> d, xcb_shm_seg_t s, uchar *p, QSize n);
    void attachPicture();
    void attachScreenPixmap();
};
