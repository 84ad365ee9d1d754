#include "FileNames.h"

#include <QDir>
#include <QFileInfo>

namespace kiv {

namespace {

// The entry of `folder` whose name equals `component` without regard to case; the first in
// sorted order when several do, so the choice does not depend on the file system's order.
QString MatchInFolder(const QString &folder, const QString &component)
{
    const QDir dir(folder.isEmpty() ? QStringLiteral(".") : folder);
    const QStringList entries =
        dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &entry : entries) {
        if (entry.compare(component, Qt::CaseInsensitive) == 0)
            return entry;
    }
    return QString();
}

} // namespace

QString LocateFileIgnoringCase(const QString &name)
{
    QString local = name;
    local.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (local.isEmpty())
        return QString();
    if (QFileInfo(local).isFile())
        return local;

    // Walk the components, keeping those that exist as written and matching the others.
    const QStringList components = local.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString path = local.startsWith(QLatin1Char('/')) ? QStringLiteral("/") : QString();
    for (const QString &component : components) {
        const QString exact = path + component;
        QString next;
        if (component == QLatin1String(".") || component == QLatin1String("..") || QFileInfo::exists(exact)) {
            next = exact;
        } else {
            const QString match = MatchInFolder(path, component);
            if (match.isEmpty())
                return QString();
            next = path + match;
        }
        path = next + QLatin1Char('/');
    }
    path.chop(1);
    return QFileInfo(path).isFile() ? path : QString();
}

} // namespace kiv
