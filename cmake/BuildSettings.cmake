# SPDX-License-Identifier: GPL-3.0-or-later
# Build settings: addresses, the maker's lines and the donation account. The defaults are
# placeholders under the reserved .example domain so nothing fake reaches a real host;
# a packager sets the real values with -D.
set(TESSEL_PRODUCT_URL "https://orvane.example/tsel" CACHE STRING "Product page")
set(TESSEL_FAMILY_URL "https://orvane.example/" CACHE STRING "The maker's page of tools")
set(TESSEL_AUTHOR_URL "https://darvik.example/about" CACHE STRING "The author's about page")
set(TESSEL_FEEDBACK_MAIL "feedback@orvane.example" CACHE STRING "Feedback mail address")
set(TESSEL_MAKER_HOME_URL "https://orvane.example/" CACHE STRING "The maker's home page")
set(TESSEL_MAKER_HANDLE "darvik" CACHE STRING "The maker's handle in credit lines")
set(TESSEL_FAMILY_SHORT "orvane.example" CACHE STRING "Short address of the maker's site")
set(TESSEL_AUTHOR_SHORT "darvik.example" CACHE STRING "Short address of the author's site")
set(TESSEL_CREDIT_TAGLINE "Công cụ nhỏ, làm một việc cho thật tốt." CACHE STRING "About credits: tagline")
set(TESSEL_CREDIT_BRAND "Orvane" CACHE STRING "About credits: brand line")
set(TESSEL_CREDIT_AUTHOR "by Darvik" CACHE STRING "About credits: author line")
set(TESSEL_NOTICES_URL "https://orvane.example/notices.json" CACHE STRING "Notice feed (https only)")
set(TESSEL_EULA_URL "https://orvane.example/tsel/eula" CACHE STRING "Terms of use page")
set(TESSEL_PRIVACY_URL "https://orvane.example/tsel/privacy" CACHE STRING "Privacy page")
set(TESSEL_SITE_NAME "orvane.example" CACHE STRING "The maker's site, as plain text")
# The package's maintainer ("Name <mail>", Debian's Maintainer and the changelog's signature),
# its home page (Debian's Homepage, AppStream's url) and where the README's two pictures
# (docs/overlay.png, docs/settings.png) are published, for AppStream's screenshots.
set(TESSEL_PACKAGE_MAINTAINER "Orvane <packages@orvane.example>" CACHE STRING "Package maintainer, as Name <mail>")
set(TESSEL_PACKAGE_HOMEPAGE "https://orvane.example/tsel" CACHE STRING "Package home page")
set(TESSEL_SCREENSHOTS_URL "https://orvane.example/tsel/screenshots" CACHE STRING "Folder holding overlay.png and settings.png")
set(TESSEL_DONATE_BANK_NAME "Ngân hàng Ví dụ" CACHE STRING "Donation: bank display name")
set(TESSEL_DONATE_BANK_BIN "970400" CACHE STRING "Donation: six-digit bank BIN")
set(TESSEL_DONATE_ACCOUNT_NUMBER "0123456789" CACHE STRING "Donation: account number")
set(TESSEL_DONATE_ACCOUNT_HOLDER "NGUYEN VAN A" CACHE STRING "Donation: account holder")
set(TESSEL_DONATE_TRANSFER_NOTE "Ung ho Tessel" CACHE STRING "Donation: transfer note")

if(NOT TESSEL_NOTICES_URL MATCHES "^https://")
  message(FATAL_ERROR "TESSEL_NOTICES_URL must be an https:// address, got '${TESSEL_NOTICES_URL}'")
endif()

# Every payload element value must stay below 100 UTF-8 bytes (two-digit lengths); a value
# that does not fit is refused here, never cut. string(LENGTH) counts bytes. The groups that
# hold the settings are 38 = 00 10 A000000727, 01 LL {00 06 BIN, 01 LL NUMBER}, 02 08 QRIBFTTA
# and 62 = 08 LL NOTE; each of them contains the values inside it, so they are the limits.
string(LENGTH "${TESSEL_DONATE_BANK_BIN}" _bin_len)
string(LENGTH "${TESSEL_DONATE_ACCOUNT_NUMBER}" _acc_len)
string(LENGTH "${TESSEL_DONATE_TRANSFER_NOTE}" _note_len)
if(NOT TESSEL_DONATE_BANK_BIN MATCHES "^[0-9][0-9][0-9][0-9][0-9][0-9]$")
  message(FATAL_ERROR "TESSEL_DONATE_BANK_BIN must be six digits, got '${TESSEL_DONATE_BANK_BIN}'")
endif()
math(EXPR _account_group "4 + ${_bin_len} + 4 + ${_acc_len}")
math(EXPR _merchant "4 + 10 + 4 + ${_account_group} + 4 + 8")
math(EXPR _additional "4 + ${_note_len}")
if(_merchant GREATER_EQUAL 100)
  math(EXPR _acc_max "${_acc_len} - (${_merchant} - 99)")
  message(FATAL_ERROR "TESSEL_DONATE_ACCOUNT_NUMBER is ${_acc_len} bytes: the VietQR merchant account "
    "group holding it would be ${_merchant} bytes, over the 99 that two-digit lengths allow. "
    "Use at most ${_acc_max} bytes.")
endif()
if(_additional GREATER_EQUAL 100)
  message(FATAL_ERROR "TESSEL_DONATE_TRANSFER_NOTE is ${_note_len} bytes in UTF-8: the VietQR additional "
    "data group holding it would be ${_additional} bytes, over the 99 that two-digit lengths allow. "
    "Use at most 95 bytes (letters with Vietnamese marks take 2 or 3 bytes each).")
endif()

configure_file(${CMAKE_CURRENT_LIST_DIR}/BuildSettings.h.in ${CMAKE_CURRENT_BINARY_DIR}/generated/BuildSettings.h @ONLY)
