#pragma once

#include "app/Desktop.h"

class QFileDialog;

namespace clipora {

// The open dialog as the window shows it: Qt's own dialog (its name filters are the ones handed
// in, not a desktop's reading of them), the first filter chosen, `initialFile` selected.
void ConfigureOpenDialog(QFileDialog& dialog, const QStringList& nameFilters, const QString& initialFile);

// The dialog for one file: titled `title`, Qt's own dialog as ConfigureOpenDialog makes it, but
// for one file that exists.
void ConfigureOpenFileDialog(QFileDialog& dialog, const QString& title, const QStringList& nameFilters,
                             const QString& initialFile);

// The folder picker as the window shows it: folders only, `startFolder` selected in its parent's
// listing when it names a folder, the dialog's own default place otherwise; `places` below the
// side bar's usual entries, each shown with its label.
void ConfigureFolderDialog(QFileDialog& dialog, const QString& title, const QString& startFolder,
                           const QList<SidebarPlace>& places = {});

// The real desktop: Qt's message boxes, clipboard, browser hand-off and dialogs.
class QtDesktop : public Desktop {
public:
    void ShowMessage(QWidget* owner, const QString& text) override;
    bool AskQuestion(QWidget* owner, const QString& text, bool defaultYes) override;
    void ReportError(QWidget* owner, const QString& text) override;
    QString ClipboardText() override;
    void OpenUrl(const QString& url) override;
    QStringList ChooseOpenFiles(QWidget* owner, const QStringList& nameFilters, const QString& initialFile) override;
    std::optional<QString> ChooseOpenFile(QWidget* owner, const QString& title, const QStringList& nameFilters,
                                          const QString& initialFile) override;
    std::optional<QString> ChooseFolder(QWidget* owner, const QString& title, const QString& startFolder,
                                        const QList<SidebarPlace>& places) override;
};

}  // namespace clipora
