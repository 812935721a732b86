// SPDX-License-Identifier: GPL-3.0-or-later
// A plain Qt text field, for the input-method tests to prove an input method works in this
// session before they blame Tessel: a window titled "im-field" whose multi-line field has the
// focus. It says "ready" on stdout once its window is active, then takes one command a line
// on stdin and answers each on stdout:
//   show      "text=[TEXT] composing=[PREEDIT]", the field's text and the input method's
//             composition at the caret
//   clear     empties the field (answers as show)
// and ends at the end of its input.
#include <QApplication>
#include <QPlainTextEdit>
#include <QSocketNotifier>
#include <QTextBlock>
#include <QTextLayout>
#include <QWindow>

#include <cstdio>
#include <cstring>
#include <unistd.h>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QPlainTextEdit field;
    field.setWindowTitle(QStringLiteral("im-field"));
    field.setGeometry(100, 100, 600, 200);
    field.show();
    field.activateWindow();
    field.setFocus();
    bool ready = false;
    const auto sayReady = [&] {
        if (ready || !field.isActiveWindow())
            return;
        ready = true;
        std::printf("ready\n");
        std::fflush(stdout);
    };
    QObject::connect(&app, &QGuiApplication::focusWindowChanged, &app, sayReady);
    sayReady();
    QByteArray pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[256];
        const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            app.quit();
            return;
        }
        pending.append(buffer, int(n));
        qsizetype end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QByteArray command = pending.left(end).trimmed();
            pending.remove(0, end + 1);
            if (command == "clear")
                field.clear();
            const QString composing = field.textCursor().block().layout()->preeditAreaText();
            std::printf("text=[%s] composing=[%s]\n", field.toPlainText().toUtf8().constData(),
                        composing.toUtf8().constData());
            std::fflush(stdout);
        }
    });
    return app.exec();
}
