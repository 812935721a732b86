// Text recognition, measured as a user meets it and against the tesseract command.
//
//   ocr_bench [--runs N] [--study]
//
// time: TextRecognizer::recognize on a 1440x900 window of interface text (engines started
// once before; "first" includes starting them), and `tesseract FILE - -l LANGS` on the very
// image the recogniser prepared, written to a PNG first (its process start and its loading
// of the language data count, as they would for a script). Medians of N runs, wall time;
// the ratio is the median of the per-run ratios.
// --study: the character error rate of each way of preparing the image on the test corpus
// (every kind of text at 11, 13 and 16 px, scale 1 and 2), and its recognition time.
#include "OcrCorpus.h"

#include "ocr/OcrLanguages.h"
#include "ocr/RecognitionImage.h"
#include "ocr/TextRecognizer.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

TextRecognizer::Options options(const PrepareOptions &prepare = {})
{
    TextRecognizer::Options o;
    o.languages = OcrLanguages::choose(std::nullopt, {QStringLiteral("vi")});
    o.dataDir = OcrLanguages::dataDir();
    o.prepare = prepare;
    return o;
}

// One screen: ours with engines ready and with engines started in the call, and the
// tesseract command on the image we prepared, with its OpenMP threads as installed and
// limited to one.
int timing(const OcrCorpus::Page &screen, int runs)
{
    QTemporaryDir dir;
    const PreparedImage prepared = prepareForRecognition(screen.image);
    const QString preparedPath = dir.filePath(QStringLiteral("prepared.png"));
    prepared.grey.save(preparedPath);
    const QString languages = options().languages.join(QLatin1Char('+'));
    auto tesseract = [&](bool oneThread, QString *text) {
        QProcess process;
        if (oneThread) {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("OMP_THREAD_LIMIT"), QStringLiteral("1"));
            process.setProcessEnvironment(env);
        }
        QElapsedTimer t;
        t.start();
        process.start(QStringLiteral("tesseract"), {preparedPath, QStringLiteral("-"), QStringLiteral("-l"), languages,
                                                    QStringLiteral("--dpi"), QString::number(int(96 * prepared.scale))});
        process.waitForFinished(-1);
        const double ms = double(t.nsecsElapsed()) / 1e6;
        if (process.exitCode() != 0)
            return -1.0;
        *text = QString::fromUtf8(process.readAllStandardOutput());
        return ms;
    };

    std::vector<double> ours, first, theirs, theirsOne, ratios, ratiosOne;
    QString ourText, theirText;
    TextRecognizer warm(options());
    warm.recognize(screen.image);
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer t;
        t.start();
        {
            TextRecognizer fresh(options());
            fresh.recognize(screen.image);
        }
        first.push_back(double(t.nsecsElapsed()) / 1e6);

        t.start();
        const Recognition r = warm.recognize(screen.image);
        const double mine = double(t.nsecsElapsed()) / 1e6;
        ourText = r.text;
        const double cli = tesseract(false, &theirText);
        const double cliOne = tesseract(true, &theirText);
        if (cli < 0 || cliOne < 0) {
            std::fprintf(stderr, "the tesseract command failed\n");
            return 1;
        }
        ours.push_back(mine);
        theirs.push_back(cli);
        theirsOne.push_back(cliOne);
        ratios.push_back(mine / cli);
        ratiosOne.push_back(mine / cliOne);
    }
    std::printf("%s: %lld characters, letters %d px, scale %.1f, threads %d, %d runs\n", qPrintable(screen.name),
                qlonglong(OcrCorpus::normalised(screen.expected).size()), prepared.letterHeight, prepared.scale,
                std::clamp(QThread::idealThreadCount(), 1, 4), runs);
    std::printf("  recognize, engines ready:            %6.0f ms  (%.2fx tesseract, %.2fx tesseract with one OpenMP thread)\n",
                median(ours), median(ratios), median(ratiosOne));
    std::printf("  recognize, engines started in it:    %6.0f ms\n", median(first));
    std::printf("  tesseract command, same image:       %6.0f ms\n", median(theirs));
    std::printf("  the same, OMP_THREAD_LIMIT=1:        %6.0f ms\n", median(theirsOne));
    std::printf("  character error rate: ours %.2f %%, tesseract command %.2f %% (its page layout reads across columns)\n",
                100 * OcrCorpus::characterErrorRate(screen.expected, ourText),
                100 * OcrCorpus::characterErrorRate(screen.expected, theirText));
    std::fflush(stdout);
    return 0;
}

void study()
{
    const QList<OcrCorpus::Page> pages = OcrCorpus::pages({11, 13, 16}, {1, 2});
    struct Variant {
        const char *name;
        PrepareOptions prepare;
    };
    PrepareOptions chosen, noScale, two, three, noInvert, binary;
    noScale.scale = 1;
    two.scale = 2;
    three.scale = 3;
    noInvert.normalisePolarity = false;
    binary.binarise = true;
    const Variant variants[] = {
        {"as chosen (grey, inverted where dark, scale by letter height)", chosen},
        {"no scaling", noScale},
        {"always 2x", two},
        {"always 3x", three},
        {"no inversion (Tesseract sees light-on-dark as it is)", noInvert},
        {"own Otsu threshold before Tesseract", binary},
    };
    std::printf("\n| preparation | dark on light | light on dark | worst page | time |\n|---|---|---|---|---|\n");
    for (const Variant &v : variants) {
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
            errors[page.lightOnDark] += d;
            total[page.lightOnDark] += e.size();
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
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (!OcrCorpus::loadFonts()) {
        std::fprintf(stderr, "the test fonts are missing\n");
        return 1;
    }
    int runs = 5;
    bool doStudy = false;
    for (int i = 1; i < argc; ++i) {
        const QByteArray a = argv[i];
        if (a == "--runs" && i + 1 < argc)
            runs = std::max(1, atoi(argv[++i]));
        else if (a == "--study")
            doStudy = true;
    }
    int status = timing(OcrCorpus::interfaceScreen(), runs);
    status |= timing(OcrCorpus::denseScreen(), runs);
    if (doStudy)
        study();
    return status;
}
