// A desktop that answers the window's boxes and dialogs without a person.
#pragma once

#include "app/Desktop.h"

#include <QStringList>
#include <functional>
#include <optional>

namespace clipora::test {

class FakeDesktop : public Desktop {
public:
    void ShowMessage(QWidget* owner, const QString& text) override;
    bool AskQuestion(QWidget* owner, const QString& text, bool defaultYes) override;
    void ReportError(QWidget* owner, const QString& text) override;
    QString ClipboardText() override { return Clipboard; }
    void OpenUrl(const QString& url) override { OpenedUrls.append(url); }
    QStringList ChooseOpenFiles(QWidget* owner, const QStringList& nameFilters, const QString& initialFile) override;
    std::optional<QString> ChooseOpenFile(QWidget* owner, const QString& title, const QStringList& nameFilters,
                                          const QString& initialFile) override;
    std::optional<QString> ChooseFolder(QWidget* owner, const QString& title, const QString& startFolder,
                                        const QList<SidebarPlace>& places) override;

    QString Clipboard;
    QStringList Messages;
    QStringList Errors;
    QStringList OpenedUrls;
    // Runs while a message box would be open, as the event loop of a real box would.
    std::function<void()> WhileMessageOpen;
    // Every question asked, whether Yes was its default, and the answer given to all of them (No
    // unless a test says otherwise: nothing is fetched behind a test's back).
    QStringList Questions;
    QList<bool> QuestionDefaults;
    bool QuestionAnswer = false;
    // Runs while a question box would be open.
    std::function<void()> WhileQuestionOpen;
    // The same for the error report.
    std::function<void()> WhileErrorOpen;

    // The one file chosen; OpenFilesAnswer, when it is not empty, chooses several.
    std::optional<QString> OpenFileAnswer;
    QStringList OpenFilesAnswer;
    QStringList OpenFileFilters;
    QString OpenFileInitial;
    // The dialog for one file: its answer, and what it was shown with.
    std::optional<QString> SingleFileAnswer;
    QString SingleFileTitle;
    QStringList SingleFileFilters;
    QString SingleFileInitial;
    int SingleFilePickerShown = 0;
    std::optional<QString> FolderAnswer;
    QString FolderTitle;
    QString FolderStart;
    QList<SidebarPlace> FolderPlaces;
    int FolderPickerShown = 0;
};

}  // namespace clipora::test
