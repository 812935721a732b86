// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/SystemSounds.h"

#include "base/Log.h"

#include <canberra.h>
#include <dlfcn.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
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

// What the caller and the worker share. The worker holds it too, so a worker stuck in the
// sound server at quit can be let go without touching freed memory.
struct SoundQueue {
    std::mutex lock;
    std::condition_variable wake;
    std::condition_variable done;
    std::deque<Sound> queue;
    unsigned long long asked = 0;
    unsigned long long handed = 0;
    bool stopping = false;
    bool exited = false;
};

// ALSA reports a missing or misconfigured device on stderr each time a sound opens it
// ("ALSA lib pcm.c:…: Unknown PCM …"), so a machine without sound would print lines at every
// save. Its reports go to a handler that drops them; the failure itself reaches canberra as
// an error, which is ignored. Only where libasound is installed; loading it is harmless.
void quietAlsa(const char *, int, const char *, int, const char *, ...) {}

void silenceAlsaReports()
{
    using Handler = void (*)(const char *, int, const char *, int, const char *, ...);
    void *alsa = ::dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL);
    if (!alsa)
        return;
    // Kept loaded for the run: the handler must stay in place when canberra opens ALSA.
    if (auto setHandler = reinterpret_cast<int (*)(Handler)>(::dlsym(alsa, "snd_lib_error_set_handler")))
        setHandler(&quietAlsa);
}

// libcanberra is loaded by the first sound, on the worker: linked, it and what it pulls in
// (libvorbisfile, libvorbis, libogg, libltdl, libtdb) cost every start about 0.4 ms in the
// loader, for a sound that comes at the first save at the earliest. Never unloaded.
struct Canberra {
    int (*create)(ca_context **) = nullptr;
    int (*changeProps)(ca_context *, ...) = nullptr;
    int (*play)(ca_context *, uint32_t, ...) = nullptr;
    int (*destroy)(ca_context *) = nullptr;
    bool loaded() const { return create && changeProps && play && destroy; }
};

Canberra loadCanberra()
{
    Canberra api;
    void *lib = ::dlopen("libcanberra.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        const char *why = ::dlerror();
        appLog(QStringLiteral("sound: libcanberra.so.0 could not be loaded, no sounds: %1")
                   .arg(QString::fromLocal8Bit(why ? why : "unknown error")));
        return api;
    }
    api.create = reinterpret_cast<decltype(api.create)>(::dlsym(lib, "ca_context_create"));
    api.changeProps = reinterpret_cast<decltype(api.changeProps)>(::dlsym(lib, "ca_context_change_props"));
    api.play = reinterpret_cast<decltype(api.play)>(::dlsym(lib, "ca_context_play"));
    api.destroy = reinterpret_cast<decltype(api.destroy)>(::dlsym(lib, "ca_context_destroy"));
    if (!api.loaded()) {
        appLog(QStringLiteral("sound: libcanberra.so.0 lacks the functions it should have, no sounds"));
        return {};
    }
    return api;
}

// Runs on the worker thread; the one canberra context lives and dies here.
void playLoop(std::shared_ptr<SoundQueue> q)
{
    silenceAlsaReports();
    const Canberra ca = loadCanberra();
    ca_context *context = nullptr;
    std::unique_lock guard(q->lock);
    for (;;) {
        q->wake.wait(guard, [&] { return q->stopping || !q->queue.empty(); });
        if (q->stopping)
            break;
        const Sound sound = q->queue.front();
        q->queue.pop_front();
        guard.unlock();
        if (!context && ca.loaded() && ca.create(&context) == CA_SUCCESS)
            ca.changeProps(context, CA_PROP_APPLICATION_NAME, "Tessel", CA_PROP_APPLICATION_ID,
                           "org.merrow.tessel", nullptr);
        // Without a sound server (or with CANBERRA_DRIVER=null) this fails quickly; the result
        // is of no use to anyone, so it is not looked at.
        if (context)
            ca.play(context, 0, CA_PROP_EVENT_ID, soundEventId(sound), CA_PROP_EVENT_DESCRIPTION,
                    soundDescription(sound), nullptr);
        guard.lock();
        ++q->handed;
        q->done.notify_all();
    }
    guard.unlock();
    if (context)
        ca.destroy(context);
    guard.lock();
    q->exited = true;
    q->done.notify_all();
}

class CanberraSounds final : public Sounds {
public:
    ~CanberraSounds() override
    {
        if (!worker_.joinable())
            return;
        std::unique_lock guard(q_->lock);
        q_->stopping = true;
        q_->wake.notify_all();
        // Quitting must not hang on a sound server that does not answer.
        const bool exited = q_->done.wait_for(guard, std::chrono::seconds(1), [&] { return q_->exited; });
        guard.unlock();
        if (exited)
            worker_.join();
        else
            worker_.detach();
    }

    void play(Sound sound) override
    {
        {
            std::lock_guard guard(q_->lock);
            // A stuck sound server must not let requests pile up; a sound late by seconds
            // is worth nothing anyway.
            if (q_->queue.size() >= 8)
                return;
            q_->queue.push_back(sound);
            ++q_->asked;
            if (!worker_.joinable())
                worker_ = std::thread(playLoop, q_);
        }
        q_->wake.notify_all();
    }

    bool flush(int timeoutMs) override
    {
        std::unique_lock guard(q_->lock);
        const unsigned long long target = q_->asked;
        return q_->done.wait_for(guard, std::chrono::milliseconds(timeoutMs),
                                 [&] { return q_->handed >= target; });
    }

private:
    std::shared_ptr<SoundQueue> q_ = std::make_shared<SoundQueue>();
    std::thread worker_; // started by the first sound
};

} // namespace

Sounds &systemSounds()
{
    static CanberraSounds sounds;
    return sounds;
}
