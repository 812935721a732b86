# The preferences file as read back: every typed reader and the output folder.
tessel_add_fuzzer(preferences_fuzz preferences_fuzz.cpp)
