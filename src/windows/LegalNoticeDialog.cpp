// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/LegalNoticeDialog.h"

#include "base/Preferences.h"
#include "base/Brand.h"
#include "windows/Legal.h"
#include "windows/Links.h"
#include "windows/WindowPlacement.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QShortcut>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

LegalNoticeDialog::LegalNoticeDialog(Preferences &prefs, QWidget *parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      prefs_(prefs)
{
    setWindowTitle(tr("Tessel · Điều khoản mới"));
    resize(420, 200);

    auto *heading = new QLabel(tr("Điều khoản mới"), this);
    heading->setObjectName(QStringLiteral("heading"));
    heading->setFont(Brand::systemFont(15, QFont::Bold));

    auto *body = new QLabel(Legal::noticeBody(), this);
    body->setObjectName(QStringLiteral("body"));
    body->setTextFormat(Qt::PlainText);
    body->setWordWrap(true);
    // A fixed height for the width keeps the fixed-size window from cutting the text off.
    body->setFixedSize(380, body->heightForWidth(380));

    auto *links = new QHBoxLayout;
    links->setSpacing(16);
    links->addWidget(link(tr("Điều khoản sử dụng (EULA)"), Legal::eula(), this));
    links->addWidget(link(tr("Quyền riêng tư"), Legal::privacy(), this));
    links->addStretch(1);

    auto *ok = new QPushButton(tr("Đã hiểu"), this);
    ok->setObjectName(QStringLiteral("okButton"));
    ok->setDefault(true);
    ok->setAutoDefault(true);
    connect(ok, &QPushButton::clicked, this, &LegalNoticeDialog::dismiss);

    auto *stack = new QVBoxLayout(this);
    stack->setSpacing(12);
    stack->setContentsMargins(20, 18, 20, 18);
    stack->addWidget(heading, 0, Qt::AlignLeft);
    stack->addWidget(body, 0, Qt::AlignLeft);
    stack->addLayout(links);
    stack->addWidget(ok, 0, Qt::AlignLeft);
    // The window is as big as its content and cannot be resized.
    stack->setSizeConstraint(QLayout::SetFixedSize);

    auto *closeKey = new QShortcut(QKeySequence::Close, this);
    connect(closeKey, &QShortcut::activated, this, &LegalNoticeDialog::dismiss);
    // A quit closes every window before the event loop ends: watch for it on the
    // application object, which sees the quit event before it closes them.
    if (QCoreApplication *app = QCoreApplication::instance())
        app->installEventFilter(this);
}

QPushButton *LegalNoticeDialog::link(const QString &title, const QUrl &url, QWidget *parent)
{
    QPushButton *b = Links::button(title, url, parent);
    // Link buttons must not take Return from the default button.
    b->setAutoDefault(false);
    b->setAccessibleName(tr("%1, mở %2 trong trình duyệt").arg(title, url.host()));
    return b;
}

void LegalNoticeDialog::presentWithoutFocus()
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    centreOnScreen(this);
    show();
    raise();
}

void LegalNoticeDialog::dismiss()
{
    windowWillClose();
    close();
}

void LegalNoticeDialog::reject()
{
    windowWillClose();
    QDialog::reject();
}

void LegalNoticeDialog::closeEvent(QCloseEvent *event)
{
    QDialog::closeEvent(event);
    // A close from the window system is the user's click on the close box. The program's
    // own closes do not count: a quit closes every window first.
    if (event->isAccepted() && event->spontaneous())
        windowWillClose();
}

bool LegalNoticeDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == QCoreApplication::instance() && event->type() == QEvent::Quit)
        quitting_ = true;
    return QDialog::eventFilter(watched, event);
}

void LegalNoticeDialog::windowWillClose()
{
    if (!quitting_)
        Legal::acknowledge(prefs_);
}
