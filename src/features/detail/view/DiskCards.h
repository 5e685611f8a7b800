#pragma once

// The disk screen's lower cards: storage suggestions, the largest files and the volumes. Each
// shows what it is handed; the screen decides when they refresh.

#include <QAbstractButton>
#include <QHash>
#include <QList>
#include <QUrl>
#include <QWidget>
#include <vector>

#include "engine/Stats.h"
#include "features/detail/model/DiskRules.h"
#include "features/detail/view/DetailFrame.h"
#include "storage/StorageScanner.h"

class QVBoxLayout;

namespace velnor::theme {
class ThemeService;
}

namespace velnor::ui {

class TileDivider;
class TileText;

class WrappingText;

namespace detail {

// The storage suggestions: a summary of the last scan and the suggestions that fire for it, on
// a plate of the theme's accent (no soft tile). The widget keeps a soft tile's shadow room around
// the plate so it lines up with the cards around it.
class SuggestionsCard final : public QWidget {
    Q_OBJECT
public:
    explicit SuggestionsCard(const theme::ThemeService& theme, QWidget* parent = nullptr);

    // Shows the scanner's values; the suggestion rows are rebuilt only when they change.
    void refresh(const QList<storage::StorageItem>& items, qint64 cacheTotalSize, bool isScanning);

    // For tests.
    bool hintShown() const;
    QString bodyText() const;
    bool bodyIsPrimary() const;
    bool dividerShown() const;
    const QList<StorageRec>& shownRecommendations() const { return recs_; }
    int rowCount() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const theme::ThemeService& theme_;
    TileText* hint_;
    WrappingText* body_;
    QWidget* divider_;
    QWidget* rowsHost_;
    QVBoxLayout* rowsColumn_;
    QList<StorageRec> recs_;
    bool rowsBuilt_ = false;
    bool bodyPrimary_ = false;
};

// The "Show all" link of the largest-files card: its text and a chevron in the system green.
class ShowAllLink final : public QAbstractButton {
    Q_OBJECT
public:
    explicit ShowAllLink(QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The first eight files of the last scan, largest first, with the link to the full list.
class LargestFilesCard final : public DetailCard {
    Q_OBJECT
public:
    explicit LargestFilesCard(QWidget* parent = nullptr);

    // Rebuilds the rows when the files shown change; the link always counts every file.
    void refresh(const QList<storage::StorageItem>& items);

    // For tests.
    QAbstractButton* showAllLink() const { return link_; }
    QStringList rowIds() const;
    QList<bool> rowSeparators() const;
    QWidget* row(int index) const;
    QString rowSizeText(int index) const;

signals:
    void showAllRequested();
    void revealRequested(const QUrl& url);

private:
    struct RowView {
        QString id;
        QWidget* row;
        QWidget* separator;
    };
    ShowAllLink* link_;
    QVBoxLayout* rowsColumn_;
    QList<RowView> rows_;
    QList<storage::StorageItem> shown_;
    theme::ByteUnits shownUnits_ = theme::ByteUnits::decimal;
};

class VolumeRow;

// The volumes: a header above a card of one row per volume, rows keyed by mount point so a pass
// that only changes figures updates the rows it has.
class VolumesSection final : public QWidget {
    Q_OBJECT
public:
    explicit VolumesSection(QWidget* parent = nullptr);

    void refresh(const std::vector<engine::DiskVolume>& volumes, const ColorPair& themeDisk);

    // For tests.
    QStringList mountPoints() const;
    QWidget* row(const QString& mountPoint) const;
    QString mountedText() const;
    // Whether each row, in order, draws the separator above it.
    QList<bool> separators() const;

private:
    TileText* mounted_;
    QVBoxLayout* rowsColumn_;
    QList<VolumeRow*> rows_;
};

// One volume: icon tile, name with its badges and mount point, free space, the fill bar and
// the percentage. Painted in one piece.
class VolumeRow final : public QWidget {
    Q_OBJECT
public:
    static constexpr double kBarWidth = 90;
    static constexpr double kBarHeight = 5;

    explicit VolumeRow(QWidget* parent = nullptr);
    void set(const engine::DiskVolume& volume, const ColorPair& themeDisk, bool separator);

    const engine::DiskVolume& volume() const { return volume_; }
    bool hasSeparator() const { return separator_; }
    const ColorPair& usageColor() const { return color_; }
    // The bar's fill in points.
    double barFill() const;
    // The badges' words, in order.
    QStringList badges() const { return volumeBadges(volume_); }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    engine::DiskVolume volume_;
    ColorPair color_;
    bool separator_ = false;
    bool isSet_ = false;
};

}  // namespace detail
}  // namespace velnor::ui
