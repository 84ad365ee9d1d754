#pragma once
// An exercise database in text form ("NAME.exdb", docs/project-sources.md), from which the
// build writes the Jet file the player opens ("NAME.mdb"). UTF-8 text:
//
//   # a comment
//   == ExpertModule
//   id:auto	Title:text(255)	DefName:text(50)	CreateDateTime:datetime
//   1	Übungen	ID:1	2024-05-06 07:08:09
//   == Images
//   id:auto	FileName:text(50)	Image:binary	ModuleItem:long
//   1	frage.png	@bilder/frage.png	3
//
// A table: "==" and its name (a row count in parentheses after it, as kivtool exdb dump
// prints, is ignored), then its columns as name:type, then its rows; cells are separated by
// tabs. Types: long, auto (numbered by the database; an empty cell takes the next number),
// text(N) (N = 1..255, "text" alone is 255), memo, datetime, binary. An empty cell is NULL;
// texts escape "\" as "\\", tab, CR and LF as "\t", "\r", "\n"; a binary cell names a file
// after "@", relative to the source's folder.
#include "exercises/JetWriter.h"

#include <QList>
#include <QString>
#include <functional>

namespace kiv {

struct TExerciseDbProblem
{
    int Line = 0;
    QString Text;
};

// Reads the file of a binary cell (Line: where it is named); false when it cannot, after
// reporting that itself.
using TExerciseDbFileReader = std::function<bool(int Line, const QString &Name, QByteArray &Data)>;

// The tables of the text; what cannot be understood goes to Problems with its line.
QList<jet::Table> ParseExerciseDbSource(const QString &Text, const TExerciseDbFileReader &ReadFile,
                                        QList<TExerciseDbProblem> &Problems);

} // namespace kiv
