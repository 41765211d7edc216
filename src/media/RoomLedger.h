// The room the conversions under way will still take on their volumes. Several conversions write
// into one folder at once, and each checks the room it needs before it writes: what the volume
// has free at that moment is not all there is for it, as the others will yet write what they have
// not written so far. The ledger keeps each conversion's estimate on its volume until it ends, and
// tells how much of it is still to come. Safe to use from the door's workers.
#pragma once

#include <QString>
#include <cstdint>
#include <map>
#include <mutex>
#include <sys/types.h>

namespace clipora {

class RoomLedger {
public:
    using Entry = std::uint64_t;

    // Takes a place for an output of `bytes` on `device` (the volume, as stat gives it); its file is
    // not named yet.
    Entry Add(dev_t device, std::int64_t bytes);
    // The output's file, once its name is made: what it has written counts against its estimate.
    void Name(Entry entry, const QString& file);
    // The conversion has ended: its file, if any, is what it is.
    void Remove(Entry entry);

    // What the conversions on `device` will still write: each one's estimate less what its file
    // holds now (its size is asked of the volume, so call this on the volume's worker).
    std::int64_t StillToWrite(dev_t device) const;

private:
    struct Claim {
        dev_t Device = 0;
        std::int64_t Bytes = 0;
        QString File;
    };
    mutable std::mutex Lock;
    std::map<Entry, Claim> Claims;
    Entry Last = 0;
};

}  // namespace clipora
