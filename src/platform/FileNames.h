#pragma once
// Local file names for names written on Windows: projects are authored there and copied here,
// so their names may use "\" as separator and a letter case that differs from the files on disk.
#include <QString>

namespace kiv {

// The existing regular file that `name` denotes: the name as written (with "\" read as "/")
// when that file exists, otherwise the path found by matching each missing
// component case-insensitively against the entries of its folder. Empty when there is none.
QString LocateFileIgnoringCase(const QString &name);

} // namespace kiv
