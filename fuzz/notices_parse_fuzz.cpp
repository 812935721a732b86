// SPDX-License-Identifier: GPL-3.0-or-later
// Arbitrary bytes as a notice feed. A feed that reads must filter, show and go through the
// cache unchanged, since the center stores what it read.
#include "notices/NoticeCenter.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<QList<AppNotice>> notices = NoticeCenter::parse(bytes);
    if (!notices)
        return 0;
    for (const AppNotice &n : *notices) {
        if (n.id.isEmpty() ||
            (n.title.value(QStringLiteral("vi")).isEmpty() && n.title.value(QStringLiteral("en")).isEmpty()))
            std::abort();
        for (const char *lang : {"vi", "en"}) {
            const QString l = QLatin1String(lang);
            (void)n.displayDate(l);
            if (AppNotice::pick(n.title, l).isEmpty())
                std::abort();
            (void)AppNotice::pick(n.body, l);
            (void)AppNotice::pick(n.url, l);
        }
    }
    const QList<AppNotice> kept = NoticeCenter::filter(*notices, NoticeCenter::thisProduct);
    for (qsizetype i = 1; i < kept.size(); ++i)
        if (kept[i - 1].date < kept[i].date)
            std::abort();
    if (NoticeCenter::decodeCache(NoticeCenter::encodeCache(kept)) != kept)
        std::abort();
    return 0;
}
