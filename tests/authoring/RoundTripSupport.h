#pragma once
// What the trees and libraries of a project load into, written down so that two projects can
// be compared: each node's caption and the text form of its component as the loaded object
// writes it, each library item with its loaded component, and the warnings shown on the way.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace kivtest {

QStringList LoadedTree(const QByteArray &TreeFile);
QStringList LoadedLibrary(const QByteArray &LibraryFile);
// The file's content, unpacked when it is a "TUCL" file.
QByteArray PlainFile(const QString &Path);

// Every .tup and .tpl below Original compared with the file of the same name below Rebuilt;
// Failures receives a line per difference. Also checks that Rebuilt has no other tree or library.
void CompareProjects(const QString &Original, const QString &Rebuilt, QStringList &Failures, int *Compared = nullptr);

} // namespace kivtest
