#include "support/OpenDescriptors.h"

#include <QDir>

namespace clipora::test {

int OpenDescriptorCount()
{
    return static_cast<int>(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::System).size());
}

}  // namespace clipora::test
