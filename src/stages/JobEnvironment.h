// What every job and its stages run in for the program's life: the converters' folder, the time
// limits, the door to the volumes, the kept prober and where tools and records are found. Tests
// give their own.
#pragma once

#include "probeclient/ProbeService.h"
#include "volumedoor/MountTable.h"
#include "volumedoor/VolumeDoor.h"
#include "media/ProgressEstimate.h"
#include "media/FileNames.h"
#include "media/RoomLedger.h"
#include "process/MachineShare.h"
#include "tools/SignatureCheck.h"
#include "ytdlp/ToolLocation.h"
#include "ytdlp/YtDlpFacts.h"
#include "base/Languages.h"

#include <QDateTime>
#include <QString>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace clipora {

// What the job is given from outside, for the program's life; tests give their own.
struct JobEnvironment {
    QString AppFolder;   // the converters' folder, ending in "/"
    // A request fails when no byte arrives for this long.
    std::chrono::milliseconds HttpStallTimeout{60000};
    // The prober may take this long to say what a source holds; after it the job goes on without.
    std::chrono::milliseconds ProbeTimeLimit{10000};
    // Where yt-dlp and deno are looked for when none is next to the program or among Clipora's
    // own copies (a PATH-style list).
    QString YtDlpSearchPath = qEnvironmentVariable("PATH");
    // The folder of Clipora's own yt-dlp and deno, ending in "/"; empty: there is none, and
    // nothing is fetched.
    QString OwnToolFolder = OwnToolFolderFromEnvironment();
    // The keyring holding yt-dlp's release key alone; empty: the one next to the program. The
    // key that must have signed; empty: yt-dlp's.
    QString ReleaseKeyring;
    QString ReleaseFingerprint;
    // The verifier of that key's signatures.
    QString Gpgv = DefaultGpgv;
    // Now, for how old a yt-dlp and Clipora's own copies are.
    std::function<QDateTime()> Now = [] { return QDateTime::currentDateTime(); };
    // What each yt-dlp said about itself, kept for the program's run.
    std::shared_ptr<YtDlpFactsCache> YtDlpFactsStore = std::make_shared<YtDlpFactsCache>();
    // yt-dlp is stopped when it prints nothing for this long.
    std::chrono::milliseconds YtDlpStallLimit{60000};
    // Where the numbered variants of a taken temporary name start.
    std::function<std::uint32_t()> TempNameCounterStart = TickCount;
    // The clock of the time left.
    ProgressEstimate::Clock Clock = [] { return std::chrono::steady_clock::now(); };
    // A question to the output folder (a stick, say) whose call hangs this long is given up, and
    // the job with it.
    std::chrono::milliseconds VolumeTimeLimit{3000};
    // The one door to the output folder and the places around it, shared by every job and row of
    // the program.
    std::shared_ptr<VolumeDoor> Volume = std::make_shared<VolumeDoor>(FoldedOnFat);
    // What of the machine a row may use: the processors, and the memory available now.
    std::function<int()> Cores = UsableCores;
    std::function<std::optional<std::int64_t>()> Memory = AvailableMemory;
    // The room the conversions under way will still take on their volumes, shared by every job.
    std::shared_ptr<RoomLedger> Room = std::make_shared<RoomLedger>();
    // The prober kept running for what each source holds, shared by every job of the program.
    std::shared_ptr<ProbeService> Prober = std::make_shared<ProbeService>();
    // The subtitle language when the user chose none.
    QString DesktopLanguage = clipora::DesktopLanguage();
    // Where the record of what was converted into each output folder is kept, ending in "/"; empty:
    // nothing is recorded, and nothing counts as converted before.
    QString RecordFolder = DefaultRecordFolder();

    static QString DefaultRecordFolder();
};

// The line of a job whose output folder stopped answering.
inline const QString VolumeStalledLine = QStringLiteral("The output folder does not answer.");

}  // namespace clipora
