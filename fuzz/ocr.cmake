# SPDX-License-Identifier: GPL-3.0-or-later
# `tessel --read-text` on any file: the image decoder with its size guard, the preparation,
# the layout, the code reader and Tesseract.
tessel_add_fuzzer(read_text_fuzz read_text_fuzz.cpp)
target_link_libraries(read_text_fuzz PRIVATE tessel_ocr)
