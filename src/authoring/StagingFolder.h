#pragma once
// A folder that a multi-file result is written into before it is moved to where it belongs, so
// that a run that fails part-way leaves the old result exactly as it was.
#include <QString>

namespace kiv {

class TStagingFolder
{
public:
    TStagingFolder() = default;
    TStagingFolder(const TStagingFolder &) = delete;
    TStagingFolder &operator=(const TStagingFolder &) = delete;
    // Removes the staged files unless they were moved into place.
    ~TStagingFolder();

    // Makes a new, empty, hidden folder beside Target (an absolute path; its folder is made when
    // missing). False, with Reason, when it cannot be made.
    bool Create(const QString &Target, QString &Reason);
    QString Path() const { return FPath; }

    // Puts the staged files at Target. A missing or empty Target is replaced by the staged folder
    // in one rename. Into a folder that already holds files, each staged file is renamed over its
    // namesake (the folder's other files stay); before the first of them, every destination is
    // checked, so that a folder standing where a file must go (or a file where a folder must go)
    // fails the whole move with nothing changed. False, with Reason, when anything fails.
    bool MoveIntoPlace(QString &Reason);

private:
    QString FTarget;
    QString FPath;
};

} // namespace kiv
