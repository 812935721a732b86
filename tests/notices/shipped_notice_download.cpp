// SPDX-License-Identifier: GPL-3.0-or-later
// The feed download exactly as the program ships it: test builds compile the library's copy
// with a loopback-only redirect check in place of Qt's policy, so this copy, linked into the
// redirect test ahead of the library's, keeps the real one.
#ifdef TESSEL_LOOPBACK_DOWNLOADS_ONLY
#error "the shipped download must be compiled without the test build's loopback-only rule"
#endif
#include "notices/NoticeDownload.cpp"
