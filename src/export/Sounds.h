// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The two system sounds of the program: the confirmation after a save and the alert beep.
enum class Sound {
    pop,  // a capture was copied and saved (freedesktop event "screen-capture")
    beep, // nothing to copy, or a save failed (freedesktop event "bell")
};

// Plays short sounds without ever making the caller wait.
class Sounds {
public:
    virtual ~Sounds() = default;

    // Asks for the sound and returns at once. A machine without audio plays nothing.
    virtual void play(Sound sound) = 0;
    // Waits up to timeoutMs until every sound asked for so far has been handed to the sound
    // server. True when that happened in time.
    virtual bool flush(int timeoutMs) = 0;
};
