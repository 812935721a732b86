// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/x11/ShmSegment.h"

#include "platform/x11/XDisplay.h"

#include <cstdlib>
#include <sys/ipc.h>
#include <sys/mman.h>
#include <sys/shm.h>

// Makes one System V segment, maps it here, attaches it to the X server, and then tries to lay
// pixmaps over the same pixels. The mapping and the server's attachment are required, and a
// failure there undoes the earlier steps and returns null. The pixmaps are optional: without them
// their ids stay zero and the segment still serves ShmGetImage. The destructor gives back whatever
// ids were set, then both attachments.
std::unique_ptr<ShmSegment> ShmSegment::create(const std::shared_ptr<XDisplay> &display, QSize size)
{
    // Widened before multiplying, since a 32768x32768 screen needs 4 GiB, more than an int can
    // hold.
    const size_t bytes = size_t(size.width()) * size_t(size.height()) * 4;
    const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (id < 0)
        return nullptr;
    void *data = shmat(id, nullptr, 0);
    // shmat reports failure as -1, not null. Nothing is attached yet, so the removal frees the
    // segment at once.
    if (data == reinterpret_cast<void *>(-1)) {
        shmctl(id, IPC_RMID, nullptr);
        return nullptr;
    }
    const xcb_shm_seg_t seg = xcb_generate_id(display->c);
    // Waiting for the check ensures that the server has attached, or refused, before the segment
    // is marked for removal below.
    xcb_generic_error_t *error =
        xcb_request_check(display->c, xcb_shm_attach_checked(display->c, seg, uint32_t(id), 0));
    // Marked for removal at once, so the segment goes with the last detach even after a crash.
    shmctl(id, IPC_RMID, nullptr);
    if (error) {
        std::free(error);
        shmdt(data);
        return nullptr;
    }
    std::unique_ptr<ShmSegment> segment(new ShmSegment(display, seg, static_cast<uchar *>(data), size));
    if (display->compositeUsable)
        segment->attachPicture();
    if (display->sharedPixmaps)
        segment->attachScreenPixmap();
    return segment;
}

ShmSegment::ShmSegment(std::shared_ptr<XDisplay> d, xcb_shm_seg_t s, uchar *p, QSize n)
    : display(std::move(d)), seg(s), data(p), size(n)
{
}

void ShmSegment::attachPicture()
{
    xcb_connection_t *c = display->c;
    const xcb_pixmap_t pix = xcb_generate_id(c);
    xcb_generic_error_t *error =
        xcb_request_check(c, xcb_shm_create_pixmap_checked(c, pix, display->root, uint16_t(size.width()),
                                                           uint16_t(size.height()), 32, seg, 0));
    if (error) {
        std::free(error);
        // The flag belongs to the shared connection, so later segments made on it skip this
        // attempt.
        display->compositeUsable = false;
        return;
    }
    const xcb_render_picture_t pic = xcb_generate_id(c);
    error =
        xcb_request_check(c, xcb_render_create_picture_checked(c, pic, pix, display->argbFormat, 0, nullptr));
    if (error) {
        std::free(error);
        // The pixmap id is not yet in a member, so the destructor would not free it.
        xcb_free_pixmap(c, pix);
        display->compositeUsable = false;
        return;
    }
    // Set only once both exist, so a nonzero picture implies a pixmap behind it.
    pixmap = pix;
    picture = pic;
}

void ShmSegment::attachScreenPixmap()
{
    xcb_connection_t *c = display->c;
    const xcb_pixmap_t pix = xcb_generate_id(c);
    xcb_generic_error_t *error = xcb_request_check(
        c, xcb_shm_create_pixmap_checked(c, pix, display->root, uint16_t(size.width()),
                                         uint16_t(size.height()), display->rootDepth, seg, 0));
    // Only this segment goes without; sharedPixmaps stays set, so the next one tries again.
    if (error) {
        std::free(error);
        return;
    }
    screenPixmap = pix;
}

void ShmSegment::releaseResidentPages()
{
    // On a shared mapping MADV_DONTNEED only drops the mappings: later reads see the
    // segment's contents again.
    ::madvise(data, size_t(size.width()) * size_t(size.height()) * 4, MADV_DONTNEED);
}

ShmSegment::~ShmSegment()
{
    // The display member is released only after this body, so the connection is still open for
    // these requests.
    xcb_connection_t *c = display->c;
    if (picture)
        xcb_render_free_picture(c, picture);
    if (pixmap)
        xcb_free_pixmap(c, pixmap);
    if (screenPixmap)
        xcb_free_pixmap(c, screenPixmap);
    xcb_shm_detach(c, seg);
    // No need to wait: the segment, marked for removal, lives until the server detaches too.
    xcb_flush(c);
    shmdt(data);
}
