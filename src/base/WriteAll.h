// A write of every byte to a descriptor, through short writes and interruptions.
#pragma once

#include <QByteArray>
#include <cstddef>

namespace clipora {

// False with errno set when a write fails; a write that takes nothing counts as a full volume
// (ENOSPC), as a regular file takes at least one byte while there is room.
bool WriteAll(int fd, const char* data, std::size_t size);
bool WriteAll(int fd, const QByteArray& bytes);

}  // namespace clipora
