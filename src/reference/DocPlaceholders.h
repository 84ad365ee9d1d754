#pragma once
// Placeholders in the texts of a document, filled when it is shown: "{=Name}", "\{=Name\}"
// (rich text written by an editor that escaped the braces) or "<@VAR Name>". DATE and TIME
// give the current date and time; every other name is asked of the document's value source.
#include <QString>

#include <functional>

// The value of a placeholder name; unset: the name stands for itself.
using TDocValueCallback = std::function<QString(const QString &Name)>;

// The text with its placeholders filled. With Rtf the values are escaped for rich text, so a
// brace or backslash in a value shows as itself instead of changing the formatting.
QString FillDocPlaceholders(const QString &Text, bool Rtf, const TDocValueCallback &ValueOf);

// A value escaped for rich text: trailing line ends removed, tabs and line feeds as RTF words,
// carriage returns dropped, "\", "{" and "}" escaped, and characters that Windows-1252 lacks
// written as "\uN?" (each half of a surrogate pair on its own), so any text arrives whole.
QString EscapeRtfValue(const QString &Value);
