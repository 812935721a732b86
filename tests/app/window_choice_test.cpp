// SPDX-License-Identifier: GPL-3.0-or-later
// Window mode where the desktop lists no windows (Wayland): the delegate asks the desktop's
// own choice of a window, and the picture the user chose is the capture, straight to its
// output or through an editor window; a closed dialog is Cancelled, a desktop without a
// choice NotPossible. The portal's side is tests/app/wayland-desktops-e2e.sh weston-window.
#include "TestPlatform.h"
#include "Wait.h"
#include "app/AppDelegate.h"
#include "base/Preferences.h"
#include "editor/EditorWindow.h"
#include "editor/Editors.h"

#include <QApplication>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>

namespace {

// The null platform with a desktop dialog that answers what the test says.
class ChoosingPlatform : public TestPlatform {
public:
    // False stands for a desktop with no window dialog of its own. The value is read at the time
    // of the call, so a test can change it between captures.
    bool offers = true;
    ChosenPicture answer;
    // Counts the calls to chooseWindow, so a test can tell a refusal made before the dialog from
    // one made after it.
    int asked = 0;

    bool offersWindowChoice() const override { return offers; }
    void chooseWindow(std::function<void(ChosenPicture)> done) override
    {
        ++asked;
        // The answer arrives from the event loop, after chooseWindow has returned, as a real
        // dialog's would. It is copied here, so a test that sets answer for its next capture
        // cannot change one already under way.
        QTimer::singleShot(0, [done = std::move(done), a = answer] { done(a); });
    }
};

// The red block sits off centre on an odd-sized picture, so a flipped, cropped or scaled copy does
// not compare equal.
QImage windowPicture()
{
    QImage image(173, 91, QImage::Format_RGB32);
    image.fill(QColor(30, 120, 70));
    // The temporary painter is destroyed at the end of this statement, so painting has ended
    // before the image is returned.
    QPainter(&image).fillRect(20, 10, 50, 40, QColor(200, 40, 40));
    return image;
}

class WindowChoiceTest : public testing::Test {
protected:
    // Members are built in this order and destroyed in reverse: the folder outlives the
    // preferences kept in it, and the platform outlives the delegate that is given it.
    QTemporaryDir dir;
    Preferences prefs{dir.filePath(QStringLiteral("Tessel.conf"))};
    ChoosingPlatform platform;
    AppDelegate appDelegate{CommandLine{}, platform};

    // Runs one window capture to its end: starts it, then turns the event loop until the callback
    // has filled the outcome or 5 seconds are over.
    AppDelegate::CaptureOutcome capture(CaptureOptions options)
    {
        options.mode = CaptureOptions::Mode::window;
        std::optional<AppDelegate::CaptureOutcome> outcome;
        appDelegate.startCaptureWith(options, [&](const AppDelegate::CaptureOutcome &o) { outcome = o; });
        waitFor([&] { return outcome.has_value(); }, 5000);
        // A timeout becomes an outcome with the error "no answer", so the caller's comparison
        // fails with a readable text instead of reading an empty optional.
        return outcome.value_or(AppDelegate::CaptureOutcome{QStringLiteral("no answer"), {}, {}, {}, {}});
    }
    EditorWindow *openEditor()
    {
        waitFor([&] { return !appDelegate.editors()->windows().isEmpty(); }, 5000);
        // value(0) gives a null pointer for an empty list, so a caller must check the result after
        // a timeout.
        return appDelegate.editors()->windows().value(0);
    }
};

TEST_F(WindowChoiceTest, WithoutEditTheChosenPictureIsTheOutputAndFailuresAreNamed)
{
    struct Case {
        const char *name;
        bool offers;
        Platform::ChosenPicture answer;
        const char *error; // empty: the picture is handed back
    };
    // The last row offers a good picture on a desktop without a choice: NotPossible must come from
    // offersWindowChoice, not from a missing picture. Rows two and three both carry a null image
    // and differ in the flag, which separates Cancelled from GrabFailed.
    const Case cases[] = {
        {"chosen", true, {windowPicture(), false, {}}, ""},
        {"dialog closed", true, {QImage(), true, QStringLiteral("cancelled")}, CaptureError::cancelled},
        {"portal failed", true, {QImage(), false, QStringLiteral("no answer in 3 s")}, CaptureError::grabFailed},
        {"no choice here", false, {windowPicture(), false, {}}, CaptureError::notPossible},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        platform.offers = c.offers;
        platform.answer = c.answer;
        // The platform is shared by the rows, so the count starts again for each one.
        platform.asked = 0;
        CaptureOptions options;
        options.noEdit = true;
        // With "-" the picture comes back as PNG bytes in the outcome, and no file is involved.
        options.output = QStringLiteral("-");
        const AppDelegate::CaptureOutcome outcome = capture(options);
        EXPECT_EQ(outcome.error, QLatin1String(c.error)) << outcome.message.toStdString();
        EXPECT_EQ(platform.asked, c.offers ? 1 : 0);
        if (*c.error == 0) {
            // The PNG reader may pick another pixel format, so the image is brought back to the
            // format of windowPicture() before the two are compared.
            const QImage handed = QImage::fromData(outcome.png, "PNG").convertToFormat(QImage::Format_RGB32);
            EXPECT_TRUE(handed == windowPicture()) << "the picture handed back is not the one chosen";
        }
        if (!c.offers)
            EXPECT_TRUE(outcome.message.contains(QLatin1String("not possible on this desktop"))) << outcome.message.toStdString();
        // Checked after failures too: a capture left open would get in the way of the next row.
        EXPECT_FALSE(appDelegate.isCapturing());
    }
}

// Marked up in the editor first: Space writes the file the caller named and the window goes;
// a window closed without Space is Cancelled.
TEST_F(WindowChoiceTest, InTheEditorSpaceWritesTheOutputAndClosingCancels)
{
    appDelegate.setEditors(std::make_unique<Editors>(platform, prefs));
    platform.answer = {windowPicture(), false, {}};
    const QString file = dir.filePath(QStringLiteral("window.png"));
    CaptureOptions options;
    // This test calls startCaptureWith itself, without the fixture's capture(), so it has to set
    // the mode.
    options.mode = CaptureOptions::Mode::window;
    options.output = file;

    std::optional<AppDelegate::CaptureOutcome> outcome;
    appDelegate.startCaptureWith(options, [&](const AppDelegate::CaptureOutcome &o) { outcome = o; });
    EditorWindow *editor = openEditor();
    ASSERT_NE(editor, nullptr) << "no editor on the chosen picture: " << (outcome ? outcome->message.toStdString() : "");
    EXPECT_FALSE(outcome) << "answered before the picture was marked up";
    EXPECT_TRUE(editor->session().image() == windowPicture());
    // The editor may be deleted while the loop below runs. The QPointer then turns null, where the
    // raw pointer would dangle.
    QPointer<EditorWindow> watched(editor);
    editor->perform(Command::of(Command::Kind::exportImage));
    // The answer and the end of the window are separate events, so the wait needs both before
    // either is checked.
    waitFor([&] { return outcome.has_value() && !watched; }, 5000);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->error, QString()) << outcome->message.toStdString();
    EXPECT_EQ(outcome->path, file);
    EXPECT_TRUE(QImage(file).convertToFormat(QImage::Format_RGB32) == windowPicture());
    EXPECT_FALSE(watched) << "the editor stays after Space";

    // Emptied so that a value seen later can only come from the second capture. The first editor
    // is gone by now, so openEditor() finds the new one at index 0.
    outcome.reset();
    appDelegate.startCaptureWith(options, [&](const AppDelegate::CaptureOutcome &o) { outcome = o; });
    editor = openEditor();
    ASSERT_NE(editor, nullptr);
    editor->perform(Command::of(Command::Kind::cancel));
    waitFor([&] { return outcome.has_value(); }, 5000);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->error, QLatin1String(CaptureError::cancelled));
}

} // namespace
