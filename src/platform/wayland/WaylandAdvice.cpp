// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wayland/WaylandAdvice.h"

#include "base/Language.h"

#include <QCoreApplication>
#include <QStringList>

namespace {

// This has to equal the first argument of each QT_TRANSLATE_NOOP below. Those macros only mark a
// literal for extraction under that context, and say() looks it up under this one; a text looked
// up under a different context comes back untranslated.
constexpr const char *adviceContext = "WaylandAdvice";

// One text of the alert in both of its forms: shown translated, logged in English.
struct AdviceText {
    QString shown;
    QString logged;

    // Fills the place marker in both forms, so the alert and the log line carry the same detail.
    // It returns a new pair and leaves this one as it was.
    AdviceText arg(const QString &a) const { return {shown.arg(a), logged.arg(a)}; }
};

// The Vietnamese literal is the lookup key for both forms, so rewording one in this code orphans
// its translations until they are updated too. The shown form is fixed at this call, in whatever
// language is installed then.
AdviceText say(const char *source)
{
    return {QCoreApplication::translate(adviceContext, source), Language::english(adviceContext, source)};
}

// Compares whole names without regard to case: "gnome" matches "GNOME", while "GNOME-Classic" does
// not.
bool namesAny(const QStringList &names, std::initializer_list<const char *> wanted)
{
    for (const QString &n : names)
        for (const char *w : wanted)
            if (n.compare(QLatin1String(w), Qt::CaseInsensitive) == 0)
                return true;
    return false;
}

// GNOME and the unknown desktops fall out of the switch to the last text. That text speaks of a
// command below it, so it depends on advise() filling in the permission command for exactly these
// two.
AdviceText refused(WaylandAdvice::Desktop desktop)
{
    using D = WaylandAdvice::Desktop;
    switch (desktop) {
    case D::kde:
        return say(QT_TRANSLATE_NOOP("WaylandAdvice",
                                     "Cổng chụp màn hình của KDE (xdg-desktop-portal-kde) không cho Tessel chụp. "
                                     "KDE Plasma 5.27 hỏi mỗi lần bằng hộp thoại Chụp màn hình của nó và không giữ "
                                     "quyền này trong Cài đặt hệ thống: hãy chụp lại và đồng ý trong hộp thoại đó. "
                                     "Nếu hộp thoại không hiện ra, hãy cài lại xdg-desktop-portal-kde."));
    case D::wlroots:
        return say(QT_TRANSLATE_NOOP("WaylandAdvice",
                                     "Cổng chụp màn hình (xdg-desktop-portal-wlr) không cho Tessel chụp. Hãy cài grim "
                                     "để Tessel chụp thẳng, hoặc kiểm tra cấu hình chooser_type của "
                                     "xdg-desktop-portal-wlr, rồi chụp lại."));
    case D::weston:
        return say(QT_TRANSLATE_NOOP("WaylandAdvice",
                                     "Cổng chụp màn hình không cho Tessel chụp, và desktop này không có cách nào khác "
                                     "cho chương trình khác. Hãy dùng phím chụp màn hình của chính desktop (Print)."));
    case D::gnome:
    case D::other:
        break;
    }
    return say(QT_TRANSLATE_NOOP("WaylandAdvice",
                                 "Cổng chụp màn hình của desktop (xdg-desktop-portal) chưa cho Tessel chụp. Hãy cho "
                                 "phép khi desktop hỏi, hoặc cho phép một lần trong kho quyền của cổng (quyền "
                                 "\"screenshot\") bằng lệnh dưới đây, rồi chụp lại."));
}

// Each text here holds a %1, which advise() replaces with what was tried; a new text needs one as
// well. Weston and the unknown desktops share the last text, which names both common backends.
AdviceText portalFailed(WaylandAdvice::Desktop desktop)
{
    using D = WaylandAdvice::Desktop;
    switch (desktop) {
    case D::gnome:
        return say(QT_TRANSLATE_NOOP("WaylandAdvice",
                                     "Cổng chụp màn hình của GNOME không đưa ra ảnh (%1). Hãy kiểm tra rằng "
                                     "xdg-desktop-portal và xdg-desktop-portal-gnome đã được cài, rồi chụp lại."));
    case D::kde:
        return say(QT_TRANSLATE_NOOP("WaylandAdvice",
                                     "Cổng chụp màn hình của KDE không đưa ra ảnh (%1). Hãy kiểm tra rằng "
                                     "xdg-desktop-portal và xdg-desktop-portal-kde đã được cài, rồi chụp lại."));
    case D::wlroots:
        return say(QT_TRANSLATE_NOOP("WaylandAdvice",
                                     "Cổng chụp màn hình không đưa ra ảnh (%1). Hãy cài grim để Tessel chụp thẳng, "
                                     "hoặc cài xdg-desktop-portal-wlr, rồi chụp lại."));
    case D::weston:
    case D::other:
        break;
    }
    return say(QT_TRANSLATE_NOOP("WaylandAdvice",
                                 "Cổng chụp màn hình của desktop (xdg-desktop-portal) không đưa ra ảnh (%1). Hãy kiểm "
                                 "tra rằng xdg-desktop-portal và phần của desktop (xdg-desktop-portal-gnome hoặc "
                                 "xdg-desktop-portal-kde) đã được cài, rồi chụp lại."));
}

} // namespace

// A known name outranks both flags, which matter only when the list is empty or names nothing
// known. "ubuntu:GNOME" gives gnome: "ubuntu" matches no group, so the loop goes on to the second
// name.
WaylandAdvice::Desktop WaylandAdvice::desktop(const QString &currentDesktop, bool screencopy, bool portal)
{
    for (const QString &name : currentDesktop.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        // One name is tested against all the groups before the next name is looked at, so the
        // order of the list decides. "KDE:GNOME" gives kde; testing the whole list group by group
        // would give gnome, because that group comes first.
        const QStringList one{name};
        if (namesAny(one, {"GNOME", "Unity", "Budgie"}))
            return Desktop::gnome;
        if (namesAny(one, {"KDE"}))
            return Desktop::kde;
        if (namesAny(one, {"sway", "wlroots", "Hyprland", "river", "Wayfire", "labwc", "niri"}))
            return Desktop::wlroots;
        if (namesAny(one, {"weston"}))
            return Desktop::weston;
    }
    // Screencopy is tested before the portal, so a compositor that has both still counts as
    // wlroots, and `other` is left for one that has a portal alone.
    if (screencopy)
        return Desktop::wlroots;
    if (!portal)
        return Desktop::weston;
    return Desktop::other;
}

// The failure picks the text, and the desktop refines it only for the two portal failures. The
// command stays empty unless a case sets it: a refusal on KDE gives text alone, while the same
// refusal on sway adds the command that installs grim.
Platform::GrabAdvice WaylandAdvice::advise(const Facts &facts)
{
    AdviceText text;
    QString command;
    switch (facts.failure) {
    case Failure::portalRefused:
        text = refused(facts.desktop);
        // Only GNOME's portal (and one of unknown kind, through the same store) reads the
        // permission store; KDE's asks in its own dialog whatever the store says.
        if (facts.desktop == Desktop::gnome || facts.desktop == Desktop::other)
            command = facts.permissionCommand;
        else if (facts.desktop == Desktop::wlroots)
            command = facts.grimInstall;
        break;
    case Failure::portalFailed:
        // The argument goes in after the lookup, because the translation is found by the text with
        // %1 still in it.
        text = portalFailed(facts.desktop).arg(facts.tried);
        // Of the portalFailed() texts only the wlroots one proposes grim, so only there does a
        // command go with it.
        if (facts.desktop == Desktop::wlroots)
            command = facts.grimInstall;
        break;
    case Failure::grimMissing:
        text = say(QT_TRANSLATE_NOOP("WaylandAdvice", "Desktop này không đưa ra ảnh màn hình (%1), và grim chưa được "
                                                      "cài. Hãy cài grim rồi chụp lại."))
                   .arg(facts.tried);
        // This text asks for grim whatever the desktop is, so the command comes without a test of
        // the desktop.
        command = facts.grimInstall;
        break;
    case Failure::screencopyFailed:
        text = say(QT_TRANSLATE_NOOP("WaylandAdvice", "Desktop này không đưa ra ảnh màn hình (%1). Hãy chụp lại; nếu "
                                                      "vẫn lỗi, xem nhật ký của Tessel."))
                   .arg(facts.tried);
        break;
    // No command here: the text offers only the desktop's own key or another desktop, and neither
    // is something to run.
    case Failure::noWay:
        text = say(QT_TRANSLATE_NOOP("WaylandAdvice",
                                     "Desktop này không cho chương trình khác chụp màn hình: nó không có giao thức "
                                     "wlr-screencopy, cũng không có cổng Screenshot của xdg-desktop-portal (%1). Hãy "
                                     "dùng phím chụp màn hình của chính desktop (Print), hoặc dùng Tessel trên sway, "
                                     "GNOME hay KDE Plasma."))
                   .arg(facts.tried);
        break;
    }
    Platform::GrabAdvice advice;
    advice.text = text.shown;
    advice.logText = text.logged;
    advice.command = command;
    return advice;
}
