// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QList>
#include <QString>

// Text pages made on the spot for measuring the recogniser, drawn with the fonts shipped
// in tests/ocr/data so every machine renders the same pixels. Shared by the tests and the
// benchmark.
namespace OcrCorpus {

// Loads the shipped fonts into the application (once); false when they are missing.
bool loadFonts();
QString sansFamily();
QString monoFamily();

struct Page {
    QString name;     // "vi-13px-x1"
    QString expected; // the text as drawn: lines, paragraphs separated by an empty line
    QImage image;
    bool lightOnDark = false;
    QString kind;     // the window's class in windows(): "terminal", "editor", …
};

// Every kind of text (Vietnamese, English, a code sample, light-on-dark interface text,
// light-on-dark Vietnamese) at each of the given pixel sizes and scales.
QList<Page> pages(const QList<int> &pixelSizes, const QList<int> &scales);

// A 1440x900 window of interface text (menu bar, a dark sidebar, paragraphs, a form, a
// table, a status bar) at 13 px, with its text in reading order.
Page interfaceScreen();

// A 1440x900 page of two columns of 13 px paragraphs, as full as a screen gets.
Page denseScreen();

enum class Language { vietnamese, english };

// Windows built from Qt widgets (needs a QApplication) and rendered at each scale, in
// Vietnamese and English: a terminal with a listing, a text editor with menus, a toolbar and
// a banner, a settings dialog, a dark L-shaped panel around a page, a page of two columns,
// a table. Each expected text has one line per visual line, an empty line between blocks.
QList<Page> windows(const QList<int> &scales);

// A 1440x900 desktop of several of those windows side by side at scale 1.
Page desktop();

// Lines with their spaces collapsed, empty lines dropped, Unicode composed: the form both
// sides are compared in.
QString normalised(const QString &text);
// Levenshtein distance over UTF-16 code units of composed text (every Vietnamese letter
// composes to one unit).
int editDistance(const QString &a, const QString &b);
// Errors per character of the expected text, after normalising both sides.
double characterErrorRate(const QString &expected, const QString &recognised);

} // namespace OcrCorpus
