// SPDX-License-Identifier: GPL-3.0-or-later
#include "overlay/TextReadingTask.h"

#include "base/Log.h"
#include "ocr/ReadTextCommand.h"
#include "ocr/RecognitionService.h"
#include "ocr/TextRecognizer.h"

#include <QCoreApplication>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

// Reads a picture on a pool thread and hands the result back through the main event loop. start()
// shares one state object between its caller, the worker and the queued call, so each may let go
// first. cancel_ links them: the recogniser gets its address, and the queued call checks it again,
// since a finished result may still be waiting there when cancelAndWait() returns.
std::shared_ptr<TextReadingTask> TextReadingTask::start(QImage pixels, Preferences &prefs,
                                                        RecognitionService *recognition, QObject *context, Done done)
{
    auto state = std::make_shared<TextReadingTask>();
    QPointer<QObject> owner(context);
    state->finished_ = QtConcurrent::run([state, pixels, owner, &prefs, recognition, done = std::move(done)] {
        Recognition result;
        if (recognition) {
            result = recognition->recognize(pixels, &state->cancel_);
        } else {
            const std::unique_ptr<TextRecognizer> recognizer = ReadTextCommand::makeRecognizer(prefs);
            result = recognizer->recognize(pixels, &state->cancel_);
        }
        if (result.status != Recognition::Status::ok && result.status != Recognition::Status::cancelled)
            appLog(QStringLiteral("read text: ") + result.detail);
        QMetaObject::invokeMethod(
            qApp,
            [owner, state, result, done] {
                if (owner && !state->cancel_)
                    done(result);
            },
            Qt::QueuedConnection);
    });
    return state;
}

void TextReadingTask::cancelAndWait()
{
    // Set before the wait, or a long reading would run to its end first.
    cancel_ = true;
    finished_.waitForFinished();
}
