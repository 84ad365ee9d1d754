// What build and extract refuse and report: errors with file and line and no file written,
// outputs that collide, names that leave the source folder, and the three kinds of input of
// extract (project file, start options, executable with a payload).
#include "authoring/ProjectBuild.h"
#include "authoring/ProjectExtract.h"
#include "projectfiles/ExePayload.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kiv;

namespace {

class Sources : public ::testing::Test
{
protected:
    QString path(const QString &rel) const { return dir.filePath(rel); }
    void write(const QString &rel, const QByteArray &data)
    {
        QDir().mkpath(QFileInfo(path(rel)).path());
        ASSERT_TRUE(kivtest::writeAll(path(rel), data));
    }
    // A minimal valid project: a project file and a tree of one page.
    void writeMinimal()
    {
        write(QStringLiteral("src/P.tpj"), "[Libraries]\r\n");
        write(QStringLiteral("src/P.tree"), "'Projekt' P.pages/Projekt.txt\n  'Seite' P.pages/Seite.txt\n");
        write(QStringLiteral("src/P.pages/Projekt.txt"), "object Project: TKivProject\nend\n");
        write(QStringLiteral("src/P.pages/Seite.txt"), "object Seite: TKivPage\n  Caption = 'Hallo'\nend\n");
    }
    QStringList build(bool expectOk, const QString &out = QStringLiteral("out"), bool pack = false)
    {
        TSourceMessages messages;
        EXPECT_EQ(BuildProject(path(QStringLiteral("src")), path(out), pack, messages), expectOk);
        QStringList lines;
        for (const TSourceMessage &m : messages)
            lines << MessageLine(m);
        return lines;
    }

    QTemporaryDir dir;
};

} // namespace

TEST_F(Sources, EveryErrorIsListedWithFileAndLineAndNothingIsWritten)
{
    writeMinimal();
    write(QStringLiteral("src/P.tree"), "'Projekt' P.pages/Projekt.txt\n"
                                        "  'Seite' P.pages/Seite.txt\n"
                                        "  'Fehlt' P.pages/Fehlt.txt\n"
                                        "  Kaputt\n");
    write(QStringLiteral("src/P.pages/Seite.txt"), "object Seite: TKivPage\n  Caption = \nend\n");
    write(QStringLiteral("src/L.library"), "library L.items/Library.txt\nitem '' L.items/Zwei.txt\n");
    write(QStringLiteral("src/L.items/Library.txt"), "object Library: TKivLibrary\nend\n");
    write(QStringLiteral("src/L.items/Zwei.txt"), "object K: TKivLibPage\n  object A: TX\n  end\n  object B: TX\n  end\nend\n");
    write(QStringLiteral("src/M.tree"), "'x' m.txt\n");
    write(QStringLiteral("src/m.txt"), "object X: TX\n  Caption = 'G\xfc'\nend\n");

    const QStringList errors = build(false);
    EXPECT_EQ(errors, (QStringList{
                          QStringLiteral("L.items/Zwei.txt: Die Vorlage \"K\" enthält 2 Komponenten; sie kann nur eine haben"),
                          QStringLiteral("m.txt: Die Datei ist nicht in UTF-8 geschrieben"),
                          QStringLiteral("P.tree:4: Beschriftung als Text in Hochkommas erwartet (nur Zeichen aus Windows-1252)"),
                      }))
        << errors.join(u'\n').toStdString();
    // The index is checked before its files: after the index is fixed, the files speak.
    write(QStringLiteral("src/P.tree"), "'Projekt' P.pages/Projekt.txt\n  'Seite' P.pages/Seite.txt\n  'Fehlt' P.pages/Fehlt.txt\n");
    const QStringList more = build(false);
    EXPECT_TRUE(more.contains(QStringLiteral("P.tree:3: Datei \"P.pages/Fehlt.txt\" nicht gefunden!"))) << more.join(u'\n').toStdString();
    EXPECT_TRUE(more.filter(QRegularExpression(QStringLiteral("^P.pages/Seite.txt:4: .+"))).size() == 1) << more.join(u'\n').toStdString();
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("out"))));
}

// Glossaries and documents in text form become the files the player reads: their header, then
// the component in binary form; a broken text is reported at its line.
TEST_F(Sources, GlossariesAndDocumentsGetTheirHeaders)
{
    writeMinimal();
    write(QStringLiteral("src/ref/Begriffe.glossary"), "object G: TKivGlossarData\nend\n");
    write(QStringLiteral("src/Urkunde.document"), "object U: TTopDocForm\n  ClientWidth = 80\nend\n");
    ASSERT_EQ(build(true), QStringList());
    const QByteArray glossary = kivtest::readAll(path(QStringLiteral("out/ref/Begriffe.kgl")));
    const QByteArray document = kivtest::readAll(path(QStringLiteral("out/Urkunde.tdc")));
    EXPECT_EQ(glossary.left(15), QByteArray("KIVGLOS\x03\x00\x00\x00TPF0", 15));
    EXPECT_EQ(document.left(14), QByteArray("topdoc\x01\x00\x00\x00TPF0", 14));

    write(QStringLiteral("src/Urkunde.document"), "object U: TTopDocForm\n  ClientWidth = \nend\n");
    const QStringList errors = build(false);
    EXPECT_TRUE(errors.filter(QRegularExpression(QStringLiteral("^Urkunde.document:\\d+: .+"))).size() == 1) << errors.join(u'\n').toStdString();
}

TEST_F(Sources, CollisionsEscapesAndTheOutputFolder)
{
    writeMinimal();
    write(QStringLiteral("src/assets/p.TUP"), "x");
    EXPECT_EQ(build(false).filter(QStringLiteral("Die Ausgabedatei")).size(), 1);
    QFile::remove(path(QStringLiteral("src/assets/p.TUP")));

    // A component file that is a link out of the source folder is refused; a linked asset is
    // left out with a warning.
    write(QStringLiteral("secret.txt"), "object Geheim: TX\nend\n");
    ASSERT_TRUE(QFile::remove(path(QStringLiteral("src/P.pages/Seite.txt"))));
    ASSERT_TRUE(QFile::link(path(QStringLiteral("secret.txt")), path(QStringLiteral("src/P.pages/Seite.txt"))));
    EXPECT_EQ(build(false).filter(QStringLiteral("außerhalb des Quellordners")).size(), 1);
    write(QStringLiteral("src/P.tree"), "'Projekt' P.pages/Projekt.txt\n  'Oben' ../secret.txt\n");
    EXPECT_EQ(build(false).filter(QStringLiteral("Ungültiger Dateiname")).size(), 1);
    writeMinimal();
    ASSERT_TRUE(QFile::remove(path(QStringLiteral("src/P.pages/Seite.txt"))));
    write(QStringLiteral("src/P.pages/Seite.txt"), "object Seite: TKivPage\nend\n");
    ASSERT_TRUE(QFile::link(path(QStringLiteral("secret.txt")), path(QStringLiteral("src/assets/link.txt"))));
    EXPECT_EQ(build(true).filter(QStringLiteral("Warnung: Symbolische")).size(), 1);
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("out/link.txt"))));

    EXPECT_EQ(build(false, QStringLiteral("src/assets/out")).size(), 1);
    EXPECT_EQ(build(false, QStringLiteral("src")).size(), 1);

    // Files the build does not make stay in the output folder; a pattern that packs nothing is
    // a warning.
    write(QStringLiteral("out/Eigenes.txt"), "bleibt");
    write(QStringLiteral("src/pack.list"), "; packed\n*.wav\n");
    EXPECT_TRUE(build(true, QStringLiteral("out"), true).contains(QStringLiteral("pack.list:2: Warnung: Das Muster passt auf keine Ausgabedatei")));
    EXPECT_EQ(kivtest::readAll(path(QStringLiteral("out/Eigenes.txt"))), QByteArray("bleibt"));
}

TEST_F(Sources, ExtractTakesStartOptionsAndExecutablesAndNeedsAnEmptyFolder)
{
    writeMinimal();
    build(true);
    write(QStringLiteral("out/P.tpp"), "[Startoptions]\r\nFile=P.tpj\r\n");
    TSourceMessages messages;
    ASSERT_TRUE(ExtractProject(path(QStringLiteral("out/P.tpp")), path(QStringLiteral("fromTpp")), messages));
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("fromTpp/P.tree"))));
    EXPECT_EQ(kivtest::readAll(path(QStringLiteral("fromTpp/P.tpp"))), kivtest::readAll(path(QStringLiteral("out/P.tpp"))));

    EXPECT_FALSE(ExtractProject(path(QStringLiteral("out/P.tpj")), path(QStringLiteral("fromTpp")), messages));
    EXPECT_TRUE(MessageLine(messages.last()).contains(QStringLiteral("nicht leer")));
    EXPECT_FALSE(ExtractProject(path(QStringLiteral("out/Fehlt.tpj")), path(QStringLiteral("x")), messages));

    // A player with the project appended: the payload's files, and the trailer's settings as
    // start options.
    write(QStringLiteral("player"), QByteArray(1000, '\x7f'));
    QFile exe(path(QStringLiteral("player")));
    ASSERT_TRUE(exe.open(QIODevice::Append));
    TKivExeTrailer trailer;
    trailer.ProjectFile = QStringLiteral("P.tpj");
    trailer.WinMode = 2;
    trailer.OnTop = true;
    QString error;
    ASSERT_TRUE(AppendPayload(exe, {path(QStringLiteral("out/P.tpj")), path(QStringLiteral("out/P.tup"))}, trailer, error))
        << error.toStdString();
    exe.close();
    messages.clear();
    ASSERT_TRUE(ExtractProject(path(QStringLiteral("player")), path(QStringLiteral("fromExe")), messages));
    EXPECT_EQ(kivtest::readAll(path(QStringLiteral("fromExe/P.tree"))), kivtest::readAll(path(QStringLiteral("src/P.tree"))));
    EXPECT_EQ(kivtest::readAll(path(QStringLiteral("fromExe/P.tpp"))), QByteArray("[Startoptions]\r\nFile=P.tpj\r\nWinMode=2\r\nWinOnTop=1\r\n"));
}
