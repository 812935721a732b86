# SPDX-License-Identifier: GPL-3.0-or-later
# The notice feed reader and the notice cache decoder.
tessel_add_fuzzer(notices_parse_fuzz notices_parse_fuzz.cpp)
tessel_add_fuzzer(notices_cache_fuzz notices_cache_fuzz.cpp)
