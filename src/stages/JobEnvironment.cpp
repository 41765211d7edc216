/*
 * Places the conversion records in a folder under the tool folder; without a tool folder there are
 * none.
 */
#include "stages/JobEnvironment.h"

namespace clipora {

QString JobEnvironment::DefaultRecordFolder()
{
    const QString data = OwnToolFolderFromEnvironment();
    return data.isEmpty() ? QString() : data + QStringLiteral("converted/");
}

}  // namespace clipora
