// The label a volume was given when it was formatted ("PSPSTICK"), as the system lists it: a link
// named after the label in /dev/disk/by-label to the volume's device. Only the device folder is
// read, never the volume.
#pragma once

#include <QString>

namespace clipora {

// A link's name there as the label it stands for: udev writes a byte it does not keep in a name
// (a blank, "/") as "\x" and two hex digits.
QString LabelOfLinkName(const QString& linkName);

// The label of the volume mounted from `source` (a device such as "/dev/sdb1"); empty when it has
// none, or `source` is no device.
QString VolumeLabelOf(const QString& source);

}  // namespace clipora
