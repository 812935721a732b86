// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/Brand.h"

#include <algorithm>
#include <cmath>

#include "BuildSettings.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QPalette>

namespace Brand {

bool isDark(const QPalette &palette)
{
    // Lightness runs from 0 to 255, so 127 counts as dark and 128 as light.
    return palette.color(QPalette::Active, QPalette::Window).lightness() < 128;
}

QColor accent(const QPalette &palette)
{
    return isDark(palette) ? cobaltOnDark() : cobalt();
}

QColor accent()
{
    // The cast also fails for an application object without a GUI, where there is no palette to
    // ask.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return cobalt();
    return accent(QGuiApplication::palette());
}

QColor secondaryLabel(const QPalette &palette)
{
    const QColor text = palette.color(QPalette::Active, QPalette::WindowText);
    const QColor window = palette.color(QPalette::Active, QPalette::Window);
    // Midway between text and window per channel: black on white gives (0 + 255) / 2 = 127.
    // readableOn then moves it away from the window colour if the contrast is too low.
    const QColor half((text.red() + window.red()) / 2, (text.green() + window.green()) / 2,
                      (text.blue() + window.blue()) / 2);
    return readableOn(half, window);
}

namespace {
double channel(double c)
{
    // Turns an sRGB channel in 0..1 into linear light, which the weighted sum in luminance()
    // needs.
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(const QColor &c)
{
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}
} // namespace

double contrastRatio(const QColor &a, const QColor &b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    // Order of the arguments does not matter. Equal colours give 1, black on white gives 1.05 /
    // 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor readableOn(const QColor &colour, const QColor &background, double minRatio)
{
    // Near 0.18 black and white contrast about equally with the background (roughly 4.6 each), so
    // this picks the direction with more room.
    const bool darkBackground = luminance(background) < 0.18;
    QColor c = colour.toHsl();
    // Hue and saturation stay while lightness moves by 0.02 a step. It stops at pure black or
    // white, so a ratio that cannot be reached yields the closest end rather than an endless loop.
    for (int step = 0; step < 100 && contrastRatio(c, background) < minRatio; ++step) {
        const float l = c.lightnessF();
        const float next = darkBackground ? std::min(1.0f, l + 0.02f) : std::max(0.0f, l - 0.02f);
        if (next == l)
            break;
        c = QColor::fromHslF(c.hslHueF(), c.hslSaturationF(), next, c.alphaF());
    }
    return c.toRgb();
}

namespace {
QFont scaled(QFont font, qreal points, QFont::Weight weight)
{
    const QFont base = QGuiApplication::font();
    // A font sized in pixels reports no point size; 0.75 converts at 96 dpi, so 16 px becomes 12
    // pt.
    const qreal basePoints = base.pointSizeF() > 0 ? base.pointSizeF() : base.pixelSize() * 0.75;
    // Sizes are given relative to a 13 pt base: 11 on a 10 pt desktop font becomes about 8.5 pt.
    // The floor of 1 keeps the size valid for Qt.
    font.setPointSizeF(qMax<qreal>(1.0, basePoints * points / 13.0));
    font.setWeight(weight);
    return font;
}
} // namespace

QFont systemFont(qreal points, QFont::Weight weight)
{
    return scaled(QGuiApplication::font(), points, weight);
}

QFont monospacedFont(qreal points, QFont::Weight weight)
{
    // Only the family comes from the fixed font; the size follows the application font, so both
    // kinds match at equal points.
    return scaled(QFontDatabase::systemFont(QFontDatabase::FixedFont), points, weight);
}

MakerLines MakerLines::fromBuild()
{
    return {QString::fromUtf8(build::creditTagline), QString::fromUtf8(build::creditBrand),
            QString::fromUtf8(build::creditAuthor), QString::fromUtf8(build::authorUrl)};
}

std::optional<QUrl> parseAddress(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    // Text without a scheme parses as a relative URL and is refused too.
    if (!url.isValid() || url.isRelative())
        return std::nullopt;
    return url;
}

namespace {

// Rich text that QLabel shows as written: escaped text, and line breaks as <br>.
QString plain(const QString &text)
{
    // Escaping comes first, otherwise the inserted <br> would be escaped as well.
    return text.toHtmlEscaped().replace(QLatin1Char('\n'), QLatin1String("<br>"));
}

QString linked(const QString &text, const std::optional<QUrl> &url)
{
    if (!url || !url->isValid() || url->isRelative())
        return plain(text);
    // Both values go into a single arg() call: chained calls would take a "%20" in the encoded
    // address for a placeholder.
    return QStringLiteral("<a href=\"%1\">%2</a>")
        .arg(url->toString(QUrl::FullyEncoded).toHtmlEscaped(), plain(text));
}

} // namespace

QString credits(const QString &product, const QString &page, const std::optional<QUrl> &eula,
                const std::optional<QUrl> &privacy, const MakerLines &lines)
{
    Q_UNUSED(product);
    const QString colour = qobject_cast<QGuiApplication *>(QCoreApplication::instance())
                               ? secondaryLabel(QGuiApplication::palette()).name()
                               : QStringLiteral("#808080");
    QString body;
    body += plain(lines.tagline + QStringLiteral("\n\n"));
    body += plain(lines.brand + QStringLiteral("\n"));
    body += linked(lines.author, parseAddress(lines.authorUrl));
    // The line breaks stay outside the link so only the address itself is clickable.
    body += plain(QStringLiteral("\n\n"));
    // The scheme is cut from a copy for display; the link keeps the full address.
    body += linked(QString(page).remove(QStringLiteral("https://")), parseAddress(page));
    // The two links appear together or not at all.
    if (eula && privacy) {
        body += plain(QStringLiteral("\n"));
        body += linked(QCoreApplication::translate("Brand", "Điều khoản (EULA)"), eula);
        body += plain(QStringLiteral(" · "));
        body += linked(QCoreApplication::translate("Brand", "Quyền riêng tư"), privacy);
    }
    const qreal points =
        qobject_cast<QGuiApplication *>(QCoreApplication::instance()) ? systemFont(11).pointSizeF() : 11;
    return QStringLiteral("<div align=\"center\" style=\"font-size:%1pt; color:%2;\">%3</div>")
        .arg(QString::number(points, 'f', 1), colour, body);
}

} // namespace Brand
