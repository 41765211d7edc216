#include "support/ToolFolder.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace clipora::test {

std::array<std::uint8_t, 4> CheckBytesOf(const QString& path)
{
    QFile file(path);
    std::array<std::uint8_t, 4> bytes{};
    if (!file.open(QIODevice::ReadOnly) || !file.seek(1024))
        return bytes;
    const QByteArray block = file.read(1024);
    for (std::size_t i = 0; i < bytes.size() && block.size() == 1024; ++i)
        bytes[i] = static_cast<std::uint8_t>(block.at(100 + 10 * static_cast<int>(i)));
    return bytes;
}

ToolFolder::ToolFolder(Tools tools)
{
    const QString path = Path();
    const QString fake = QStringLiteral(CLIPORA_FAKE_CONVERTER);
    const QString bin = QStringLiteral(CLIPORA_BIN_DIR);
    Tools_ = InstalledToolTable();
    for (const QString& name : Tools_.RequiredFiles) {
        const bool isTool = name == "ffmpeg" || name == "mencoder";
        const QString target = tools == Tools::Fake && isTool ? fake : QFileInfo(bin + name).canonicalFilePath();
        if (!QFile::link(target, path + name))
            ADD_FAILURE() << "cannot link " << name.toStdString();
    }
    for (BuildCheck& check : Tools_.Checks)
        check.Expected = CheckBytesOf(path + check.FileName);
    // The probers are no checked files: with the fake tools they answer only when a test gives
    // them a plan, and a job goes on without their answer otherwise. clipora-probe is the one
    // asked; FFmpeg's stands in where a test takes it away.
    for (const QString& name : {QStringLiteral("clipora-probe"), QStringLiteral("ffprobe")}) {
        const QString prober = tools == Tools::Fake ? fake : QFileInfo(bin + name).canonicalFilePath();
        if (!QFile::link(prober, path + name))
            ADD_FAILURE() << "cannot link " << name.toStdString();
    }
}

void ToolFolder::AddFakeTool(const QString& toolName) const
{
    if (!QFile::link(QStringLiteral(CLIPORA_FAKE_CONVERTER), Path() + toolName))
        ADD_FAILURE() << "cannot link " << toolName.toStdString();
}

void ToolFolder::SetPlan(const QString& toolName, const QString& plan) const
{
    QFile file(Path() + toolName + ".plan");
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        ADD_FAILURE() << "cannot write the plan for " << toolName.toStdString();
    file.write(plan.toUtf8());
}

void ToolFolder::WriteSettings(const QString& content) const
{
    QFile file(Path() + "Clipora.ini");
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        ADD_FAILURE() << "cannot write the settings";
    file.write(content.toUtf8());
}

}  // namespace clipora::test
