/*
 * Shows modal message boxes and a save-file dialog over whatever window is current, with Russian
 * button captions. owner() picks the parent; show() and ask() build a QMessageBox, rename its
 * buttons and run it until closed. The save dialog is the toolkit's own dialog, and a proxy model
 * rewrites its size, type and date columns in Russian.
 */
#include "forms/MessageBoxes.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>

namespace {
// An open modal dialog is preferred to the active window, so the box is owned by that dialog. With
// neither, the box has no parent.
QWidget* owner() {
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    return QApplication::activeWindow();
}

void show(QMessageBox::Icon icon, const QString& caption, const QString& text) {
    QMessageBox box(icon, caption, text, QMessageBox::Ok, owner());
    box.button(QMessageBox::Ok)->setText(QStringLiteral("OK"));
    box.exec();
}
} // namespace

void MessageBoxes::error(const QString& caption, const QString& text) {
    show(QMessageBox::Critical, caption, text);
}

void MessageBoxes::information(const QString& caption, const QString& text) {
    show(QMessageBox::Information, caption, text);
}

namespace {
// byDefault is the button Enter presses: Yes for question(), No for doubt(). Any close other than
// Yes counts as No.
bool ask(const QString& caption, const QString& text, QMessageBox::StandardButton byDefault) {
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No, owner());
    box.button(QMessageBox::Yes)->setText(QStringLiteral("Да"));
    box.button(QMessageBox::No)->setText(QStringLiteral("Нет"));
    box.setDefaultButton(byDefault);
    return box.exec() == QMessageBox::Yes;
}
} // namespace

bool MessageBoxes::question(const QString& caption, const QString& text) {
    return ask(caption, text, QMessageBox::Yes);
}

bool MessageBoxes::doubt(const QString& caption, const QString& text) {
    return ask(caption, text, QMessageBox::No);
}

namespace {
// The file dialog's list in the program's language: the toolkit writes the type of a folder
// ("Folder"), the sizes and the dates in the words of the workstation's system locale, which
// may be English; here they are written the Russian way, as every other date of the program.
class RussianFileList final : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    // Only display text from a QFileSystemModel source is rewritten. Other roles, sources and the
    // name column pass through unchanged.
    QVariant data(const QModelIndex& index, int role) const override {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (role != Qt::DisplayRole || !files || !index.isValid())
            return QIdentityProxyModel::data(index, role);
        const QModelIndex source = mapToSource(index);
        const QLocale russian(QLocale::Russian, QLocale::Russia);
        switch (index.column()) {
        case 1:
            // Folders show no size.
            return files->isDir(source) ? QString() : russian.formattedDataSize(files->size(source));
        case 2: {
            if (files->isDir(source)) return QStringLiteral("Папка");
            const QString suffix = files->fileInfo(source).suffix().toUpper();
            // For example, "report.xlsx" gives "Файл XLSX", and a name without a suffix gives
            // "Файл".
            return suffix.isEmpty() ? QStringLiteral("Файл") : QStringLiteral("Файл %1").arg(suffix);
        }
        case 3:
            return russian.toString(files->lastModified(source), QStringLiteral("dd.MM.yyyy HH:mm"));
        default:
            return QIdentityProxyModel::data(index, role);
        }
    }
};
} // namespace

QString MessageBoxes::saveFileName(const QString& caption, const QString& suggested, const QString& filter) {
    QFileDialog dialog(owner(), caption, suggested, filter);
    dialog.setObjectName(QStringLiteral("SaveFileDialog"));
    // The proxy model set below takes effect only in the non-native dialog.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    const QString suffix = QFileInfo(suggested).suffix();
    // With "report.xlsx" suggested, a name typed without an extension gets ".xlsx" appended.
    if (!suffix.isEmpty()) dialog.setDefaultSuffix(suffix);
    dialog.setProxyModel(new RussianFileList(&dialog));
    // A cancel returns an empty string.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().constFirst();
}
