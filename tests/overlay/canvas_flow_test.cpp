// SPDX-License-Identifier: GPL-3.0-or-later
// The controller with the real canvas and toolbar, offscreen: the first selection opens the
// canvas in place, adjustments keep the marks where they are on screen, nudges, tool and
// colour choice, and the ways out. Input goes to whichever widget is under the point, so
// presses the canvas declines travel to the backdrop as they do on screen.
#include "app/SessionPlatform.h"
#include "overlay/OverlayController.h"

#include "base/Preferences.h"

#include "overlay/CanvasView.h"
#include "overlay/AnnotationToolbar.h"
#include "overlay/BackdropView.h"
#include "overlay/CreditLink.h"
#include "overlay/GuideView.h"
#include "overlay/OverlayWindow.h"
#include "overlay/ToolbarPlacement.h"

#include "Events.h"
#include "Printers.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

struct FakeClipboard : Clipboard {
    std::unique_ptr<QMimeData> data;
    void setContents(QMimeData *d) override { data.reset(d); }
};

struct FakeSounds : Sounds {
    QList<Sound> played;
    void play(Sound s) override { played << s; }
    bool flush(int) override { return true; }
};

class CanvasFlow : public testing::Test {
protected:
    QScreen *screen = QGuiApplication::primaryScreen();
    QSize points = screen->geometry().size();
    FakeClipboard clipboard;
    FakeSounds sounds;
    std::optional<QString> answer; // what the save dialog returns
    int dialogs = 0;
    std::function<void()> duringDialog;
    // Each save the overlay's exporter told of: the file and the pixels it was given.
    QList<std::pair<QString, QImage>> told;
    std::unique_ptr<OverlayController> overlay;
    int closes = 0;

    void SetUp() override
    {
        QImage shot(points, QImage::Format_RGB32);
        shot.fill(QColor(40, 90, 140));
        Exporter::Services services;
        services.clipboard = &clipboard;
        services.sounds = &sounds;
        services.askSavePath = [this](const QString &, const QString &) {
            ++dialogs;
            if (duringDialog)
                duringDialog();
            return answer;
        };
        services.saved = [this](const QString &path, const Picture &picture) {
            told.append({path, picture.image});
        };
        overlay = std::make_unique<OverlayController>(shot, screen, sessionPlatform(), Preferences::standard(),
                                                      services);
        overlay->onClose = [this] { ++closes; };
        overlay->present();
    }

    QPointF centre() const { return {points.width() / 2.0, points.height() / 2.0}; }
    QRectF s0() const { return {centre().x() - 350, centre().y() - 225, 700, 450}; }
    CanvasView *canvas() const { return overlay->canvas(); }
    BackdropView *backdrop() const { return overlay->backdrop(); }

    // The widget a real press at p (overlay space) lands on, and p in its own Qt space.
    std::pair<QWidget *, QPointF> target(QPointF p) const
    {
        const QPointF view = backdrop()->toView(p);
        QWidget *w = backdrop()->childAt(view.toPoint());
        if (!w)
            w = backdrop();
        return {w, w->mapFrom(backdrop(), view)};
    }

    // A press, drags and a release as the window system delivers them: the moves and the
    // release go to the widget that got the press, at its own positions.
    void dragAlong(const QList<QPointF> &path, Qt::KeyboardModifiers mods = Qt::NoModifier,
                   std::function<void(int)> afterStep = {})
    {
        auto [w, pos] = target(path.first());
        QPointer<QWidget> receiver(w);
        auto local = [&](QPointF p) { return receiver->mapFrom(backdrop(), backdrop()->toView(p)); };
        events::press(receiver, pos, mods);
        for (int i = 1; i < path.size(); ++i) {
            events::drag(receiver, local(path[i]), mods);
            if (afterStep)
                afterStep(i);
        }
        events::release(receiver, local(path.last()));
    }

    void openCanvas()
    {
        dragAlong({s0().topLeft(), s0().bottomRight()});
        ASSERT_TRUE(canvas());
    }

    AnnotationDocument &doc() const { return overlay->session().document(); }
    const QList<Annotation> &marks() const { return doc().marks(); }

    // A stroke on the canvas in its own (y-down) coordinates, as the canvas's mouse events.
    void stroke(QPointF from, QPointF by)
    {
        events::press(canvas(), from);
        events::drag(canvas(), from + by / 2);
        events::drag(canvas(), from + by);
        events::release(canvas(), from + by);
    }
    void click(QPointF at)
    {
        events::press(canvas(), at);
        events::release(canvas(), at);
    }

    QPointF firstPoint() const { return marks().first().points.first(); }

    void key(int qtKey, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString &text = {})
    {
        // Where Qt delivers a key: the focused widget, or the window when none is.
        QWidget *focus = overlay->window()->focusWidget();
        events::key(focus ? focus : overlay->window(), qtKey, mods, text);
    }
};

TEST_F(CanvasFlow, FirstSelectionOpensTheCanvasInPlaceWithArrowAndFirstColour)
{
    openCanvas();
    EXPECT_EQ(overlay->canvasFrame(), s0());
    EXPECT_EQ(overlay->session().image().deviceIndependentSize(), QSizeF(700, 450));
    EXPECT_EQ(backdrop()->selection(), s0());
    ASSERT_TRUE(overlay->toolbar());
    EXPECT_TRUE(overlay->toolbar()->isVisible());
    EXPECT_EQ(overlay->toolbarFrame().topLeft(),
              toolbarOrigin(s0(), overlay->toolbar()->size(), overlay->session().bounds()));
    EXPECT_EQ(doc().tool(), Tool::arrow);
    EXPECT_EQ(doc().color(), Palette::colors()[0]);
    EXPECT_EQ(overlay->toolbar()->tool(), Tool::arrow);
    EXPECT_EQ(overlay->toolbar()->color(), 0);
    EXPECT_EQ(overlay->window()->focusWidget(), nullptr); // keys go to the session by the key route
}

TEST_F(CanvasFlow, CornerResizesHideTheCanvasWhileDraggingAndKeepMarksOnScreen)
{
    openCanvas();
    stroke({60, 380}, {220, -80});
    const QPointF p0 = firstPoint();
    const QRectF s = s0();

    bool hiddenThroughout = true;
    auto hidden = [&](int) {
        hiddenThroughout &= !canvas()->isVisible() && !overlay->toolbar()->isVisible();
    };
    dragAlong({{s.left(), s.top()}, {s.left() - 25, s.top() - 15}, {s.left() - 50, s.top() - 30}},
              Qt::NoModifier, hidden);
    EXPECT_TRUE(hiddenThroughout);
    EXPECT_EQ(overlay->canvasFrame()->size(), QSizeF(750, 480));
    EXPECT_TRUE(canvas()->isVisible());
    EXPECT_TRUE(overlay->toolbar()->isVisible());
    EXPECT_EQ(firstPoint(), p0 + QPointF(50, 0));

    const QPointF tr(s.right(), s.bottom()); // the top-right corner: maximum x and y
    dragAlong({tr, tr + QPointF(-50, -20), tr + QPointF(-100, -40)}, Qt::NoModifier, hidden);
    EXPECT_TRUE(hiddenThroughout);
    EXPECT_EQ(overlay->canvasFrame()->size(), QSizeF(650, 440));
    EXPECT_EQ(overlay->session().image().deviceIndependentSize(), QSizeF(650, 440));
    EXPECT_EQ(firstPoint(), p0 + QPointF(50, -40));
    EXPECT_EQ(overlay->window()->focusWidget(), nullptr); // keys go to the session by the key route
}

TEST_F(CanvasFlow, RightEdgeAndCommandMoveKeepMarksWhereTheyWere)
{
    openCanvas();
    stroke({60, 380}, {220, -80});
    const QRectF l = *overlay->canvasFrame();
    dragAlong({{l.right() + 2, l.center().y()}, {l.right() + 32, l.center().y() + 50}});
    EXPECT_EQ(overlay->canvasFrame(), QRectF(l.x(), l.y(), l.width() + 30, l.height()));

    const QRectF f = *overlay->canvasFrame();
    const QPointF p1 = firstPoint();
    ASSERT_EQ(target(f.center()).first, canvas());
    dragAlong({f.center(), f.center() + QPointF(-40, 20)}, Qt::ControlModifier);
    EXPECT_EQ(overlay->canvasFrame(), f.translated(-40, 20));
    EXPECT_EQ(firstPoint(), p1 + QPointF(40, 20));
}

TEST_F(CanvasFlow, PressAndReleaseOnAnEdgeHidesAndShowsAndChangesNothing)
{
    openCanvas();
    stroke({60, 380}, {220, -80});
    const QList<Annotation> before = marks();
    const QRectF f = *overlay->canvasFrame();
    auto [w, pos] = target({f.left() + 2, f.center().y()});
    ASSERT_EQ(w, canvas()); // the canvas declines the press and Qt hands it to the backdrop
    events::press(w, pos);
    EXPECT_FALSE(canvas()->isVisible());
    events::release(w, pos);
    EXPECT_TRUE(canvas()->isVisible());
    EXPECT_EQ(overlay->canvasFrame(), f);
    EXPECT_EQ(marks(), before);
}

TEST_F(CanvasFlow, ArrowKeysNudgeAndResize)
{
    openCanvas();
    const QRectF g = *overlay->canvasFrame();
    key(Qt::Key_Right);
    key(Qt::Key_Down, Qt::ShiftModifier);
    key(Qt::Key_Right, Qt::AltModifier);
    EXPECT_EQ(overlay->canvasFrame(), QRectF(g.x() + 1, g.y() - 10, g.width() + 1, g.height()));
    EXPECT_EQ(overlay->window()->focusWidget(), nullptr); // keys go to the session by the key route
}

TEST_F(CanvasFlow, NudgesStopAtTheScreenEdge)
{
    overlay->beginAnnotating(QRectF(3, 100, 200, 100));
    ASSERT_TRUE(canvas());
    overlay->perform(Command::nudgeBy(-10, 0, false));
    EXPECT_EQ(overlay->canvasFrame(), QRectF(0, 100, 200, 100));
    overlay->perform(Command::nudgeBy(-10, 0, false));
    EXPECT_EQ(overlay->canvasFrame(), QRectF(0, 100, 200, 100));
}

TEST_F(CanvasFlow, AnEightPointCanvasRefusesToNarrow)
{
    overlay->beginAnnotating(QRectF(100, 100, 8, 50));
    ASSERT_TRUE(canvas());
    // Every press on so narrow a canvas is near its edges: the mark is drawn on the document.
    overlay->perform(Command::pickTool(Tool::rect));
    doc().press({1, 1});
    doc().drag({7, 41});
    doc().release();
    ASSERT_EQ(marks().size(), 1);
    const QList<Annotation> before = marks();
    const qint64 image = overlay->session().image().cacheKey();
    overlay->perform(Command::nudgeBy(-1, 0, true));
    EXPECT_EQ(overlay->canvasFrame(), QRectF(100, 100, 8, 50));
    EXPECT_EQ(backdrop()->selection(), QRectF(100, 100, 8, 50));
    EXPECT_EQ(overlay->session().image().cacheKey(), image);
    EXPECT_EQ(marks(), before);
    EXPECT_TRUE(canvas()->isVisible());
}

TEST_F(CanvasFlow, ToolAndColourKeysAndTheToolbarStayInStep)
{
    openCanvas();
    key(Qt::Key_R, Qt::NoModifier, QStringLiteral("r"));
    EXPECT_EQ(doc().tool(), Tool::rect);
    EXPECT_EQ(overlay->toolbar()->tool(), Tool::rect);
    key(Qt::Key_3, Qt::NoModifier, QStringLiteral("3"));
    EXPECT_EQ(doc().color(), Palette::colors()[2]);
    EXPECT_EQ(overlay->toolbar()->color(), 2);

    overlay->toolbar()->toolGroup()->button(rawValue(Tool::blur))->click();
    EXPECT_EQ(doc().tool(), Tool::blur);
    overlay->toolbar()->colorGroup()->button(5)->click();
    EXPECT_EQ(doc().color(), Palette::colors()[5]);
    EXPECT_EQ(overlay->window()->focusWidget(), nullptr); // keys go to the session by the key route

    overlay->perform(Command::pickColor(6)); // outside the palette: ignored
    EXPECT_EQ(overlay->toolbar()->color(), 5);
}

TEST_F(CanvasFlow, ChangingToolCommitsOpenText)
{
    openCanvas();
    key(Qt::Key_T, Qt::NoModifier, QStringLiteral("t"));
    click({40, 40});
    ASSERT_TRUE(canvas()->textField());
    canvas()->textField()->setText(QStringLiteral("Sửa chỗ này"));
    overlay->toolbar()->toolGroup()->button(rawValue(Tool::pen))->click();
    EXPECT_FALSE(canvas()->textField());
    ASSERT_EQ(marks().size(), 1);
    EXPECT_EQ(marks()[0].text, QStringLiteral("Sửa chỗ này"));
}

TEST_F(CanvasFlow, UndoFromTheToolbarRemovesTheNewestMarkAndRefocuses)
{
    openCanvas();
    stroke({60, 380}, {220, -80});
    stroke({100, 100}, {50, 50});
    overlay->toolbar()->undoButton()->click();
    EXPECT_EQ(marks().size(), 1);
    EXPECT_EQ(overlay->window()->focusWidget(), nullptr); // keys go to the session by the key route
}

TEST_F(CanvasFlow, SpaceCopiesSavesAndCloses)
{
    openCanvas();
    stroke({60, 380}, {220, -80});
    key(Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(overlay->window()->isVisible());
    ASSERT_TRUE(clipboard.data);
    EXPECT_TRUE(clipboard.data->hasFormat(QStringLiteral("image/png")));
    EXPECT_EQ(sounds.played, QList<Sound>{Sound::pop});
    const QString folder = outputDir(Preferences::standard());
    const QStringList saved = QDir(folder).entryList({QStringLiteral("*.png")}, QDir::Files);
    ASSERT_EQ(saved.size(), 1);
    // The save is told to the caller's hook with the pixels the file holds.
    ASSERT_EQ(told.size(), 1);
    EXPECT_EQ(told[0].first, QDir(folder).filePath(saved[0]));
    EXPECT_EQ(QImage(told[0].first).convertToFormat(QImage::Format_RGB32),
              told[0].second.convertToFormat(QImage::Format_RGB32));
}

TEST_F(CanvasFlow, ReturnClosesFirstThenAsksWhereEvenWhenTheOverlayIsFreedMeanwhile)
{
    openCanvas();
    // The delegate frees a closed overlay on the next turn; the dialog's own event loop
    // gives it that turn.
    overlay->onClose = [this] {
        ++closes;
        QTimer::singleShot(0, [this] { overlay.reset(); });
    };
    bool closedBeforeDialog = false;
    duringDialog = [&] {
        closedBeforeDialog = closes == 1;
        QCoreApplication::processEvents();
    };
    // A folder of this test's own: another run of the suite may be saving at the same time.
    const QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("saveas.png"));
    answer = path;
    key(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    EXPECT_EQ(dialogs, 0); // not inside the canvas's key handler
    for (int i = 0; i < 5 && dialogs == 0; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(dialogs, 1);
    EXPECT_TRUE(closedBeforeDialog);
    EXPECT_FALSE(overlay); // freed while the dialog ran
    EXPECT_TRUE(QFile::exists(path));
    ASSERT_EQ(told.size(), 1);
    EXPECT_EQ(told[0].first, path);
}

TEST_F(CanvasFlow, ToolbarCancelAndTheCreditLinkClose)
{
    openCanvas();
    overlay->toolbar()->cancelButton()->click();
    EXPECT_EQ(closes, 1);
    SetUp();
    closes = 0;
    openCanvas();
    QList<QUrl> opened;
    overlay->toolbar()->openUrl = [&](const QUrl &url) { opened << url; };
    overlay->toolbar()->creditLink()->click();
    EXPECT_EQ(opened.size(), 1);
    EXPECT_EQ(closes, 1);
}

TEST_F(CanvasFlow, EscapeOnTheCanvasAndRightClickOutsideItClose)
{
    openCanvas();
    key(Qt::Key_Escape);
    EXPECT_EQ(closes, 1);
    SetUp();
    closes = 0;
    openCanvas();
    auto [w, pos] = target({10, 10});
    EXPECT_EQ(w, backdrop());
    events::press(w, pos, Qt::NoModifier, Qt::RightButton);
    EXPECT_EQ(closes, 1);
}

// The key route: a key reaches the session whichever of the overlay's widgets Qt hands it to.
TEST_F(CanvasFlow, EveryWidgetOfTheOverlayPassesItsKeysToTheSession)
{
    openCanvas();
    const QList<QWidget *> receivers{overlay->window(),
                                     backdrop(),
                                     backdrop()->guides(),
                                     canvas(),
                                     overlay->toolbar(),
                                     overlay->toolbar()->colorGroup()->button(2),
                                     overlay->toolbar()->creditLink()};
    const QList<std::pair<int, Tool>> letters{{Qt::Key_R, Tool::rect},      {Qt::Key_O, Tool::ellipse},
                                              {Qt::Key_P, Tool::pen},       {Qt::Key_H, Tool::highlight},
                                              {Qt::Key_N, Tool::number},    {Qt::Key_B, Tool::blur},
                                              {Qt::Key_A, Tool::arrow}};
    for (int i = 0; i < receivers.size(); ++i) {
        const auto [qtKey, tool] = letters[i];
        events::key(receivers[i], qtKey, Qt::NoModifier, QString(QChar(u'a' + (qtKey - Qt::Key_A))));
        EXPECT_EQ(doc().tool(), tool) << "key sent to " << receivers[i]->metaObject()->className();
        EXPECT_EQ(overlay->toolbar()->tool(), tool);
    }
    // Tab moves nothing, wherever it lands.
    for (QWidget *w : receivers)
        events::key(w, Qt::Key_Tab);
    EXPECT_EQ(overlay->window()->focusWidget(), nullptr);
    events::key(backdrop(), Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    EXPECT_EQ(closes, 1) << "Space after Tab still exports";
}

TEST_F(CanvasFlow, WhileANoteIsOpenItsFieldGetsTheTextAndASwatchColoursIt)
{
    openCanvas();
    key(Qt::Key_T, Qt::NoModifier, QStringLiteral("t"));
    click({40, 40});
    NoteField *field = canvas()->textField();
    ASSERT_TRUE(field);
    EXPECT_EQ(overlay->window()->focusWidget(), field);
    events::key(field, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    // A swatch clicked while typing: the note turns green and keeps the keys.
    overlay->toolbar()->colorGroup()->button(3)->click();
    EXPECT_EQ(canvas()->textField(), field);
    EXPECT_EQ(field->palette().color(QPalette::Text), Palette::colors()[3]);
    // A key that lands elsewhere (the field lost the focus) is the field's all the same.
    field->clearFocus();
    events::key(backdrop(), Qt::Key_B, Qt::NoModifier, QStringLiteral("b"));
    EXPECT_EQ(overlay->window()->focusWidget(), field);
    field->clearFocus();
    events::key(backdrop(), Qt::Key_Up); // handed to the field, which passes it up: once only
    // Input-method text, as ibus or fcitx commit it.
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral(" ư"));
    QApplication::sendEvent(field, &commit);
    events::key(field, Qt::Key_Tab);
    events::key(field, Qt::Key_Backtab, Qt::ShiftModifier);
    events::key(field, Qt::Key_Up); // the field passes it on; it goes no further
    events::key(field, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    EXPECT_EQ(closes, 0) << "Space in a note types";
    EXPECT_EQ(field->text(), QStringLiteral("ab ư "));
    // Shift+Return is a new line in the note, not its end.
    events::key(field, Qt::Key_Return, Qt::ShiftModifier, QStringLiteral("\r"));
    events::key(field, Qt::Key_C, Qt::NoModifier, QStringLiteral("c"));
    EXPECT_EQ(field->text(), QStringLiteral("ab ư \nc"));
    EXPECT_EQ(closes, 0);
    events::key(field, Qt::Key_Return);
    EXPECT_FALSE(canvas()->textField());
    EXPECT_EQ(closes, 0);
    ASSERT_EQ(marks().size(), 1);
    EXPECT_EQ(marks()[0], (Annotation{Tool::text, {{40, 40}}, Palette::colors()[3],
                                                      QStringLiteral("ab ư \nc")}));
    // Esc on a new note drops only the note.
    click({40, 200});
    ASSERT_TRUE(canvas()->textField());
    events::key(canvas()->textField(), Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    events::key(canvas()->textField(), Qt::Key_Escape);
    EXPECT_FALSE(canvas()->textField());
    EXPECT_EQ(marks().size(), 1);
    EXPECT_EQ(closes, 0);
}


// A note finished while the input method still composes its last word ("Nguyễn " typed,
// "Trầ" composed, as Unikey shows it): every way of finishing keeps what the field showed,
// Esc and closing keep nothing, a colour keeps composing. Afterwards the input method's late
// commit of the word (IBus's engines commit it again when reset) reaches nothing, once: the
// next note, or whatever has the focus, holds only what is typed next.
struct PendingCase {
    const char *name;
    std::function<void(OverlayController &)> finish;
    std::optional<QString> kept; // the note's mark; none when nothing is kept
    bool closes;
};

class PendingComposition : public CanvasFlow, public testing::WithParamInterface<PendingCase> {};

TEST_P(PendingComposition, IsKeptAsShownAndReachesNothingAfterwards)
{
    const PendingCase &c = GetParam();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    answer = folder.filePath(QStringLiteral("note.png"));
    openCanvas();
    key(Qt::Key_T, Qt::NoModifier, QStringLiteral("t"));
    click({40, 40});
    NoteField *field = canvas()->textField();
    ASSERT_TRUE(field);
    QInputMethodEvent typed;
    typed.setCommitString(QStringLiteral("Nguyễn "));
    QApplication::sendEvent(field, &typed);
    QInputMethodEvent composing(QStringLiteral("Trầ"), {});
    QApplication::sendEvent(field, &composing);
    ASSERT_EQ(field->shownText(), QStringLiteral("Nguyễn Trầ"));
    ASSERT_EQ(doc().note()->text, QStringLiteral("Nguyễn Trầ")) << "the document holds what is shown";

    c.finish(*overlay);
    QCoreApplication::processEvents();
    EXPECT_EQ(closes, c.closes ? 1 : 0);
    QStringList texts;
    for (const Annotation &m : marks())
        if (m.tool == Tool::text)
            texts << m.text;
    EXPECT_EQ(texts, c.kept ? QStringList{*c.kept} : QStringList{});
    if (c.kept && c.closes)
        EXPECT_TRUE(clipboard.data) << "the picture with the note went to the clipboard";

    // Where the next text goes: a new note, or a stand-in for another window's field.
    QLineEdit elsewhere;
    QWidget *next = nullptr;
    if (c.closes) {
        elsewhere.show();
        elsewhere.setFocus();
        next = &elsewhere;
    } else {
        if (!canvas()->textField()) {
            key(Qt::Key_T, Qt::NoModifier, QStringLiteral("t"));
            click({40, 200});
        }
        ASSERT_TRUE(canvas()->textField());
        next = canvas()->textField();
        EXPECT_TRUE(canvas()->textField()->shownText().isEmpty()) << "the next note starts empty";
    }
    // IBus's engine hides its composition first (an event with no text), then commits it.
    QInputMethodEvent hide;
    QApplication::sendEvent(next, &hide);
    QInputMethodEvent late;
    late.setCommitString(QStringLiteral("Trầ"));
    QApplication::sendEvent(next, &late);
    QInputMethodEvent again;
    again.setCommitString(QStringLiteral("Trầ"));
    QApplication::sendEvent(next, &again);
    const QString got = c.closes ? elsewhere.text() : canvas()->textField()->text();
    EXPECT_EQ(got, QStringLiteral("Trầ")) << "only the first late commit is swallowed";
}

void clickTool(OverlayController &o, Tool tool)
{
    o.toolbar()->toolGroup()->button(rawValue(tool))->click();
}

INSTANTIATE_TEST_SUITE_P(
    Ways, PendingComposition,
    testing::Values(
        // Return handed on by an input method that did not commit first.
        PendingCase{"Return",
                    [](OverlayController &o) { events::key(o.canvas()->textField(), Qt::Key_Return); },
                    QStringLiteral("Nguyễn Trầ"), false},
        // A press elsewhere in the region: the note is kept and a new one opens there.
        PendingCase{"PressElsewhere",
                    [](OverlayController &o) {
                        events::press(o.canvas(), {40, 200});
                        events::release(o.canvas(), {40, 200});
                    },
                    QStringLiteral("Nguyễn Trầ"), false},
        PendingCase{"ToolButton", [](OverlayController &o) { clickTool(o, Tool::pen); }, QStringLiteral("Nguyễn Trầ"),
                    false},
        PendingCase{"Copy", [](OverlayController &o) { o.toolbar()->copyButton()->click(); },
                    QStringLiteral("Nguyễn Trầ"), true},
        PendingCase{"SaveAs", [](OverlayController &o) { o.toolbar()->saveButton()->click(); },
                    QStringLiteral("Nguyễn Trầ"), true},
        PendingCase{"Escape", [](OverlayController &o) { events::key(o.canvas()->textField(), Qt::Key_Escape); },
                    std::nullopt, false},
        PendingCase{"Cancel", [](OverlayController &o) { o.toolbar()->cancelButton()->click(); }, std::nullopt,
                    true}),
    [](const testing::TestParamInfo<PendingCase> &i) { return std::string(i.param.name); });

TEST_F(CanvasFlow, AColourChosenWhileComposingKeepsTheWordComposing)
{
    openCanvas();
    key(Qt::Key_T, Qt::NoModifier, QStringLiteral("t"));
    click({40, 40});
    NoteField *field = canvas()->textField();
    ASSERT_TRUE(field);
    QInputMethodEvent composing(QStringLiteral("Trầ"), {});
    QApplication::sendEvent(field, &composing);
    overlay->toolbar()->colorGroup()->button(3)->click();
    ASSERT_EQ(canvas()->textField(), field);
    EXPECT_EQ(field->composition(), QStringLiteral("Trầ"));
    // The input method finishes the word itself: nothing swallows its commit.
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("Trần"));
    QApplication::sendEvent(field, &commit);
    events::key(field, Qt::Key_Return);
    ASSERT_EQ(marks().size(), 1);
    EXPECT_EQ(marks()[0].text, QStringLiteral("Trần"));
    EXPECT_EQ(marks()[0].color, Palette::colors()[3]);
}

} // namespace
