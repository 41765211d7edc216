// The picture a PSP's video list shows beside a video on its stick: the page's own picture, else a
// frame a tenth into the video (past a title card or a fade from black), made by FFmpeg as a small
// JPEG under the name reserved with the video. The handheld shows it only when it holds at most 8
// KB: finer qualities are tried first, coarser ones until one fits. A picture that cannot be made
// leaves the video without one, as a file copied there by hand is.
#pragma once

#include "stages/Stage.h"
#include "stages/StageOrder.h"
#include "process/ToolRun.h"

#include <memory>

namespace clipora {

class PictureStage final : public Stage {
    Q_OBJECT

public:
    PictureStage(const StageContext& context, PictureOrder order);
    ~PictureStage() override;

private:
    void Start() override;
    void Release() override;
    void MakePicture(int quality);
    void PictureMade(int quality, bool madeByFfmpeg);
    void End(bool made);

    PictureOrder Order;
    std::unique_ptr<ToolRun> Tool;
};

}  // namespace clipora
