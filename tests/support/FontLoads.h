#pragma once

// Qt keeps the fonts a thread has loaded in a cache of that thread. While the cache holds more
// than it needs, a timer of it (every ten seconds, then every five minutes) sweeps it: it lets go
// of the engines that no living font holds, and a later paint that asks for one of those fonts
// loads it again from the font files. These helpers run the sweeps at once, and record the fonts
// that Qt loads (rather than finding them in its cache), from Qt's own font-matching log.

#include <QLoggingCategory>
#include <QMutex>
#include <QMutexLocker>
#include <QObject>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <cstring>

// Qt's per-thread font cache. Its instance and the sweep its timer runs are exported by Qt Gui.
class QFontCache : public QObject {
public:
    static QFontCache* instance();
    void decreaseCache();
};

namespace velnor::test {

// The sweeps of this thread's font cache that its timer would run over a few idle minutes.
inline void sweepFontCache(int sweeps = 32) {
    for (int i = 0; i < sweeps; ++i)
        QFontCache::instance()->decreaseCache();
}

// The fonts loaded while it lives, on any thread, as "family weight pixels" (Qt matches a
// request against the system's fonts once per family it tries: a family name that stands for
// another, such as "Sans Serif", is listed with the family it led to).
class FontLoads {
public:
    FontLoads() {
        current() = this;
        previousHandler_ = qInstallMessageHandler(&handle);
        previousFilter() = QLoggingCategory::installFilter(&filter);
    }
    ~FontLoads() {
        QLoggingCategory::installFilter(previousFilter());
        qInstallMessageHandler(previousHandler_);
        current() = nullptr;
    }
    FontLoads(const FontLoads&) = delete;
    FontLoads& operator=(const FontLoads&) = delete;

    QStringList fonts() const {
        const QMutexLocker lock(&mutex());
        return fonts_;
    }

private:
    static constexpr const char* kCategory = "qt.text.font.match";

    static void filter(QLoggingCategory* category) {
        if (previousFilter())
            previousFilter()(category);
        if (std::strcmp(category->categoryName(), kCategory) == 0)
            category->setEnabled(QtDebugMsg, true);
    }
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        if (context.category && std::strcmp(context.category, kCategory) == 0) {
            const QMutexLocker lock(&mutex());
            if (current() && text.startsWith(QLatin1String("QFontDatabasePrivate::match")))
                current()->fonts_ << describe(text);
            return;
        }
        if (current() && current()->previousHandler_)
            current()->previousHandler_(type, context, text);
    }
    static QString describe(const QString& text) {
        static const QRegularExpression family(QStringLiteral("family: ([^\\[\\n]*)"));
        static const QRegularExpression weight(QStringLiteral("weight: (\\d+)"));
        static const QRegularExpression pixels(QStringLiteral("pixelSize: ([\\d.]+)"));
        return QStringLiteral("%1 %2 %3px")
            .arg(family.match(text).captured(1).trimmed(), weight.match(text).captured(1),
                 pixels.match(text).captured(1));
    }
    static QMutex& mutex() {
        static QMutex m;
        return m;
    }
    static FontLoads*& current() {
        static FontLoads* loads = nullptr;
        return loads;
    }
    static QLoggingCategory::CategoryFilter& previousFilter() {
        static QLoggingCategory::CategoryFilter filter = nullptr;
        return filter;
    }

    QtMessageHandler previousHandler_ = nullptr;
    QStringList fonts_;
};

}  // namespace velnor::test
