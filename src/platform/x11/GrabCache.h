// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Screens are keyed by name; their rectangles are X root-window device pixels.

#include <QMutex>
#include <QRect>
#include <QString>

#include <cstddef>
#include <map>
#include <memory>
#include <utility>
#include <vector>

// The process-wide cache behind the screen grab: one connection to the display server and,
// for each screen, the shared-memory segments grabs are read into. Making a segment is the
// expensive part of a grab (the first writes into fresh pages fault them in, about ten times
// the cost of the copy), so segments are kept between grabs. A segment is leased to one image
// at a time and comes back when that image is gone, so an image handed out never changes
// under its holder. One mutex guards everything. Emptying the cache drops the connection and
// the idle segments; segments out on lease are destroyed when they come back.
//
// Connection and Segment are opaque here, so the rules can be tested without a server;
// a Segment keeps its own connection alive for as long as it needs it.
template <typename Connection, typename Segment> class GrabCache {
    struct Screen {
        QRect rect;
        std::vector<std::unique_ptr<Segment>> idle;
    };
    struct State {
        QMutex mutex;
        std::shared_ptr<Connection> connection;
        std::map<QString, Screen> screens;
        // Bumped by clear(), so leases taken before it do not come back.
        quint64 generation = 0;
        bool watching = false;
    };

public:
    // One per screen makes every grab cheap. A second segment, made while an image was still
    // held when the next capture ran, is destroyed when it comes back: kept, it would hold a
    // whole frame (256 MB at 8192x8192) for a moment that rarely comes again.
    static constexpr std::size_t idlePerScreen = 1;

    // One segment out of the cache; it goes back (or is destroyed) when the lease ends.
    class Lease {
    public:
        Lease() = default;
        Lease(Lease &&other) noexcept = default;
        Lease &operator=(Lease &&other) noexcept
        {
            if (this != &other) {
                giveBack();
                state_ = std::move(other.state_);
                name_ = std::move(other.name_);
                rect_ = other.rect_;
                generation_ = other.generation_;
                segment_ = std::move(other.segment_);
            }
            return *this;
        }
        Lease(const Lease &) = delete;
        Lease &operator=(const Lease &) = delete;
        ~Lease() { giveBack(); }

        Segment *get() const { return segment_.get(); }
        explicit operator bool() const { return bool(segment_); }

    private:
        friend class GrabCache;
        Lease(std::shared_ptr<State> state, QString name, QRect rect, quint64 generation,
              std::unique_ptr<Segment> segment)
            : state_(std::move(state)), name_(std::move(name)), rect_(rect), generation_(generation),
              segment_(std::move(segment))
        {
        }

        void giveBack()
        {
            if (!segment_ || !state_)
                return;
            std::unique_ptr<Segment> doomed;
            {
                QMutexLocker lock(&state_->mutex);
                auto it = state_->screens.find(name_);
                if (state_->generation == generation_ && it != state_->screens.end() &&
                    it->second.rect == rect_ && it->second.idle.size() < idlePerScreen)
                    it->second.idle.push_back(std::move(segment_));
                else
                    doomed = std::move(segment_);
            }
            state_.reset();
        }

        std::shared_ptr<State> state_;
        QString name_;
        QRect rect_;
        quint64 generation_ = 0;
        std::unique_ptr<Segment> segment_;
    };

    GrabCache() : state_(std::make_shared<State>()) {}

    // The cached connection, or a new one from open() (a null result is not kept). Opening
    // runs outside the lock, so the main thread's clear() never waits for a connect.
    template <typename Open> std::shared_ptr<Connection> connection(Open &&open)
    {
        quint64 generation;
        {
            QMutexLocker lock(&state_->mutex);
            if (state_->connection)
                return state_->connection;
            generation = state_->generation;
        }
        std::shared_ptr<Connection> made = open();
        if (!made)
            return made;
        QMutexLocker lock(&state_->mutex);
        if (state_->connection)
            return state_->connection; // another thread won; ours closes on return
        if (state_->generation == generation)
            state_->connection = made;
        return made;
    }

    // An idle segment of the screen `name` at `rect`, or a new one from make() (which may
    // return null). A changed rectangle drops the screen's old segments.
    template <typename Make> Lease lease(const QString &name, const QRect &rect, Make &&make)
    {
        std::vector<std::unique_ptr<Segment>> doomed; // destroyed after the lock is released
        quint64 generation;
        {
            QMutexLocker lock(&state_->mutex);
            generation = state_->generation;
            Screen &screen = state_->screens[name];
            if (screen.rect != rect) {
                doomed.swap(screen.idle);
                screen.rect = rect;
            }
            if (!screen.idle.empty()) {
                std::unique_ptr<Segment> segment = std::move(screen.idle.back());
                screen.idle.pop_back();
                return Lease(state_, name, rect, generation, std::move(segment));
            }
        }
        std::unique_ptr<Segment> made = make();
        if (!made)
            return Lease();
        return Lease(state_, name, rect, generation, std::move(made));
    }

    // Forgets the connection and every segment.
    void clear()
    {
        std::shared_ptr<Connection> oldConnection;
        std::map<QString, Screen> oldScreens; // destroyed first, then the connection
        QMutexLocker lock(&state_->mutex);
        ++state_->generation;
        oldConnection.swap(state_->connection);
        oldScreens.swap(state_->screens);
        lock.unlock();
    }

    // True exactly once: the caller then installs the screen watcher.
    bool startWatching()
    {
        QMutexLocker lock(&state_->mutex);
        if (state_->watching)
            return false;
        state_->watching = true;
        return true;
    }

    std::size_t idleCount(const QString &name) const
    {
        QMutexLocker lock(&state_->mutex);
        auto it = state_->screens.find(name);
        return it == state_->screens.end() ? 0 : it->second.idle.size();
    }

private:
    std::shared_ptr<State> state_;
};
