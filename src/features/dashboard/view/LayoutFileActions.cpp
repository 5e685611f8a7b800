/*
 * Moves the dashboard layout between its store and a JSON file the user picks. Each dialog and
 * alert goes through a LayoutFilePrompts callback, and system() supplies the Qt ones. Export
 * encodes the layout first, then asks for a path and writes; import asks, reads, and touches the
 * store only once a bundle has decoded. The panels run nested event loops, so what is still needed
 * afterwards is watched through QPointer.
 */
#include "features/dashboard/view/LayoutFileActions.h"

#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>

#include "zones/DashboardLayout.h"

namespace velnor::dashboard {

namespace {

const QString kJsonFilter = QStringLiteral("JSON (*.json)");

}  // namespace

LayoutFilePrompts LayoutFilePrompts::system() {
    LayoutFilePrompts prompts;
    prompts.chooseExportPath = [](QWidget* parent) -> QString {
        QFileDialog dialog(parent, kExportTitle);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setNameFilter(kJsonFilter);
        // A name typed without an extension gets this one: "desk" comes back as "desk.json".
        dialog.setDefaultSuffix(QStringLiteral("json"));
        dialog.selectFile(kLayoutFileName);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return {};
        return dialog.selectedFiles().constFirst();
    };
    prompts.chooseImportPath = [](QWidget* parent) -> QString {
        QFileDialog dialog(parent, kImportTitle);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setNameFilter(kJsonFilter);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return {};
        return dialog.selectedFiles().constFirst();
    };
    prompts.alert = [](QWidget* parent, const QString& title, const QString& message) {
        QMessageBox box(QMessageBox::Warning, title, message, QMessageBox::Ok, parent);
        // The message carries error text put together at run time; left on automatic detection, Qt
        // could render parts of it as markup.
        box.setTextFormat(Qt::PlainText);
        box.exec();
    };
    return prompts;
}

bool exportLayout(QWidget* parent, const DashboardLayoutStore& store,
                  const LayoutFilePrompts& prompts) {
    // Taken before the panel opens: the panel runs a nested event loop.
    const QByteArray bytes = encodeLayoutBundle(store.currentBundle());
    // Nothing to write ends the export before a panel opens, and without an alert.
    if (bytes.isEmpty())
        return false;
    // The parent may be destroyed while the panel is open. The guard then turns null and the alert
    // opens without a parent.
    QPointer<QWidget> guard(parent);
    // An unset callback counts as a cancel: the path stays empty.
    const QString path = prompts.chooseExportPath ? prompts.chooseExportPath(parent) : QString();
    if (path.isEmpty())
        return false;
    const QString error = writeLayoutFile(path, bytes);
    if (error.isEmpty())
        return true;
    if (prompts.alert)
        prompts.alert(guard, kExportFailedTitle,
                      QStringLiteral("Couldn't write layout file: ") + error);
    return false;
}

bool importLayout(QWidget* parent, DashboardLayoutStore& store, const LayoutFilePrompts& prompts) {
    QPointer<QWidget> guard(parent);
    // The store can also go away during the panel, so the reference is used again only after this
    // guard has been checked.
    QPointer<DashboardLayoutStore> storeGuard(&store);
    const QString path = prompts.chooseImportPath ? prompts.chooseImportPath(parent) : QString();
    if (path.isEmpty() || !storeGuard)
        return false;
    const LayoutDecodeResult result = readLayoutFile(path);
    if (!result.bundle) {
        if (prompts.alert)
            prompts.alert(guard, kImportFailedTitle,
                          QStringLiteral("Couldn't read layout file: ") + result.error);
        return false;
    }
    store.applyLayoutBundle(*result.bundle);
    return true;
}

}  // namespace velnor::dashboard
