#include "app/Sounds.h"

#include <canberra.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

const char *soundEventId(Sound sound)
{
    switch (sound) {
    case Sound::pop:
        return "screen-capture";
    case Sound::beep:
        return "bell";
    }
    return "bell";
}

namespace {

const char *soundDescription(Sound sound)
{
    switch (sound) {
    case Sound::pop:
        return "Capture saved";
    case Sound::beep:
        return "Nothing to copy";
    }
    return "";
}

class CanberraSounds final : public Sounds {
public:
    ~CanberraSounds() override
    {
        {
            std::lock_guard guard(lock_);
            stopping_ = true;
        }
        wake_.notify_all();
        if (worker_.joinable())
            worker_.join();
        if (context_)
            ca_context_destroy(context_);
    }

    void play(Sound sound) override
    {
        {
            std::lock_guard guard(lock_);
            // A stuck sound server must not let requests pile up; a sound late by seconds
            // is worth nothing anyway.
            if (queue_.size() >= 8)
                return;
            queue_.push_back(sound);
            ++asked_;
            if (!worker_.joinable())
                worker_ = std::thread([this] { run(); });
        }
        wake_.notify_all();
    }

    bool flush(int timeoutMs) override
    {
        std::unique_lock guard(lock_);
        const unsigned long long target = asked_;
        return done_.wait_for(guard, std::chrono::milliseconds(timeoutMs),
                              [&] { return handed_ >= target; });
    }

private:
    void run()
    {
        std::unique_lock guard(lock_);
        for (;;) {
            wake_.wait(guard, [this] { return stopping_ || !queue_.empty(); });
            if (stopping_)
                return;
            const Sound sound = queue_.front();
            queue_.pop_front();
            guard.unlock();
            playNow(sound);
            guard.lock();
            ++handed_;
            done_.notify_all();
        }
    }

    // Runs on the worker thread only.
    void playNow(Sound sound)
    {
        if (!context_) {
            if (ca_context_create(&context_) != CA_SUCCESS) {
                context_ = nullptr;
                return;
            }
            ca_context_change_props(context_, CA_PROP_APPLICATION_NAME, "Tessel", CA_PROP_APPLICATION_ID,
                                    "org.merrow.tessel", nullptr);
        }
        // Without a sound server (or with CANBERRA_DRIVER=null) this fails quickly; the
        // result is of no use to anyone, so it is not looked at.
        ca_context_play(context_, 0, CA_PROP_EVENT_ID, soundEventId(sound), CA_PROP_EVENT_DESCRIPTION,
                        soundDescription(sound), nullptr);
    }

    std::mutex lock_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::deque<Sound> queue_;
    unsigned long long asked_ = 0;
    unsigned long long handed_ = 0;
    bool stopping_ = false;
    std::thread worker_;
    ca_context *context_ = nullptr; // touched by the worker, and by the destructor after join
};

} // namespace

Sounds &Sounds::system()
{
    static CanberraSounds sounds;
    return sounds;
}
