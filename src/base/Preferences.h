// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class QSettings;

// Every key the program keeps in its preferences, exactly as named.
namespace PrefKey {
inline constexpr const char *outputDir = "outputDir";
inline constexpr const char *saveAsDir = "saveAs.dir";
inline constexpr const char *hotkeyCode = "hotkey.code";
inline constexpr const char *hotkeyMods = "hotkey.mods";
inline constexpr const char *systemShortcutRestored = "systemShortcutRestored";
inline constexpr const char *noticesRead = "notices.read";
// Where earlier versions kept the notices list; read once and removed (notices/NoticeCache.h).
inline constexpr const char *noticesCache = "notices.cache";
inline constexpr const char *noticesLastCheck = "notices.lastCheck";
inline constexpr const char *legalSeenVersion = "legal.seenVersion";
// Whether a desktop notification follows each save (absent: on).
inline constexpr const char *notifyAfterSave = "notify.afterSave";
// Tesseract languages for reading text, in its own form ("vie+eng"); absent: by the UI language.
inline constexpr const char *ocrLanguages = "ocr.languages";
// The region of the last capture that left the overlay or was taken without it, in layout
// pixels as "WxH+X+Y" (CaptureOptions::regionText): what `--mode last` takes again.
inline constexpr const char *lastRegion = "capture.lastRegion";
// Saving (export/SaveSettings.h): the quick save's file name pattern, the format ("png",
// "jpeg", "webp") and its quality (1-100), what Space does ("copyAndSave", "copyOnly",
// "saveOnly"), and the last number a quick save gave %n. Absent: as before they existed.
inline constexpr const char *saveNamePattern = "save.namePattern";
inline constexpr const char *saveFormat = "save.format";
inline constexpr const char *saveQuality = "save.quality";
inline constexpr const char *saveSpaceAction = "save.spaceAction";
inline constexpr const char *saveCounter = "save.counter";
} // namespace PrefKey

// Something the preferences file did to the user's settings: they could not be read, could not
// be kept, or the file was set aside.
struct PreferencesProblem {
    enum class Kind { unreadable, unwritable, setAside };
    Kind kind;
    QString path;    // the preferences file
    QString reason;  // an English description of the error, for the log
    QString logLine; // the whole log line
};

// The per-user preferences: an INI file at $XDG_CONFIG_HOME/Tessel/Tessel.conf.
// Folder URLs are stored as file:// URL strings and dates as ISO 8601 UTC strings, so the
// file stays readable. Every typed reader returns nothing for an absent value and for a
// value of the wrong type, so a hand-edited or damaged file falls back to the defaults.
// Safe to use from any thread.
//
// A file larger than maxFileSize is not read: it is renamed to "<name>.bad", or to
// "<name>.bad-2", "-3"… when that name is taken (a file set aside is never replaced), and
// the defaults apply. A file that cannot be read, or a write that cannot be
// kept, is a problem the program must tell the user about: the first one is handed to the
// problem handler, once per store.
class Preferences {
public:
    // Far beyond what the program itself writes: a few kilobytes, plus the notice cache. A
    // feed at the download cap (256 KB) grows there to just over 1 MB when it is made of
    // backslashes and quotes (a plain-text field is kept for both languages, and each escape
    // is escaped again in the cache and in the file), so a limit of 1 MB would set aside a
    // file the program wrote.
    static constexpr qint64 maxFileSize = 4 * 1024 * 1024;

    // The user's own store.
    static Preferences &standard();
    // A store at an explicit path (tests).
    explicit Preferences(const QString &iniPath);
    ~Preferences();

    QString filePath() const;

    // Receives the store's first problem, once; one met before the handler was set is handed
    // over at once. Called on whatever thread met the problem, without the store's lock held.
    void setProblemHandler(std::function<void(const PreferencesProblem &)> handler);

    bool contains(const char *key) const;
    void remove(const char *key);
    void sync();

    std::optional<qint64> integer(const char *key) const;
    void setInteger(const char *key, qint64 value);

    std::optional<bool> boolean(const char *key) const;
    void setBoolean(const char *key, bool value);

    std::optional<QString> string(const char *key) const;
    void setString(const char *key, const QString &value);

    // An absent value or one that is not a list of strings reads as an empty list.
    QStringList stringList(const char *key) const;
    void setStringList(const char *key, const QStringList &value);

    std::optional<QByteArray> data(const char *key) const;
    void setData(const char *key, const QByteArray &value);

    std::optional<QDateTime> date(const char *key) const;
    void setDate(const char *key, const QDateTime &value);

    // A local folder: a file:// URL (or an absolute path written by hand).
    std::optional<QUrl> folderUrl(const char *key) const;
    void setFolderUrl(const char *key, const QUrl &folder);

private:
    QVariant raw(const char *key) const;
    void put(const char *key, const QVariant &value);
    // With the lock held: notes a problem when none was noted yet.
    void note(PreferencesProblem::Kind kind, const QString &reason);
    // Without the lock: hands a noted problem to the handler.
    void deliver();
    // After a write, with the lock held.
    void checkWritten();

    mutable std::mutex lock_;
    std::unique_ptr<QSettings> settings_;
    std::function<void(const PreferencesProblem &)> handler_;
    std::optional<PreferencesProblem> pending_;
    bool problemNoted_ = false;
};

// "Pictures/Annotated" in the user's pictures folder (XDG), computed once per process.
QString defaultOutputDir();
// The stored "outputDir" if it is a usable local folder, else defaultOutputDir().
// Never checks or creates the folder: writers create it first.
QString outputDir(const Preferences &prefs);
