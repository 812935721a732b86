// SPDX-License-Identifier: GPL-3.0-or-later
// What a reading gives, as the interface shows it; no engine here.
#include "ocr/Recognition.h"

#include <QUrl>

namespace {

// Shared by webLink(), which drops these characters, and showsSomethingHidden(), which makes
// shownLink() fall back to an encoded form.
bool hiddenMark(uint c)
{
    return (c >= 0x200b && c <= 0x200f) || (c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069) ||
           c == 0x061c || c == 0xfeff || c == 0x2028 || c == 0x2029 || c == 0x00ad;
}

// A plain space counts too, so an address whose path decodes to "/a b" keeps its "%20".
bool showsSomethingHidden(const QString &text)
{
    for (const uint c : text.toUcs4()) {
        if (hiddenMark(c) || c < 0x20 || (c >= 0x7f && c < 0xa0) || c == ' ')
            return true;
    }
    return false;
}

// More than one script among the letters (digits, hyphens and dots belong to none).
bool mixesScripts(const QString &host)
{
    // Script_Unknown doubles as "no letter met yet"; the first letter sets the script that later
    // ones must match. Kanji beside kana therefore counts as mixed.
    QChar::Script seen = QChar::Script_Unknown;
    for (const uint c : host.toUcs4()) {
        const QChar::Script script = QChar::script(char32_t(c));
        if (script == QChar::Script_Common || script == QChar::Script_Inherited)
            continue;
        if (seen != QChar::Script_Unknown && script != seen)
            return true;
        seen = script;
    }
    return false;
}

} // namespace

QUrl RecognizedCode::webLink() const
{
    QString cleaned;
    for (const uint c : text.trimmed().toUcs4()) {
        if (!hiddenMark(c))
            cleaned += QString::fromUcs4(reinterpret_cast<const char32_t *>(&c), 1);
    }
    // Trimmed again because dropping a leading mark can expose a space behind it. Strict parsing
    // refuses a malformed address instead of repairing it.
    const QUrl url(cleaned.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() ||
        (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
        return {};
    return url;
}

bool RecognizedCode::isWebLink() const
{
    return webLink().isValid();
}

QString RecognizedCode::shownLink() const
{
    const QUrl url = webLink();
    if (!url.isValid())
        return {};
    // The encoded host is pure ASCII, so Latin-1 loses nothing, and it remains the fallback when
    // the Unicode form is refused.
    const QByteArray ace = url.host(QUrl::FullyEncoded).toLatin1();
    const QString unicode = QUrl::fromAce(ace);
    const QString host = (unicode.isEmpty() || mixesScripts(unicode) || showsSomethingHidden(unicode))
                             ? QString::fromLatin1(ace)
                             : unicode;
    QString shown = url.scheme() + QLatin1String("://");
    if (!url.userInfo(QUrl::FullyEncoded).isEmpty())
        shown += url.userInfo(QUrl::FullyEncoded) + QLatin1Char('@');
    shown += host;
    if (url.port() >= 0)
        shown += QLatin1Char(':') + QString::number(url.port());
    // The rest as sent, decoded only where the decoding hides nothing.
    QUrl rest;
    // TolerantMode keeps existing %XX sequences; setPath's default mode would turn each "%" into
    // "%25".
    rest.setPath(url.path(QUrl::FullyEncoded), QUrl::TolerantMode);
    if (url.hasQuery())
        rest.setQuery(url.query(QUrl::FullyEncoded), QUrl::TolerantMode);
    if (url.hasFragment())
        rest.setFragment(url.fragment(QUrl::FullyEncoded), QUrl::TolerantMode);
    const QString encoded = rest.toString(QUrl::FullyEncoded);
    const QString decoded = QUrl::fromPercentEncoding(encoded.toLatin1());
    // All or nothing: "/caf%C3%A9" is shown as "/café", but one "%20" or an invalid UTF-8 byte
    // such as "%FF" leaves path, query and fragment all encoded.
    shown += showsSomethingHidden(decoded) || decoded.contains(QChar::ReplacementCharacter) ? encoded : decoded;
    return shown;
}
