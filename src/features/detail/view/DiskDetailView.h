#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include "features/detail/model/DiskRules.h"
#include "platform/Clock.h"
#include "storage/StorageScanner.h"

class QAbstractButton;
class QVBoxLayout;

namespace velnor::engine {
class SystemMonitor;
}
namespace velnor::platform {
class FileRevealer;
}
namespace velnor::theme {
class ThemeService;
}

namespace velnor::ui {

class ScreenBar;
class TileText;
class OnScreenWatch;

namespace storageui {
class StorageButton;
}

class WrappingText;

class CardStackLayout;

namespace detail {

class LargestFilesCard;
class SuggestionsCard;
class VolumesSection;

// The question asked before a cache folder moves to the Trash; tests replace it. It asks without
// a nested event loop and hands `answer` true only when the user chose "Move to Trash" (any other
// ending is a cancel); the answer never arrives once the screen is gone.
struct CacheClearPrompt {
    using Answer = std::function<void(bool)>;
    std::function<void(QWidget* parent, const QString& title, const QString& message,
                       Answer answer)>
        confirm;

    // The kit's confirmation sheet over the screen's window: "Move to Trash" (destructive) and
    // "Cancel".
    static CacheClearPrompt system();
};

// What the disk screen reads.
struct DiskServices {
    engine::SystemMonitor& monitor;
    theme::ThemeService& theme;
    storage::StorageScanner& scanner;
    platform::Clock& clock;
    platform::Scheduler& scheduler;
    // Shows a listed file in the file manager; without one the files cannot be revealed.
    platform::FileRevealer* revealer = nullptr;
};

// The disk screen, one column of cards: the storage analyser, the storage suggestions, the
// reclaimable caches, the largest files and the volumes. It keeps no state of its own besides
// the cache group awaiting confirmation; what it shows follows the shared scanner and the hub's
// volumes.
class DiskDetailView final : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds kLastScanRefresh{15};

    explicit DiskDetailView(const DiskServices& services,
                            CacheClearPrompt prompt = CacheClearPrompt::system(),
                            QWidget* parent = nullptr);
    ~DiskDetailView() override;

    ColorPair diskColor() const;
    void startScan();
    void cancelScan();
    // Asks before moving the group to the Trash; returns once the question is answered.
    void requestCacheClear(const storage::CacheGroup& group);
    void confirmCacheClear();
    void cancelCacheClear();
    QString cacheClearMessage(const storage::CacheGroup& group) const;
    const std::optional<storage::CacheGroup>& pendingCacheClear() const { return pending_; }
    // Shows the file selected in the file manager; a file gone since the scan shows nothing.
    void revealInFinder(const QUrl& url);

    // For tests.
    ScreenBar* screenBar() const { return bar_; }
    QWidget* storageAnalyzerCard() const { return analyzerCard_; }
    QWidget* reclaimableCachesCard() const { return cachesCard_; }
    SuggestionsCard* recommendationsCard() const { return suggestionsCard_; }
    LargestFilesCard* largestFilesCard() const { return largestCard_; }
    VolumesSection* volumesCard() const { return volumesCard_; }
    QList<QWidget*> shownCards() const;
    QAbstractButton* scanButton() const;
    QAbstractButton* cancelButton() const;
    QString analyzerSubtitleText() const;
    bool scanProgressPanelShown() const;
    QString scanProgressCountText() const;
    bool scanStatsRowShown() const;
    // Value, label and caption of each stat cell.
    QList<QStringList> statCells() const;
    bool lastScanLineShown() const;
    QString lastScanLineText() const;
    QString cachesTotalLabel() const;
    // The listed clearable cache rows' paths, their trash buttons and whether a divider follows
    // each row; the paths of the rows set apart below them (the Trash cans).
    QStringList cacheRowPaths() const;
    QAbstractButton* trashButton(int row) const;
    QList<bool> cacheRowDividers() const;
    QStringList heldRowPaths() const;

signals:
    // The "Show all" link of the largest files: the storage analyser is to be shown above.
    void storageAnalyzerRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct CacheRowView {
        QString path;
        QWidget* row;
        QAbstractButton* trash;
        QWidget* divider;
    };

    void buildAnalyzerCard();
    void buildCachesCard();
    void refreshAnalyzer();
    void refreshCounts();
    void refreshLastScan();
    void refreshCaches();
    void refreshColors();
    void refreshDiskColor();
    void refreshSuggestions();
    void refreshLargestFiles();
    void refreshVolumes();
    void arrange();
    void armLastScanTimer(bool onScreen);

    DiskServices services_;
    CacheClearPrompt prompt_;
    std::optional<storage::CacheGroup> pending_;
    ScreenBar* bar_;
    QWidget* content_;
    CardStackLayout* column_;
    QList<QWidget*> placed_;

    // The analyser card.
    QWidget* analyzerCard_ = nullptr;
    QWidget* iconTile_ = nullptr;
    QWidget* iconSlot_ = nullptr;
    WrappingText* subtitle_ = nullptr;
    storageui::StorageButton* scan_ = nullptr;
    storageui::StorageButton* cancel_ = nullptr;
    QWidget* progressPanel_ = nullptr;
    TileText* progressCount_ = nullptr;
    QWidget* statsRow_ = nullptr;
    QList<QPair<TileText*, TileText*>> statValues_;  // value and caption of each cell
    QList<TileText*> statLabels_;
    TileText* lastScan_ = nullptr;
    OnScreenWatch* lastScanWatch_ = nullptr;
    platform::Scheduler::Handle lastScanTimer_ = 0;

    // The caches card.
    QWidget* cachesCard_ = nullptr;
    TileText* cachesTotal_ = nullptr;
    QVBoxLayout* cacheRowsColumn_ = nullptr;
    QList<CacheRowView> cacheRows_;
    QList<storage::CacheGroup> listedGroups_;
    QList<storage::CacheGroup> heldGroups_;
    // The caption over the held rows and the rows themselves, made again with the list.
    QList<QWidget*> heldWidgets_;
    QStringList heldPaths_;

    SuggestionsCard* suggestionsCard_ = nullptr;
    LargestFilesCard* largestCard_ = nullptr;
    VolumesSection* volumesCard_ = nullptr;
};

}  // namespace detail
}  // namespace velnor::ui
