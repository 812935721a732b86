// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/HeapPolicy.h"

#include <cstdlib>
#include <cstring>
#include <malloc.h>

namespace HeapPolicy {

namespace {

bool setFromEnvironment()
{
    if (std::getenv("MALLOC_MMAP_THRESHOLD_"))
        return true;
    const char *tunables = std::getenv("GLIBC_TUNABLES");
    return tunables && std::strstr(tunables, "glibc.malloc.mmap_threshold");
}

} // namespace

void install()
{
    if (setFromEnvironment())
        return;
    // A fixed value also turns off glibc's climbing threshold (and its trim threshold's).
    mallopt(M_MMAP_THRESHOLD, int(largeBlockBytes));
}

void trim()
{
    malloc_trim(0);
}

} // namespace HeapPolicy
