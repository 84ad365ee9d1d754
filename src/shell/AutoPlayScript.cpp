/*
 * Parses the section of a batch file named by the caller into TAutoPlayCommand values. The section
 * starts after its header line and ends at the next line that begins with "["; blank lines and ";"
 * lines are skipped. The first word of a line picks the command, ignoring case. PAGE, TYPE and
 * ANSWER take the rest of the line as text; the other commands split it into words and check their
 * count and number ranges, throwing EAutoPlayScript with the line number. A command other than a
 * page SCREENSHOT marks the script as a learner session, and only then is the first parse error
 * thrown.
 */
#include "shell/AutoPlayScript.h"

#include <QHash>
#include <QKeySequence>

#include <optional>

namespace {

// Bounds for arguments: coordinates in either direction, WAIT up to one hour in ms, TIMEOUT up to
// a day in seconds, and line length in characters.
constexpr int MaxCoordinate = 100000;
constexpr int MaxWaitMs = 3600 * 1000;
constexpr int MaxTimeoutSeconds = 24 * 3600;
constexpr int MaxLineLength = 100000;

struct CommandName {
    const char *Name;
    TAutoPlayOp Op;
};

// Matched exactly against the upper-cased first word. readLine turns a one-word SCREENSHOT into
// ScreenshotNow.
constexpr CommandName commandNames[] = {
    {"SCREENSHOT", TAutoPlayOp::Screenshot}, {"PAGE", TAutoPlayOp::Page},   {"MODE", TAutoPlayOp::Mode},
    {"NEXT", TAutoPlayOp::Next},             {"PREV", TAutoPlayOp::Prev},   {"CLICK", TAutoPlayOp::Click},
    {"DRAG", TAutoPlayOp::Drag},             {"TYPE", TAutoPlayOp::Type},   {"KEY", TAutoPlayOp::Key},
    {"ANSWER", TAutoPlayOp::Answer},         {"WAIT", TAutoPlayOp::Wait},   {"IDLE", TAutoPlayOp::Idle},
    {"DUMP", TAutoPlayOp::Dump},             {"TIMEOUT", TAutoPlayOp::Timeout}, {"FAST", TAutoPlayOp::Fast},
    {"LOGIN", TAutoPlayOp::Login},           {"SHOWN", TAutoPlayOp::Shown},
};

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

// The words of a command's arguments: separated by blanks, a word in double quotes may hold
// blanks, and a word beginning with ";" starts a comment that runs to the end of the line.
QStringList argumentWords(const QString &text, int line)
{
    QStringList words;
    qsizetype pos = 0;
    for (;;) {
        while (pos < text.size() && isBlank(text[pos]))
            ++pos;
        // ";" starts a comment only at the start of a word; inside a word such as a;b it is kept.
        if (pos >= text.size() || text[pos] == u';')
            return words;
        // Example: "a b" c gives the words a b and c; "a"b is an error, and a pair of empty quotes
        // gives an empty word.
        if (text[pos] == u'"') {
            const qsizetype end = text.indexOf(u'"', pos + 1);
            if (end < 0)
                throw EAutoPlayScript(line, QStringLiteral("das Anführungszeichen wird nicht geschlossen"));
            words.append(text.mid(pos + 1, end - pos - 1));
            pos = end + 1;
            if (pos < text.size() && !isBlank(text[pos]))
                throw EAutoPlayScript(line, QStringLiteral("nach dem Anführungszeichen fehlt ein Leerzeichen"));
            continue;
        }
        const qsizetype start = pos;
        while (pos < text.size() && !isBlank(text[pos]))
            ++pos;
        words.append(text.mid(start, pos - start));
    }
}

// The free text of PAGE, TYPE and ANSWER: the rest of the line, or the text in double quotes
// (which keeps blanks at its ends and may hold ";").
QString freeText(const QString &text, int line)
{
    const QString trimmed = text.trimmed();
    if (trimmed.startsWith(u'"')) {
        // The last quote on the line closes the text, so inner quotes are kept: "say "hi"" gives
        // say "hi". An end of 0 means there is only the opening quote.
        const qsizetype end = trimmed.lastIndexOf(u'"');
        if (end == 0)
            throw EAutoPlayScript(line, QStringLiteral("das Anführungszeichen wird nicht geschlossen"));
        const QString after = trimmed.mid(end + 1).trimmed();
        // Only a comment may follow the closing quote.
        if (!after.isEmpty() && !after.startsWith(u';'))
            throw EAutoPlayScript(line, QStringLiteral("nach dem Text in Anführungszeichen steht noch \"%1\"").arg(after));
        return trimmed.mid(1, end - 1);
    }
    // Unquoted, the whole trimmed rest is the text, any ";" included.
    return trimmed;
}

int number(const QString &word, int low, int high, int line, const QString &what)
{
    bool ok = false;
    // toInt accepts an optional sign; words such as 12abc or 1.5 fail, as do values outside low to
    // high.
    const int value = word.toInt(&ok);
    if (!ok || value < low || value > high)
        throw EAutoPlayScript(line, QStringLiteral("%1 \"%2\" ist keine ganze Zahl von %3 bis %4")
                                        .arg(what, word).arg(low).arg(high));
    return value;
}

void expectCount(const QStringList &words, qsizetype low, qsizetype high, int line, const QString &usage)
{
    if (words.size() < low || words.size() > high)
        throw EAutoPlayScript(line, QStringLiteral("erwartet: %1").arg(usage));
}

TAutoPlayCommand readLine(const QString &text, int line)
{
    TAutoPlayCommand command;
    command.Line = line;
    qsizetype end = 0;
    // The command name ends at the first blank or tab.
    while (end < text.size() && !isBlank(text[end]))
        ++end;
    const QString name = text.left(end).toUpper();
    const QString rest = text.mid(end);
    bool known = false;
    for (const CommandName &entry : commandNames)
        if (name == QLatin1String(entry.Name)) {
            command.Op = entry.Op;
            known = true;
        }
    if (!known)
        throw EAutoPlayScript(line, QStringLiteral("unbekannter Befehl \"%1\"").arg(text.left(end)));

    switch (command.Op) {
    case TAutoPlayOp::Page:
    case TAutoPlayOp::Type:
    case TAutoPlayOp::Answer:
        command.Text = freeText(rest, line);
        // ANSWER may be empty, either on its own or as a pair of empty quotes; PAGE and TYPE may
        // not.
        if (command.Text.isEmpty() && command.Op != TAutoPlayOp::Answer)
            throw EAutoPlayScript(line, QStringLiteral("%1 braucht einen Text").arg(name));
        return command;
    default:
        break;
    }

    const QStringList words = argumentWords(rest, line);
    switch (command.Op) {
    case TAutoPlayOp::Screenshot:
        // One word shoots what is on screen now; three words name the page, the section and the
        // file; any other count fails with the usage text.
        if (words.size() == 1) {
            command.Op = TAutoPlayOp::ScreenshotNow;
            command.File = words[0];
            return command;
        }
        expectCount(words, 3, 3, line, QStringLiteral("SCREENSHOT Datei oder SCREENSHOT Seite Abschnitt Datei"));
        command.Text = words[0];
        command.Section = words[1];
        command.File = words[2];
        return command;
    case TAutoPlayOp::Dump:
        expectCount(words, 1, 1, line, QStringLiteral("DUMP Datei"));
        command.File = words[0];
        return command;
    case TAutoPlayOp::Shown:
        expectCount(words, 1, 1, line, QStringLiteral("SHOWN Datei"));
        command.File = words[0];
        return command;
    case TAutoPlayOp::Mode: {
        expectCount(words, 1, 1, line, QStringLiteral("MODE presentation|exercise|solution"));
        const QString mode = words[0].toLower();
        if (mode == QLatin1String("presentation"))
            command.Mode = tpmPresentation;
        else if (mode == QLatin1String("exercise"))
            command.Mode = tpmExercise;
        else if (mode == QLatin1String("solution"))
            command.Mode = tpmSolution;
        else
            throw EAutoPlayScript(line, QStringLiteral("unbekannter Modus \"%1\" (presentation, exercise, solution)").arg(words[0]));
        return command;
    }
    case TAutoPlayOp::Click: {
        expectCount(words, 2, 4, line, QStringLiteral("CLICK x y [left|right|middle] [1|2|3]"));
        command.Numbers = {number(words[0], -MaxCoordinate, MaxCoordinate, line, QStringLiteral("x")),
                           number(words[1], -MaxCoordinate, MaxCoordinate, line, QStringLiteral("y"))};
        // The optional words may come in any order. A word that is no button name must be a click
        // count from 1 to 3, and later words override earlier ones; anything not given keeps
        // TAutoPlayCommand's default.
        for (qsizetype i = 2; i < words.size(); ++i) {
            const QString word = words[i].toLower();
            if (word == QLatin1String("left"))
                command.Button = Qt::LeftButton;
            else if (word == QLatin1String("right"))
                command.Button = Qt::RightButton;
            else if (word == QLatin1String("middle"))
                command.Button = Qt::MiddleButton;
            else
                command.Count = number(words[i], 1, 3, line, QStringLiteral("Anzahl der Klicks"));
        }
        return command;
    }
    case TAutoPlayOp::Drag:
        expectCount(words, 4, 4, line, QStringLiteral("DRAG x1 y1 x2 y2"));
        for (const QString &word : words)
            command.Numbers.append(number(word, -MaxCoordinate, MaxCoordinate, line, QStringLiteral("Koordinate")));
        return command;
    case TAutoPlayOp::Key:
        expectCount(words, 1, 1, line, QStringLiteral("KEY Tastenname (z. B. Return, Shift+Tab, Strg+C)"));
        if (!ParseKeyName(words[0], command.Key, command.Modifiers))
            throw EAutoPlayScript(line, QStringLiteral("unbekannte Taste \"%1\"").arg(words[0]));
        return command;
    case TAutoPlayOp::Wait:
        expectCount(words, 1, 1, line, QStringLiteral("WAIT Millisekunden"));
        command.Numbers = {number(words[0], 0, MaxWaitMs, line, QStringLiteral("Wartezeit"))};
        return command;
    case TAutoPlayOp::Login:
        expectCount(words, 2, 3, line, QStringLiteral("LOGIN Benutzer Kennwort [NEW]"));
        command.Text = words[0];
        command.Section = words[1];
        // Count is used here as the NEW flag: 1 creates a new user.
        command.Count = 0;
        if (words.size() == 3) {
            if (words[2].compare(QLatin1String("NEW"), Qt::CaseInsensitive) != 0)
                throw EAutoPlayScript(line, QStringLiteral("LOGIN Benutzer Kennwort [NEW]"));
            command.Count = 1;
        }
        return command;
    case TAutoPlayOp::Timeout:
        expectCount(words, 1, 1, line, QStringLiteral("TIMEOUT Sekunden"));
        command.Numbers = {number(words[0], 1, MaxTimeoutSeconds, line, QStringLiteral("Zeitgrenze"))};
        return command;
    default:
        // NEXT, PREV, IDLE and FAST reach this point and take no words; a trailing comment is
        // still allowed, because argumentWords stops at it.
        expectCount(words, 0, 0, line, name + QStringLiteral(" ohne weitere Angaben"));
        return command;
    }
}

// German key names the player shows, and the names Qt's key sequences use for them.
const QHash<QString, QString> &germanKeyNames()
{
    // Keys are lower case, because each part is lowercased before the lookup; the values are
    // portable names that QKeySequence understands.
    static const QHash<QString, QString> names = {
        {QStringLiteral("umsch"), QStringLiteral("Shift")},       {QStringLiteral("strg"), QStringLiteral("Ctrl")},
        {QStringLiteral("eingabe"), QStringLiteral("Return")},    {QStringLiteral("entf"), QStringLiteral("Del")},
        {QStringLiteral("einfg"), QStringLiteral("Ins")},         {QStringLiteral("pos1"), QStringLiteral("Home")},
        {QStringLiteral("ende"), QStringLiteral("End")},          {QStringLiteral("rück"), QStringLiteral("Backspace")},
        {QStringLiteral("rücktaste"), QStringLiteral("Backspace")}, {QStringLiteral("leer"), QStringLiteral("Space")},
        {QStringLiteral("leertaste"), QStringLiteral("Space")},   {QStringLiteral("links"), QStringLiteral("Left")},
        {QStringLiteral("rechts"), QStringLiteral("Right")},      {QStringLiteral("oben"), QStringLiteral("Up")},
        {QStringLiteral("unten"), QStringLiteral("Down")},        {QStringLiteral("bildauf"), QStringLiteral("PgUp")},
        {QStringLiteral("bildab"), QStringLiteral("PgDown")},     {QStringLiteral("druck"), QStringLiteral("Print")},
    };
    return names;
}

} // namespace

// The message carries the line number in front, and the number is also kept on its own.
EAutoPlayScript::EAutoPlayScript(int Line, const QString &Text)
    : Exception(QStringLiteral("Zeile %1: %2").arg(Line).arg(Text)), FLine(Line)
{
}

bool ParseKeyName(const QString &Name, int &Key, Qt::KeyboardModifiers &Modifiers)
{
    if (Name.isEmpty() || Name.size() > 64)
        return false;
    // "+" alone or at the end is the plus key itself.
    QStringList parts = Name.split(u'+');
    // Example: "Strg++" splits into "Strg", "", ""; the last empty part is dropped and the one
    // before it becomes "+", so the name means Ctrl and the plus key. A lone "+" becomes "+" the
    // same way.
    if (Name.endsWith(u'+')) {
        parts.removeLast();
        if (!parts.isEmpty())
            parts.last() = QStringLiteral("+");
    }
    for (QString &part : parts) {
        const auto german = germanKeyNames().constFind(part.toLower());
        if (german != germanKeyNames().cend())
            part = *german;
    }
    const QKeySequence sequence = QKeySequence::fromString(parts.join(u'+'), QKeySequence::PortableText);
    // Only a single combination is accepted; a sequence of several is refused.
    if (sequence.count() != 1)
        return false;
    const QKeyCombination combination = sequence[0];
    // Names Qt does not recognise parse to Key_unknown or 0 and are refused.
    if (combination.key() == Qt::Key_unknown || combination.key() == 0)
        return false;
    Key = int(combination.key());
    Modifiers = combination.keyboardModifiers();
    return true;
}

TAutoPlayScript ReadAutoPlayScript(const QStringList &Lines, const QString &Section)
{
    TAutoPlayScript script;
    const QString header = u'[' + Section + u']';
    qsizetype i = 0;
    // The header match ignores case and surrounding blanks. Without a header, i reaches the end
    // and the script comes back empty.
    while (i < Lines.size() && Lines[i].trimmed().compare(header, Qt::CaseInsensitive) != 0)
        ++i;
    // A plain screenshot run passes over lines it does not know, as batch files written for
    // it always could; a learner's session stops at the first one.
    std::optional<EAutoPlayScript> firstError;
    // Lines are tested untrimmed here, so only a "[" in the first column ends the section.
    for (++i; i < Lines.size() && !Lines[i].startsWith(u'['); ++i) {
        // Line numbers count from 1 over the whole file, not from the start of the section.
        const int line = int(i + 1);
        const QString text = Lines[i].trimmed();
        if (text.isEmpty() || text.startsWith(u';'))
            continue;
        try {
            if (text.size() > MaxLineLength)
                throw EAutoPlayScript(line, QStringLiteral("die Zeile ist zu lang"));
            TAutoPlayCommand command = readLine(text, line);
            // A one-word SCREENSHOT has already become ScreenshotNow, so it too marks a learner
            // session.
            if (command.Op != TAutoPlayOp::Screenshot)
                script.LearnerSession = true;
            script.Commands.append(command);
        } catch (const EAutoPlayScript &e) {
            if (!firstError)
                firstError = e;
            // A command of a learner's session, even one written wrongly, makes it one.
            const QString name = text.section(u' ', 0, 0).toUpper();
            for (const CommandName &entry : commandNames)
                if (name == QLatin1String(entry.Name) && name != QLatin1String("SCREENSHOT"))
                    script.LearnerSession = true;
        }
    }
    // A plain screenshot run returns the commands that parsed and drops the lines that did not.
    if (firstError && script.LearnerSession)
        throw *firstError;
    return script;
}
