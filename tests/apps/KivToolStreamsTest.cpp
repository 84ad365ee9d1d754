/*
 * Runs the built kivtool as a separate process on component streams and checks its bin2text,
 * text2bin and load commands: byte-exact round trips, the block layout, exit statuses and the
 * German warnings on stderr. Inputs are written into a QTemporaryDir per test, either as
 * hand-written text or as bytes built with the ProjectFiles helpers. Where KIV_FPC_OBJECTCONV
 * names an executable Free Pascal converter, the same files also pass through it (t2b and b2t), so
 * both sides must agree on every byte. Without it those tests, or their Free Pascal part, are
 * skipped.
 */
#include "support/ProjectFiles.h"
#include "support/TestSupport.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Standard output stays raw bytes because bin2text output is compared byte for byte. Standard
// error is decoded as UTF-8 so tests can search it for messages.
struct ByteRun {
    int exitCode;
    QByteArray out;
    QString err;
};

ByteRun runForBytes(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    // Waits up to 30 seconds. The exit code and both streams are read only after this wait.
    p.waitForFinished(30000);
    return {p.exitCode(), p.readAllStandardOutput(), QString::fromUtf8(p.readAllStandardError())};
}

ByteRun kivtoolForBytes(const QStringList &args)
{
    return runForBytes(QStringLiteral(KIVTOOL_EXE), args);
}

#ifdef KIV_FPC_OBJECTCONV
const char *const fpcConverter = KIV_FPC_OBJECTCONV;
#else
// With no converter configured the path is empty, QFileInfo reports it as not executable, and
// every Free Pascal check is skipped.
const char *const fpcConverter = "";
#endif

} // namespace

TEST(KivToolStreams, Text2BinAndBin2TextAgreeWithFreePascal)
{
    if (!QFileInfo(QString::fromLocal8Bit(fpcConverter)).isExecutable())
        GTEST_SKIP() << "fpc not installed";
    QTemporaryDir dir;
    const QString fixture = QStringLiteral(KIV_TEST_DATA "/form.txt");
    const QString fpcBin = dir.filePath(QStringLiteral("fpc.bin")), ourBin = dir.filePath(QStringLiteral("our.bin"));
    const QString fpcText = dir.filePath(QStringLiteral("fpc.txt")), ourText = dir.filePath(QStringLiteral("our.txt"));
    const QString fpc = QString::fromLocal8Bit(fpcConverter);
    // Free Pascal's own binary of the fixture is the reference that both directions are measured
    // against.
    ASSERT_EQ(runForBytes(fpc, {QStringLiteral("t2b"), fixture, fpcBin}).exitCode, 0);

    // bin2text of FPC's bytes: FPC turns our text back into the same bytes.
    const ByteRun text = kivtoolForBytes({QStringLiteral("bin2text"), fpcBin});
    ASSERT_EQ(text.exitCode, 0) << text.err.toStdString();
    kivtest::writeAll(ourText, text.out);
    const QString back = dir.filePath(QStringLiteral("back.bin"));
    ASSERT_EQ(runForBytes(fpc, {QStringLiteral("t2b"), ourText, back}).exitCode, 0);
    // If bin2text loses or alters anything, Free Pascal's t2b of our text cannot rebuild the
    // identical bytes.
    EXPECT_EQ(kivtest::readAll(back), kivtest::readAll(fpcBin));

    // text2bin of the fixture: FPC reads our bytes as the same text as its own.
    ASSERT_EQ(kivtoolForBytes({QStringLiteral("text2bin"), fixture, ourBin}).exitCode, 0);
    const QString ourBinAsText = dir.filePath(QStringLiteral("ours-by-fpc.txt"));
    ASSERT_EQ(runForBytes(fpc, {QStringLiteral("b2t"), ourBin, ourBinAsText}).exitCode, 0);
    // Both binaries are turned back into text by the same converter, so differences in our
    // text2bin bytes show up as differences in text.
    ASSERT_EQ(runForBytes(fpc, {QStringLiteral("b2t"), fpcBin, fpcText}).exitCode, 0);
    EXPECT_EQ(kivtest::readAll(ourBinAsText).toStdString(), kivtest::readAll(fpcText).toStdString());
}

TEST(KivToolStreams, BlocksCarryTheHeaderAndAreDetectedByTheirBytes)
{
    QTemporaryDir dir;
    const QString in = dir.filePath(QStringLiteral("in.txt")), out = dir.filePath(QStringLiteral("out.blk"));
    kivtest::writeAll(in, "object C: TCarrier\n  Tag = 5\nend\n");
    // --block wraps the stream as a block instead of a plain stream.
    ASSERT_EQ(kivtoolForBytes({QStringLiteral("text2bin"), in, out, QStringLiteral("--block")}).exitCode, 0);
    const QByteArray block = kivtest::readAll(out);
    // The signature sits after the four leading bytes. It is also the magic that the pages MIME
    // type matches.
    EXPECT_EQ(block.mid(4, 4), QByteArray("KIV3"));
    // The leading count covers the bytes after the first four and is read here from the first byte
    // alone. For example, a 40-byte block would start with 36.
    EXPECT_EQ(quint8(block.at(0)) + 4, block.size());
    EXPECT_EQ(block.mid(8, 5).toHex().toStdString(), "0600033001"); // '' and 304
    const ByteRun text = kivtoolForBytes({QStringLiteral("bin2text"), out});
    EXPECT_EQ(text.exitCode, 0);
    // bin2text reproduces the original text exactly, indentation and trailing newline included.
    EXPECT_EQ(text.out.toStdString(), "object C: TCarrier\n  Tag = 5\nend\n");

    const ByteRun bad = kivtoolForBytes({QStringLiteral("text2bin"), dir.filePath(QStringLiteral("missing.txt")), out});
    EXPECT_EQ(bad.exitCode, 1);
    // A property with no value is a syntax error. text2bin exits 1 and names the line in its
    // message.
    kivtest::writeAll(in, "object C: TCarrier\n  Tag = \nend\n");
    const ByteRun syntax = kivtoolForBytes({QStringLiteral("text2bin"), in, out});
    EXPECT_EQ(syntax.exitCode, 1);
    EXPECT_TRUE(syntax.err.contains(QLatin1String("erwartet in Zeile"))) << syntax.err.toStdString();
}

TEST(KivToolStreams, LoadPrintsTheComponentsAndEachWarning)
{
    QTemporaryDir dir;
    const QString in = dir.filePath(QStringLiteral("in.txt")), blk = dir.filePath(QStringLiteral("in.blk"));
    // Bogus is a property TCarrier lacks, and X is of an unknown class but holds a valid child Y.
    kivtest::writeAll(in, "object Holder: TCarrier\n"
                          "  Tag = 1\n"
                          "  Bogus = 3\n"
                          "  object R: TCarrier\n  end\n"
                          "  object X: TNoSuchClass\n    object Y: TCarrier\n    end\n  end\n"
                          "end\n");
    ASSERT_EQ(kivtoolForBytes({QStringLiteral("text2bin"), in, blk, QStringLiteral("--block")}).exitCode, 0);
    const ByteRun loaded = kivtoolForBytes({QStringLiteral("load"), blk});
    EXPECT_EQ(loaded.exitCode, 0);
    // load keeps Tag and R but drops Bogus and the whole X subtree, Y included, while still
    // exiting 0.
    EXPECT_EQ(loaded.out.toStdString(), "object Holder: TCarrier\n  Tag = 1\n  object R: TCarrier\n  end\nend\n");
    EXPECT_TRUE(loaded.err.contains(QStringLiteral(
        "Warnung: Fehler in Komponente \"Holder\":\nFehler beim Lesen von Holder.Bogus: Eigenschaft Bogus existiert nicht\n")))
        << loaded.err.toStdString();
    EXPECT_TRUE(loaded.err.contains(QStringLiteral("Warnung: Fehler in Komponente \"Holder\":\nKlasse TNoSuchClass nicht gefunden\n")));

    // A block that cannot be read at all.
    QByteArray broken = kivtest::readAll(blk);
    // Losing the last ten bytes makes the block unreadable. load then exits 1 and prints nothing
    // to stdout, so no partial tree appears.
    broken.chop(10);
    kivtest::writeAll(blk, broken);
    const ByteRun failed = kivtoolForBytes({QStringLiteral("load"), blk});
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_TRUE(failed.out.isEmpty());
}

// A panel whose style drawer holds one item of every class, written byte by byte: the text
// form shows the drawer as the binary property it is, and converts back to the same bytes,
// here and in Free Pascal.
TEST(KivToolStreams, StyleDrawerWithEveryItemClassRoundTrips)
{
    using namespace kivtest;
    // The drawer data holds one item of each style class, with Style numbered 0 to 6 in list
    // order. Each item sets properties of a different kind: ident, integer, boolean, set, Latin-1
    // string and nested names.
    const QByteArray data = persistentListData({
        comp("TStylePicture", "").set("Style", 0).set("Picture.SizeStyle", Ident{"pssStretch"}),
        comp("TStyleColorize", "").set("Style", 1).set("FromColor", 0x1FFFFFFF).set("ToColor", Ident{"clRed"}),
        comp("TStyleResize", "").set("Style", 2).set("Relative", false).set("Rect.Left", 3).set("Rect.Top", -1)
            .set("Rect.Right", 40).set("Rect.Bottom", -1),
        comp("TStyleFill", "").set("Style", 3).set("Brush.Color", Ident{"clNavy"}).set("Pen.Width", 2),
        comp("TStyle3DEffect", "").set("Style", 4).set("Down", true),
        comp("TStyleRunStyle", "").set("Style", 5).set("RunStyle", 1),
        comp("TStyleText", "").set("Style", 6).set("Font.Style", SetOf{{"fsBold"}}).set("UseCaption", false)
            .set("Text", QByteArray("Gr\xfc\xdf" "e")).set("HorzAlign", Ident{"halRight"}).set("WordWrap", true),
    });
    // The drawer bytes are stored in the panel as a binary property value.
    const QByteArray stream = componentStream(comp("TKivPanel", "Flaeche").bounds(10, 20, 100, 40)
                                                  .set("StyleDrawer.Data", Binary{data}));
    QTemporaryDir dir;
    const QString bin = dir.filePath(QStringLiteral("panel.bin")), text = dir.filePath(QStringLiteral("panel.txt"));
    const QString back = dir.filePath(QStringLiteral("back.bin"));
    ASSERT_TRUE(kivtest::writeAll(bin, stream));

    const ByteRun shown = kivtoolForBytes({QStringLiteral("bin2text"), bin});
    ASSERT_EQ(shown.exitCode, 0) << qPrintable(shown.err);
    // bin2text shows the drawer as a braced binary property rather than expanding its items.
    EXPECT_TRUE(shown.out.contains("StyleDrawer.Data = {")) << shown.out.toStdString();
    ASSERT_TRUE(kivtest::writeAll(text, shown.out));
    ASSERT_EQ(kivtoolForBytes({QStringLiteral("text2bin"), text, back}).exitCode, 0);
    // text2bin of that text must yield the original stream exactly.
    EXPECT_EQ(kivtest::readAll(back), stream);

    // The player reads every item and property without a warning, and writes the drawer again.
    const ByteRun loaded = kivtoolForBytes({QStringLiteral("load"), bin});
    EXPECT_EQ(loaded.exitCode, 0);
    // An empty stderr shows that every item class and property in the drawer is known to the
    // loader.
    EXPECT_TRUE(loaded.err.isEmpty()) << qPrintable(loaded.err);
    EXPECT_TRUE(loaded.out.contains("StyleDrawer.Data = {")) << loaded.out.toStdString();

    // This check comes late so that the earlier checks still run on machines without Free Pascal.
    if (!QFileInfo(QString::fromLocal8Bit(fpcConverter)).isExecutable())
        GTEST_SKIP() << "fpc not installed";
    const QString fpcBin = dir.filePath(QStringLiteral("fpc.bin"));
    ASSERT_EQ(runForBytes(QString::fromLocal8Bit(fpcConverter), {QStringLiteral("t2b"), text, fpcBin}).exitCode, 0);
    // Free Pascal reading our text must produce the same bytes as our own stream.
    EXPECT_EQ(kivtest::readAll(fpcBin), stream);
}
