// SPDX-License-Identifier: GPL-3.0-or-later
// The controller of one capture, offscreen, with a frozen screen whose pixels name their
// own position, so crops can be checked pixel by pixel.
#include "app/SessionPlatform.h"
#include "overlay/OverlayController.h"

#include "base/Log.h"
#include "base/Preferences.h"
#include "overlay/AnnotationToolbar.h"
#include "overlay/BackdropView.h"
#include "overlay/GuideView.h"
#include "overlay/OverlayWindow.h"
#include "overlay/CanvasView.h"
#include "platform/NullPlatform.h"
#include "overlay/SaveFailureNote.h"
#include "export/ImageMimeData.h"

#include "Events.h"
#include "Printers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Pixel (x, y) holds x in red and green's low bits, y in blue's: unique for images up to 4096.
QRgb positionColour(int x, int y)
{
    return qRgb(x & 0xff, ((x >> 8) & 0x0f) | ((y >> 4) & 0xf0), y & 0xff);
}

QImage namedPixels(QSize pixels)
{
    QImage img(pixels, QImage::Format_RGB32);
    for (int y = 0; y < pixels.height(); ++y) {
        QRgb *row = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < pixels.width(); ++x)
            row[x] = positionColour(x, y);
    }
    return img;
}

QString logText()
{
    QFile f(appLogPath());
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

class Controller : public testing::Test {
protected:
    QScreen *screen = QGuiApplication::primaryScreen();
    QSize points = screen->geometry().size();
    std::unique_ptr<OverlayController> overlay;
    int closes = 0;

    void make(int scale = 1)
    {
        overlay = std::make_unique<OverlayController>(namedPixels(points * scale), screen, sessionPlatform(),
                                                      Preferences::standard());
        overlay->onClose = [this] { ++closes; };
    }

    BackdropView *backdrop() const { return overlay->backdrop(); }
    QPointF at(qreal x, qreal y) const { return {x, points.height() - y}; }
};

TEST_F(Controller, PresentShowsTheWindowOverTheScreenAndLogs)
{
    make();
    overlay->present();
    EXPECT_TRUE(overlay->window()->isVisible());
    EXPECT_EQ(overlay->window()->geometry(), screen->geometry());
    EXPECT_EQ(backdrop()->size(), points);
    EXPECT_TRUE(backdrop()->guides()->state().pointer); // the read-out shows before any move
    EXPECT_TRUE(logText().contains(QStringLiteral("overlay shown key=")));
    EXPECT_TRUE(logText().contains(QStringLiteral(" active=")));
}

// A session where, as on Wayland, the pointer is unknown until it moves over one of our
// windows.
class PointerlessPlatform : public NullPlatform {
public:
    bool knowsPointer() const override { return false; }
};

struct UnknownPointerCase {
    const char *name;
    std::optional<QPoint> lastSeen; // from the screen's corner, in points
    std::optional<QPointF> seed;    // Qt's view space; none: the middle of the screen
};

void PrintTo(const UnknownPointerCase &c, std::ostream *os)
{
    *os << c.name;
}

class UnknownPointer : public Controller, public testing::WithParamInterface<UnknownPointerCase> {};

// The hint, the crosshair and the read-out show the moment the overlay opens, before any
// pointer event: where the pointer was last seen, else in the middle of the screen.
TEST_P(UnknownPointer, PresentShowsTheGuidesWhereThePointerWasLastSeen)
{
    const UnknownPointerCase &c = GetParam();
    PointerlessPlatform platform;
    if (c.lastSeen)
        platform.notePointer(screen->geometry().topLeft() + *c.lastSeen);
    overlay = std::make_unique<OverlayController>(namedPixels(points), screen, platform, Preferences::standard());
    overlay->present();
    const QPointF seed = c.seed.value_or(QPointF(points.width(), points.height()) / 2);
    for (BackdropView *view : overlay->backdrops()) {
        const GuideState g = view->guides()->state();
        ASSERT_TRUE(g.pointer) << "no crosshair before the pointer moved";
        EXPECT_EQ(*g.pointer, view->toOverlay(seed));
        EXPECT_TRUE(g.hint);
        EXPECT_TRUE(g.magnifier);
    }
    overlay.reset();
}

INSTANTIATE_TEST_SUITE_P(
    Seeds, UnknownPointer,
    testing::Values(UnknownPointerCase{"neverSeenTheMiddle", std::nullopt, std::nullopt},
                    UnknownPointerCase{"seenOnTheScreen", QPoint(300, 200), QPointF(300, 200)},
                    UnknownPointerCase{"seenOnTheCorner", QPoint(0, 0), QPointF(0, 0)},
                    UnknownPointerCase{"seenOffEveryScreenTheMiddle", QPoint(-4000, 50), std::nullopt}),
    [](const testing::TestParamInfo<UnknownPointerCase> &i) { return std::string(i.param.name); });

// The place one overlay last saw the pointer, over the backdrop or over the canvas inside it,
// is where the next one opens its guides.
TEST_F(Controller, TheNextOverlayOpensItsGuidesWhereThisOneLastSawThePointer)
{
    PointerlessPlatform platform;
    overlay = std::make_unique<OverlayController>(namedPixels(points), screen, platform, Preferences::standard());
    overlay->present();
    events::hover(backdrop(), QPointF(40, 30));
    overlay->beginAnnotating(QRectF(100, 100, 300, 200));
    ASSERT_NE(overlay->canvas(), nullptr);
    events::hover(overlay->canvas(), QPointF(25, 35));
    const QPointF last = QPointF(overlay->canvas()->mapTo(backdrop(), QPoint(25, 35)));
    events::key(backdrop(), Qt::Key_Escape);
    overlay.reset();

    overlay = std::make_unique<OverlayController>(namedPixels(points), screen, platform, Preferences::standard());
    overlay->present();
    const GuideState g = backdrop()->guides()->state();
    ASSERT_TRUE(g.pointer);
    EXPECT_EQ(*g.pointer, backdrop()->toOverlay(last));
    EXPECT_TRUE(g.hint);
    overlay.reset();
}

TEST_F(Controller, EscapeRightClickAndAPlainClickEachCloseOnce)
{
    for (int way = 0; way < 3; ++way) {
        closes = 0;
        make();
        overlay->present();
        if (way == 0) {
            // Before a selection a letter means nothing; Esc closes.
            events::key(backdrop(), Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
            EXPECT_EQ(closes, 0);
            events::key(backdrop(), Qt::Key_Escape);
        }
        else if (way == 1)
            events::press(backdrop(), at(50, 50), Qt::NoModifier, Qt::RightButton);
        else {
            events::press(backdrop(), at(50, 50));
            events::release(backdrop(), at(50, 50));
        }
        EXPECT_EQ(closes, 1) << "way " << way;
        EXPECT_FALSE(overlay->window()->isVisible());
        overlay->dismiss(); // the delegate's own dismissal after a close does nothing more
        EXPECT_EQ(closes, 1);
    }
}

TEST_F(Controller, MostlyOffScreenSelectionClosesInsteadOfOpening)
{
    make();
    overlay->present();
    overlay->beginAnnotating(QRectF(-100, 50, 102.5, 300));
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(backdrop()->selection());
}

TEST_F(Controller, FractionalSelectionIsRoundedOutward)
{
    make();
    overlay->present();
    overlay->beginAnnotating(QRectF(10.4, 20.6, 100.2, 50.1));
    EXPECT_EQ(closes, 0);
    EXPECT_EQ(backdrop()->selection(), QRectF(10, 20, 101, 51));
    EXPECT_EQ(backdrop()->guides()->state().handles, QRectF(10, 20, 101, 51));
}

TEST_F(Controller, CropTakesThePixelsUnderTheRectangleAtTheScreensDensity)
{
    for (int scale : {1, 2}) {
        make(scale);
        const QRectF r(50, 75, 700, 450);
        const QImage cut = overlay->session().crop(r);
        ASSERT_EQ(cut.size(), QSize(700, 450) * scale);
        EXPECT_EQ(cut.deviceIndependentSize(), QSizeF(700, 450));
        // The crop's top-left pixel sits under the rectangle's top edge, which is its
        // maximum y in overlay space.
        const int top = int((points.height() - (r.y() + r.height())) * scale);
        EXPECT_EQ(cut.pixel(0, 0), positionColour(50 * scale, top));
        EXPECT_EQ(cut.pixel(cut.width() - 1, cut.height() - 1),
                  positionColour(750 * scale - 1, top + 450 * scale - 1));
    }
}

// Every connection has the controller as its context: a toolbar that outlives it (here taken
// out of the backdrop first) reaches no one, and the key-window retry finds nothing either.
TEST_F(Controller, SignalsReachNoOneOnceTheControllerIsGone)
{
    make();
    overlay->present();
    overlay->beginAnnotating(QRectF(100, 100, 300, 200));
    QPointer<AnnotationToolbar> bar = overlay->toolbar();
    ASSERT_TRUE(bar);
    bar->setParent(nullptr);
    overlay.reset();
    ASSERT_TRUE(bar);
    for (QToolButton *b : {bar->undoButton(), bar->pinButton(), bar->cancelButton(), bar->copyButton(),
                           bar->saveButton(), bar->customColorButton()})
        b->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(closes, 0);
    delete bar;
}

// The clipboard and the sounds of a capture whose quick save fails.
class RecordingClipboard : public Clipboard {
public:
    std::unique_ptr<QMimeData> contents;
    void setContents(QMimeData *data) override { contents.reset(data); }
};

class RecordingSounds : public Sounds {
public:
    QStringList played;
    void play(Sound sound) override { played << (sound == Sound::pop ? "pop" : "beep"); }
    bool flush(int) override { return true; }
};

struct FailedSaveCase {
    const char *name;
    QRectF selection; // overlay space: the toolbar goes below it, or above it at the bottom
    bool noteBelowToolbar;
};

class FailedQuickSave : public Controller, public testing::WithParamInterface<FailedSaveCase> {};

// Space with an output folder under a dangling link: no file, so the capture stays open with
// the reason beside the toolbar, away from the selection; the PNG is on the clipboard and no
// sound says otherwise. Return then saves it elsewhere and closes.
TEST_P(FailedQuickSave, TheOverlayStaysOpenWithTheReasonBesideTheToolbar)
{
    const FailedSaveCase &c = GetParam();
    QTemporaryDir dir;
    Preferences prefs(dir.filePath(QStringLiteral("Tessel.conf")));
    const QString link = dir.filePath(QStringLiteral("Pictures"));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("gone")), link));
    prefs.setFolderUrl(PrefKey::outputDir, QUrl::fromLocalFile(link + QStringLiteral("/Annotated")));
    RecordingClipboard clipboard;
    RecordingSounds sounds;
    QString asked;
    Exporter::Services services;
    services.clipboard = &clipboard;
    services.sounds = &sounds;
    services.askSavePath = [&](const QString &, const QString &name) {
        asked = name;
        return std::optional(dir.filePath(QStringLiteral("elsewhere.png")));
    };
    overlay = std::make_unique<OverlayController>(namedPixels(points), screen, sessionPlatform(), prefs, services);
    overlay->onClose = [this] { ++closes; };
    overlay->present();
    overlay->beginAnnotating(c.selection);
    ASSERT_NE(overlay->toolbar(), nullptr);

    overlay->perform(Command::of(Command::Kind::exportImage));

    EXPECT_EQ(closes, 0);
    EXPECT_TRUE(overlay->window()->isVisible());
    EXPECT_TRUE(sounds.played.isEmpty()) << sounds.played.join(' ').toStdString();
    ASSERT_TRUE(clipboard.contents);
    EXPECT_FALSE(clipboard.contents->data(ImageMimeData::pngType).isEmpty());
    ASSERT_TRUE(overlay->session().saveFailure().has_value());
    EXPECT_EQ(overlay->session().saveFailure()->cause, SaveFailure::Cause::danglingLink);
    EXPECT_EQ(overlay->session().saveFailure()->where, link);
    SaveFailureNote *note = overlay->saveFailureNote();
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(note->fullText(), SaveFailureNote::message(*overlay->session().saveFailure()));
    EXPECT_TRUE(note->text().contains(QStringLiteral("Pictures"))) << note->text().toStdString();
    EXPECT_EQ(note->text().count(QLatin1Char('\n')), 0) << "one line";
    // Beside the toolbar: next to it, not over it, on the screen.
    const QRect bar = overlay->toolbar()->geometry(), line = note->geometry();
    EXPECT_FALSE(bar.intersects(line));
    EXPECT_TRUE(backdrop()->rect().contains(line));
    EXPECT_EQ(line.right(), bar.right());
    EXPECT_EQ(c.noteBelowToolbar ? line.top() - bar.bottom() - 1 : bar.top() - line.bottom() - 1, 4);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("Tessel.conf")});

    // Return: the save dialog, the file where the user chose, the overlay gone.
    overlay->perform(Command::of(Command::Kind::saveAs));
    QCoreApplication::processEvents();
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(asked.startsWith(QStringLiteral("merrow-")));
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("elsewhere.png"))).size() > 0);
    EXPECT_EQ(sounds.played, QStringList{"pop"});
}

INSTANTIATE_TEST_SUITE_P(Places, FailedQuickSave,
                         testing::Values(FailedSaveCase{"toolbarBelow", QRectF(100, 400, 500, 250), true},
                                         FailedSaveCase{"toolbarAboveAtTheBottom", QRectF(100, 2, 500, 250), false}),
                         [](const testing::TestParamInfo<FailedSaveCase> &i) { return std::string(i.param.name); });

} // namespace
