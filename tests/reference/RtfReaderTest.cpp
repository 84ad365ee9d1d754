// The RTF reader, by a table of snippets and the document each one gives, written compactly:
// blocks as "L:", "C:", "R:", "J:" (alignment) followed by their runs, each run's text with its
// formatting in braces when it differs from plain 12-point black text.
#include "reference/RtfReader.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>

namespace {

QString describeRun(const QTextFragment &fragment)
{
    const QTextCharFormat f = fragment.charFormat();
    QStringList marks;
    if (f.fontWeight() >= QFont::Bold)
        marks << QStringLiteral("b");
    if (f.fontItalic())
        marks << QStringLiteral("i");
    if (f.fontUnderline())
        marks << QStringLiteral("u");
    if (f.fontPointSize() != 12)
        marks << QStringLiteral("%1pt").arg(f.fontPointSize());
    const QColor colour = f.foreground().color();
    if (colour != Qt::black)
        marks << colour.name();
    if (!f.fontFamilies().toStringList().isEmpty())
        marks << f.fontFamilies().toStringList().join(QLatin1Char(','));
    QString text = fragment.text();
    text.replace(QChar::LineSeparator, QStringLiteral("<br>"));
    return marks.isEmpty() ? text : text + QStringLiteral("{") + marks.join(QLatin1Char(',')) + QStringLiteral("}");
}

QString describe(const QTextDocument &document)
{
    QStringList blocks;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const Qt::Alignment a = block.blockFormat().alignment();
        QString line = (a & Qt::AlignHCenter) ? QStringLiteral("C:")
                       : (a & Qt::AlignRight) ? QStringLiteral("R:")
                       : (a & Qt::AlignJustify) ? QStringLiteral("J:")
                                                : QStringLiteral("L:");
        QStringList runs;
        for (auto it = block.begin(); !it.atEnd(); ++it)
            runs << describeRun(it.fragment());
        blocks << line + runs.join(QLatin1Char('|'));
    }
    return blocks.join(QStringLiteral(" / "));
}

QString read(const QByteArray &rtfSource)
{
    QTextDocument document;
    rtf::ReadRtf(rtfSource, &document);
    return describe(document);
}

struct Snippet
{
    const char *What;
    QByteArray Rtf;
    QString Expected;
};

TEST(RtfReaderTest, Snippets)
{
    const Snippet snippets[] = {
        {"plain text", R"({\rtf1\ansi\deff0 Hallo Welt})", QStringLiteral("L:Hallo Welt")},
        {"bold, italic, underline toggles and groups",
         R"({\rtf1 a\b b\b0 c{\i d}\ul e\ulnone f})", QStringLiteral("L:a|b{b}|c|d{i}|e{u}|f")},
        {"font table, colour table, size",
         R"({\rtf1{\fonttbl{\f0\fswiss\fcharset0 Arial;}{\f1\froman Times New Roman;}})"
         R"({\colortbl ;\red255\green0\blue0;\red0\green0\blue128;}\f1\fs32\cf1 rot\cf2\f0\fs20  blau})",
         QStringLiteral("L:rot{16pt,#ff0000,Times New Roman}| blau{10pt,#000080,Arial}")},
        {"paragraphs keep their alignment, \\pard resets it",
         R"({\rtf1\qc Mitte\par\pard Links\par\qr Rechts\par\qj Block})",
         QStringLiteral("C:Mitte / L:Links / R:Rechts / J:Block")},
        {"tab and line break", R"({\rtf1 a\tab b\line c})", QStringLiteral("L:a\tb<br>c")},
        {"code-page escapes are Windows-1252", R"({\rtf1 \'e4\'f6\'80 \'DF})", QStringLiteral("L:äö€ ß")},
        {"\\u with its stand-in skipped, \\uc and negative numbers",
         R"({\rtf1 Gr\u252\'fc\u223?e \uc2\u8364\'80\'80 x\uc0\u-3913 y})",
         QStringLiteral("L:Grüße € x\uF0B7y")},
        {"escaped characters and symbols", R"({\rtf1 \{a\}\\ b\~c\_d})", QStringLiteral("L:{a}\\ b\u00A0c\u2011d")},
        {"unknown words and ignorable destinations never show",
         R"({\rtf1{\*\generator Riched20 10.0;}{\*\unbekannt geheim {\x verschachtelt}}\foo12 sichtbar\bar)"
         R"({\stylesheet{\s0 Normal;}}{\info{\title Titel}}\viewkind4 !})",
         QStringLiteral("L:sichtbar!")},
        {"binary data of a skipped group is skipped by its length",
         "{\\rtf1 a{\\*\\blob\\bin4 }{x}}b}", QStringLiteral("L:ab")},
        {"\\plain resets the character format", R"({\rtf1\b\i\fs40 x\plain y})", QStringLiteral("L:x{b,i,20pt}|y")},
        {"text that is no RTF stays plain", "Kein {RTF} \\b hier", QStringLiteral("L:Kein {RTF} \\b hier")},
        {"unclosed groups keep what was read", R"({\rtf1 {\b fett)", QStringLiteral("L:fett{b}")},
        {"oversized numbers and a lone backslash", "{\\rtf1\\fs99999999999999 a\\u99999999999?b\\", QStringLiteral("L:ab{1638pt}")},
    };
    for (const Snippet &snippet : snippets)
        EXPECT_EQ(read(snippet.Rtf), snippet.Expected) << snippet.What;
}

TEST(RtfReaderTest, PngPictureTakesItsGoalSize)
{
    QImage picture(4, 3, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");

    for (const QByteArray &wrapper : {QByteArray("{\\pict\\pngblip\\picw4\\pich3\\picwgoal600\\pichgoal450 %1}"),
                                      QByteArray("{\\*\\shppict{\\pict\\pngblip\\picwgoal600\\pichgoal450 %1}}"
                                                 "{\\nonshppict{\\pict\\wmetafile8 0102}}")}) {
        QByteArray source = "{\\rtf1 vor" + wrapper + "nach}";
        source.replace("%1", png.toHex());
        QTextDocument document;
        rtf::ReadRtf(source, &document);
        EXPECT_EQ(document.toPlainText(), QStringLiteral("vor\uFFFCnach")) << wrapper.constData();
        const QTextFragment image = (++document.begin().begin()).fragment();
        ASSERT_TRUE(image.charFormat().isImageFormat());
        const QTextImageFormat format = image.charFormat().toImageFormat();
        EXPECT_EQ(format.width(), 40);
        EXPECT_EQ(format.height(), 30);
        const QImage stored = document.resource(QTextDocument::ImageResource, QUrl(format.name())).value<QImage>();
        EXPECT_EQ(stored.pixel(0, 0), qRgb(255, 0, 0));
    }
}

} // namespace
