#include "app/ConvertRefusal.h"

#include "base/Text.h"

#include <optional>

namespace clipora {

namespace {

ConvertVerdict Refused(const QString& refusal)
{
    return {ConvertVerdict::Kind::Refused, refusal};
}

// The verdict a check of a path gives while it is not passed: nothing when it is.
std::optional<ConvertVerdict> Unpassed(PathAnswer answer, const QString& refusal)
{
    switch (answer) {
    case PathAnswer::There: return std::nullopt;
    case PathAnswer::Missing: return Refused(refusal);
    case PathAnswer::Awaited: return ConvertVerdict{ConvertVerdict::Kind::Waiting, {}};
    case PathAnswer::Stalled: return ConvertVerdict{ConvertVerdict::Kind::Stalled, {}};
    }
    return std::nullopt;
}

}  // namespace

PathAnswers AwaitedAnswers(const ConvertChoice& choice)
{
    PathAnswers answers;
    if (choice.LocalFiles)
        answers.Files = QList<PathAnswer>(choice.Files.size(), PathAnswer::Awaited);
    return answers;
}

ConvertVerdict JudgeConvert(const ConvertChoice& choice, const PathAnswers& answers)
{
    if (choice.LocalFiles) {
        // Every file of the row is looked at before anything starts.
        for (qsizetype i = 0; i < choice.Files.size(); ++i) {
            const QString& input = choice.Files[i];
            if (input.isEmpty())
                return Refused(QStringLiteral("Please input the Local Video File."));
            if (const std::optional<ConvertVerdict> verdict =
                    Unpassed(answers.Files.value(i, PathAnswer::Awaited),
                             QStringLiteral("Local Video File \"%1\" not exists.").arg(input)))
                return *verdict;
        }
    }
    if (choice.WebPages) {
        // Every page of the row is looked at before anything starts.
        const QString watchPagePrefix = choice.Site + QStringLiteral("/watch?v=");
        for (const QString& page : choice.Pages) {
            if (page.isEmpty() || page == watchPagePrefix || AsciiLower(page.left(choice.Site.size())) != choice.Site)
                return Refused(QStringLiteral("Please input the Youtube Web Page."));
        }
    }
    if (choice.Folder.isEmpty())
        return Refused(QStringLiteral("Please input the output folder."));
    if (const std::optional<ConvertVerdict> verdict =
            Unpassed(answers.Folder, QStringLiteral("Output folder \"%1\" not exists.").arg(choice.Folder)))
        return *verdict;
    return {ConvertVerdict::Kind::Accepted, {}};
}

}  // namespace clipora
