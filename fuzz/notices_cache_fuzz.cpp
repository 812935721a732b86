// Arbitrary bytes as the stored notice cache. A cache that reads must write back to bytes
// that read as the same list.
#include "notices/NoticeCenter.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<QList<AppNotice>> notices = NoticeCenter::decodeCache(bytes);
    if (!notices)
        return 0;
    if (NoticeCenter::decodeCache(NoticeCenter::encodeCache(*notices)) != *notices)
        std::abort();
    return 0;
}
