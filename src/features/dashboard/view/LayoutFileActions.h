#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace velnor::dashboard {

class DashboardLayoutStore;

// The modal panels and alerts the layout file uses; tests replace them.
struct LayoutFilePrompts {
    // The chosen path, or empty when the user cancels.
    std::function<QString(QWidget* parent)> chooseExportPath;
    std::function<QString(QWidget* parent)> chooseImportPath;
    // An alert with a single "OK" button.
    std::function<void(QWidget* parent, const QString& title, const QString& message)> alert;

    // File dialogs titled "Export Dashboard Layout" / "Import Dashboard Layout" (JSON only, the
    // save panel preset to "Velnor-Layout.json") and message boxes.
    static LayoutFilePrompts system();
};

inline const QString kExportTitle = QStringLiteral("Export Dashboard Layout");
inline const QString kImportTitle = QStringLiteral("Import Dashboard Layout");
inline const QString kExportFailedTitle = QStringLiteral("Export Failed");
inline const QString kImportFailedTitle = QStringLiteral("Import Failed");

// Saves the four layout settings to a file the user chooses. A failed write shows "Export
// Failed". Returns true when a file was written.
bool exportLayout(QWidget* parent, const DashboardLayoutStore& store,
                  const LayoutFilePrompts& prompts = LayoutFilePrompts::system());
// Reads a layout file the user chooses and applies it; a file that cannot be read or decoded
// shows "Import Failed" and changes nothing. Returns true when a layout was applied.
bool importLayout(QWidget* parent, DashboardLayoutStore& store,
                  const LayoutFilePrompts& prompts = LayoutFilePrompts::system());

}  // namespace velnor::dashboard
