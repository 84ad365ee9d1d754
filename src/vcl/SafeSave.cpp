/*
 * Saves bytes to a path by first following symbolic links, then acting on what stands at the final
 * name. A regular file, or a name where nothing stands yet, is written to a fresh temporary file
 * beside it and renamed over the name. A folder is refused, and any other kind of file is opened
 * and written in place. Every failing step ends in fail, which stores the strerror text in the
 * optional Reason and returns false. Once the temporary file exists, any later failure removes it
 * again.
 */
#include "vcl/SafeSave.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kiv {

namespace {

QString systemReason(int Error)
{
    // The C library's text for an errno value, decoded from the local 8-bit encoding.
    return QString::fromLocal8Bit(std::strerror(Error));
}

// Returns false so callers can write "return fail(...)"; Reason may be null, and then only the
// result reports the failure.
bool fail(QString *Reason, const QString &Text)
{
    if (Reason)
        *Reason = Text;
    return false;
}

// Loops because write may accept fewer bytes than asked. A call interrupted by a signal (EINTR) is
// retried, and any other error stops with errno left set for the caller. Empty Data writes nothing
// and succeeds.
bool writeAll(int Fd, const QByteArray &Data)
{
    const char *p = Data.constData();
    qint64 left = Data.size();
    while (left > 0) {
        const ssize_t n = ::write(Fd, p, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

// The file a symbolic link chain ends at; the name itself when it is no link. Empty (with
// errno set) for a loop.
QByteArray followLinks(QByteArray Path)
{
    // Stops after 40 hops so that links pointing back into each other end with ELOOP. When lstat
    // fails, for example because the name does not exist yet, the walk ends and returns that name,
    // so a new file is made where a dangling link points.
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (::lstat(Path.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
            return Path;
        // A link's st_size is its target's length; zero falls back to 4096. readlink adds no
        // terminator, so the buffer is cut to the n bytes it reports.
        QByteArray target(size_t(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
        const ssize_t n = ::readlink(Path.constData(), target.data(), size_t(target.size()));
        if (n < 0)
            return {};
        target.truncate(n);
        // A relative target counts from the link's folder: link a/b/l pointing to ../f becomes
        // a/b/../f.
        if (!target.startsWith('/')) {
            const qsizetype slash = Path.lastIndexOf('/');
            target.prepend(slash < 0 ? QByteArray() : Path.left(slash + 1));
        }
        Path = target;
    }
    errno = ELOOP;
    return {};
}

bool writeThrough(const QByteArray &Path, const QByteArray &Data, QString *Reason)
{
    // Neither created nor truncated, since only an existing special file such as a device or pipe
    // comes here.
    const int fd = ::open(Path.constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return fail(Reason, systemReason(errno));
    const bool written = writeAll(fd, Data);
    // Kept before close, which may overwrite errno.
    const int writeError = errno;
    // A close error is reported only when all writes succeeded; otherwise the write error wins.
    if (::close(fd) != 0 && written)
        return fail(Reason, systemReason(errno));
    return written || fail(Reason, systemReason(writeError));
}

bool replaceFile(const QByteArray &Path, const struct stat *Existing, const QByteArray &Data, QString *Reason, TSaveSync Sync)
{
    const qsizetype slash = Path.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray() : Path.left(slash + 1);
    const QByteArray name = Path.mid(slash + 1);
    QByteArray temp;
    int fd = -1;
    // O_EXCL makes open fail with EEXIST when the random name is taken, and then another name is
    // drawn, up to 100 times. For example, /d/n.txt gets a temporary like /d/.n.txt.k3x9q.tmp in
    // the same folder.
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temp = folder + '.' + name + '.' + QByteArray::number(QRandomGenerator::global()->generate(), 36) + ".tmp";
        // A new file gets the permissions the user's umask allows, like any file the user makes.
        fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return fail(Reason, systemReason(errno));
    }
    if (fd < 0)
        return fail(Reason, systemReason(EEXIST));
    bool ok = writeAll(fd, Data);
    // Existing is null for a name where nothing stood, and then the umask permissions stay.
    if (ok && Existing) {
        // The replacement keeps the permissions and, where we may set it, the owner of the file.
        // (Only root may give a file away; for anyone else the file simply becomes theirs.)
        (void)!::fchown(fd, Existing->st_uid, Existing->st_gid);
        // Masks off the file-type bits, keeping permissions, setuid, setgid and sticky.
        ok = ::fchmod(fd, Existing->st_mode & 07777) == 0;
    }
    // The data is flushed before the rename, so the new name never shows bytes that are not yet on
    // disk.
    if (ok && Sync == TSaveSync::WaitForDisk)
        ok = ::fsync(fd) == 0;
    int error = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    // rename replaces the old file in one step, so a reader sees either the old or the new
    // content.
    if (ok && ::rename(temp.constData(), Path.constData()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        ::unlink(temp.constData());
        return fail(Reason, systemReason(error));
    }
    return true;
}

} // namespace

bool SaveFileBytes(const QString &FileName, const QByteArray &Data, QString *Reason, TSaveSync Sync)
{
    if (FileName.isEmpty())
        return fail(Reason, systemReason(ENOENT));
    // Links are resolved first, so the rename replaces the file they name and the links stay in
    // place.
    const QByteArray path = followLinks(QFile::encodeName(FileName));
    if (path.isEmpty())
        return fail(Reason, systemReason(errno));
    struct stat st;
    if (::stat(path.constData(), &st) != 0) {
        if (errno != ENOENT)
            return fail(Reason, systemReason(errno));
        return replaceFile(path, nullptr, Data, Reason, Sync);
    }
    if (S_ISDIR(st.st_mode))
        return fail(Reason, systemReason(EISDIR));
    if (S_ISREG(st.st_mode))
        return replaceFile(path, &st, Data, Reason, Sync);
    return writeThrough(path, Data, Reason);
}

} // namespace kiv
