// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/DonationAccount.h"

#include "BuildSettings.h"

// Decodes the build's UTF-8 strings into an account; the initialisers are positional, so they must
// keep the order of the struct's fields.
DonationAccount DonationAccount::configured()
{
    return DonationAccount{
        QString::fromUtf8(build::donateBankName),      QString::fromUtf8(build::donateBankBin),
        QString::fromUtf8(build::donateAccountNumber), QString::fromUtf8(build::donateAccountHolder),
        QString::fromUtf8(build::donateTransferNote),
    };
}
