// SPDX-License-Identifier: GPL-3.0-or-later
// The feed and cache formats of NoticeCenter: pure data handling, no network, no clock.
#include "notices/NoticeCenter.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>

#include <algorithm>

namespace {

// Turns notices to and from JSON in two formats that differ in strictness. Feed data goes through
// parse, which skips a faulty element and keeps the rest; filter then narrows the list to one
// product and puts the newest first. The cache goes out through encodeCache and back through
// decodeCache, where a single faulty element rejects the whole array. Both readers return nullopt
// for unusable data, which differs from an empty list, a valid result with no notices.
const QString viKey = QStringLiteral("vi");
const QString enKey = QStringLiteral("en");

// A feed text field: a string stands for both languages, an object gives its string "vi"
// and "en" members, anything else gives nothing.
LanguageMap textField(const QJsonValue &value)
{
    LanguageMap map;
    if (value.isString()) {
        map.insert(viKey, value.toString());
        map.insert(enKey, value.toString());
    } else if (value.isObject()) {
        const QJsonObject o = value.toObject();
        // Only these two keys are looked up, so {"en": "Hi", "fr": "Salut"} yields just the "en"
        // entry. An empty string is still stored.
        for (const QString &key : {viKey, enKey}) {
            const QJsonValue v = o.value(key);
            if (v.isString())
                map.insert(key, v.toString());
        }
    }
    return map;
}

// Reads one feed element. The id, date and title are required and their absence drops the notice;
// the remaining fields fall back to empty or false. The date need only be a string, as its form is
// not checked.
std::optional<AppNotice> feedNotice(const QJsonValue &element)
{
    if (!element.isObject())
        return std::nullopt;
    const QJsonObject o = element.toObject();
    AppNotice n;

    const QJsonValue id = o.value(QLatin1String("id"));
    if (!id.isString() || id.toString().isEmpty())
        return std::nullopt;
    n.id = id.toString();

    const QJsonValue date = o.value(QLatin1String("date"));
    if (!date.isString())
        return std::nullopt;
    n.date = date.toString();

    n.title = textField(o.value(QLatin1String("title")));
    // One language is enough: {"vi": "", "en": "Hi"} passes, while a title of 5 leaves the map
    // empty and drops the notice.
    if (n.title.value(viKey).isEmpty() && n.title.value(enKey).isEmpty())
        return std::nullopt;

    // A missing or non-array value leaves the list empty, and filter then drops the notice for
    // every product. Non-string entries are skipped singly.
    const QJsonValue products = o.value(QLatin1String("products"));
    if (products.isArray()) {
        for (const QJsonValue &p : products.toArray())
            if (p.isString())
                n.products.append(p.toString());
    }
    const QJsonValue level = o.value(QLatin1String("level"));
    // The match is exact and case-sensitive, so "Important" or true gives false.
    n.important = level.isString() && level.toString() == QLatin1String("important");
    n.body = textField(o.value(QLatin1String("body")));
    n.url = textField(o.value(QLatin1String("url")));
    return n;
}

// Writes every entry in the form cachedMap reads back; an empty map becomes {}, not a missing
// member.
QJsonObject mapObject(const LanguageMap &map)
{
    QJsonObject o;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        o.insert(it.key(), it.value());
    return o;
}

// A cache text field: an object whose members are all strings.
std::optional<LanguageMap> cachedMap(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject o = value.toObject();
    LanguageMap map;
    // Any key is accepted here, unlike in textField, and {} gives an empty map, so a notice
    // without a body survives the round trip.
    for (auto it = o.constBegin(); it != o.constEnd(); ++it) {
        if (!it.value().isString())
            return std::nullopt;
        map.insert(it.key(), it.value().toString());
    }
    return map;
}

std::optional<AppNotice> cachedNotice(const QJsonValue &element)
{
    if (!element.isObject())
        return std::nullopt;
    const QJsonObject o = element.toObject();
    const QJsonValue id = o.value(QLatin1String("id"));
    const QJsonValue date = o.value(QLatin1String("date"));
    const QJsonValue products = o.value(QLatin1String("products"));
    const QJsonValue important = o.value(QLatin1String("important"));
    // A missing member reads as undefined and fails these type tests just like a wrong type.
    if (!id.isString() || !date.isString() || !products.isArray() || !important.isBool())
        return std::nullopt;
    AppNotice n;
    n.id = id.toString();
    n.date = date.toString();
    n.important = important.toBool();
    for (const QJsonValue &p : products.toArray()) {
        if (!p.isString())
            return std::nullopt;
        n.products.append(p.toString());
    }
    const std::optional<LanguageMap> title = cachedMap(o.value(QLatin1String("title")));
    const std::optional<LanguageMap> body = cachedMap(o.value(QLatin1String("body")));
    const std::optional<LanguageMap> url = cachedMap(o.value(QLatin1String("url")));
    if (!title || !body || !url)
        return std::nullopt;
    n.title = *title;
    n.body = *body;
    n.url = *url;
    return n;
}

} // namespace

std::optional<QList<AppNotice>> NoticeCenter::parse(const QByteArray &data)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject root = doc.object();
    // JSON has one number type: 1 and 1.0 are the same version; "1" is not a number.
    const QJsonValue version = root.value(QLatin1String("version"));
    if (!version.isDouble() || version.toDouble() != 1.0)
        return std::nullopt;
    const QJsonValue notices = root.value(QLatin1String("notices"));
    if (!notices.isArray())
        return std::nullopt;

    // With three elements, one lacking an id, the result holds the other two in feed order.
    QList<AppNotice> result;
    for (const QJsonValue &element : notices.toArray())
        if (std::optional<AppNotice> n = feedNotice(element))
            result.append(std::move(*n));
    return result;
}

// The product must equal an entry exactly, case included. The sort is stable, so notices with the
// same date keep their order from the input.
QList<AppNotice> NoticeCenter::filter(const QList<AppNotice> &notices, const QString &product)
{
    QList<AppNotice> kept;
    for (const AppNotice &n : notices)
        if (n.products.contains(product, Qt::CaseSensitive))
            kept.append(n);
    // Dates are "yyyy-MM-dd", so the greater text is the newer date; an empty date sorts last.
    std::stable_sort(kept.begin(), kept.end(), [](const AppNotice &a, const AppNotice &b) {
        return QString::compare(a.date, b.date, Qt::CaseSensitive) > 0;
    });
    return kept;
}

// The root is a bare array with no version. Member names and types must stay in step with
// cachedNotice, or decodeCache will refuse what was written here.
QByteArray NoticeCenter::encodeCache(const QList<AppNotice> &notices)
{
    QJsonArray array;
    for (const AppNotice &n : notices) {
        QJsonObject o;
        o.insert(QLatin1String("id"), n.id);
        o.insert(QLatin1String("date"), n.date);
        o.insert(QLatin1String("products"), QJsonArray::fromStringList(n.products));
        o.insert(QLatin1String("important"), n.important);
        o.insert(QLatin1String("title"), mapObject(n.title));
        o.insert(QLatin1String("body"), mapObject(n.body));
        o.insert(QLatin1String("url"), mapObject(n.url));
        array.append(o);
    }
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

std::optional<QList<AppNotice>> NoticeCenter::decodeCache(const QByteArray &data)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        return std::nullopt;
    QList<AppNotice> result;
    for (const QJsonValue &element : doc.array()) {
        std::optional<AppNotice> n = cachedNotice(element);
        // Returning here discards the notices already read, so the caller never gets a partial
        // list.
        if (!n)
            return std::nullopt;
        result.append(std::move(*n));
    }
    return result;
}
