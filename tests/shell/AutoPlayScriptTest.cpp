/*
 * Checks how an AutoPlay section is turned into commands. It covers each keyword with its text,
 * numbers, click button and count, and the MODE names. It also covers key names in Qt and German
 * spellings and the line number carried by each parse error. It finishes with when a script counts
 * as a learner session instead of a plain screenshot run, and how tolerant that run is. Every case
 * goes through ReadAutoPlayScript with a list of lines and a section name.
 */
#include "shell/AutoPlayScript.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// The batch file around one command line; the command stands on line 3.
TAutoPlayCommand readOne(const QString &line)
{
    const TAutoPlayScript script = ReadAutoPlayScript({"StartFunc=AUTOPLAY", "[AutoPlay]", line}, "AutoPlay");
    EXPECT_EQ(script.Commands.size(), 1);
    return script.Commands.value(0);
}

} // namespace

TEST(AutoPlayScriptTest, ReadsEveryCommand)
{
    struct Case {
        const char *Line;
        TAutoPlayOp Op;
        QString Text;
        QList<int> Numbers;
    };
    // Keywords match in any case. A ';' starts a comment, except after TYPE, which keeps the rest
    // of the line. Quotes keep leading and trailing blanks, and "" gives an empty text. A lone
    // SCREENSHOT file name is the ScreenshotNow form.
    const Case cases[] = {
        {"SCREENSHOT bild.bmp", TAutoPlayOp::ScreenshotNow, "", {}},
        {"PAGE Erste Schritte", TAutoPlayOp::Page, "Erste Schritte", {}},
        {"page PID:12", TAutoPlayOp::Page, "PID:12", {}},
        {"NEXT", TAutoPlayOp::Next, "", {}},
        {"prev   ; back again", TAutoPlayOp::Prev, "", {}},
        {"CLICK 10 -5", TAutoPlayOp::Click, "", {10, -5}},
        {"DRAG 1 2 300 400", TAutoPlayOp::Drag, "", {1, 2, 300, 400}},
        {"TYPE Hallo Welt; wirklich", TAutoPlayOp::Type, "Hallo Welt; wirklich", {}},
        {"TYPE \"  zwei Blanks \"", TAutoPlayOp::Type, "  zwei Blanks ", {}},
        {"ANSWER Ja", TAutoPlayOp::Answer, "Ja", {}},
        {"ANSWER \"\"", TAutoPlayOp::Answer, "", {}},
        {"WAIT 1500", TAutoPlayOp::Wait, "", {1500}},
        {"IDLE", TAutoPlayOp::Idle, "", {}},
        {"TIMEOUT 5", TAutoPlayOp::Timeout, "", {5}},
        {"FAST", TAutoPlayOp::Fast, "", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Line);
        const TAutoPlayCommand command = readOne(c.Line);
        EXPECT_EQ(command.Op, c.Op);
        EXPECT_EQ(command.Text, c.Text);
        EXPECT_EQ(command.Numbers, c.Numbers);
        EXPECT_EQ(command.Line, 3);
    }

    // With page, section and file the screenshot is the page form. Quotes let the page name hold a
    // blank, and the trailing comment is dropped.
    const TAutoPlayCommand shot = readOne("SCREENSHOT \"Erste Seite\" Werte bild ; page, values, file");
    EXPECT_EQ(shot.Op, TAutoPlayOp::Screenshot);
    EXPECT_EQ(shot.Text, "Erste Seite");
    EXPECT_EQ(shot.Section, "Werte");
    EXPECT_EQ(shot.File, "bild");
    EXPECT_EQ(readOne("DUMP \"mit Blank.txt\"").File, "mit Blank.txt");
    const TAutoPlayCommand shown = readOne("SHOWN bildschirm.bmp");
    EXPECT_EQ(shown.Op, TAutoPlayOp::Shown);
    EXPECT_EQ(shown.File, "bildschirm.bmp");

    // After the two coordinates a button name and then a count may follow. A bare number there is
    // the count, and with neither the button is left.
    const TAutoPlayCommand click = readOne("CLICK 5 6 right 2");
    EXPECT_EQ(click.Button, Qt::RightButton);
    EXPECT_EQ(click.Count, 2);
    EXPECT_EQ(readOne("CLICK 5 6 3").Count, 3);
    EXPECT_EQ(readOne("CLICK 5 6").Button, Qt::LeftButton);

    // Mode names match in any case and map onto the tpm values.
    EXPECT_EQ(readOne("MODE Exercise").Mode, tpmExercise);
    EXPECT_EQ(readOne("MODE presentation").Mode, tpmPresentation);
    EXPECT_EQ(readOne("MODE solution").Mode, tpmSolution);
}

TEST(AutoPlayScriptTest, KeysByQtAndGermanNames)
{
    struct Case {
        const char *Name;
        int Key;
        Qt::KeyboardModifiers Modifiers;
    };
    // Modifier names in Qt or German form combine with '+', in any case. In "Ctrl++" the last '+'
    // is the key itself.
    const Case cases[] = {
        {"Return", Qt::Key_Return, {}},
        {"Shift+Tab", Qt::Key_Tab, Qt::ShiftModifier},
        {"Umsch+Tab", Qt::Key_Tab, Qt::ShiftModifier},
        {"Ctrl+C", Qt::Key_C, Qt::ControlModifier},
        {"Strg+C", Qt::Key_C, Qt::ControlModifier},
        {"strg+umsch+Entf", Qt::Key_Delete, Qt::ControlModifier | Qt::ShiftModifier},
        {"Eingabe", Qt::Key_Return, {}},
        {"Pos1", Qt::Key_Home, {}},
        {"F5", Qt::Key_F5, {}},
        {"Ctrl++", Qt::Key_Plus, Qt::ControlModifier},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        const TAutoPlayCommand command = readOne(QStringLiteral("KEY ") + c.Name);
        EXPECT_EQ(command.Op, TAutoPlayOp::Key);
        EXPECT_EQ(command.Key, c.Key);
        EXPECT_EQ(command.Modifiers, c.Modifiers);
    }
}

TEST(AutoPlayScriptTest, LinesThatCannotBeUnderstoodNameTheirLine)
{
    const char *const lines[] = {
        "UNKNOWN x y z", "SCREENSHOT", "SCREENSHOT Seite Werte", "SCREENSHOT a b c d", "PAGE", "PAGE \"offen",
        "TYPE", "MODE", "MODE normal", "MODE exercise solution", "NEXT 2", "IDLE jetzt", "FAST 10",
        "CLICK", "CLICK 10", "CLICK x 10", "CLICK 10 10 oben", "CLICK 10 10 4", "CLICK 10 10 left 2 1",
        "CLICK 100001 0", "DRAG 1 2 3", "DRAG 1 2 3 4 5", "KEY", "KEY Gibtsnicht", "KEY Ctrl+C,Ctrl+V",
        "KEY \"Strg+C\"x", "WAIT", "WAIT -1", "WAIT 3600001", "WAIT 1.5", "TIMEOUT 0", "TIMEOUT 86401",
        "DUMP", "DUMP a b", "SHOWN", "SHOWN a b",
    };
    for (const char *line : lines) {
        SCOPED_TRACE(line);
        try {
            // The section name "autoplay" still finds "[AutoPlay]", so section matching ignores
            // case.
            ReadAutoPlayScript({"[AutoPlay]", "; Kommentar", "", "IDLE", line, "IDLE"}, "autoplay");
            ADD_FAILURE() << "no error";
        } catch (const EAutoPlayScript &e) {
            EXPECT_EQ(e.Line(), 5);
            EXPECT_TRUE(e.Message().startsWith("Zeile 5: ")) << qPrintable(e.Message());
        }
    }
}

TEST(AutoPlayScriptTest, OnlyPageScreenshotsKeepThePlainScreenshotRun)
{
    // The "; NEXT" line is a comment, and "[Werte]" ends the AutoPlay section, so only the page
    // screenshot is read.
    const QStringList screenshots = {"[AutoPlay]", "SCREENSHOT Start Werte a", "; NEXT", "[Werte]", "NEXT"};
    const TAutoPlayScript plain = ReadAutoPlayScript(screenshots, "AutoPlay");
    EXPECT_EQ(plain.Commands.size(), 1); // the next section is not read
    EXPECT_FALSE(plain.LearnerSession);
    // A one-argument screenshot or a FAST command turns the run into a learner session.
    EXPECT_TRUE(ReadAutoPlayScript({"[AutoPlay]", "SCREENSHOT Start Werte a", "SCREENSHOT b"}, "AutoPlay").LearnerSession);
    EXPECT_TRUE(ReadAutoPlayScript({"[AutoPlay]", "FAST"}, "AutoPlay").LearnerSession);
    // A missing section yields no commands instead of an error.
    EXPECT_TRUE(ReadAutoPlayScript({"[Anderes]", "NEXT"}, "AutoPlay").Commands.isEmpty());

    // A plain screenshot run passes over what it does not know, as it always did.
    const TAutoPlayScript tolerant = ReadAutoPlayScript(
        {"[AutoPlay]", "UNKNOWN x y z", "SCREENSHOT Seite Werte", "SCREENSHOT Start Werte a"}, "AutoPlay");
    EXPECT_FALSE(tolerant.LearnerSession);
    ASSERT_EQ(tolerant.Commands.size(), 1);
    EXPECT_EQ(tolerant.Commands[0].Line, 4);
}
