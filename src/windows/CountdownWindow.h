// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

#include <functional>

class QLabel;

// The seconds left before a delayed capture, in a small window near the pointer. A click on
// it, or Esc while the pointer is over it (it takes the keys then, and only then, so the
// window the user is about to capture keeps its focus), cancels. The capture hides it and
// waits until it is off the screen before grabbing, so it is never in the picture.
class CountdownWindow : public QWidget {
    Q_OBJECT
public:
    explicit CountdownWindow(std::function<void()> cancel);

    void setSecondsLeft(int seconds);
    int secondsLeft() const { return seconds_; }
    // Shows the window beside the pointer, kept inside the screen it is on.
    void showNearPointer();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void enterEvent(QEnterEvent *event) override;

private:
    std::function<void()> cancel_;
    QLabel *number_ = nullptr;
    int seconds_ = 0;
};
