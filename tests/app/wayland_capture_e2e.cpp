// The real program on headless sway (tests/support/sway-session.sh), driven by a virtual
// pointer and keyboard (wl_input): `tessel --capture` freezes every output, the user drags a
// region on the output the pointer is on, draws an arrow and presses Space. The clipboard
// must hold exactly that output's pixels of the region (grim's shot taken before is the
// oracle) apart from the arrow, and the quick-saved file must equal the clipboard.

#include "PatternWindows.h"

#include "windows/Legal.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <vector>

namespace {

struct SwayOutput {
    QString name;
    QRect layout;
    double scale = 1;
};

std::vector<SwayOutput> swayOutputs()
{
    std::vector<SwayOutput> outputs;
    for (const QString &line : qEnvironmentVariable("TESSEL_SWAY_OUTPUTS").split('\n', Qt::SkipEmptyParts)) {
        const QStringList f = line.split(' ');
        const QStringList pos = f[1].split(','), size = f[2].split('x');
        outputs.push_back({f[0], QRect(pos[0].toInt(), pos[1].toInt(), size[0].toInt(), size[1].toInt()), f[3].toDouble()});
    }
    return outputs;
}

QString logPath()
{
    return qEnvironmentVariable("XDG_STATE_HOME") + QStringLiteral("/Tessel/Tessel.log");
}

int logCount(const QString &text)
{
    QFile file(logPath());
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return int(QString::fromUtf8(file.readAll()).count(text));
}

QByteArray run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(10000)) {
        p.kill();
        p.waitForFinished();
        ADD_FAILURE() << program.toStdString() << " did not finish";
    }
    return p.readAllStandardOutput();
}

// The long-lived virtual pointer and keyboard.
class Input {
public:
    Input()
    {
        process.start(QStringLiteral(WL_INPUT), {});
        EXPECT_TRUE(process.waitForStarted());
    }
    ~Input()
    {
        process.closeWriteChannel();
        if (!process.waitForFinished(3000))
            process.kill();
    }
    void send(const QString &line)
    {
        process.write(line.toUtf8() + '\n');
        process.waitForBytesWritten();
        while (!process.canReadLine() && process.waitForReadyRead(5000)) {
        }
        const QByteArray answer = process.readLine().trimmed();
        EXPECT_EQ(answer, "ok") << line.toStdString();
    }
    void move(QPoint p) { send(QStringLiteral("move %1 %2").arg(p.x()).arg(p.y())); }
    void drag(QPoint from, QPoint to)
    {
        move(from);
        send(QStringLiteral("down"));
        for (int k = 1; k <= 4; ++k)
            move(from + (to - from) * k / 4);
        send(QStringLiteral("up"));
        send(QStringLiteral("sleep 50"));
    }

private:
    QProcess process;
};

// The outputs on which a window of the program is shown.
QStringList outputsWithTesselWindows()
{
    QStringList found;
    const QJsonDocument tree = QJsonDocument::fromJson(run(QStringLiteral("swaymsg"), {"-r", "-t", "get_tree"}));
    std::function<void(const QJsonObject &, const QString &)> walk = [&](const QJsonObject &node, QString output) {
        if (node.value("type").toString() == QLatin1String("output"))
            output = node.value("name").toString();
        if (node.value("app_id").toString() == QLatin1String("tessel") && node.value("visible").toBool())
            found.append(output);
        for (const char *key : {"nodes", "floating_nodes"})
            for (const QJsonValue &child : node.value(QLatin1String(key)).toArray())
                walk(child.toObject(), output);
    };
    walk(tree.object(), QString());
    return found;
}

TEST(WaylandCapture, DragMarkSpaceOnThePointersOutputGivesItsPixels)
{
    const std::vector<SwayOutput> outputs = swayOutputs();
    ASSERT_FALSE(outputs.empty()) << "run under tests/support/sway-session.sh";
    // The pointer goes to the last output: with two, not the one at the layout origin.
    const SwayOutput target = outputs.back();
    QRect bounds;
    for (const SwayOutput &o : outputs)
        bounds |= o.layout;

    const auto patterns = showPatterns(QGuiApplication::screens());

    // The terms notice must not open over the overlay.
    const QString conf = qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/Tessel/Tessel.conf");
    QDir().mkpath(QFileInfo(conf).path());
    QFile confFile(conf);
    ASSERT_TRUE(confFile.open(QIODevice::WriteOnly));
    confFile.write(QByteArray("[General]\nlegal.seenVersion=") + Legal::termsVersion + "\n");
    confFile.close();

    QProcess tessel;
    tessel.setProcessChannelMode(QProcess::ForwardedChannels);
    tessel.start(QStringLiteral(TESSEL_BIN), {});
    waitFor([] { return logCount(QStringLiteral("ready, screen recording granted=")) > 0; }, 20000);
    ASSERT_EQ(logCount(QStringLiteral("ready, screen recording granted=true")), 1);

    Input input;
    input.send(QStringLiteral("extent %1 %2").arg(bounds.right() + 1).arg(bounds.bottom() + 1));
    input.move(target.layout.center());
    // The cursor hides after 100 ms still: the grab and grim's shot hold the same pixels.
    input.send(QStringLiteral("sleep 300"));
    const QString before = QDir::home().filePath(QStringLiteral("before.png"));
    run(QStringLiteral("grim"), {QStringLiteral("-o"), target.name, before});
    const QImage shot = QImage(before).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(shot.isNull());

    run(QStringLiteral(TESSEL_BIN), {QStringLiteral("--capture")});
    waitFor([] { return logCount(QStringLiteral("overlay on screen after")) >= 1; }, 10000);
    ASSERT_GE(logCount(QStringLiteral("overlay on screen after")), 1);
    EXPECT_EQ(logCount(QStringLiteral("grab: screencopy, ")), 1);
    waitFor([&] { return outputsWithTesselWindows().size() == qsizetype(outputs.size()); }, 5000);
    EXPECT_EQ(outputsWithTesselWindows().size(), qsizetype(outputs.size())) << "one overlay per output";
    EXPECT_TRUE(outputsWithTesselWindows().contains(target.name));
    // sway lists a window before its first frame is on screen (up to 0.4 s here, one
    // output after the other); input sent before then goes to what is below. A sanitizer
    // build runs several times slower.
    const int slower = qEnvironmentVariableIsSet("ASAN_OPTIONS") ? 4 : 1;
    waitFor([] { return false; }, 800 * slower);

    // A region 300x220 from (100, 80) on the target output, an arrow inside, then Space.
    const QPoint origin = target.layout.topLeft();
    const QRect region(origin + QPoint(100, 80), QSize(300, 220));
    input.drag(region.topLeft(), region.topLeft() + QPoint(region.width(), region.height()));
    input.drag(region.topLeft() + QPoint(60, 60), region.topLeft() + QPoint(120, 130));
    input.send(QStringLiteral("key 57"));
    waitFor([] { return false; }, 300);
    waitFor([] {
        return run(QStringLiteral("wl-paste"), {QStringLiteral("-l")}).contains("image/png");
    }, 5000 * slower);
    const QImage clip = QImage::fromData(run(QStringLiteral("wl-paste"), {"-t", "image/png"}), "PNG")
                            .convertToFormat(QImage::Format_RGB32);
    if (clip.isNull()) {
        QFile log(logPath());
        log.open(QIODevice::ReadOnly);
        ADD_FAILURE() << "nothing on the clipboard; log:\n" << log.readAll().toStdString();
        return;
    }
    EXPECT_TRUE(outputsWithTesselWindows().isEmpty()) << "Space closes every overlay";

    // The region in the output's pixels.
    const double s = target.scale;
    const QRect pixels(qRound(100 * s), qRound(80 * s), qRound(300 * s), qRound(220 * s));
    ASSERT_EQ(clip.size(), pixels.size());
    const QImage expected = shot.copy(pixels);
    // The arrow lies within (60,60)-(120,130) of the region, with its head and stroke.
    const QRect arrow = QRect(QPoint(qRound(40 * s), qRound(40 * s)), QPoint(qRound(140 * s), qRound(150 * s)));
    int outside = 0, inside = 0;
    for (int y = 0; y < clip.height(); ++y)
        for (int x = 0; x < clip.width(); ++x)
            if (clip.pixel(x, y) != expected.pixel(x, y))
                ++(arrow.contains(x, y) ? inside : outside);
    EXPECT_EQ(outside, 0) << "pixels outside the arrow differ from grim's shot";
    EXPECT_GT(inside, 0) << "the arrow is missing";

    // The quick save: one file, the clipboard's picture.
    const QDir saved(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation) + QStringLiteral("/Annotated"));
    const QStringList files = saved.entryList({QStringLiteral("*.png")}, QDir::Files);
    ASSERT_EQ(files.size(), 1) << saved.path().toStdString();
    EXPECT_TRUE(QImage(saved.filePath(files[0])).convertToFormat(QImage::Format_RGB32) == clip);

    tessel.terminate();
    tessel.waitForFinished(5000);
}

} // namespace
