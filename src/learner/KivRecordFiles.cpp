#include "learner/KivRecordFiles.h"

#include "common/TTools.h"
#include "vcl/SafeSave.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

QString stagedName(const QString &FileName)
{
    return FileName + QStringLiteral(".new");
}

// Renames without Qt's refusal to replace an existing file: rename(2) replaces atomically.
bool renameOver(const QString &From, const QString &To, QString *Reason)
{
    if (std::rename(QFile::encodeName(From).constData(), QFile::encodeName(To).constData()) == 0)
        return true;
    if (Reason)
        *Reason = QString::fromLocal8Bit(std::strerror(errno));
    return false;
}

// The safe writer's temporary files (".NAME.RANDOM.tmp") of one file.
void removeTemporaryFiles(const QString &FileName)
{
    const QFileInfo info(kiv::ToLocalSeparators(FileName));
    QDir folder = info.dir();
    const QString pattern = u'.' + info.fileName() + QStringLiteral(".*.tmp");
    for (const QString &name : folder.entryList({pattern}, QDir::Files | QDir::Hidden | QDir::System))
        folder.remove(name);
}

QStringList journalTargets(const QString &JournalName)
{
    QStringList targets;
    QFile journal(JournalName);
    if (!journal.open(QIODevice::ReadOnly))
        return targets;
    // Only names in the journal's own folder: a damaged journal moves nothing elsewhere.
    const QString folder = QFileInfo(JournalName).path();
    for (const QByteArray &line : journal.readAll().split('\n')) {
        const QString name = QString::fromUtf8(line.trimmed());
        if (!name.isEmpty() && !name.contains(u'/') && name != QLatin1String("..") && name != QLatin1String("."))
            targets << folder + u'/' + name;
    }
    return targets;
}

} // namespace

void RecoverFilesTogether(const QString &JournalName, const QStringList &FileNames)
{
    const QString journal = kiv::ToLocalSeparators(JournalName);
    if (!journal.isEmpty() && QFileInfo(journal).isFile()) {
        // Decided: whatever is still staged goes into place.
        for (const QString &target : journalTargets(journal)) {
            if (QFileInfo(stagedName(target)).isFile())
                renameOver(stagedName(target), target, nullptr);
        }
        QFile::remove(journal);
    }
    for (const QString &name : FileNames) {
        const QString target = kiv::ToLocalSeparators(name);
        if (target.isEmpty())
            continue;
        QFile::remove(stagedName(target));
        removeTemporaryFiles(target);
        removeTemporaryFiles(stagedName(target));
    }
    if (!journal.isEmpty())
        removeTemporaryFiles(journal);
}

bool SaveFilesTogether(const QString &JournalName, const QList<TKivFileContent> &Files, QString *Reason)
{
    const QString journal = kiv::ToLocalSeparators(JournalName);
    QStringList targets;
    for (const TKivFileContent &file : Files)
        targets << kiv::ToLocalSeparators(file.FileName);
    // A save that stopped half-way earlier is finished or undone before this one starts.
    RecoverFilesTogether(journal, targets);

    const auto undo = [&] {
        for (const QString &target : targets)
            QFile::remove(stagedName(target));
        return false;
    };
    for (qsizetype i = 0; i < Files.size(); ++i) {
        if (!kiv::SaveFileBytes(stagedName(targets.at(i)), Files.at(i).Data, Reason))
            return undo();
    }
    QByteArray names;
    for (const QString &target : targets)
        names += QFileInfo(target).fileName().toUtf8() + '\n';
    if (!kiv::SaveFileBytes(journal, names, Reason))
        return undo();
    bool ok = true;
    for (const QString &target : targets)
        ok = renameOver(stagedName(target), target, Reason) && ok;
    // A rename that failed is retried from the journal by the next save or start.
    if (ok)
        QFile::remove(journal);
    return ok;
}
