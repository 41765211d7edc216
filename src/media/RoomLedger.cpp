#include "media/RoomLedger.h"

#include <QFile>
#include <algorithm>
#include <vector>
#include <sys/stat.h>

namespace clipora {

RoomLedger::Entry RoomLedger::Add(dev_t device, std::int64_t bytes)
{
    const std::lock_guard<std::mutex> lock(Lock);
    const Entry entry = ++Last;
    Claims[entry] = Claim{device, std::max<std::int64_t>(bytes, 0), QString()};
    return entry;
}

void RoomLedger::Name(Entry entry, const QString& file)
{
    const std::lock_guard<std::mutex> lock(Lock);
    if (const auto found = Claims.find(entry); found != Claims.end())
        found->second.File = file;
}

void RoomLedger::Remove(Entry entry)
{
    const std::lock_guard<std::mutex> lock(Lock);
    Claims.erase(entry);
}

std::int64_t RoomLedger::StillToWrite(dev_t device) const
{
    std::vector<Claim> on;
    {
        const std::lock_guard<std::mutex> lock(Lock);
        for (const auto& [entry, claim] : Claims) {
            if (claim.Device == device)
                on.push_back(claim);
        }
    }
    std::int64_t still = 0;
    for (const Claim& claim : on) {
        std::int64_t written = 0;
        struct stat info {};
        if (!claim.File.isEmpty() && ::stat(QFile::encodeName(claim.File).constData(), &info) == 0)
            written = info.st_size;
        still += std::max<std::int64_t>(claim.Bytes - written, 0);
    }
    return still;
}

}  // namespace clipora
