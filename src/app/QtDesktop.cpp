#include "app/QtDesktop.h"

#include <QAbstractItemView>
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
    // Several files make a row of jobs.
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilters(nameFilters);
    if (!nameFilters.isEmpty())
        dialog.selectNameFilter(nameFilters.first());
    if (!initialFile.isEmpty())
        dialog.selectFile(initialFile);
}

void ConfigureOpenFileDialog(QFileDialog& dialog, const QString& title, const QStringList& nameFilters,
                             const QString& initialFile)
{
    ConfigureOpenDialog(dialog, nameFilters, initialFile);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setWindowTitle(title);
}

namespace {

// The folder a side-bar entry leads to: Qt keeps it as a file address in a role of the entry.
QString SidebarEntryFolder(const QModelIndex& index)
{
    const QMap<int, QVariant> roles = index.model()->itemData(index);
    for (const QVariant& value : roles) {
        if (value.metaType() == QMetaType::fromType<QUrl>())
            return QDir::cleanPath(value.toUrl().toLocalFile());
    }
    return {};
}

// Qt's dialog shows an entry by its folder's name ("VIDEO"); ours get their labels. The dialog
// names its entries again when it learns more of their folders, so the labels are put back each
// time.
void LabelSidebarPlaces(QFileDialog& dialog, const QList<SidebarPlace>& places)
{
    auto* sidebar = dialog.findChild<QAbstractItemView*>(QStringLiteral("sidebar"));
    if (!sidebar || !sidebar->model())
        return;
    QAbstractItemModel* model = sidebar->model();
    const auto label = [model, places] {
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex index = model->index(row, 0);
            const QString folder = SidebarEntryFolder(index);
            for (const SidebarPlace& place : places) {
                if (folder == QDir::cleanPath(place.Folder) && index.data().toString() != place.Label)
                    model->setData(index, place.Label);
            }
        }
    };
    label();
    QObject::connect(model, &QAbstractItemModel::dataChanged, &dialog, label);
    QObject::connect(model, &QAbstractItemModel::rowsInserted, &dialog, label);
}

void AddSidebarPlaces(QFileDialog& dialog, const QList<SidebarPlace>& places)
{
    if (places.isEmpty())
        return;
    QList<QUrl> urls = dialog.sidebarUrls();
    for (const SidebarPlace& place : places) {
        const QUrl url = QUrl::fromLocalFile(QDir::cleanPath(place.Folder));
        if (!urls.contains(url))
            urls.append(url);
    }
    dialog.setSidebarUrls(urls);
    LabelSidebarPlaces(dialog, places);
}

}  // namespace

void ConfigureFolderDialog(QFileDialog& dialog, const QString& title, const QString& startFolder,
                           const QList<SidebarPlace>& places)
{
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setWindowTitle(title);
    AddSidebarPlaces(dialog, places);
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

QStringList QtDesktop::ChooseOpenFiles(QWidget* owner, const QStringList& nameFilters, const QString& initialFile)
{
    QFileDialog dialog(owner);
    ConfigureOpenDialog(dialog, nameFilters, initialFile);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

std::optional<QString> QtDesktop::ChooseOpenFile(QWidget* owner, const QString& title,
                                                 const QStringList& nameFilters, const QString& initialFile)
{
    QFileDialog dialog(owner);
    ConfigureOpenFileDialog(dialog, title, nameFilters, initialFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().first();
}

std::optional<QString> QtDesktop::ChooseFolder(QWidget* owner, const QString& title, const QString& startFolder,
                                               const QList<SidebarPlace>& places)
{
    QFileDialog dialog(owner);
    ConfigureFolderDialog(dialog, title, startFolder, places);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    const QString chosen = dialog.selectedFiles().first();
    if (chosen.isEmpty() || !QFileInfo(chosen).isDir())
        return std::nullopt;
    return chosen;
}

}  // namespace clipora
