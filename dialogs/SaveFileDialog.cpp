#include "dialogs/SaveFileDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileIconProvider>

namespace vantorel {

namespace {

class NameOnlyIcons : public QFileIconProvider {
public:
    NameOnlyIcons() { setOptions(DontUseCustomDirectoryIcons); }
    QIcon icon(IconType type) const override { return QFileIconProvider::icon(type); }
    QIcon icon(const QFileInfo& info) const override {
        return QFileIconProvider::icon(info.isDir() ? QFileIconProvider::Folder : QFileIconProvider::File);
    }
    QString type(const QFileInfo& info) const override {
        if (info.isDir())
            return QStringLiteral("文件夹");
        const QString suffix = info.suffix();
        return suffix.isEmpty() ? QStringLiteral("文件") : suffix.toUpper() + QStringLiteral(" 文件");
    }
};

} // namespace

QString askSaveFileName(QWidget* parent, const QString& objectName, const QString& title,
                        const QString& filter, QString* folder, const QString& suggestedName,
                        bool confirmOverwrite) {
    // The dialog is created on the file system's root and only then given
    // the icon provider and its folder: created on a folder, it would start
    // listing (and reading) that folder's files at once.
    QFileDialog dialog(parent, title, QDir::rootPath(), filter);
    dialog.setObjectName(objectName);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !confirmOverwrite);
    static NameOnlyIcons* const icons = new NameOnlyIcons; // lives as long as the process
    dialog.setIconProvider(icons);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDirectory(*folder);
    dialog.selectFile(suggestedName);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty())
        return {};
    *folder = QFileInfo(chosen.first()).absolutePath();
    return chosen.first();
}

} // namespace vantorel
