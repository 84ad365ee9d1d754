#pragma once
// How a tutorial's HTML text becomes the document the renderer shows: the default alignment
// and font style in front, value fields "{=name}" as includes the viewer answers when the
// document is built, key names "{KEY SYMBOL=...}" as pictures of key caps, a body around a
// bare fragment and the style sheet in front.
#include <QString>
#include <QStringList>
#include <functional>

struct THtmlConversion
{
    QString Html;
    // The names of the value fields, index = the id of its include.
    QStringList FieldNames;
};

// Alignment: 0 left, 1 right, 2 centre. StyleSheet: CSS text, empty for none.
THtmlConversion ConvertHtmlText(const QString &Text, int Alignment, bool Bold, bool Italic, bool Underline,
                                const QString &StyleSheet);

// The source of the picture of a key cap ("KEY?" and the key name), and the key name of such a
// source (empty for any other source).
inline const QString &KeyPictureSourcePrefix()
{
    static const QString prefix = QStringLiteral("KEY?");
    return prefix;
}
QString KeyNameOfPictureSource(const QString &Source);

// What an HTML text of a tutorial reads as once shown, as HTML: value fields answered by Value
// (given the field's name), key caps as their names instead of pictures.
QString HtmlWithFieldsAsText(const QString &Text, const std::function<QString(const QString &Name)> &Value);

// Html with every include "<!--#name attributes -->" replaced by Answer(name, attributes).
// An include without its closing "-->" stays as it is.
QString ExpandHtmlIncludes(const QString &Html,
                           const std::function<QString(const QString &Name, const QString &Attributes)> &Answer);

// The first word of attribute Name in an include's attributes ("id=3 x=1" -> "3"), or empty.
QString IncludeAttribute(const QString &Attributes, const QString &Name);
