// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The rasterised pixels of placed marks, so a repaint or an export copies them instead of
// filling their outlines again. Each entry is one mark drawn alone into a transparent layer
// the size of its bounds in device pixels, for one device scale and one text resolution;
// CanvasRenderer makes and composites them (drawContent). An entry is found by value: the
// mark with everything that changes its pixels (points, colour, size, text, its number),
// so a mark that changes gets a new entry and undo or redo finds the old one again.
//
// The cache is bounded: it holds at most `capacity` bytes of layers, dropping the least
// recently used ones first; a layer larger than half the capacity is never kept (it is
// drawn through a transient layer each time). One cache belongs to one capture and goes
// with it.

#include "canvas/Annotation.h"

#include <QHash>
#include <QImage>
#include <QRect>

#include <cstdint>

class MarkCache {
public:
    // What a layer's pixels depend on besides the mark itself.
    struct Key {
        Annotation mark;
        int number = 0;
        // Image points to device pixels: the scale, and the fraction of a pixel the
        // translation adds (whole pixels only move the layer).
        qreal scaleX = 1, scaleY = 1, phaseX = 0, phaseY = 0;
        // The logical resolution text is laid out for.
        int dpiX = 0, dpiY = 0;
        // A pixelated box reads the image beneath it: the image's cacheKey, else 0.
        qint64 image = 0;
        bool operator==(const Key &) const = default;
    };

    static constexpr qint64 defaultCapacity = qint64(64) << 20;
    explicit MarkCache(qint64 capacityBytes = defaultCapacity) : capacity_(capacityBytes) {}

    // One kept layer: its pixels, where its top-left corner sits, and the mark's whole
    // bounds on the device (the layer may cover only their part inside the device).
    struct Layer {
        QImage image;
        QPoint at;
        QRect bounds;
        quint64 used = 0;
    };

    // The layer kept for `key`, or null.
    const Layer *find(const Key &key);
    // Keeps `layer` for `key` (replacing what was kept for it), dropping the least recently
    // used layers beyond the capacity. False when the layer alone is too large to keep.
    bool keep(const Key &key, Layer layer);

    // Whether a layer of `size` device pixels may be kept.
    bool holds(QSize size) const { return qint64(size.width()) * size.height() * 4 <= capacity_ / 2; }

    void clear();
    qint64 bytes() const { return bytes_; }
    qint64 capacity() const { return capacity_; }
    qsizetype count() const { return entries_.size(); }

private:
    QHash<Key, Layer> entries_;
    qint64 bytes_ = 0;
    qint64 capacity_;
    quint64 clock_ = 0;
};

size_t qHash(const MarkCache::Key &key, size_t seed = 0);
