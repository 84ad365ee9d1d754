#pragma once
// Several files of the learner record replaced as one: the record, its answers and the learner
// store must belong to the same save, or a learner could come back to points without the
// answers that earned them.
//
// Each new file is first written whole beside its target ("Kurs.sta.new"); then a journal
// naming the targets is written, and only then are the new files renamed into place and the
// journal removed. A process killed before the journal stands leaves the old files (the new
// ones are thrown away at the next start); killed after it, the next start completes the
// renames. Either way the files hold one save.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

struct TKivFileContent
{
    QString FileName;
    QByteArray Data;
};

// Replaces the files together; false with the reason when any could not be written (the old
// files then stay as they were).
bool SaveFilesTogether(const QString &JournalName, const QList<TKivFileContent> &Files, QString *Reason = nullptr);

// Completes a save that the journal says was decided, or throws away one that was not, and
// removes temporary files left beside the given files by a process killed while writing them.
void RecoverFilesTogether(const QString &JournalName, const QStringList &FileNames);
