#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>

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
inline constexpr const char *noticesCache = "notices.cache";
inline constexpr const char *noticesLastCheck = "notices.lastCheck";
inline constexpr const char *legalSeenVersion = "legal.seenVersion";
// Tesseract languages for reading text, in its own form ("vie+eng"); absent: by the UI language.
inline constexpr const char *ocrLanguages = "ocr.languages";
} // namespace PrefKey

// The per-user preferences: an INI file at $XDG_CONFIG_HOME/Tessel/Tessel.conf.
// Folder URLs are stored as file:// URL strings and dates as ISO 8601 UTC strings, so the
// file stays readable. Every typed reader returns nothing for an absent value and for a
// value of the wrong type, so a hand-edited or damaged file falls back to the defaults.
// Safe to use from any thread.
class Preferences {
public:
    // The user's own store.
    static Preferences &standard();
    // A store at an explicit path (tests).
    explicit Preferences(const QString &iniPath);
    ~Preferences();

    QString filePath() const;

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

    mutable std::mutex lock_;
    std::unique_ptr<QSettings> settings_;
};

// "Pictures/Annotated" in the user's pictures folder (XDG), computed once per process.
QString defaultOutputDir();
// The stored "outputDir" if it is a usable local folder, else defaultOutputDir().
// Never checks or creates the folder: writers create it first.
QString outputDir(const Preferences &prefs = Preferences::standard());
