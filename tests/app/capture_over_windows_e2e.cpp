// SPDX-License-Identifier: GPL-3.0-or-later
// A capture started while windows of the program are open, on a real X server with real keys
// (xdotool): the alerts and dialogs that hold the input close, the pins and the other windows
// stay, and the overlay takes the keys (Esc closes it, not the alert).
#include "QtPrinters.h"
#include "Wait.h"
#include "app/AppDelegate.h"
#include "app/SessionPlatform.h"
#include "base/Preferences.h"
#include "export/Picture.h"
#include "overlay/OverlayController.h"
#include "overlay/OverlayWindow.h"
#include "overlay/PinWindow.h"
#include "platform/Platform.h"
#include "windows/PermissionAlert.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

bool xdotool(const QStringList &args)
{
    return QProcess::execute(QStringLiteral("xdotool"), args) == 0;
}

// The program's delegate with the real overlay, as the program puts them together.
class CaptureOverWindows : public testing::Test {
protected:
    Platform &platform = sessionPlatform();
    AppDelegate app{CommandLine{}, platform};

    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        CaptureBackend backend = app.captureBackend();
        backend.makeOverlay = [this](const Grab &grab, QScreen *screen) -> std::unique_ptr<CaptureOverlay> {
            return std::make_unique<OverlayController>(grab, screen, platform, Preferences::standard());
        };
        app.setCaptureBackend(backend);
    }

    // A capture; true once its overlay is on screen with the keys.
    bool capture()
    {
        app.startCapture();
        return waitFor(
            [&] {
                auto *overlay = dynamic_cast<OverlayController *>(app.currentOverlay());
                return overlay && overlay->window()->isVisible() && overlay->window()->hasKeys();
            },
            10000);
    }

    // Esc, typed on the X server: true when it closed the overlay.
    bool escapeClosesTheOverlay()
    {
        return xdotool({QStringLiteral("key"), QStringLiteral("Escape")}) &&
               waitFor([&] { return app.currentOverlay() == nullptr; }, 5000);
    }
};

// The alert of a folder that could not be opened (modal, as message boxes are), a save dialog
// and a question over it; a pin and a plain window beside them.
TEST_F(CaptureOverWindows, AlertsAndDialogsCloseThePinAndOtherWindowsStayAndEscReachesTheOverlay)
{
    auto *alert = new QMessageBox(QMessageBox::Warning, QStringLiteral("Tessel"),
                                  QStringLiteral("Không mở được thư mục /tmp/x."));
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setObjectName(QStringLiteral("folderOpenFailed"));
    alert->show();
    QPointer<QMessageBox> alertSeen(alert);

    QWidget plain;
    plain.setWindowTitle(QStringLiteral("Tessel · Thông báo"));
    plain.resize(300, 200);
    plain.show();
    QImage pixels(120, 80, QImage::Format_RGB32);
    pixels.fill(Qt::darkCyan);
    PinWindow *pin = PinBoard::application(platform.clipboard()).pin(Picture::render(pixels, {}).value(), 1,
                                                                   QPoint(600, 400));
    ASSERT_NE(pin, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(alert));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(pin));
    ASSERT_EQ(QApplication::activeModalWidget(), alert);

    ASSERT_TRUE(capture()) << "no overlay with the keys";
    EXPECT_TRUE(!alertSeen || !alertSeen->isVisible()) << "the modal alert is still up";
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(pin->isVisible()) << "pins stay";
    EXPECT_TRUE(plain.isVisible()) << "windows that hold no input stay";
    EXPECT_TRUE(escapeClosesTheOverlay()) << "Esc went elsewhere";
    EXPECT_TRUE(pin->isVisible());
    PinBoard::application(platform.clipboard()).closeAll();
}

// A dialog in its own event loop (the save dialog, and over it the question about its name),
// as the capture's request arrives inside that loop: both close, innermost first, and the
// overlay takes the keys once the loops have returned.
TEST_F(CaptureOverWindows, NestedModalDialogsCloseAndTheOverlayTakesTheKeys)
{
    bool inner = false, captured = false, closed = false;
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    QTimer::singleShot(200, [&] {
        QMessageBox question(QMessageBox::Question, QStringLiteral("Tessel"), QStringLiteral("Lưu thành a.png?"),
                             QMessageBox::Ok | QMessageBox::Cancel, &dialog);
        QTimer::singleShot(200, [&] {
            inner = QApplication::activeModalWidget() == &question;
            captured = capture();
            closed = captured && escapeClosesTheOverlay();
            // Whatever the capture left open goes now, so a failure ends the test.
            question.reject();
            dialog.reject();
        });
        question.exec();
    });
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    waitFor([&] { return closed; }, 15000);
    EXPECT_TRUE(inner);
    EXPECT_TRUE(captured) << "no overlay with the keys";
    EXPECT_TRUE(closed) << "Esc went elsewhere";
}

// The alert of a failed grab (modal, in its own event loop, above other windows): the next
// capture closes it as its close button would.
TEST_F(CaptureOverWindows, TheGrabFailureAlertClosesForTheNextCapture)
{
    bool captured = false, closed = false;
    QTimer::singleShot(300, [&] {
        captured = capture();
        closed = captured && escapeClosesTheOverlay();
        PermissionAlert::closeOpen(); // whatever the capture left open, so a failure ends the test
    });
    explainPermission(Platform::GrabAdvice{QStringLiteral("Không đọc được ảnh màn hình từ máy chủ X (test)."),
                                           QString(), true, {}});
    waitFor([&] { return closed; }, 15000);
    EXPECT_TRUE(captured);
    EXPECT_TRUE(closed);
}

} // namespace
