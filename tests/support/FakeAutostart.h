// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Autostart.h"

// An autostart entry whose status the test sets, and that can refuse every change.
class FakeAutostart : public Autostart {
public:
    bool enabled = false;
    bool refuse = false;
    int changes = 0;
    bool isEnabled() const override { return enabled; }
    bool setEnabled(bool on, QString *error) override
    {
        ++changes;
        if (refuse) {
            if (error)
                *error = QStringLiteral("refused by the test");
            return false;
        }
        enabled = on;
        return true;
    }
};
