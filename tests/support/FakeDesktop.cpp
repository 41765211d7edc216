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

std::optional<QString> FakeDesktop::ChooseOpenFile(QWidget*, const QStringList& nameFilters,
                                                   const QString& initialFile)
{
    OpenFileFilters = nameFilters;
    OpenFileInitial = initialFile;
    return OpenFileAnswer;
}

std::optional<QString> FakeDesktop::ChooseFolder(QWidget*, const QString& title, const QString& startFolder)
{
    ++FolderPickerShown;
    FolderTitle = title;
    FolderStart = startFolder;
    return FolderAnswer;
}

}  // namespace clipora::test
