// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>

class DonateView;

// The donation window: the panel with the free amount field, a thank-you line and the
// credit label. Closing only hides it, so the chosen amount is still there next time.
class DonateWindowController {
public:
    DonateWindowController();
    ~DonateWindowController();
    DonateWindowController(const DonateWindowController &) = delete;
    DonateWindowController &operator=(const DonateWindowController &) = delete;

    QWidget *window() const { return window_.get(); }
    DonateView *view() const { return view_; }

    // Centres the window on the screen, shows it in front and gives it the keyboard.
    void show();

private:
    std::unique_ptr<QWidget> window_;
    DonateView *view_ = nullptr;
};
