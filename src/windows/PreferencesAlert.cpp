// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/PreferencesAlert.h"

#include "base/Log.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QTimer>

// Turns each problem the preferences report into a log line and, when the file cannot be read or
// written, a warning box. The constructor installs a handler that logs on the reporting thread and
// queues showWhenFree on the application's thread. That method waits until busy_ reports no
// capture, then opens a non-modal box built from title and text. message_ points to the open box
// and turns null when it is deleted. The destructor still uses prefs_, so the Preferences object
// must outlive this one.
PreferencesAlert::PreferencesAlert(Preferences &prefs, std::function<bool()> busy, QObject *parent)
    : QObject(parent), prefs_(prefs), busy_(std::move(busy))
{
    // Problems come from any thread (the notices worker writes the preferences too): the
    // log line is written at once, the message is shown on the main thread.
    QPointer<PreferencesAlert> self(this);
    prefs_.setProblemHandler([self](const PreferencesProblem &problem) {
        appLog(problem.logLine);
        if (problem.kind == PreferencesProblem::Kind::setAside)
            return;
        // Without an application object there is no event loop to queue on, so the log line is all
        // that remains.
        if (QCoreApplication *app = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                app,
                [self, problem] {
                    if (self)
                        self->showWhenFree(problem);
                },
                Qt::QueuedConnection);
    });
}

PreferencesAlert::~PreferencesAlert()
{
    // A call already queued survives this; it finds self null and does nothing.
    prefs_.setProblemHandler({});
    delete message_.data();
}

QString PreferencesAlert::title(const PreferencesProblem &problem)
{
    return QStringLiteral("Tessel — ") + QFileInfo(problem.path).fileName();
}

QString PreferencesAlert::text(const PreferencesProblem &problem)
{
    switch (problem.kind) {
    case PreferencesProblem::Kind::unreadable:
        return QCoreApplication::translate(
                   "PreferencesAlert",
                   "Tessel không đọc được tệp cài đặt %1, nên đang dùng cài đặt mặc định (thư mục lưu ảnh, "
                   "phím tắt…). Hãy kiểm tra quyền đọc và ghi của tệp này.")
            .arg(problem.path);
    case PreferencesProblem::Kind::unwritable:
        return QCoreApplication::translate(
                   "PreferencesAlert",
                   "Tessel không ghi được tệp cài đặt %1. Những thay đổi cài đặt trong lần chạy này sẽ mất "
                   "khi thoát Tessel. Hãy kiểm tra quyền ghi của tệp và thư mục chứa nó.")
            .arg(problem.path);
    // The handler returns before queueing this kind; a direct call gets an empty text.
    case PreferencesProblem::Kind::setAside:
        break;
    }
    return {};
}

void PreferencesAlert::showWhenFree(const PreferencesProblem &problem)
{
    // Asks again every second until the capture ends.
    if (busy_ && busy_()) {
        QPointer<PreferencesAlert> self(this);
        QTimer::singleShot(1000, this, [self, problem] {
            if (self)
                self->showWhenFree(problem);
        });
        return;
    }
    // One box at a time: a problem that arrives while it is open is only logged.
    if (message_)
        return;
    message_ = new QMessageBox(QMessageBox::Warning, title(problem), text(problem), QMessageBox::Ok);
    message_->setAttribute(Qt::WA_DeleteOnClose);
    message_->setModal(false);
    message_->show();
    message_->raise();
}
