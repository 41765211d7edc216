#include "support/FakeDesktop.h"

namespace clipora::test {

void FakeDesktop::ShowMessage(QWidget*, const QString& text)
{
    Messages.append(text);
    if (WhileMessageOpen)
        WhileMessageOpen();
}

bool FakeDesktop::AskQuestion(QWidget*, const QString& text, bool defaultYes)
{
    Questions.append(text);
    QuestionDefaults.append(defaultYes);
    if (WhileQuestionOpen)
        WhileQuestionOpen();
    return QuestionAnswer;
}

void FakeDesktop::ReportError(QWidget*, const QString& text)
{
    Errors.append(text);
    if (WhileErrorOpen)
        WhileErrorOpen();
}

QStringList FakeDesktop::ChooseOpenFiles(QWidget*, const QStringList& nameFilters, const QString& initialFile)
{
    OpenFileFilters = nameFilters;
    OpenFileInitial = initialFile;
    if (!OpenFilesAnswer.isEmpty())
        return OpenFilesAnswer;
    return OpenFileAnswer ? QStringList{*OpenFileAnswer} : QStringList{};
}

std::optional<QString> FakeDesktop::ChooseOpenFile(QWidget*, const QString& title, const QStringList& nameFilters,
                                                   const QString& initialFile)
{
    ++SingleFilePickerShown;
    SingleFileTitle = title;
    SingleFileFilters = nameFilters;
    SingleFileInitial = initialFile;
    return SingleFileAnswer;
}

std::optional<QString> FakeDesktop::ChooseFolder(QWidget*, const QString& title, const QString& startFolder,
                                                 const QList<SidebarPlace>& places)
{
    ++FolderPickerShown;
    FolderTitle = title;
    FolderStart = startFolder;
    FolderPlaces = places;
    return FolderAnswer;
}

}  // namespace clipora::test
