// SPDX-License-Identifier: GPL-3.0-or-later
#include "ocr/OcrEngine.h"

#include "base/Log.h"

#include <QFile>
#include <QFileInfo>

#include <atomic>

#include <dlfcn.h>
#include <unistd.h>

namespace OcrModule {

namespace {

// The program's own folder: the module is installed beside tessel-app (its private folder)
// and built beside it.
QString programFolder()
{
    char self[4096];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return {};
    self[n] = '\0';
    return QFileInfo(QString::fromLocal8Bit(self)).absolutePath();
}

// Where the module is looked for, in order.
QStringList candidates()
{
    QStringList paths;
#ifdef TESSEL_TEST_HOOKS
    // Test builds: a test names a module of its own (a missing or a broken one)...
    if (const QString path = qEnvironmentVariable("TESSEL_TEST_OCR_MODULE"); !path.isEmpty())
        return {path};
#endif
    if (const QString folder = programFolder(); !folder.isEmpty())
        paths << folder + QLatin1Char('/') + fileName();
#if defined(TESSEL_TEST_HOOKS) && defined(TESSEL_OCR_MODULE_BUILT_AT)
    // ...and the tests' programs, which live elsewhere in the build tree, find the one built.
    paths << QString::fromUtf8(TESSEL_OCR_MODULE_BUILT_AT);
#endif
    return paths;
}

} // namespace

const OcrEngineApi *loadFrom(const QString &path, QString *error);

namespace {

struct Loaded {
    const OcrEngineApi *api = nullptr;
    QString error;
};

Loaded load()
{
    Loaded loaded;
    const QStringList paths = candidates();
    for (const QString &candidate : paths)
        if (QFileInfo(candidate).isFile()) {
            loaded.api = loadFrom(candidate, &loaded.error);
            return loaded;
        }
    loaded.error = QStringLiteral("%1 is not installed (looked for %2)").arg(fileName(), paths.join(QLatin1String(", ")));
    return loaded;
}

std::atomic_bool loadedFlag{false};

const Loaded &once()
{
    static const Loaded loaded = [] {
        Loaded l = load();
        if (l.api)
            loadedFlag = true;
        else
            appLog(QStringLiteral("read text: ") + l.error);
        return l;
    }();
    return loaded;
}

} // namespace

const OcrEngineApi *loadFrom(const QString &path, QString *error)
{
    // Never closed again: Tesseract's libraries cannot be unloaded cleanly once they ran.
    void *handle = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char *why = ::dlerror();
        *error = QStringLiteral("%1 could not be loaded: %2").arg(path, QString::fromLocal8Bit(why ? why : "unknown error"));
        return nullptr;
    }
    using Entry = const OcrEngineApi *(*)();
    const auto entry = reinterpret_cast<Entry>(::dlsym(handle, ocrEngineEntry));
    const OcrEngineApi *api = entry ? entry() : nullptr;
    if (!api) {
        *error = QStringLiteral("%1 is not Tessel's recognition module (no %2)").arg(path, QLatin1String(ocrEngineEntry));
        ::dlclose(handle);
        return nullptr;
    }
    if (api->version != OcrEngineApi::currentVersion || api->size != sizeof(OcrEngineApi)) {
        *error = QStringLiteral("%1 is of another version of Tessel (module interface %2, this program's %3)")
                     .arg(path)
                     .arg(api->version)
                     .arg(OcrEngineApi::currentVersion);
        ::dlclose(handle);
        return nullptr;
    }
    return api;
}

QString fileName()
{
    return QStringLiteral("libtessel-ocr.so");
}

const OcrEngineApi *api(QString *error)
{
    const Loaded &loaded = once();
    if (!loaded.api && error)
        *error = loaded.error;
    return loaded.api;
}

bool isLoaded()
{
    return loadedFlag;
}

} // namespace OcrModule
