#include "app/QtDesktop.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QUrl>

namespace clipora {

namespace {

// Texts carry paths and titles as they are; a box that guessed rich text would render
// "<b>clip</b>" in bold and swallow the tags.
void ShowPlainBox(QMessageBox::Icon icon, QWidget* owner, const QString& text)
{
    QMessageBox box(icon, QApplication::applicationName(), text, QMessageBox::Ok, owner);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

}  // namespace

void QtDesktop::ShowMessage(QWidget* owner, const QString& text)
{
    ShowPlainBox(QMessageBox::NoIcon, owner, text);
}

bool QtDesktop::AskQuestion(QWidget* owner, const QString& text, bool defaultYes)
{
    QMessageBox box(QMessageBox::Question, QApplication::applicationName(), text,
                    QMessageBox::Yes | QMessageBox::No, owner);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(defaultYes ? QMessageBox::Yes : QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

void QtDesktop::ReportError(QWidget* owner, const QString& text)
{
    ShowPlainBox(QMessageBox::Critical, owner, text);
}

QString QtDesktop::ClipboardText()
{
    const QClipboard* clipboard = QApplication::clipboard();
    return clipboard ? clipboard->text() : QString();
}

void QtDesktop::OpenUrl(const QString& url)
{
    QDesktopServices::openUrl(QUrl(url));
}

void ConfigureOpenDialog(QFileDialog& dialog, const QStringList& nameFilters, const QString& initialFile)
{
    // A desktop's native dialog may read the widened patterns its own way; Qt's dialog is the one
    // known to show CLIP.AVI for "*.avi". The descriptions already name their patterns.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilters(nameFilters);
    if (!nameFilters.isEmpty())
        dialog.selectNameFilter(nameFilters.first());
    if (!initialFile.isEmpty())
        dialog.selectFile(initialFile);
}

void ConfigureFolderDialog(QFileDialog& dialog, const QString& title, const QString& startFolder)
{
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setWindowTitle(title);
    if (startFolder.isEmpty() || !QFileInfo(startFolder).isDir())
        return;
    // A folder written with a trailing "/" is still selected in its parent, not opened.
    const QFileInfo folder(QDir::cleanPath(QFileInfo(startFolder).absoluteFilePath()));
    if (folder.isRoot()) {
        dialog.setDirectory(folder.absoluteFilePath());
        return;
    }
    dialog.setDirectory(folder.absolutePath());
    dialog.selectFile(folder.absoluteFilePath());
}

std::optional<QString> QtDesktop::ChooseOpenFile(QWidget* owner, const QStringList& nameFilters,
                                                 const QString& initialFile)
{
    QFileDialog dialog(owner);
    ConfigureOpenDialog(dialog, nameFilters, initialFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().first();
}

std::optional<QString> QtDesktop::ChooseFolder(QWidget* owner, const QString& title, const QString& startFolder)
{
    QFileDialog dialog(owner);
    ConfigureFolderDialog(dialog, title, startFolder);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    const QString chosen = dialog.selectedFiles().first();
    if (chosen.isEmpty() || !QFileInfo(chosen).isDir())
        return std::nullopt;
    return chosen;
}

}  // namespace clipora
