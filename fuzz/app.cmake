# SPDX-License-Identifier: GPL-3.0-or-later
# The preferences file as read back: every typed reader and the output folder.
tessel_add_fuzzer(preferences_fuzz preferences_fuzz.cpp)
# Random values of every kept type written, then read back from the file.
tessel_add_fuzzer(preferences_roundtrip_fuzz preferences_roundtrip_fuzz.cpp)
