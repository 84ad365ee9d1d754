#pragma once
// The program's log file "KivPlayer.log": every exception the application shows is appended
// with the time and the header lines (which project, which page), so a user can send the file
// when something went wrong. Lines are Windows-1252 text with CR LF, as the rest of the system's
// text files.
#include <QString>
#include <QStringList>
#include <functional>

namespace kiv {

// "KivPlayer.log" in the program's folder, or in UserDataPath when that folder is not writable.
QString PlayerLogFileName();
// Chooses the location again (after PlayerFolder or UserDataPath changed), or sets it.
void SetPlayerLogFileName(const QString &fileName = QString());

// Supplies the header lines written before each entry.
using TLogHeaderWriter = std::function<void(QStringList &lines)>;
void SetPlayerLogHeader(TLogHeaderWriter writer);

// Appends an entry: a line with date and time, the header lines, then the text's lines.
void WritePlayerLog(const QString &text);

// The header lines of a running player.
QString ProjectHeaderLine(const QString &projectPath);
QString PageHeaderLine(const QString &pageName);

} // namespace kiv
