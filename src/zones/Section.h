#pragma once

#include <QList>
#include <QMetaType>
#include <QString>
#include <optional>

namespace velnor::ui {

// The places the main window can show. Sidebar rows, the detail navigation stack, keyboard
// navigation, the stored sidebar order, dragged sidebar rows and the tray's request to open a
// place all speak in these values. The raw value is the case name, letter for letter.
class Section {
public:
    enum Value : quint8 {
        dashboard,
        cpu,
        memory,
        disk,
        network,
        battery,
        gpu,
        neuralEngine,
        energy,
        processes,
        deviceInfo,
        insights,
        remoteDevice,
        settings,
    };

    constexpr Section(Value value) : value_(value) {}

    // The case whose raw value equals `text` exactly (no trimming, same letter case).
    static std::optional<Section> fromRawValue(const QString& text);
    // All fourteen cases in declaration order.
    static const QList<Section>& allCases();

    QString rawValue() const;
    QString id() const { return rawValue(); }
    // The fixed English text shown for the section.
    QString title() const;
    // The symbol name shown beside the title.
    QString systemImage() const;

    constexpr operator Value() const { return value_; }
    constexpr Value value() const { return value_; }

private:
    Value value_;
};

// A section hashes like its raw-value text.
size_t qHash(Section section, size_t seed = 0);

}  // namespace velnor::ui

Q_DECLARE_METATYPE(velnor::ui::Section)
