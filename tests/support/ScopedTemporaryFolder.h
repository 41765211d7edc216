// Points TMPDIR at a folder of the test for as long as it lives, then puts back exactly what was
// there: the old value, or no TMPDIR at all (an empty TMPDIR is not the same as none). Header
// only, so that test programs without the window's support library use it too.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

namespace clipora::test {

class ScopedTemporaryFolder {
public:
    explicit ScopedTemporaryFolder(const QString& folder)
        : Old(qgetenv("TMPDIR")), HadOld(qEnvironmentVariableIsSet("TMPDIR"))
    {
        qputenv("TMPDIR", QFile::encodeName(folder));
    }
    ~ScopedTemporaryFolder()
    {
        if (HadOld)
            qputenv("TMPDIR", Old);
        else
            qunsetenv("TMPDIR");
    }
    ScopedTemporaryFolder(const ScopedTemporaryFolder&) = delete;
    ScopedTemporaryFolder& operator=(const ScopedTemporaryFolder&) = delete;

private:
    QByteArray Old;
    bool HadOld;
};

}  // namespace clipora::test
