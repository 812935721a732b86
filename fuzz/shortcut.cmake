# SPDX-License-Identifier: GPL-3.0-or-later
# The shortcut as built from the stored "hotkey.code" and "hotkey.mods".
tessel_add_fuzzer(shortcut_saved_fuzz shortcut_saved_fuzz.cpp)
