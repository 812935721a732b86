// SPDX-License-Identifier: GPL-3.0-or-later
// The baseline of the cold-start figure: a Qt Widgets program that opens a window, notes
// its first paint in the file given as its argument, and quits.
#include <QApplication>
#include <QFile>
#include <QPainter>
#include <QTimer>
#include <QWidget>

namespace {

class FirstPaint : public QWidget {
public:
    explicit FirstPaint(QString note) : notePath(std::move(note)) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(rect(), palette().window());
        if (noted)
            return;
        noted = true;
        QFile file(notePath);
        if (file.open(QIODevice::Append))
            file.write("painted\n");
        file.close();
        QTimer::singleShot(0, qApp, &QApplication::quit);
    }

private:
    QString notePath;
    bool noted = false;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    FirstPaint window(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/dev/null"));
    window.resize(320, 200);
    window.show();
    return app.exec();
}
