#include "volumedoor/PlaceKey.h"

#include <QDir>

namespace clipora {

QString PlaceKey(const QString& place, const PlaceFolding& fold)
{
    const QString absolute = QDir::isAbsolutePath(place) ? place : QDir::currentPath() + u'/' + place;
    QString clean = QDir::cleanPath(absolute);
    // cleanPath keeps a ".." it cannot take back; above the root there is only the root.
    while (clean == QStringLiteral("/..") || clean.startsWith(QStringLiteral("/../")))
        clean = clean.size() == 3 ? QStringLiteral("/") : clean.mid(3);
    return fold ? fold(clean) : clean;
}

}  // namespace clipora
