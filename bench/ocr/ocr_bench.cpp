// SPDX-License-Identifier: GPL-3.0-or-later
// Text recognition, measured as a user meets it and against the tesseract command.
//
//   ocr_bench [--runs N] [--no-timing] [--corpus [--only NAME]] [--memory] [--study]
//
// time (always): TextRecognizer::recognize on a 1440x900 desktop of windows (engines ready,
// and "first press": engines started in the call), paired in each run with
// `tesseract FILE - -l LANGS` on the same raw image with one OpenMP thread (its process start
// and its loading of the language data count, as they would for a script). Medians of N
// runs, wall time; each ratio is the median of the per-run ratios.
// --corpus: the character error rate of each class of window of the test corpus, ours and
// the tesseract command's on the same region.
// --memory: resident memory of a RecognitionService over 30 reads, and after it has been
// left unused past its idle time.
// --study: the character error rate of each way of preparing the image on the drawn pages
// (every kind of text at 11, 13 and 16 px, scale 1 and 2), and its recognition time.
#include "OcrCorpus.h"

#include "ocr/InkLayout.h"
#include "ocr/OcrLanguages.h"
#include "ocr/RecognitionImage.h"
#include "ocr/RecognitionService.h"
#include "ocr/TextRecognizer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// Takes a copy, so sorting leaves the caller's samples in run order. With an even count it gives
// the upper of the two middle values, 3 for {1, 2, 3, 4}, and 0 for no samples.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The one place where languages and data directory are chosen, so that every recogniser here, and
// through languages() the tesseract command too, works with the same set; only the preparation
// varies.
TextRecognizer::Options options(const PrepareOptions &prepare = {})
{
    TextRecognizer::Options o;
    o.languages = OcrLanguages::choose(std::nullopt, {QStringLiteral("vi")});
    o.dataDir = OcrLanguages::dataDir();
    o.prepare = prepare;
    return o;
}

QString languages()
{
    // A plus sign between names is how tesseract's -l option takes several languages.
    return options().languages.join(QLatin1Char('+'));
}

// The tesseract command on a file as a script would run it, with one OpenMP thread: its
// wall time in ms (-1 when it failed) and its text.
double tesseract(const QString &file, QString *text)
{
    QProcess process;
    // Starts from a copy of our own environment because setProcessEnvironment replaces the whole
    // of it: with only the thread limit in it, the child would lose PATH, HOME and the rest.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("OMP_THREAD_LIMIT"), QStringLiteral("1"));
    process.setProcessEnvironment(env);
    QElapsedTimer t;
    // Started before the process is, so launching it and loading its data count in the time.
    t.start();
    process.start(QStringLiteral("tesseract"), {file, QStringLiteral("-"), QStringLiteral("-l"), languages()});
    // -1 waits without a limit; the default would give up on a slow read after 30 seconds.
    process.waitForFinished(-1);
    const double ms = double(t.nsecsElapsed()) / 1e6;
    // The time has been taken already, so checking and decoding add nothing to it. On this path
    // the caller's text is left as it was.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return -1.0;
    *text = QString::fromUtf8(process.readAllStandardOutput());
    return ms;
}

// Each run takes three times one after the other: a new recogniser, the warm one and the command.
// Saving the page happens once, before any clock starts. Returns 1 as soon as the command reports
// failure, without printing a table.
int timing(const OcrCorpus::Page &screen, int runs)
{
    QTemporaryDir dir;
    const QString raw = dir.filePath(QStringLiteral("screen.png"));
    screen.image.save(raw);
    std::vector<double> ours, first, theirs, ratios, firstRatios;
    QString ourText, theirText;
    TextRecognizer warm(options());
    // An untimed read whose result is dropped, so the first timed one already finds this
    // recogniser's engines started.
    warm.recognize(screen.image);
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer t;
        t.start();
        {
            // The recogniser lives only in this block, so its construction, its read and its
            // destruction all fall within the cold time taken after the brace.
            TextRecognizer fresh(options());
            fresh.recognize(screen.image);
        }
        const double cold = double(t.nsecsElapsed()) / 1e6;
        t.start();
        const Recognition r = warm.recognize(screen.image);
        const double mine = double(t.nsecsElapsed()) / 1e6;
        ourText = r.text;
        const double cli = tesseract(raw, &theirText);
        if (cli < 0) {
            std::fprintf(stderr, "the tesseract command failed\n");
            return 1;
        }
        // Stored only after the command has succeeded, which keeps the five lists the same length
        // and the -1 out of the ratios.
        first.push_back(cold);
        ours.push_back(mine);
        theirs.push_back(cli);
        // Dividing within a run compares times taken under much the same load. The median of these
        // is not the ratio of the medians: 100, 200, 300 ms against 100, 400, 500 ms gives 0.6,
        // while the medians give 200 / 400 = 0.5.
        ratios.push_back(mine / cli);
        firstRatios.push_back(cold / cli);
    }
    std::printf("%s: %lld characters, %d threads available, %d runs, languages %s\n", qPrintable(screen.name),
                qlonglong(OcrCorpus::normalised(screen.expected).size()), QThread::idealThreadCount(), runs,
                qPrintable(languages()));
    std::printf("  recognize, engines ready:          %6.0f ms  %.2fx the tesseract command\n", median(ours),
                median(ratios));
    std::printf("  recognize, first press (cold):     %6.0f ms  %.2fx\n", median(first), median(firstRatios));
    std::printf("  tesseract command, OMP_THREAD_LIMIT=1, same raw image: %6.0f ms\n", median(theirs));
    // Computed from the texts of the last run only; the rates are fractions, hence the factor of
    // 100.
    std::printf("  character error rate: ours %.2f %%, tesseract command %.2f %%\n",
                100 * OcrCorpus::characterErrorRate(screen.expected, ourText),
                100 * OcrCorpus::characterErrorRate(screen.expected, theirText));
    std::fflush(stdout);
    return 0;
}

// Prints a row per window as it goes, then a table per class and a total. One recogniser serves
// all the windows, while the command is started anew for each.
void corpus(const QString &only)
{
    QTemporaryDir dir;
    TextRecognizer recognizer(options());
    struct Sum {
        qint64 characters = 0, ours = 0, theirs = 0;
    };
    // QMap keeps its keys sorted, so the class table comes out in name order, and looking up a new
    // class creates a Sum of zeros.
    QMap<QString, Sum> classes;
    Sum total;
    std::printf("\n| window | characters | Tessel CER | tesseract CER |\n|---|---|---|---|\n");
    for (const OcrCorpus::Page &page : OcrCorpus::windows({1, 2})) {
        // Without --only the string is empty, and every name contains the empty string, so all
        // windows are read.
        if (!page.name.contains(only))
            continue;
        const QString file = dir.filePath(page.name + QLatin1String(".png"));
        page.image.save(file);
        // The variable names a directory that must already exist, as QImage::save does not create
        // one. Each window leaves its own picture there and the grey one made from it with default
        // preparation.
        if (qEnvironmentVariableIsSet("OCR_BENCH_DUMP")) {
            const QString to = qEnvironmentVariable("OCR_BENCH_DUMP") + QLatin1Char('/') + page.name;
            page.image.save(to + QLatin1String(".png"));
            prepareForRecognition(page.image).grey.save(to + QLatin1String("-prepared.png"));
        }
        QString theirs;
        tesseract(file, &theirs);
        const QString ours = recognizer.recognize(page.image).text;
        // Expected and recognised texts all pass through the same normalisation, so what it evens
        // out counts as an error for neither side.
        const QString expected = OcrCorpus::normalised(page.expected);
        // The distance is divided by the expected length: 12 edits on 400 characters are 3.00 %.
        // Surplus text counts too, so a rate can go above 100 %.
        const int a = OcrCorpus::editDistance(expected, OcrCorpus::normalised(ours));
        const int b = OcrCorpus::editDistance(expected, OcrCorpus::normalised(theirs));
        std::printf("| %s | %lld | %.2f %% | %.2f %% |\n", qPrintable(page.name), qlonglong(expected.size()),
                    100.0 * a / double(expected.size()), 100.0 * b / double(expected.size()));
        if (qEnvironmentVariableIsSet("OCR_BENCH_SHOW")) {
            // Preparation and layout are done again here just to print the blocks; the distances
            // above are already settled and do not depend on it.
            const PreparedImage prepared = prepareForRecognition(page.image);
            for (const TextBand &band : layoutBlocks(InkMask::of(prepared.grey), prepared.letterHeight, prepared.groups))
                std::printf("block %d,%d %dx%d group %d%s\n", band.rect.x(), band.rect.y(), band.rect.width(),
                            band.rect.height(), band.group, band.paragraphBefore ? " (paragraph)" : "");
        }
        if (qEnvironmentVariableIsSet("OCR_BENCH_SHOW"))
            std::printf("--- ours:\n%s\n--- tesseract:\n%s\n---\n", qPrintable(ours), qPrintable(theirs));
        std::fflush(stdout);
        // Adds up edits and characters instead of averaging percentages, so long windows weigh
        // more: 10 errors in 100 and 10 in 900 make 2 %, not the mean of 10 % and 1.1 %.
        for (Sum *s : {&classes[page.kind], &total}) {
            s->characters += expected.size();
            s->ours += a;
            s->theirs += b;
        }
    }
    std::printf("\n| class | characters | Tessel CER | tesseract CER |\n|---|---|---|---|\n");
    for (auto it = classes.begin(); it != classes.end(); ++it)
        std::printf("| %s | %lld | %.2f %% | %.2f %% |\n", qPrintable(it.key()), qlonglong(it->characters),
                    100.0 * double(it->ours) / double(it->characters),
                    100.0 * double(it->theirs) / double(it->characters));
    std::printf("| all | %lld | %.2f %% | %.2f %% |\n", qlonglong(total.characters),
                100.0 * double(total.ours) / double(total.characters),
                100.0 * double(total.theirs) / double(total.characters));
    std::fflush(stdout);
}

// Reads the VmRSS line that Linux keeps for the process, such as `VmRSS:  51200 kB`: cutting the 6
// characters of the label and the blanks leaves the number first. Gives -1 where the file or the
// line is absent.
qint64 residentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

void memory(const OcrCorpus::Page &screen)
{
    RecognitionService::Options o;
    o.recognizer = options();
    RecognitionService service(o);
    // Taken after the service is constructed, so what construction costs belongs to the baseline
    // and not to the reads.
    const qint64 before = residentKb();
    std::printf("\nresident memory, RecognitionService, %s, released after %d s unused:\n", qPrintable(screen.name),
                int(o.idleRelease.count() / 1000));
    std::printf("  before the first read: %6.1f MB\n", double(before) / 1024);
    for (int i = 1; i <= 30; ++i) {
        service.recognize(screen.image);
        // Prints after reads 1, 5, 10 and so on up to 30, enough to tell a first jump from steady
        // growth.
        if (i == 1 || i % 5 == 0)
            std::printf("  after read %2d:         %6.1f MB\n", i, double(residentKb()) / 1024);
        std::fflush(stdout);
    }
    QElapsedTimer idle;
    idle.start();
    // Waits 5 seconds beyond the idle time, both in milliseconds, so the release has time to
    // finish. The event loop is run by hand because app.exec() is never called here; without it,
    // timers and queued calls on this thread would not be delivered.
    while (idle.elapsed() < o.idleRelease.count() + 5'000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 200);
        // processEvents returns as soon as the queue is empty, so without this pause the loop
        // would keep a core busy.
        QThread::msleep(50);
    }
    const qint64 after = residentKb();
    // The signed figure is what remains of the growth: near zero when the memory has gone back to
    // the system.
    std::printf("  after %d s unused:      %6.1f MB (%+.1f MB from before the first read)\n",
                int(idle.elapsed() / 1000), double(after) / 1024, double(after - before) / 1024);
    std::fflush(stdout);
}

void study()
{
    // Drawn once, before the loop, so every variant reads the very same pictures.
    const QList<OcrCorpus::Page> pages = OcrCorpus::pages({11, 13, 16}, {1, 2});
    struct Variant {
        const char *name;
        PrepareOptions prepare;
    };
    // Each variant changes at most one field of the defaults, and `chosen` changes none, so a
    // difference between two rows comes from that one setting.
    PrepareOptions chosen, noScale, two, three, binary;
    noScale.scale = 1;
    two.scale = 2;
    three.scale = 3;
    binary.binarise = true;
    const Variant variants[] = {
        {"as chosen (backgrounds whitened, scale by letter height)", chosen},
        {"no scaling", noScale},
        {"always 2x", two},
        {"always 3x", three},
        {"own Otsu threshold before Tesseract", binary},
    };
    std::printf("\n| preparation | dark on light | light on dark | worst page | time |\n|---|---|---|---|---|\n");
    for (const Variant &v : variants) {
        // The preparation is part of the options given at construction, so each variant needs a
        // recogniser of its own.
        TextRecognizer recognizer(options(v.prepare));
        qint64 errors[2] = {0, 0}, total[2] = {0, 0};
        double worst = 0;
        QString worstName;
        QElapsedTimer t;
        t.start();
        for (const OcrCorpus::Page &page : pages) {
            const Recognition r = recognizer.recognize(page.image);
            const QString e = OcrCorpus::normalised(page.expected);
            const int d = OcrCorpus::editDistance(e, OcrCorpus::normalised(r.text));
            // The bool serves as index: 0 is dark on light and 1 light on dark, in the order of
            // the table's columns.
            errors[page.lightOnDark] += d;
            total[page.lightOnDark] += e.size();
            // Only a strictly higher rate replaces the worst page, so the first of equals stays,
            // and the name remains empty when no page has an error.
            if (double(d) / double(e.size()) > worst) {
                worst = double(d) / double(e.size());
                worstName = page.name;
            }
        }
        std::printf("| %s | %.2f %% | %.2f %% | %.1f %% (%s) | %.1f s |\n", v.name, 100.0 * double(errors[0]) / double(total[0]),
                    100.0 * double(errors[1]) / double(total[1]), 100 * worst, qPrintable(worstName),
                    double(t.elapsed()) / 1000);
        std::fflush(stdout);
    }
}

} // namespace

int main(int argc, char **argv)
{
    // Both variables must be set before QApplication is constructed, since it picks the platform
    // plugin then and fonts are looked up later through fontconfig. Offscreen needs no display,
    // and the bench's own font list replaces that of the system.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("FONTCONFIG_FILE", TESSEL_OCR_FONTS "/fonts.conf");
    QApplication app(argc, argv);
    // Without these fonts the pages would be drawn in others or not at all, and the figures could
    // not be compared between machines.
    if (!OcrCorpus::loadFonts()) {
        std::fprintf(stderr, "the test fonts are missing\n");
        return 1;
    }
    int runs = 5;
    bool doCorpus = false, doMemory = false, doStudy = false, doTiming = true;
    QString only;
    // An option with a value matches only when another argument follows it. --runs is raised to at
    // least 1, also for text atoi cannot read, so the medians have a sample.
    for (int i = 1; i < argc; ++i) {
        const QByteArray a = argv[i];
        if (a == "--runs" && i + 1 < argc)
            runs = std::max(1, atoi(argv[++i]));
        else if (a == "--corpus")
            doCorpus = true;
        else if (a == "--only" && i + 1 < argc)
            only = QString::fromLocal8Bit(argv[++i]);
        else if (a == "--no-timing")
            doTiming = false;
        else if (a == "--memory")
            doMemory = true;
        else if (a == "--study")
            doStudy = true;
    }
    const OcrCorpus::Page screen = OcrCorpus::desktop();
    int status = 0;
    // --memory turns the timing off even without --no-timing: its reads would already have
    // enlarged the process before memory() takes its baseline.
    if (!doMemory && doTiming)
        status = timing(screen, runs);
    if (doCorpus)
        corpus(only);
    if (doMemory)
        memory(screen);
    if (doStudy)
        study();
    // Only the timing can make this non-zero; the other parts report by printing.
    return status;
}
