#pragma once

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <QWidget>
#include <optional>

#include "storage/StorageScanner.h"

class QAbstractButton;
class QMouseEvent;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace velnor::platform {
class FileRevealer;
}

namespace velnor::ui {

class ScreenBar;
class TileText;

namespace storageui {
class ProgressTrack;
class StorageButton;
}  // namespace storageui

// The storage analyser's full page: starts a scan of the home folder, follows its progress and
// lists the large files and the cache folders worth clearing. It keeps no state of its own: what
// it shows follows the shared scanner, so a scan started elsewhere shows here too.
class StorageAnalyzerView final : public QWidget {
    Q_OBJECT
public:
    enum class Content { progress, results, empty };

    StorageAnalyzerView(storage::StorageScanner& scanner, platform::FileRevealer* revealer,
                        QWidget* parent = nullptr);
    ~StorageAnalyzerView() override;

    // The progress bar's fraction: 0 while no scan runs.
    double scanProgress() const;
    Content content() const;

    // Shows the file in the file manager; a file that is gone shows nothing.
    void revealInFinder(const QUrl& url);

    // For tests.
    ScreenBar* screenBar() const { return bar_; }
    QAbstractButton* rescanButton() const;
    QAbstractButton* startScanButton() const;
    storageui::ProgressTrack* progressBar() const { return progress_; }
    QString progressCountText() const;
    QString summaryText() const;
    QString summaryScannedText() const;
    int itemRowCount() const { return int(itemRows_.size()); }
    QWidget* itemRow(int index) const;
    // The cache rows listed (rows on their way out excluded), by path.
    QStringList cacheRowPaths() const;
    // The Clear button of a listed cache row; nullptr for a row that cannot be cleared.
    QAbstractButton* clearButton(const QString& path) const;
    bool cacheSectionShown() const;
    // The groups already in the Trash, listed apart under their own caption.
    QStringList trashRowPaths() const;
    // Whether the Trash's caption or its panel shows.
    bool trashSectionShown() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void buildProgress();
    void buildResults();
    void buildEmpty();
    void showContent();
    void rebuildItems();
    void cachesChanged();
    void rebuildCaches();
    void updateCounts();
    void removeCacheRow(QWidget* row);
    void rebuildTrash();
    // False for a press on a Clear button that came within the double-click time at the spot of
    // the press before it (the row there has moved under the pointer since).
    bool acceptClearPress(const QMouseEvent& press);
    void startScan();

    storage::StorageScanner& scanner_;
    platform::FileRevealer* revealer_;
    ScreenBar* bar_;
    storageui::StorageButton* rescan_;
    QStackedWidget* stack_;
    QWidget* progressPage_ = nullptr;
    storageui::ProgressTrack* progress_ = nullptr;
    TileText* progressCount_ = nullptr;
    QScrollArea* resultsPage_ = nullptr;
    QVBoxLayout* itemsColumn_ = nullptr;
    QWidget* summary_ = nullptr;
    QWidget* cacheHeader_ = nullptr;
    QWidget* cachePlate_ = nullptr;
    QVBoxLayout* cachesColumn_ = nullptr;
    QWidget* emptyPage_ = nullptr;
    storageui::StorageButton* startScan_ = nullptr;
    QList<QWidget*> itemRows_;
    QList<QPointer<QWidget>> cacheRows_;
    QWidget* heldHeader_ = nullptr;
    QWidget* heldPlate_ = nullptr;
    QVBoxLayout* heldColumn_ = nullptr;
    QList<QWidget*> trashRows_;
    QList<storage::CacheGroup> trashShown_;
    struct ClearPress {
        quint64 timestamp = 0;
        QPointF where;
    };
    std::optional<ClearPress> lastClearPress_;
};

}  // namespace velnor::ui
