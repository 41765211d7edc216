#include "tools/AtomicFile.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace clipora {

namespace {

QString SystemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

}  // namespace

AtomicFile::AtomicFile(const QString& folder, const QString& stem) : Folder(folder)
{
    QByteArray pattern = QFile::encodeName(folder + "." + stem + "-XXXXXX");
    // mkostemp makes the file new only and readable and writable by the owner alone.
    Fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (Fd < 0) {
        LastError = SystemError(errno);
        return;
    }
    Path = QFile::decodeName(pattern);
}

AtomicFile::~AtomicFile()
{
    if (Fd >= 0)
        ::close(Fd);
    if (!Installed && !Path.isEmpty())
        ::unlink(QFile::encodeName(Path).constData());
}

bool AtomicFile::Fail()
{
    LastError = SystemError(errno);
    return false;
}

bool AtomicFile::Finish(unsigned mode)
{
    if (Fd < 0)
        return false;
    if (::fsync(Fd) != 0)
        return Fail();
    if (::fchmod(Fd, static_cast<mode_t>(mode)) != 0)
        return Fail();
    const int fd = Fd;
    Fd = -1;
    // A close can still report a failed write on some file systems.
    if (::close(fd) != 0)
        return Fail();
    return true;
}

bool AtomicFile::InstallAs(const QString& target)
{
    if (Fd >= 0 || Path.isEmpty() || Installed)
        return false;
    if (::rename(QFile::encodeName(Path).constData(), QFile::encodeName(target).constData()) != 0)
        return Fail();
    Installed = true;
    // The rename is an entry of the folder: only a sync of the folder makes it last a power cut.
    const int folder = ::open(QFile::encodeName(Folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}

}  // namespace clipora
