#pragma once
// What the tests of glossaries, documents and PDF output share: glossary and document files made
// from text form, qpdf's check, pdftoppm's rendering and a comparison of pixels that allows for
// the renderer's smoothing at edges.
#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <QString>
#include <QStringList>

#include "vcl/ObjectText.h"

namespace referencetest {

// A document file holding the form written in text form.
inline QByteArray documentFile(const QString &textForm)
{
    QByteArray data("topdoc");
    data += QByteArray("\x01\x00\x00\x00", 4);
    return data + ObjectTextToBinary(textForm);
}

struct ToolResult
{
    int ExitCode = -1;
    QByteArray Output;
};

inline ToolResult runTool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(60000))
        return {};
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAll()};
}

// The page rendered at one pixel per PDF unit.
inline QImage renderPage(const QString &pdfFile)
{
    const QString prefix = pdfFile + QStringLiteral(".page");
    const ToolResult r = runTool(QStringLiteral("pdftoppm"),
                                 {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-singlefile"),
                                  QStringLiteral("-png"), pdfFile, prefix});
    EXPECT_EQ(r.ExitCode, 0) << r.Output.constData();
    return QImage(prefix + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
}

// Pixels that differ, leaving out those next to a change of colour: the renderer smooths
// pictures and lets them reach into the pixels their edges touch.
inline int differingPixels(const QImage &actual, const QImage &expected)
{
    const auto inside = [&expected](int x, int y) {
        const QRgb centre = expected.pixel(x, y);
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (expected.valid(x + dx, y + dy) && expected.pixel(x + dx, y + dy) != centre)
                    return false;
        return true;
    };
    int count = 0;
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x)
            if (inside(x, y) && actual.pixel(x, y) != expected.pixel(x, y)) {
                if (count++ == 0)
                    ADD_FAILURE() << "first difference at " << x << "," << y << ": " << std::hex
                                  << actual.pixel(x, y) << " instead of " << expected.pixel(x, y);
            }
    return count;
}

inline void ExpectQpdfClean(const QString &name)
{
    const ToolResult r = runTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), name});
    EXPECT_EQ(r.ExitCode, 0) << r.Output.constData();
    EXPECT_FALSE(r.Output.contains("WARNING")) << r.Output.constData();
}

// A glossary file of that version holding the entries (text form of collection items) and
// contents lines.
inline QByteArray glossaryFile(int version, const QString &items, const QString &contents = QString())
{
    QString text = QStringLiteral("object Glossar: TKivGlossarData\n  Items = <") + items + QStringLiteral(">\n");
    if (!contents.isEmpty())
        text += QStringLiteral("  Contents.Strings = (\n") + contents + QStringLiteral(")\n");
    text += QStringLiteral("end\n");
    QByteArray data("KIVGLOS");
    const qint32 v = version;
    data.append(reinterpret_cast<const char *>(&v), 4);
    return data + ObjectTextToBinary(text);
}

// One entry in text form.
inline QString item(int id, const QString &title, const QString &index, const QString &html, const QString &links = QString())
{
    QString text = QStringLiteral("\n    item\n      ItemID = %1\n      Title = '%2'\n      IndexStr = '%3'\n"
                                  "      Html = '%4'\n")
                       .arg(id)
                       .arg(title, index, html);
    if (!links.isEmpty())
        text += QStringLiteral("      Links.Strings = (\n        '%1')\n").arg(links);
    return text + QStringLiteral("    end");
}

} // namespace referencetest
