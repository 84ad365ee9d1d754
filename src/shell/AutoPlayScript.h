#pragma once
// The commands of a batch run ("StartFunc=AUTOPLAY", section "AutoPlay"), read from the lines
// of the batch file. Reading only checks and converts; TAutoPlayRun carries them out.
//
// A run of SCREENSHOT lines with a page is the plain screenshot run; any other command makes
// the run a learner's session (clicks, keys and answers given to the running player).
#include "objects/KivObjects.h"
#include "vcl/SysUtils.h"

#include <QList>
#include <QString>
#include <QStringList>

enum class TAutoPlayOp {
    Screenshot,     // SCREENSHOT page section file: that page with the section's values
    ScreenshotNow,  // SCREENSHOT file: what is shown now
    Shown,          // SHOWN file: the window as the screen shows it, in the screen's pixels
    Page,           // PAGE name ("PID:" id allowed)
    Mode,           // MODE presentation|exercise|solution
    Next,           // NEXT
    Prev,           // PREV
    Click,          // CLICK x y [left|right|middle] [1|2|3]
    Drag,           // DRAG x1 y1 x2 y2
    Type,           // TYPE text
    Key,            // KEY name
    Answer,         // ANSWER text
    Wait,           // WAIT ms
    Idle,           // IDLE
    Dump,           // DUMP file
    Timeout,        // TIMEOUT s
    Fast,           // FAST
    Login,          // LOGIN user password [NEW]: logs in to the course as the login dialog would
};

struct TAutoPlayCommand
{
    TAutoPlayOp Op = TAutoPlayOp::Idle;
    int Line = 0;             // 1-based line number in the batch file
    QString Text;             // page name, text to type, answer
    QString Section;          // SCREENSHOT: the section of property values
    QString File;             // SCREENSHOT, DUMP: the file written
    QList<int> Numbers;       // coordinates, milliseconds or seconds
    Qt::MouseButton Button = Qt::LeftButton;
    int Count = 1;            // clicks; LOGIN: 1 = as a new user
    int Key = 0;              // Qt::Key
    Qt::KeyboardModifiers Modifiers;
    TKivPlayMode Mode = tpmDefault;
};

struct TAutoPlayScript
{
    QList<TAutoPlayCommand> Commands;
    // True when any command but a SCREENSHOT of a named page is used.
    bool LearnerSession = false;
};

// A line that cannot be understood; Message names the line ("Zeile 7: ...").
class EAutoPlayScript : public Exception
{
public:
    EAutoPlayScript(int Line, const QString &Text);
    int Line() const { return FLine; }
    const char *ClassName() const override { return "EAutoPlayScript"; }

private:
    int FLine;
};

// Reads the lines of Section in the batch file's Lines (the section header is found without
// case; a missing section gives no commands). Blank lines and lines beginning with ";" are
// skipped. Throws EAutoPlayScript for the first line that cannot be understood, unless every
// line understood is a SCREENSHOT of a page: that plain screenshot run skips such lines.
TAutoPlayScript ReadAutoPlayScript(const QStringList &Lines, const QString &Section);

// A key name as Qt's key sequences write it ("Return", "Shift+Tab", "Ctrl+C") or as the player
// shows it in German ("Umsch+Tab", "Strg+C", "Eingabe", "Entf"); false when it is not one key.
bool ParseKeyName(const QString &Name, int &Key, Qt::KeyboardModifiers &Modifiers);
