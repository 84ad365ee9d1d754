// The demo tutorial in the batch screenshot run: one picture per page of its tree, compared with
// the stored expectation in data/demo. Every pixel must match exactly, except inside the areas
// of the page's texts (the bounds of its labels as the player lays them out): fonts render a
// little differently from machine to machine, so there only about as much text must be drawn.
//
// After a deliberate change to the demo, KIV_UPDATE_DEMO_PICTURES=1 writes the new pictures as
// expectations (look at them before committing).
#include "pages/KivContainer.h"
#include "pages/KivFrame.h"
#include "shell/KivProject.h"
#include "shell/PlayUnit.h"
#include "text/Text.h"
#include "support/IsolatedEnvironment.h"
#include "support/TestSupport.h"
#include "text/TopHtmlViewer.h"
#include "vcl/StdCtrls.h"
#include "vcl/WindowHost.h"
#include "vcl/Windows1252.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QMetaEnum>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using kivtest::pumpUntil;

// The pages of the demo: the captions of the project root's children, as its index lists them.
QStringList demoPages()
{
    QStringList pages;
    const QString tree = QString::fromUtf8(kivtest::readAll(QStringLiteral(KIV_DEMO_SOURCES "/Demo.tree")));
    static const QRegularExpression child(QStringLiteral("^  '((?:[^']|'')*)' "));
    for (const QString &line : tree.split(u'\n')) {
        const QRegularExpressionMatch m = child.match(line);
        if (m.hasMatch())
            pages << m.captured(1).replace(QStringLiteral("''"), QStringLiteral("'"));
    }
    return pages;
}

QString pictureName(int index)
{
    return QStringLiteral("seite%1").arg(index + 1, 2, 10, QLatin1Char('0'));
}

// Glyphs of another font may reach a little beyond the bounds the label measured here.
constexpr int TextMargin = 3;

// Every label, formatted text and HTML text shown inside Parent (module pages and windows
// included), in Origin's coordinates.
// Hidden labels count too: which of them a step has shown at the moment of the picture must not
// decide where the comparison is exact.
void collectLabels(const TWinControl *Parent, const TControl *Origin, QList<QRect> &Areas)
{
    for (int i = 0; i < Parent->ControlCount(); ++i) {
        const TControl *control = Parent->Controls(i);
        if (qobject_cast<const TCustomLabel *>(control) || qobject_cast<const TText *>(control)
            || qobject_cast<const TTopHtmlText *>(control)) {
            const QPoint at = control->ClientToScreen(QPoint(0, 0)) - Origin->ClientToScreen(QPoint(0, 0));
            Areas.append(QRect(at, QSize(control->Width(), control->Height())));
        } else if (const auto *inner = qobject_cast<const TWinControl *>(control)) {
            collectLabels(inner, Origin, Areas);
        }
    }
}

// The text areas of each page, measured in a player in this process that shows the pages one by
// one as the batch run does.
QList<QList<QRect>> textAreas(const QString &ProjectFile, const QStringList &Pages)
{
    QTemporaryDir runtime;
    kivtest::ScopedEnv runtimeEnv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    kivtest::IsolatedHome home;
    const QString cwd = QDir::currentPath();
    QList<QList<QRect>> result;
    {
        TKivPlayerForm form(nullptr, {ProjectFile}, true);
        const auto shows = [&form](const QString &Name) {
            TKivPlayer *player = form.Player();
            const TKivPage *page = player ? player->CurrentPage() : nullptr;
            // A window page shows over the page below it: the frame names the window.
            return page && !player->Frame()->Busy() && (Name.isEmpty() || player->Frame()->Page()->KivName() == Name);
        };
        const bool started = pumpUntil([&] { return shows(QString()); });
        for (const QString &name : Pages) {
            form.HandOver(QStringLiteral("GOTOPAGE ") + name);
            TKivPlayer *player = form.Player();
            QList<QRect> areas;
            if (started) {
                // As the batch run waits: the show request and the first steps run from the
                // queue, and what the first paint starts (module frames load their pages) shows.
                for (int round = 0; round < 100 && !shows(name); ++round)
                    QCoreApplication::processEvents();
                for (int round = 0; round < 3; ++round)
                    QCoreApplication::processEvents();
                collectLabels(player, player, areas);
                if (const TKivPage *shown = player->Frame()->Page(); shown != player->CurrentPage())
                    collectLabels(shown, player, areas);
            }
            result.append(areas);
        }
    }
    QDir::setCurrent(cwd);
    return result;
}

// The demo's pictures, taken by the player in its batch run from a copy of the built project
// in Folder. Empty, with Error, when the run fails.
// Plays a copy of the built project in Folder (the player makes the project's folder the
// current one) in dir, with the batch commands of Batch; what went wrong, or empty.
QString playProject(const QString &Folder, const QTemporaryDir &dir, const QString &Batch,
                   const QList<QPair<QString, QString>> &Environment = {})
{
    // Sub-folders too: pages name pictures and style sheets in them.
    const QDir source(Folder);
    QDirIterator files(Folder, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        const QString name = source.relativeFilePath(path);
        if (name.endsWith(QLatin1String(".bmp")))
            continue;
        QDir().mkpath(QFileInfo(dir.filePath(name)).path());
        QFile::copy(path, dir.filePath(name));
    }
    if (!kivtest::writeAll(dir.filePath(QStringLiteral("Batch.ini")),
                           kiv::EncodeAnsi(QStringLiteral("StartFunc=AUTOPLAY\r\n[AutoPlay]\r\n") + Batch)))
        return QStringLiteral("Batch.ini not written");
    QProcess player;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), dir.path());
    for (const auto &[name, value] : Environment)
        env.insert(name, value);
    player.setProcessEnvironment(env);
    player.setWorkingDirectory(dir.path());
    player.start(QStringLiteral(KIVPLAYER_EXE), {dir.filePath(QStringLiteral("Demo.tpj")), QStringLiteral("/preview:0"), dir.filePath(QStringLiteral("Batch.ini"))});
    if (!player.waitForFinished(120000))
        return QStringLiteral("the player did not end");
    if (player.exitCode() != 0)
        return QStringLiteral("exit status %1: %2").arg(player.exitCode()).arg(QString::fromUtf8(player.readAllStandardError()));
    return QString();
}

QList<QImage> takeScreenshots(const QString &Folder, const QStringList &Pages, QString &Error)
{
    QTemporaryDir dir;
    QString batch;
    for (int i = 0; i < Pages.size(); ++i)
        batch += QStringLiteral("SCREENSHOT %1 Leer %2\r\n").arg(Pages[i], pictureName(i));
    Error = playProject(Folder, dir, batch);
    if (!Error.isEmpty())
        return {};
    QList<QImage> shots;
    for (int i = 0; i < Pages.size(); ++i)
        shots.append(QImage(dir.filePath(pictureName(i) + QStringLiteral(".bmp")), "BMP").convertToFormat(QImage::Format_RGB32));
    return shots;
}

// The colour most pixels of Area have in Image: the background the text is drawn on.
QRgb backgroundOf(const QImage &Image, const QRect &Area)
{
    QHash<QRgb, int> counts;
    for (int y = Area.top(); y <= Area.bottom(); ++y)
        for (int x = Area.left(); x <= Area.right(); ++x)
            ++counts[Image.pixel(x, y) & 0xFFFFFF];
    QRgb best = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most || (it.value() == most && it.key() < best)) {
            best = it.key();
            most = it.value();
        }
    return best;
}

int inkPixels(const QImage &Image, const QRect &Area, QRgb Background)
{
    int ink = 0;
    for (int y = Area.top(); y <= Area.bottom(); ++y)
        for (int x = Area.left(); x <= Area.right(); ++x)
            ink += (Image.pixel(x, y) & 0xFFFFFF) != Background;
    return ink;
}

// Empty when the pictures agree; else what differs.
QString compare(const QImage &Expected, const QImage &Actual, const QList<QRect> &TextAreas)
{
    if (Expected.size() != Actual.size())
        return QStringLiteral("size %1x%2 instead of %3x%4").arg(Actual.width()).arg(Actual.height()).arg(Expected.width()).arg(Expected.height());
    const QRect picture = Expected.rect();
    QList<QRect> areas;
    QImage mask(Expected.size(), QImage::Format_Grayscale8);
    mask.fill(0);
    {
        QPainter painter(&mask);
        for (const QRect &area : TextAreas) {
            const QRect grown = area.adjusted(-TextMargin, -TextMargin, TextMargin, TextMargin) & picture;
            if (!grown.isEmpty()) {
                areas.append(grown);
                painter.fillRect(grown, Qt::white);
            }
        }
    }
    int outside = 0;
    QPoint first;
    for (int y = 0; y < Expected.height(); ++y)
        for (int x = 0; x < Expected.width(); ++x) {
            if ((Expected.pixel(x, y) & 0xFFFFFF) == (Actual.pixel(x, y) & 0xFFFFFF) || qGray(mask.pixel(x, y)))
                continue;
            if (!outside++)
                first = QPoint(x, y);
        }
    if (outside)
        return QStringLiteral("%1 pixels differ outside the texts, the first at %2,%3").arg(outside).arg(first.x()).arg(first.y());
    for (const QRect &area : std::as_const(areas)) {
        const QRgb background = backgroundOf(Expected, area);
        const int expected = inkPixels(Expected, area, background);
        const int actual = inkPixels(Actual, area, background);
        if (std::abs(actual - expected) * 100 > expected * 15 + 100)
            return QStringLiteral("%1 pixels of text in the area at %2,%3 instead of about %4").arg(actual).arg(area.x()).arg(area.y()).arg(expected);
    }
    return QString();
}

QImage storedPicture(int Index)
{
    return QImage(QStringLiteral(KIV_TEST_DATA "/demo/") + pictureName(Index) + QStringLiteral(".png"), "PNG").convertToFormat(QImage::Format_RGB32);
}

} // namespace

TEST(DemoScreenshots, EveryPageLooksAsExpected)
{
    const QStringList pages = demoPages();
    ASSERT_GE(pages.size(), 5);
    QString error;
    const QList<QImage> shots = takeScreenshots(QStringLiteral(KIV_DEMO_BUILT), pages, error);
    ASSERT_EQ(shots.size(), pages.size()) << error.toStdString();

    const bool update = qEnvironmentVariableIntValue("KIV_UPDATE_DEMO_PICTURES") == 1;
    const QString expectations = QStringLiteral(KIV_TEST_DATA "/demo/");
    const QList<QList<QRect>> texts = update ? QList<QList<QRect>>() : textAreas(QStringLiteral(KIV_DEMO_BUILT "/Demo.tpj"), pages);
    for (int i = 0; i < pages.size(); ++i) {
        SCOPED_TRACE(pages[i].toStdString());
        ASSERT_FALSE(shots[i].isNull()) << "no picture of the page";
        const QString stored = expectations + pictureName(i) + QStringLiteral(".png");
        if (update) {
            QDir().mkpath(expectations);
            EXPECT_TRUE(shots[i].save(stored, "PNG"));
            continue;
        }
        const QImage expected = storedPicture(i);
        ASSERT_FALSE(expected.isNull()) << "no stored picture " << stored.toStdString()
                                        << " (run the test once with KIV_UPDATE_DEMO_PICTURES=1)";
        EXPECT_FALSE(texts[i].isEmpty()) << "no texts found on the page";
        EXPECT_EQ(compare(expected, shots[i], texts[i]), QString());
    }
    // Nothing stored for pages the demo no longer has.
    EXPECT_FALSE(QFile::exists(expectations + pictureName(int(pages.size())) + QStringLiteral(".png")));
}

// The demo taken as a learner would, with its pauses, glides and transitions on the fast
// clock: every page asked for is shown, or a later one when the page moves on by itself, or
// (for a window page) opens over the page shown; the last page is the last page.
TEST(DemoScreenshots, ALearnerGoesThroughEveryPage)
{
    const QStringList pages = demoPages();
    ASSERT_GE(pages.size(), 5);
    QTemporaryDir dir;
    QString batch = QStringLiteral("FAST\r\n");
    for (int i = 0; i < pages.size(); ++i)
        batch += QStringLiteral("PAGE %1\r\nDUMP %2.txt\r\n").arg(pages[i], pictureName(i));
    const QString error = playProject(QStringLiteral(KIV_DEMO_BUILT), dir, batch);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();

    static const QRegularExpression pageLine(QStringLiteral("^page: (.*) \\((\\d+)/(\\d+)\\)\n"));
    for (int i = 0; i < pages.size(); ++i) {
        SCOPED_TRACE(pages[i].toStdString());
        const QString dump = QString::fromUtf8(kivtest::readAll(dir.filePath(pictureName(i) + QStringLiteral(".txt"))));
        const QRegularExpressionMatch m = pageLine.match(dump);
        ASSERT_TRUE(m.hasMatch()) << dump.toStdString();
        // The double-click and the typing exercises play in exercise mode of their own and wait
        // there for the learner, so the pages before them that move on by themselves end up there.
        const bool exercise = m.captured(1) == QStringLiteral("Doppelklick") || m.captured(1) == QStringLiteral("Texteingabe");
        const QString mode = exercise ? QStringLiteral("exercise") : QStringLiteral("normal");
        EXPECT_TRUE(dump.contains(QStringLiteral("\nmode: ") + mode + QLatin1Char('\n'))) << dump.toStdString();
        const qsizetype shown = pages.indexOf(m.captured(1));
        ASSERT_GE(shown, 0) << dump.toStdString();
        if (shown < i) {
            EXPECT_TRUE(dump.contains(QStringLiteral(": TKivWindow"))) << dump.toStdString();
        }
        if (i == pages.size() - 1) {
            EXPECT_EQ(m.captured(2), m.captured(3)) << dump.toStdString();
        }
    }
}

// The comparison sees a shape of the demo that moved by a few pixels, grew or changed colour:
// a copy of the demo's sources with one such change, built and shot, differs from the stored
// picture of that page.
TEST(DemoScreenshots, AShapeMovedResizedOrRecolouredIsSeen)
{
    const QStringList pages = demoPages();
    const QString page = QStringLiteral("Mauszeiger");
    const int index = int(pages.indexOf(page));
    ASSERT_GE(index, 0);
    const QString source = QStringLiteral("Demo.pages/Mauszeiger.txt");
    const QByteArray original = kivtest::readAll(QStringLiteral(KIV_DEMO_SOURCES "/") + source);
    // The OK button's shape lies under its label: only its edges are outside the text.
    const QByteArray button = "  object Knopf: TShape\n    Left = 480\n    Top = 440\n    Width = 130\n    Height = 36\n    Brush.Color = clTeal\n";
    ASSERT_TRUE(original.contains(button));
    const struct {
        const char *change;
        QByteArray replacement;
    } cases[] = {
        {"moved 3 pixels right", QByteArray(button).replace("Left = 480", "Left = 483")},
        {"2 pixels wider", QByteArray(button).replace("Width = 130", "Width = 132")},
        {"another colour", QByteArray(button).replace("clTeal", "$00818000")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.change);
        QTemporaryDir dir;
        const QString src = dir.filePath(QStringLiteral("src"));
        QDirIterator it(QStringLiteral(KIV_DEMO_SOURCES), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            const QString target = src + QLatin1Char('/') + QDir(QStringLiteral(KIV_DEMO_SOURCES)).relativeFilePath(file);
            QDir().mkpath(QFileInfo(target).path());
            ASSERT_TRUE(QFile::copy(file, target));
        }
        ASSERT_TRUE(kivtest::writeAll(src + QLatin1Char('/') + source, QByteArray(original).replace(button, c.replacement)));
        const QString built = dir.filePath(QStringLiteral("built"));
        QProcess tool;
        tool.start(QStringLiteral(KIVTOOL_EXE), {QStringLiteral("build"), src, built});
        ASSERT_TRUE(tool.waitForFinished(60000));
        ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();

        QString error;
        const QList<QImage> shots = takeScreenshots(built, {page}, error);
        ASSERT_EQ(shots.size(), 1) << error.toStdString();
        const QList<QList<QRect>> texts = textAreas(built + QStringLiteral("/Demo.tpj"), {page});
        EXPECT_NE(compare(storedPicture(index), shots[0], texts[0]), QString());
    }
}

// The double-click exercise of the demo: a single click on the file and a double click beside
// it are not the answer; the double click on the file shows the praise.
TEST(DemoScreenshots, TheDoubleClickExerciseWaitsForTheRightClick)
{
    QTemporaryDir dir;
    const QString error = playProject(QStringLiteral(KIV_DEMO_BUILT), dir,
                                      QStringLiteral("FAST\r\nPAGE Doppelklick\r\nCLICK 196 248\r\nCLICK 320 248 left 2\r\n"
                                                     "DUMP vorher.txt\r\nCLICK 196 248 left 2\r\nDUMP nachher.txt\r\n"));
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    const QString before = QString::fromUtf8(kivtest::readAll(dir.filePath(QStringLiteral("vorher.txt"))));
    const QString after = QString::fromUtf8(kivtest::readAll(dir.filePath(QStringLiteral("nachher.txt"))));
    EXPECT_TRUE(before.startsWith(QStringLiteral("page: Doppelklick"))) << before.toStdString();
    EXPECT_FALSE(before.contains(QStringLiteral("control Richtig:"))) << before.toStdString();
    EXPECT_TRUE(after.contains(QStringLiteral("control Richtig:"))) << after.toStdString();
}

// The scored exercises: the first answered partly right and then right, the second wrong twice,
// after which the solution shows; the test asks its three questions in some order and shows
// its result on the end page, and once its minute is over it ends there by itself.
TEST(DemoScreenshots, TheExercisesScoreAndTheTestEndsOnTime)
{
    QTemporaryDir dir;
    const QString error = playProject(
        QStringLiteral(KIV_DEMO_BUILT), dir,
        QString::fromUtf8("FAST\r\nLOGIN anna x\r\nPAGE Übungen\r\nCLICK 70 211\r\nCLICK 70 245\r\nCLICK 120 355\r\nDUMP teils.txt\r\n"
                          "CLICK 70 245\r\nCLICK 120 355\r\nDUMP richtig.txt\r\nCLICK 480 553\r\n"
                          "CLICK 400 211\r\nTYPE Alt+S\r\nCLICK 120 355\r\nDUMP falsch.txt\r\n"
                          "CLICK 400 211\r\nKEY Strg+A\r\nTYPE Strg+P\r\nCLICK 120 355\r\nDUMP loesung.txt\r\n"
                          "PAGE Test\r\nCLICK 140 229\r\nDUMP frage1.txt\r\nCLICK 100 207\r\nTYPE Strg+C\r\nCLICK 100 259\r\n"
                          "CLICK 280 259\r\nDUMP frage2.txt\r\nCLICK 280 259\r\nDUMP frage3.txt\r\nCLICK 280 259\r\n"
                          "DUMP ergebnis.txt\r\nPAGE Test\r\nCLICK 140 229\r\nWAIT 61000\r\nDUMP abgelaufen.txt\r\n"
                          "PAGE Lernstand\r\nDUMP lernstand.txt\r\n"));
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    const auto dump = [&](const char *Name) { return QString::fromUtf8(kivtest::readAll(dir.filePath(QString::fromLatin1(Name)))); };

    EXPECT_TRUE(dump("teils.txt").contains(QString::fromUtf8("\"Der Drucker stimmt, aber Sie haben ein Gerät zu viel angekreuzt.\"")))
        << dump("teils.txt").toStdString();
    EXPECT_TRUE(dump("richtig.txt").contains(QStringLiteral("\"Richtig! Das ist ein Drucker.\""))) << dump("richtig.txt").toStdString();
    EXPECT_TRUE(dump("falsch.txt").contains(QStringLiteral("\"Leider falsch. Versuchen Sie es mit Strg und einer zweiten Taste.\"")))
        << dump("falsch.txt").toStdString();
    const QString solution = dump("loesung.txt");
    EXPECT_TRUE(solution.contains(QStringLiteral("\"Strg+S speichert das Dokument.\""))) << solution.toStdString();
    EXPECT_TRUE(solution.contains(QStringLiteral("value Rahmen.Eingabe.EAntwort.EditText: Strg+S\n"))) << solution.toStdString();
    EXPECT_FALSE(solution.contains(QStringLiteral("EMeldung"))) << solution.toStdString();

    // Three different questions, then the end page.
    QStringList questions;
    for (const char *name : {"frage1.txt", "frage2.txt", "frage3.txt"}) {
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("control Rahmen.Kuerzel.Frage: TKivText [0-9,]+ \"([^\"]*)\"")).match(dump(name));
        ASSERT_TRUE(m.hasMatch()) << dump(name).toStdString();
        questions << m.captured(1);
    }
    questions.removeDuplicates();
    EXPECT_EQ(questions.size(), 3);
    EXPECT_TRUE(dump("ergebnis.txt").contains(QStringLiteral("control Rahmen.Ende: TKivExpertPage"))) << dump("ergebnis.txt").toStdString();
    EXPECT_TRUE(dump("abgelaufen.txt").contains(QStringLiteral("control Rahmen.Ende: TKivExpertPage")))
        << dump("abgelaufen.txt").toStdString();

    // Both pages are learning units: their points and answers are in the record, and the
    // "Lernstand" page shows it.
    const QString record = dump("lernstand.txt");
    EXPECT_TRUE(record.contains(QStringLiteral("item 1.: state 3 points 5/10 minutes 0 interactions 2\n"))) << record.toStdString();
    EXPECT_TRUE(record.contains(QStringLiteral("item 1.1.: state 3 "))) << record.toStdString();
    EXPECT_TRUE(record.contains(QString::fromUtf8("control Zeile2: TLabel 60,272,"))) << record.toStdString();
    EXPECT_TRUE(record.contains(QString::fromUtf8("\"Übungen: fertig, 50 % der Punkte, 0 Min.\""))) << record.toStdString();
    EXPECT_TRUE(record.contains(QString::fromUtf8("\"Test: fertig, 0 % der Punkte, 0 Min.\""))) << record.toStdString();
}

// Going back to an answered exercise shows it as last answered: the printer ticked, the
// scanner not, each box with its caption from the database.
TEST(DemoScreenshots, GoingBackToAnExerciseShowsTheLastAnswer)
{
    QTemporaryDir dir;
    const QString error = playProject(
        QStringLiteral(KIV_DEMO_BUILT), dir,
        QString::fromUtf8("FAST\r\nPAGE Übungen\r\nCLICK 70 211\r\nCLICK 70 245\r\nCLICK 120 355\r\n"
                          "CLICK 70 245\r\nCLICK 120 355\r\nCLICK 480 553\r\nCLICK 350 553\r\nDUMP zurueck.txt\r\n"));
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    const QString back = QString::fromUtf8(kivtest::readAll(dir.filePath(QStringLiteral("zurueck.txt"))));
    EXPECT_TRUE(back.contains(QStringLiteral("value Rahmen.Auswahl.Wahl1.SelectButton: 1\n"))) << back.toStdString();
    EXPECT_TRUE(back.contains(QStringLiteral("value Rahmen.Auswahl.Wahl2.SelectButton: 0\n"))) << back.toStdString();
    EXPECT_TRUE(back.contains(QStringLiteral("\"Drucker\""))) << back.toStdString();
}

// In exercise play the typing exercise's question window is carried over to the pages after
// it; none of them shows it: the exercise pages have a question window of their own, the
// others always play normally.
TEST(DemoScreenshots, InExercisePlayNoPageShowsAnotherPagesQuestion)
{
    const QStringList pages = demoPages();
    const qsizetype typing = pages.indexOf(QString::fromUtf8("Texteingabe-Lösung"));
    ASSERT_GE(typing, 0);
    QTemporaryDir dir;
    QString batch = QStringLiteral("FAST\r\nMODE exercise\r\n");
    for (qsizetype i = typing + 1; i < pages.size(); ++i)
        batch += QStringLiteral("PAGE %1\r\nDUMP %2.txt\r\n").arg(pages[i], pictureName(int(i)));
    const QString error = playProject(QStringLiteral(KIV_DEMO_BUILT), dir, batch);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    for (qsizetype i = typing + 1; i < pages.size(); ++i) {
        SCOPED_TRACE(pages[i].toStdString());
        const QString dump = QString::fromUtf8(kivtest::readAll(dir.filePath(pictureName(int(i)) + QStringLiteral(".txt"))));
        EXPECT_FALSE(dump.contains(QStringLiteral("Legen Sie die neue Kundin"))) << dump.toStdString();
    }
    const QString exercises = QString::fromUtf8(kivtest::readAll(dir.filePath(pictureName(int(pages.indexOf(QString::fromUtf8("Übungen")))) + QStringLiteral(".txt"))));
    EXPECT_TRUE(exercises.contains(QStringLiteral("control Aufgabenfenster: TKivTextWindow 40,78,720,42"))) << exercises.toStdString();
}

// The note window over the window page: "Schließen" closes it and leaves the learner on the
// page, "Weiter" goes on to the next section (the window's page buttons act for the page that
// opened it).
TEST(DemoScreenshots, TheNoteWindowClosesOrLeadsOn)
{
    QTemporaryDir dir;
    const QString error = playProject(QStringLiteral(KIV_DEMO_BUILT), dir,
                                      QStringLiteral("FAST\r\nPAGE Fenster\r\nDUMP offen.txt\r\nCLICK 430 350\r\n"
                                                     "DUMP geschlossen.txt\r\nPAGE Fenster\r\nCLICK 546 350\r\nDUMP weiter.txt\r\n"));
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    const QString open = QString::fromUtf8(kivtest::readAll(dir.filePath(QStringLiteral("offen.txt"))));
    const QString closed = QString::fromUtf8(kivtest::readAll(dir.filePath(QStringLiteral("geschlossen.txt"))));
    const QString onwards = QString::fromUtf8(kivtest::readAll(dir.filePath(QStringLiteral("weiter.txt"))));
    EXPECT_TRUE(open.contains(QStringLiteral("control Hinweisfenster.Schliessen: TKivButton 380,334,100,32"))) << open.toStdString();
    EXPECT_TRUE(closed.startsWith(QStringLiteral("page: Fenster"))) << closed.toStdString();
    EXPECT_FALSE(closed.contains(QStringLiteral("TKivWindow"))) << closed.toStdString();
    EXPECT_FALSE(onwards.startsWith(QStringLiteral("page: Fenster"))) << onwards.toStdString();
    EXPECT_FALSE(onwards.contains(QStringLiteral("TKivWindow"))) << onwards.toStdString();
}

// In the glossary, a contents line clicked again after another entry was shown (from the
// keyword list) shows its entry again, though the line stayed selected.
TEST(DemoScreenshots, AContentsLineClickedAgainShowsItsEntryAgain)
{
    QTemporaryDir dir;
    const QString error = playProject(QStringLiteral(KIV_DEMO_BUILT), dir,
                                      QStringLiteral("FAST\r\nPAGE Glossar\r\nCLICK 80 142\r\nDUMP inhalt.txt\r\n"
                                                     "CLICK 80 312\r\nDUMP stichwort.txt\r\nCLICK 80 142\r\nDUMP wieder.txt\r\n"));
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    const auto title = [&dir](const char *dump) {
        const QString text = QString::fromUtf8(kivtest::readAll(dir.filePath(QString::fromLatin1(dump))));
        static const QRegularExpression line(QStringLiteral("\ncontrol Begriff: TKivText [0-9,]+ \"([^\"]*)\""));
        return line.match(text).captured(1);
    };
    EXPECT_EQ(title("inhalt.txt"), QStringLiteral("Datei"));
    EXPECT_NE(title("stichwort.txt"), QStringLiteral("Datei"));
    EXPECT_FALSE(title("stichwort.txt").isEmpty());
    EXPECT_EQ(title("wieder.txt"), QStringLiteral("Datei"));
}

// A learner without a mouse, from the section after the window page (that window stays open
// over its page until the learner goes elsewhere): the pages move on by themselves up to the
// exercise, Tab reaches its answer, Enter gives it, Page Down and the arrow keys go on through
// the pages' own "next" buttons, Space ticks a check box, and the run ends on the last page.
// In the typing exercise Tab reaches the text field, the name is typed, Tab leaves the field
// for the OK button, and after the praise Tab goes on to its button to the solution.
// Screenshots along the way show no focus mark.
TEST(DemoScreenshots, TheKeyboardAloneReachesTheEndOfTheDemo)
{
    QTemporaryDir dir;
    const QString error = playProject(QStringLiteral(KIV_DEMO_BUILT), dir,
                                      QStringLiteral("FAST\r\nPAGE Tasten\r\nDUMP start.txt\r\nKEY Tab\r\nKEY Return\r\nDUMP antwort.txt\r\n"
                                                     "KEY BildAb\r\nDUMP html.txt\r\nKEY BildAb\r\nDUMP lernstand.txt\r\nKEY BildAb\r\nKEY Tab\r\nTYPE Anna Muster\r\nKEY Tab\r\nKEY Return\r\nDUMP eingabe.txt\r\n"
                                                     "KEY Tab\r\nKEY Tab\r\nKEY Return\r\nDUMP skripte.txt\r\n"
                                                     "KEY BildAb\r\nDUMP tastatur.txt\r\nKEY Tab\r\nKEY Space\r\nKEY Umsch+Tab\r\n"
                                                     "DUMP gewaehlt.txt\r\nSCREENSHOT gewaehlt.bmp\r\nKEY Right\r\nDUMP inhalt.txt\r\n"
                                                     "KEY Right\r\nKEY Right\r\nKEY Right\r\nKEY Right\r\nKEY Right\r\n"
                                                     "KEY BildAb\r\nKEY BildAb\r\nDUMP uebungen.txt\r\n"
                                                     "KEY Tab\r\nKEY Space\r\nKEY Tab\r\nKEY Tab\r\nKEY Tab\r\nKEY Return\r\n"
                                                     "DUMP bewertet.txt\r\nKEY BildAb\r\nKEY BildAb\r\nDUMP ende.txt\r\n"));
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    const auto dump = [&](const char *Name) { return QString::fromUtf8(kivtest::readAll(dir.filePath(QString::fromLatin1(Name)))); };

    // The pages that move on by themselves end at the exercise, which waits for the learner.
    const QString start = dump("start.txt");
    EXPECT_TRUE(start.startsWith(QStringLiteral("page: Doppelklick"))) << start.toStdString();
    const QString answered = dump("antwort.txt");
    EXPECT_TRUE(answered.contains(QStringLiteral("control Richtig:"))) << answered.toStdString();
    EXPECT_TRUE(answered.contains(QRegularExpression(QStringLiteral("control Datei: .*<focus>")))) << answered.toStdString();

    // The HTML page waits while the learner browses its help; the record's page waits until the
    // learner has read it.
    EXPECT_TRUE(dump("html.txt").startsWith(QStringLiteral("page: HTML"))) << dump("html.txt").toStdString();
    EXPECT_TRUE(dump("lernstand.txt").startsWith(QStringLiteral("page: Lernstand"))) << dump("lernstand.txt").toStdString();
    const QString typed = dump("eingabe.txt");
    EXPECT_TRUE(typed.startsWith(QStringLiteral("page: Texteingabe"))) << typed.toStdString();
    EXPECT_TRUE(typed.contains(QStringLiteral("value Name.EditText: Anna Muster\n"))) << typed.toStdString();
    EXPECT_TRUE(typed.contains(QStringLiteral("control Richtig:"))) << typed.toStdString();
    EXPECT_TRUE(typed.contains(QRegularExpression(QStringLiteral("control OK: .*<focus>")))) << typed.toStdString();
    const QString scripts = dump("skripte.txt");
    EXPECT_TRUE(scripts.startsWith(QStringLiteral("page: Skripte"))) << scripts.toStdString();

    const QString keyboard = dump("tastatur.txt");
    EXPECT_TRUE(keyboard.startsWith(QStringLiteral("page: Tastatur"))) << keyboard.toStdString();
    EXPECT_TRUE(keyboard.contains(QStringLiteral("value Untertitel.SelectButton: 0"))) << keyboard.toStdString();
    // Tab went to the first check box, Space ticked it, Shift+Tab went round to the last button.
    const QString chosen = dump("gewaehlt.txt");
    EXPECT_TRUE(chosen.contains(QStringLiteral("value Untertitel.SelectButton: 1"))) << chosen.toStdString();
    EXPECT_TRUE(chosen.contains(QRegularExpression(QStringLiteral("control Weiter: .*<focus>")))) << chosen.toStdString();

    // The table of contents and its two pages come before the end.
    const QString contents = dump("inhalt.txt");
    EXPECT_TRUE(contents.startsWith(QStringLiteral("page: Inhaltsverzeichnis"))) << contents.toStdString();
    // The first exercise answered with the keyboard: the first box ticked, sent with Return.
    const QString exercise = dump("uebungen.txt");
    EXPECT_TRUE(exercise.startsWith(QString::fromUtf8("page: Übungen"))) << exercise.toStdString();
    const QString scored = dump("bewertet.txt");
    EXPECT_TRUE(scored.contains(QStringLiteral("\"Richtig! Das ist ein Drucker.\""))) << scored.toStdString();
    static const QRegularExpression pageLine(QStringLiteral("^page: Schluss \\((\\d+)/(\\d+)\\)"));
    const QRegularExpressionMatch last = pageLine.match(dump("ende.txt"));
    ASSERT_TRUE(last.hasMatch()) << dump("ende.txt").toStdString();
    EXPECT_EQ(last.captured(1), last.captured(2));

    // The focus mark is drawn over the window, never into the picture of the page.
    QTemporaryDir plain;
    ASSERT_EQ(playProject(QStringLiteral(KIV_DEMO_BUILT), plain, QStringLiteral("SCREENSHOT Tastatur Leer ohne\r\n")), QString());
    QImage withMark(dir.filePath(QStringLiteral("gewaehlt.bmp")), "BMP");
    QImage without(plain.filePath(QStringLiteral("ohne.bmp")), "BMP");
    ASSERT_FALSE(withMark.isNull());
    // Only the ticked box differs.
    const QRect box(190, 315, 220, 20);
    int outside = 0;
    for (int y = 0; y < without.height(); ++y)
        for (int x = 0; x < without.width(); ++x)
            outside += !box.contains(x, y) && withMark.pixel(x, y) != without.pixel(x, y);
    EXPECT_EQ(outside, 0);
}

namespace {

QString roleName(QAccessible::Role Role)
{
    return QString::fromLatin1(QMetaEnum::fromType<QAccessible::Role>().valueToKey(Role));
}

// One line per accessible object: indentation, role, name in quotes, and states and actions
// that matter to a listener.
void listTree(QAccessibleInterface *Node, int Depth, QStringList &Lines)
{
    for (int i = 0; i < Node->childCount(); ++i) {
        QAccessibleInterface *child = Node->child(i);
        if (!child || child->state().invisible)
            continue;
        QString line = QString(Depth * 2, u' ') + roleName(child->role()) + QStringLiteral(" \"") + child->text(QAccessible::Name) + u'"';
        if (const QString description = child->text(QAccessible::Description); !description.isEmpty())
            line += QStringLiteral(" (") + description + u')';
        if (child->state().checked)
            line += QStringLiteral(" checked");
        if (child->actionInterface() && !child->actionInterface()->actionNames().isEmpty())
            line += QStringLiteral(" [press]");
        Lines << line;
        listTree(child, Depth + 1, Lines);
    }
}

} // namespace

// The accessible tree of a demo page, as a screen reader walks it: the page by its name, then
// its texts and controls from top to bottom; a page change puts the new page in front.
TEST(DemoScreenshots, AScreenReaderHearsThePageInVisibleOrder)
{
    QTemporaryDir runtime;
    kivtest::ScopedEnv runtimeEnv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    kivtest::IsolatedHome home;
    const QString cwd = QDir::currentPath();
    {
        TKivPlayerForm form(nullptr, {QStringLiteral(KIV_DEMO_BUILT "/Demo.tpj")}, true);
        // A page asked for while the frame builds one is dropped: ask again until it stands.
        ASSERT_TRUE(pumpUntil([&] { return form.Player() && form.Player()->CurrentPage(); }));
        TKivPlayer *player = form.Player();
        ASSERT_TRUE(pumpUntil([&] {
            const bool there = player->CurrentPage()->KivName() == QStringLiteral("Tastatur");
            if (!there && !player->Frame()->Busy())
                form.HandOver(QStringLiteral("GOTOPAGE Tastatur"));
            return there && !player->Frame()->Busy();
        }));
        QAccessibleInterface *window = QAccessible::queryAccessibleInterface(player->Host());
        ASSERT_NE(window, nullptr);
        QStringList lines;
        listTree(window, 0, lines);
        EXPECT_EQ(lines, QStringList({
                             QStringLiteral("Pane \"Tastatur\""),
                             QStringLiteral("  StaticText \"14  Ohne Maus: Tastatur und Bildschirmleser\""),
                             QStringLiteral("  StaticText \"Alles auf dieser Seite geht auch ohne Maus:\""),
                             QStringLiteral("  StaticText \"Tab und Umsch+Tab wählen den nächsten oder vorigen Knopf, von oben nach unten.\""),
                             QStringLiteral("  StaticText \"Eingabe oder Leertaste klicken den gewählten Knopf.\""),
                             QStringLiteral("  StaticText \"Bild ab oder Pfeil rechts blättern weiter, Bild auf oder Pfeil links zurück.\""),
                             QStringLiteral("  StaticText \"Bildschirmleser wie Orca lesen Seiten, Texte, Knöpfe und Bilder mit ihren Hinweisen vor.\""),
                             QStringLiteral("  StaticText \"Einstellungen - Medienprogramm\""),
                             QStringLiteral("  CheckBox \"Untertitel anzeigen\" (Zeigt den gesprochenen Text unter dem Bild.) [press]"),
                             QStringLiteral("  CheckBox \"Hinweise vorlesen\" checked [press]"),
                             QStringLiteral("  Button \"Übernehmen\" [press]"),
                             QStringLiteral("  Button \"< Zurück\" (Zur vorigen Seite) [press]"),
                             QStringLiteral("  Button \"Weiter >\" (Zur nächsten Seite) [press]"),
                         }))
            << lines.join(u'\n').toStdString();
        EXPECT_TRUE(window->child(0)->state().focused);
    }
    QDir::setCurrent(cwd);
}

// On a screen that scales by 2 the page is drawn as a whole at twice the size, every design
// pixel a sharp 2 x 2 block, texts included (they are drawn into the page's own pixels first);
// clicks land on the design pixel under the pointer, so the exercise takes the double click.
TEST(DemoScreenshots, AtScaleFactorTwoThePageIsTheOneAtOneScaledAndClicksStillHit)
{
    const QString page = QStringLiteral("Doppelklick");
    QTemporaryDir normal;
    ASSERT_EQ(playProject(QStringLiteral(KIV_DEMO_BUILT), normal, QStringLiteral("SCREENSHOT %1 Leer einfach\r\n").arg(page)), QString());
    QTemporaryDir scaled;
    ASSERT_EQ(playProject(QStringLiteral(KIV_DEMO_BUILT), scaled,
                          QStringLiteral("FAST\r\nPAGE %1\r\nSHOWN doppelt\r\nCLICK 196 248 left 2\r\nDUMP nachher.txt\r\n").arg(page),
                          {{QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2")}}),
              QString());
    const QImage one = QImage(normal.filePath(QStringLiteral("einfach.bmp")), "BMP").convertToFormat(QImage::Format_RGB32);
    const QImage two = QImage(scaled.filePath(QStringLiteral("doppelt.bmp")), "BMP").convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(one.isNull());
    ASSERT_EQ(two.size(), one.size() * 2);
    const QImage expected = one.scaled(one.size() * 2, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    // The one exception: the desktop style draws the push button's bevel at the screen's ratio
    // before it comes into the page's pixels, so its rounded corners shade a little otherwise.
    const QRect styledButton(600 * 2, 520 * 2, 100 * 2, 26 * 2);
    int differing = 0;
    for (int y = 0; y < two.height(); ++y)
        for (int x = 0; x < two.width(); ++x)
            differing += !styledButton.contains(x, y) && expected.pixel(x, y) != two.pixel(x, y);
    EXPECT_EQ(differing, 0);
    const QString after = QString::fromUtf8(kivtest::readAll(scaled.filePath(QStringLiteral("nachher.txt"))));
    EXPECT_TRUE(after.contains(QStringLiteral("control Richtig:"))) << after.toStdString();
}
