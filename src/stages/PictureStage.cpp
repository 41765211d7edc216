#include "stages/PictureStage.h"

#include "media/ConverterTools.h"
#include "media/FileNames.h"
#include "media/FileSizeOf.h"

#include <algorithm>
#include <array>

namespace clipora {

namespace {

constexpr std::int64_t PictureBytesLimit = 8 * 1024;
constexpr std::array<int, 4> PictureQualities = {3, 8, 16, 31};
constexpr std::chrono::seconds PictureTimeLimit{30};

// What a picture made left on the volume.
struct PictureLook {
    std::int64_t Bytes = 0;
    bool Renewed = false;   // too large, and made anew as an empty file of the stage's
};

}  // namespace

PictureStage::PictureStage(const StageContext& context, PictureOrder order)
    : Stage(StageKind::Picture, context), Order(std::move(order))
{
    Input = Order.Video;
}

PictureStage::~PictureStage()
{
    Release();
}

void PictureStage::Start()
{
    Own(Order.PictureFile);
    MakePicture(PictureQualities.front());
}

void PictureStage::Release()
{
    Tool.reset();
}

void PictureStage::MakePicture(int quality)
{
    Tool = std::make_unique<ToolRun>();
    connect(Tool.get(), &ToolRun::Finished, this,
            [this, quality](const HelperToolResult& run) {
                PictureMade(quality, run.End == HelperToolEnd::Exited && run.ExitCode == 0);
            },
            Qt::QueuedConnection);
    ChildOptions options;
    options.WorkingFolder = Context.Folder.WorkingFolder();
    const QString& appFolder = Context.Environment.AppFolder;
    const QStringList form = Order.PagePicture.isEmpty()
                                 ? FfmpegPictureForm(appFolder, Order.Video, Order.PictureFile, Order.Seconds / 10, quality,
                                                     PictureSource::Video)
                                 : FfmpegPictureForm(appFolder, Order.PagePicture, Order.PictureFile, 0, quality,
                                                     PictureSource::Image);
    if (!Tool->Start(form, {PictureTimeLimit, {}}, options))
        QMetaObject::invokeMethod(this, [this, quality] { PictureMade(quality, false); }, Qt::QueuedConnection);
}

void PictureStage::PictureMade(int quality, bool madeByFfmpeg)
{
    if (IsOver())
        return;
    Tool.reset();
    const QString picture = Order.PictureFile;
    AskVolume<PictureLook>(
        VolumeDoor::PlaceOf(picture),
        [picture] {
            PictureLook look{FileExists(picture) ? FileSizeOf(picture) : 0, false};
            // A picture too large is made again under the same name, from an empty file: some FAT
            // drivers cannot shorten one.
            if (look.Bytes > PictureBytesLimit)
                look.Renewed = RenewEmptyFile(picture);
            return look;
        },
        [this, quality, madeByFfmpeg](const VolumeAnswer<PictureLook>& answer) {
            if (!answer.Value) {
                End(false);
                return;
            }
            const PictureLook& look = *answer.Value;
            if (madeByFfmpeg && look.Bytes > 0 && look.Bytes <= PictureBytesLimit) {
                End(true);
                return;
            }
            // A page's picture FFmpeg cannot read gives way to a frame of the video.
            if (!madeByFfmpeg && !Order.PagePicture.isEmpty()) {
                Order.PagePicture.clear();
                MakePicture(PictureQualities.front());
                return;
            }
            const auto next = std::find(PictureQualities.begin(), PictureQualities.end(), quality) + 1;
            if (madeByFfmpeg && look.Renewed && next < PictureQualities.end()) {
                MakePicture(*next);
                return;
            }
            // A name another program took while it was made anew is that program's.
            if (look.Bytes > PictureBytesLimit && !look.Renewed)
                HandOver(Order.PictureFile);
            End(false);
        },
        // Made anew after the stage gave up: the empty file is nobody's picture.
        [picture](const PictureLook& look) {
            if (look.Renewed)
                DeleteFileIfExists(picture);
        });
}

// The video is the result either way; a picture that was not made goes (Finish deletes what the
// stage still owns).
void PictureStage::End(bool made)
{
    StageResult result = NewResult();
    result.Succeeded = true;
    if (made) {
        result.File = Order.PictureFile;
        HandOver(Order.PictureFile);
    }
    Finish(result);
}

}  // namespace clipora
