// SPDX-License-Identifier: GPL-3.0-or-later
// Built into the program and into the recognition module, which both tidy texts.
#include "ocr/TextRecognizer.h"

#include <QStringList>

QString tidyRecognizedText(const QString &text, bool keepEmptyLines)
{
    QStringList lines;
    bool blankPending = false;
    for (QString line : text.split(QLatin1Char('\n'))) {
        // Tesseract ends a page with a form feed on some paths.
        line.remove(QLatin1Char('\f'));
        while (!line.isEmpty() && line.back().isSpace())
            line.chop(1);
        if (line.trimmed().isEmpty()) {
            blankPending = keepEmptyLines && !lines.isEmpty();
            continue;
        }
        if (blankPending)
            lines << QString();
        blankPending = false;
        lines << line;
    }
    return lines.join(QLatin1Char('\n'));
}
