# SPDX-License-Identifier: GPL-3.0-or-later
# The free amount field's parser of the donation window.
tessel_add_fuzzer(donate_amount_fuzz donate_amount_fuzz.cpp)
