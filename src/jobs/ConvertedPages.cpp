// Only what is new: a page whose video was converted into the same output folder before, and whose
// file is still there, is not converted again. The record is kept in Clipora's own data folder, not
// on the output folder, which may be a stick shared with other machines.
#include "jobs/ConversionJob.h"

#include "jobs/ConvertedRecord.h"

#include <QDir>

namespace clipora {

namespace {

// The page as the record knows it: its address as listed or typed, with the listing's video id.
ConvertedVideo RecordKey(const JobRequest& request)
{
    ConvertedVideo video;
    video.Address = request.Input;
    if (request.Entry)
        video.Id = request.Entry->Id;
    return video;
}

}  // namespace

void ConversionJob::SkipConvertedPage()
{
    const ConvertedVideo key = RecordKey(Choice);
    const ConvertedLookup lookup =
        Environment.RecordFolder.isEmpty()
            ? ConvertedLookup{}
            : FindConverted(Environment.RecordFolder, Choice.Folder, key.Address, key.Id, Choice.Mp3);
    if (!lookup.ReadError.isEmpty()) {
        // The page is converted as if new, and recorded nowhere: what the record holds is not known.
        Append(QStringLiteral("The record of converted videos cannot be read: ") + lookup.ReadError);
        UnreadableRecordJob = JobSerial;
    }
    const std::optional<ConvertedVideo> known = lookup.Video;
    if (!known) {
        StartPageJob();
        return;
    }
    // A file deleted since, or renamed, is converted again; whether it is there is asked of the
    // output folder, which may be a slow stick.
    const QString path = QDir(Choice.Folder).filePath(known->FileName);
    AskVolume<bool>([path] { return FileExists(path); },
                    [this, known, path](const bool& there) {
                        if (!there) {
                            StartPageJob();
                            return;
                        }
                        const QString title = Choice.Entry && !Choice.Entry->Title.isEmpty() ? Choice.Entry->Title
                                              : !known->Title.isEmpty()                      ? known->Title
                                                                                             : Choice.Input;
                        Append(QStringLiteral("Already converted: ") + title);
                        Append(QString());
                        OutputFile = path;
                        End(JobOutcome::Converted);
                    });
}

void ConversionJob::RecordConvertedPage()
{
    if (!Choice.PageInput || Environment.RecordFolder.isEmpty() || UnreadableRecordJob == JobSerial)
        return;
    ConvertedVideo video = RecordKey(Choice);
    video.Title = VideoTitle;
    video.FileName = FileNamePart(OutputFile);
    try {
        RecordConverted(Environment.RecordFolder, Choice.Folder, video);
    } catch (const std::exception& error) {
        Append(QStringLiteral("The video is not recorded as converted: ") + QString::fromLocal8Bit(error.what()));
    }
}

}  // namespace clipora
