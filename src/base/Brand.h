// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QUrl>

#include <optional>

class QPalette;

// The brand colours shared by the overlay's guides, the toolbar and the windows, and the
// credits text of the About dialog.
namespace Brand {
inline QColor cobalt() { return QColor(0x2B, 0x3B, 0xFF); }       // 2B3BFF
inline QColor cobaltOnDark() { return QColor(0x8C, 0x97, 0xFF); } // 8C97FF

// Whether a palette draws light content on a dark window.
bool isDark(const QPalette &palette);
// cobaltOnDark on a dark palette, cobalt otherwise.
QColor accent(const QPalette &palette);
// The accent for the application's current palette, asked each time so a theme change
// shows at the next paint; cobalt when there is no application object to ask.
QColor accent();
// The dimmed text colour of secondary labels: the text colour half-way into the window
// colour, taken back towards the text colour as far as needed to stay readable (4.5:1).
QColor secondaryLabel(const QPalette &palette);

// The contrast ratio of two colours as the web's accessibility guidelines define it, from
// 1 (the same luminance) to 21 (black on white).
double contrastRatio(const QColor &a, const QColor &b);
// colour, darkened on a light background or lightened on a dark one in small steps of its
// lightness, until it reaches minRatio against background (or black or white is reached).
// Its hue stays, so a green message stays green.
QColor readableOn(const QColor &colour, const QColor &background, double minRatio = 4.5);

// The application's UI font at a size given in the program's design points, where the
// desktop's own UI font stands for 13 points: the windows keep their proportions and follow
// the size the user chose for the desktop.
QFont systemFont(qreal points, QFont::Weight weight = QFont::Normal);
// The same scaled to a monospaced face.
QFont monospacedFont(qreal points, QFont::Weight weight = QFont::Normal);

// The maker's three lines at the top of the credits and the address the author line links to.
struct MakerLines {
    QString tagline;
    QString brand;
    QString author;
    QString authorUrl;
    // The lines as set for this build.
    static MakerLines fromBuild();
};

// The credits of the About dialog as rich text for a QLabel: the maker's lines, the product
// page without its "https://" and, when both are given, the terms and privacy links. Every
// piece of text is escaped; an address that does not parse as an absolute URL leaves its
// piece as plain text. `product` is accepted for the callers' symmetry and not shown.
QString credits(const QString &product, const QString &page, const std::optional<QUrl> &eula,
                const std::optional<QUrl> &privacy, const MakerLines &lines = MakerLines::fromBuild());

// An address from text when it parses strictly as an absolute URL.
std::optional<QUrl> parseAddress(const QString &text);
} // namespace Brand
