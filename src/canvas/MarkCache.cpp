// SPDX-License-Identifier: GPL-3.0-or-later
#include "canvas/MarkCache.h"

#include <QHashFunctions>

#include <algorithm>

// Hashes cache keys and keeps mark layers within a byte budget, using a counter as the clock for
// recency. find() and keep() both stamp an entry with the next tick, and keep() evicts the lowest
// stamp first. bytes_ must match the entries, so each insertion, removal and clear adjusts it.
size_t qHash(const MarkCache::Key &key, size_t seed)
{
    const Annotation &m = key.mark;
    size_t h = qHashMulti(seed, int(m.tool), m.color.rgba(), m.text, int(m.size), m.wrapWidth, key.number);
    for (const QPointF &p : m.points)
        h = qHashMulti(h, p.x(), p.y());
    return qHashMulti(h, key.scaleX, key.scaleY, key.phaseX, key.phaseY, key.dpiX, key.dpiY, key.image);
}

namespace {
qint64 markLayerBytes(const QImage &layer)
{
    return qint64(layer.sizeInBytes());
}
} // namespace

// The pointer is good only until the next keep() or clear(), which may move or remove entries.
const MarkCache::Layer *MarkCache::find(const Key &key)
{
    const auto it = entries_.find(key);
    if (it == entries_.end())
        return nullptr;
    it->used = ++clock_;
    return &*it;
}

bool MarkCache::keep(const Key &key, Layer layer)
{
    const qint64 size = markLayerBytes(layer.image);
    // Refusing comes before any change, so an earlier entry for this key survives.
    if (layer.image.isNull() || !holds(layer.image.size()))
        return false;
    // The replaced layer's bytes go first, or they could force out other layers needlessly.
    if (const auto it = entries_.find(key); it != entries_.end()) {
        bytes_ -= markLayerBytes(it->image);
        entries_.erase(it);
    }
    while (bytes_ + size > capacity_ && !entries_.isEmpty()) {
        const auto oldest = std::min_element(entries_.begin(), entries_.end(),
                                             [](const Layer &a, const Layer &b) { return a.used < b.used; });
        bytes_ -= markLayerBytes(oldest->image);
        entries_.erase(oldest);
    }
    bytes_ += size;
    layer.used = ++clock_;
    entries_.insert(key, std::move(layer));
    return true;
}

void MarkCache::clear()
{
    entries_.clear();
    bytes_ = 0;
}
