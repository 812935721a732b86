// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The account that receives donations. The values come with the build (the TESSEL_DONATE_*
// cache variables); configure refuses values that would not fit in the payment code.
struct DonationAccount {
    QString bankName;      // shown above the account number
    QString bankBin;       // the bank's six-digit number in the interbank scheme
    QString accountNumber; // digits
    QString accountHolder; // the holder's name as the bank shows it
    QString transferNote;  // carried in the code; the banking app pre-fills it as the note

    // The account this build was configured with.
    static DonationAccount configured();

    bool operator==(const DonationAccount &) const = default;
};
