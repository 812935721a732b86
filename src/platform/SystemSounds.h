// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "export/Sounds.h"

// The freedesktop sound-theme event that plays the sound.
const char *soundEventId(Sound sound);

// The desktop's sound theme through libcanberra. One context for the process, created on
// first use on a worker thread of its own: opening the sound server may take a while
// (or fail), and the main thread never waits for it.
Sounds &systemSounds();
