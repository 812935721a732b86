// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>

// How the process's heap treats the large buffers of a capture (the frozen image's copies,
// the export's bands, the PNG), so the idle program goes back to its size before a capture.
namespace HeapPolicy {

// Blocks of this size and more get a mapping of their own, given back to the system when
// freed. glibc's own threshold starts at the same 128 KiB but climbs to the largest block
// freed so far (up to 32 MiB): after one 4K export every later band buffer lands on the
// heap, whose free pages stay resident.
inline constexpr std::size_t largeBlockBytes = 128 * 1024;

// Fixes the threshold at largeBlockBytes, unless the environment already sets glibc's
// tunable or MALLOC_MMAP_THRESHOLD_ (a person measuring another value). Call first in main,
// before threads start.
void install();

// Gives the free pages of every heap arena back to the system (malloc_trim). A few
// milliseconds at most; call when a capture's buffers have gone.
void trim();

} // namespace HeapPolicy
