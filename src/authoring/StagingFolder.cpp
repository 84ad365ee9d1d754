/*
 * Writes a multi-file result into a hidden folder beside its target and then moves it over that
 * target. Create resolves the target (following a link to a folder), makes the target's parent
 * folder and a staging folder with a unique name inside it. MoveIntoPlace either renames the whole
 * staging folder onto a missing or empty target, or checks every destination first and then
 * renames file by file. The destructor removes the staging folder while FPath is set, and only the
 * single rename clears FPath.
 */
#include "authoring/StagingFolder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace kiv {

namespace {

QString systemReason(int Error)
{
    return QString::fromLocal8Bit(std::strerror(Error));
}

bool isEmptyFolder(const QString &Path)
{
    return QDir(Path).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

// Every file below Folder, relative, "/" separators.
QStringList filesBelow(const QString &Folder)
{
    QStringList names;
    QDirIterator it(Folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        names.append(QDir(Folder).relativeFilePath(it.next()));
    names.sort();
    return names;
}

// Empty when the staged file Rel can be renamed to below Target; else why not.
QString blockedDestination(const QString &Target, const QString &Rel)
{
    const QStringList parts = Rel.split(QLatin1Char('/'));
    QString path = Target;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        path += QLatin1Char('/') + parts.at(i);
        struct stat st;
        // lstat does not follow links, so a link standing where a folder is needed counts as no
        // folder.
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
            return QString(); // nothing there yet: made as needed
        // Example: Rel "a/b.txt" needs Target/a to be a folder if it exists, and Target/a/b.txt
        // not to be a folder if it exists.
        const bool last = i == parts.size() - 1;
        if (last && S_ISDIR(st.st_mode))
            return QStringLiteral("\"%1\" ist ein Ordner").arg(path);
        if (!last && !S_ISDIR(st.st_mode))
            return QStringLiteral("\"%1\" ist kein Ordner").arg(path);
    }
    return QString();
}

} // namespace

TStagingFolder::~TStagingFolder()
{
    if (!FPath.isEmpty())
        QDir(FPath).removeRecursively();
}

bool TStagingFolder::Create(const QString &Target, QString &Reason)
{
    // A target that is a link to a folder: the files go where it points, the link stays.
    const QString canonical = QFileInfo(Target).canonicalFilePath();
    // canonicalFilePath is empty for a target that does not exist yet; the cleaned path as given
    // is used then.
    FTarget = canonical.isEmpty() ? QDir::cleanPath(Target) : canonical;
    const QFileInfo target(FTarget);
    if (!QDir().mkpath(target.path())) {
        Reason = QStringLiteral("Der Ordner \"%1\" kann nicht angelegt werden").arg(target.path());
        return false;
    }
    // At most 100 random names are tried. Only a clash (EEXIST) leads to another try; any other
    // mkdir failure stops at once and its errno goes into Reason.
    for (int attempt = 0; attempt < 100; ++attempt) {
        // The name is a dot, the target's file name and a base-36 random suffix, in the target's
        // parent folder.
        const QString path = target.path() + QStringLiteral("/.") + target.fileName() + QStringLiteral(".entsteht-")
                           + QString::number(QRandomGenerator::global()->generate(), 36);
        // The umask decides the folder's permissions, as for any folder the user makes.
        if (::mkdir(QFile::encodeName(path).constData(), 0777) == 0) {
            FPath = path;
            return true;
        }
        if (errno != EEXIST)
            break;
    }
    Reason = QStringLiteral("Im Ordner \"%1\" kann nichts angelegt werden (%2)").arg(target.path(), systemReason(errno));
    return false;
}

bool TStagingFolder::MoveIntoPlace(QString &Reason)
{
    const QByteArray target = QFile::encodeName(FTarget);
    struct stat st;
    const bool exists = ::lstat(target.constData(), &st) == 0;
    if (exists && !S_ISDIR(st.st_mode)) {
        Reason = QStringLiteral("\"%1\" ist kein Ordner").arg(FTarget);
        return false;
    }
    if (!exists || isEmptyFolder(FTarget)) {
        // rmdir fails if something has appeared in the folder since the emptiness check, and the
        // folder is then left as it is.
        if (exists && ::rmdir(target.constData()) != 0) {
            Reason = systemReason(errno);
            return false;
        }
        if (::rename(QFile::encodeName(FPath).constData(), target.constData()) != 0) {
            Reason = systemReason(errno);
            return false;
        }
        // Cleared so that the destructor does not delete the folder that is now the target.
        FPath.clear();
        return true;
    }
    // Only files are listed, so empty staged folders are not carried over.
    const QStringList names = filesBelow(FPath);
    for (const QString &rel : names) {
        Reason = blockedDestination(FTarget, rel);
        if (!Reason.isEmpty())
            return false;
    }
    // Files renamed before a failing rename stay at the target.
    for (const QString &rel : names) {
        const QString to = FTarget + QLatin1Char('/') + rel;
        if (!QDir().mkpath(QFileInfo(to).path())
            || ::rename(QFile::encodeName(FPath + QLatin1Char('/') + rel).constData(), QFile::encodeName(to).constData()) != 0) {
            Reason = QStringLiteral("\"%1\": %2").arg(to, systemReason(errno));
            return false;
        }
    }
    // FPath stays set, so the destructor removes the staging folders that the files have left.
    return true;
}

} // namespace kiv
