// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/Exporter.h"

#include "base/Log.h"
#include "export/ImageFile.h"
#include "export/ImageMimeData.h"
#include "export/SaveSettings.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>


Exporter::Exporter(Services services) : s_(std::move(services)) {}

void Exporter::defaultLog(const QString &message)
{
    appLog(message);
}

QString Exporter::defaultName() const
{
    const SaveSettings::Settings settings = SaveSettings::read(*s_.prefs);
    const int counter = int(s_.prefs->integer(PrefKey::saveCounter).value_or(0)) + 1;
    // read() keeps only patterns that expand.
    const QString name = SaveSettings::expand(settings.pattern, s_.now(), counter)
                             .value_or(ImageFile::defaultName(s_.now()).chopped(4));
    return name + QLatin1Char('.') + SaveSettings::extension(SaveSettings::writable(settings.format));
}

std::optional<Picture> Exporter::renderToClipboard(std::optional<Picture> picture)
{
    if (!picture || picture->png.isEmpty()) {
        s_.sounds->play(Sound::beep);
        return std::nullopt;
    }
    // Shares the picture's pixels and bytes: no copy of either.
    auto *item = new ImageMimeData(*picture);
    offered_ = item;
    s_.clipboard->setContents(item);
    return picture;
}

Exporter::QuickSave Exporter::exportImage(std::optional<Picture> picture, Close close)
{
    const SaveSettings::Settings settings = SaveSettings::read(*s_.prefs);
    std::optional<Picture> data;
    if (settings.space == SaveSettings::SpaceAction::saveOnly) {
        // The clipboard keeps what it held.
        if (picture && !picture->png.isEmpty())
            data = std::move(picture);
        else
            s_.sounds->play(Sound::beep);
    } else {
        data = renderToClipboard(std::move(picture));
    }
    if (!data)
        return {};
    if (settings.space == SaveSettings::SpaceAction::copyOnly) {
        s_.sounds->play(Sound::pop);
        if (close)
            close();
        return {};
    }

    const QString dir = outputDir(*s_.prefs);
    if (const std::optional<QString> stored = s_.prefs->string(PrefKey::outputDir);
        stored && !stored->isEmpty() && !s_.prefs->folderUrl(PrefKey::outputDir))
        s_.log(QStringLiteral("output folder %1 is not a folder on this machine; saving to %2").arg(*stored, dir));
    const QString name = defaultName();
    const SaveSettings::Format format = SaveSettings::writable(settings.format);
    if (format != settings.format)
        s_.log(QStringLiteral("no %1 writer in this Qt; saving PNG").arg(SaveSettings::formatName(settings.format)));
    const std::optional<QByteArray> bytes = SaveSettings::encode(data->image, data->png, format, settings.quality);
    std::optional<SaveFailure> failure;
    if (!bytes) {
        failure = SaveFailure{};
        failure->folder = failure->where = QDir::cleanPath(dir);
        failure->reason = QStringLiteral("cannot encode %1").arg(SaveSettings::formatName(format));
        failure->detail = QStringLiteral("cannot encode %1 for %2").arg(SaveSettings::formatName(format), name);
    }
    if (!failure)
        failure = ImageFile::makeFolder(dir, *s_.files);
    if (!failure) {
        const ImageFile::Outcome outcome = ImageFile::createNew(dir, name, *bytes, *s_.files);
        if (outcome.ok()) {
            if (settings.pattern.contains(QLatin1String("%n")))
                s_.prefs->setInteger(PrefKey::saveCounter, s_.prefs->integer(PrefKey::saveCounter).value_or(0) + 1);
            if (s_.saved)
                s_.saved(outcome.path, *data);
            s_.sounds->play(Sound::pop);
            // Last: closing may destroy the overlay that owns this exporter.
            if (close)
                close();
            return {outcome.path, std::nullopt};
        }
        failure = ImageFile::explain(dir, outcome.err, outcome.error, *s_.files);
    }
    // No file: the capture stays, its picture on the clipboard, and the overlay says why.
    // No sound: the confirmation would say the opposite.
    failure->onClipboard = settings.space != SaveSettings::SpaceAction::saveOnly;
    s_.log(QStringLiteral("save failed: ") + failure->detail);
    return {std::nullopt, std::move(failure)};
}

std::optional<QString> Exporter::saveAs(std::optional<Picture> picture, Close close)
{
    const std::optional<Picture> data = renderToClipboard(std::move(picture));
    if (!data)
        return std::nullopt;

    // Closing may destroy the overlay that owns this exporter: from here on only copies.
    const Services s = s_;
    const QString name = defaultName();
    QString start;
    if (const std::optional<QUrl> remembered = s.prefs->folderUrl(PrefKey::saveAsDir))
        start = remembered->toLocalFile();
    else
        start = outputDir(*s.prefs);

    // The overlay sits above every window; it goes before the dialog opens.
    if (close)
        close();

    const std::optional<QString> chosen = s.askSavePath ? s.askSavePath(start, name) : std::nullopt;
    if (!chosen || chosen->isEmpty())
        return std::nullopt;

    // The dialog returned the name the user confirmed, replacing a file under it included;
    // its extension says the format (another one: the quick save's format).
    const SaveSettings::Settings settings = SaveSettings::read(*s.prefs);
    const SaveSettings::Format format = SaveSettings::formatOf(*chosen).value_or(settings.format);
    const std::optional<QByteArray> bytes = SaveSettings::encode(data->image, data->png, format, settings.quality);
    const ImageFile::Outcome outcome =
        bytes ? ImageFile::replace(*chosen, *bytes, *s.files)
              : ImageFile::Outcome{{}, QStringLiteral("cannot encode %1 for %2").arg(SaveSettings::formatName(format), *chosen), 0};
    if (!outcome.ok()) {
        s.log(QStringLiteral("save as failed: ") + outcome.error);
        s.sounds->play(Sound::beep);
        return std::nullopt;
    }
    // The folder the user picked, even when the file there is a link to somewhere else.
    s.prefs->setFolderUrl(PrefKey::saveAsDir, QUrl::fromLocalFile(QFileInfo(*chosen).absolutePath()));
    s.sounds->play(Sound::pop);
    if (s.saved)
        s.saved(outcome.path, *data);
    return outcome.path;
}
