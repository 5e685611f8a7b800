// remote-peer: one device of a remote-monitoring account, run headless for tests and by hand.
//
//   remote-peer --folder <sync folder> --config <settings folder> --id <id> --name <name>
//               --model <model> [--symbol <symbol>] [--figures cpu=0.3,memory=0.5,...] [--live]
//
// It runs the real services on its own settings file and the given folder, signs in without a
// dialog, publishes its figures (scripted with --figures, or this machine's with --live), and
// polls the first other device it lists (or the one named by "select <id>" on standard input).
// Like the app, it tells the user's Syncthing of every file it writes into the sync folder.
// Other commands: "sign-out", "syncthing off" and "syncthing on" (whether Syncthing is told), and
// "quit"; the end of standard input quits too.
//
// Standard output gets one JSON line per event: "signed-in", "sign-in-failed", "devices" (each
// time the listed devices change), "stats" (each successful poll), "signed-out" and "syncthing"
// (a "syncthing" command done, with "told": whether Syncthing is told now); each line's "at" is
// when it was written (seconds since 1970).

#include <unistd.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSocketNotifier>
#include <cstdio>

#include "engine/SystemMonitor.h"
#include "platform/Clock.h"
#include "platform/LoopClock.h"
#include "platform/SerialWorker.h"
#include "platform/SyncFolder.h"
#include "platform/UserDefaults.h"
#include "platform/linux/LinuxSyncthing.h"
#include "platform/linux/SyncFolderKeyValueStore.h"
#include "platform/linux/SyncFolderRecordStore.h"
#include "remote/RemoteMonitorService.h"
#include "remote/SyncToolAnnouncing.h"

using namespace velnor;

namespace {

void emitLine(QJsonObject line) {
    // When it happened, for tests that time what they read later.
    line.insert(QStringLiteral("at"),
                double(platform::systemClock().now().toMSecsSinceEpoch()) / 1000.0);
    const QByteArray text = QJsonDocument(line).toJson(QJsonDocument::Compact);
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Scripted figures: "cpu=0.3,memory=0.5"; keys cpu, memory, disk, battery, gpu, power, upload,
// download. Unknown keys or numbers that cannot be read are refused.
std::optional<remote::StatsPayload> scriptedFigures(const QString& text) {
    remote::StatsPayload p;
    p.cpuPercent = 0.2;
    p.memoryPercent = 0.4;
    p.diskPercent = 0.6;
    p.batteryLevel = 0.8;
    p.thermalState = QStringLiteral("Normal");
    p.memoryTotalBytes = 16ull << 30;
    p.memoryUsedBytes = 6ull << 30;
    for (const QString& part : text.split(u',', Qt::SkipEmptyParts)) {
        const QStringList pair = part.split(u'=');
        bool ok = false;
        const double v = pair.size() == 2 ? pair[1].toDouble(&ok) : 0;
        if (!ok)
            return std::nullopt;
        const QString key = pair[0].trimmed();
        if (key == u"cpu")
            p.cpuPercent = v;
        else if (key == u"memory")
            p.memoryPercent = v;
        else if (key == u"disk")
            p.diskPercent = v;
        else if (key == u"battery")
            p.batteryLevel = v;
        else if (key == u"gpu")
            p.gpuPercent = v;
        else if (key == u"power")
            p.systemPowerWatts = v;
        else if (key == u"upload")
            p.uploadBytesPerSec = v;
        else if (key == u"download")
            p.downloadBytesPerSec = v;
        else
            return std::nullopt;
    }
    return p;
}

QJsonObject deviceJson(const remote::RemoteDevice& d) {
    return {{"id", d.id},
            {"name", d.name},
            {"modelName", d.modelName},
            {"online", d.isOnline},
            {"lastSeen", double(d.lastSeen.toMSecsSinceEpoch()) / 1000.0}};
}

// Reads commands from standard input, one per line.
class Commands : public QObject {
    Q_OBJECT
public:
    Commands() : notifier_(STDIN_FILENO, QSocketNotifier::Read) {
        connect(&notifier_, &QSocketNotifier::activated, this, &Commands::readMore);
    }

signals:
    void command(const QString& line);
    void closed();

private:
    void readMore() {
        char chunk[4096];
        const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (n <= 0) {
            notifier_.setEnabled(false);
            emit closed();
            return;
        }
        pending_.append(chunk, qsizetype(n));
        qsizetype end;
        while ((end = pending_.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(pending_.left(end)).trimmed();
            pending_.remove(0, end + 1);
            if (!line.isEmpty())
                emit command(line);
        }
    }

    QSocketNotifier notifier_;
    QByteArray pending_;
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("remote-peer"));

    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption folderOpt("folder", "The shared sync folder.", "dir");
    const QCommandLineOption configOpt("config", "A folder for this peer's settings.", "dir");
    const QCommandLineOption idOpt("id", "Device identifier.", "id");
    const QCommandLineOption nameOpt("name", "Device name.", "name");
    const QCommandLineOption modelOpt("model", "Model name.", "model");
    const QCommandLineOption symbolOpt("symbol", "Symbol name.", "symbol", "laptopcomputer");
    const QCommandLineOption figuresOpt("figures", "Scripted figures, key=value,...", "list");
    const QCommandLineOption liveOpt("live", "Publish this machine's figures.");
    parser.addOptions(
        {folderOpt, configOpt, idOpt, nameOpt, modelOpt, symbolOpt, figuresOpt, liveOpt});
    parser.process(app);
    for (const auto& required : {folderOpt, configOpt, idOpt, nameOpt, modelOpt}) {
        if (parser.value(required).isEmpty()) {
            std::fprintf(stderr, "remote-peer: --%s is required\n",
                         qPrintable(required.names().first()));
            return 2;
        }
    }
    const auto figures = scriptedFigures(parser.value(figuresOpt));
    if (!figures) {
        std::fprintf(stderr, "remote-peer: unreadable --figures\n");
        return 2;
    }
    const QString folder = QDir(parser.value(folderOpt)).absolutePath();
    const QString config = QDir(parser.value(configOpt)).absolutePath();
    QDir().mkpath(config);
    const remote::DeviceIdentity identity{parser.value(idOpt), parser.value(nameOpt),
                                          parser.value(modelOpt), parser.value(symbolOpt)};

    platform::SettingsUserDefaults defaults(config + QStringLiteral("/velnor.ini"));
    platform::SerialWorker syncWorker;
    platform::SyncFolder syncFolder(defaults, config + QStringLiteral("/cloud"));
    platform::SyncFolderKeyValueStore shared(syncFolder.root(), identity.deviceID,
                                             platform::systemClock(), platform::systemScheduler(),
                                             syncWorker);
    QObject::connect(&syncFolder, &platform::SyncFolder::rootChanged, &shared,
                     &platform::SyncFolderKeyValueStore::setRoot);
    platform::SyncFolderRecordStore records(syncFolder, platform::systemScheduler(), syncWorker,
                                            platform::systemClock());
    QObject::connect(&shared, &platform::SyncFolderKeyValueStore::accountFileChanged, &records,
                     &platform::SyncFolderRecordStore::checkAccountFile);
    // The user's Syncthing is told of every write, as in the app.
    platform::UserSyncthing userSyncthing(platform::SyncthingConfigFiles::forUser(),
                                          platform::systemClock(), platform::systemScheduler(),
                                          syncFolder, shared, records);
    platform::SyncthingLink& syncthing = userSyncthing.link();

    remote::RemoteMonitorService service(remote::RemoteEnvironment{
        .records = records,
        .shared = shared,
        .defaults = defaults,
        .clock = platform::systemClock(),
        .scheduler = platform::systemScheduler(),
        .jitter = platform::systemRandom(),
        .identity = [identity] { return identity; },
        .fullUserName = [identity] { return identity.deviceName; },
    });

    remote::announceWhilePublishing(service.cloud(), syncthing);

    std::unique_ptr<engine::SystemMonitor> hub;
    if (parser.isSet(liveOpt)) {
        hub = std::make_unique<engine::SystemMonitor>(
            engine::Samplers::forMachine(QStringLiteral("/"), platform::systemClock(),
                                         platform::systemScheduler()),
            platform::systemClock(), platform::systemScheduler(), platform::threadPoolWorker());
        hub->start();
        engine::SystemMonitor* h = hub.get();
        service.setSnapshotProvider([h] {
            return remote::makeStatsPayload(h->cpu(), h->memory(), h->disk(), h->network(),
                                            h->battery(), h->gpu(), h->estimatedPowerWatts());
        });
    } else {
        service.setSnapshotProvider([p = *figures] { return p; });
    }

    // Polls the first device listed until told otherwise.
    bool autoSelect = true;
    QObject::connect(&service, &remote::RemoteMonitorService::remoteDevicesChanged, &app, [&] {
        QJsonArray devices;
        for (const remote::RemoteDevice& d : service.remoteDevices())
            devices.append(deviceJson(d));
        emitLine({{"event", "devices"}, {"devices", devices}});
        if (autoSelect && !service.selectedDevice() && service.isSignedIn() &&
            !service.remoteDevices().isEmpty())
            service.select(service.remoteDevices().first());
    });
    int polls = 0;
    QObject::connect(
        &service, &remote::RemoteMonitorService::selectedDeviceHistoryChanged, &app, [&] {
            const auto& stats = service.selectedDeviceStats();
            if (!stats || !service.selectedDevice())
                return;
            emitLine({{"event", "stats"},
                      {"id", service.selectedDevice()->id},
                      {"poll", ++polls},
                      {"cpu", stats->cpuPercent},
                      {"memory", stats->memoryPercent},
                      {"disk", stats->diskPercent},
                      {"battery", stats->batteryLevel},
                      {"thermal", stats->thermalState},
                      {"timestamp", double(stats->timestamp.toMSecsSinceEpoch()) / 1000.0},
                      {"online", service.selectedDevice()->isOnline}});
        });

    Commands commands;
    QObject::connect(&commands, &Commands::closed, &app, &QCoreApplication::quit);
    QObject::connect(&commands, &Commands::command, &app, [&](const QString& line) {
        if (line == u"quit") {
            app.quit();
        } else if (line == u"sign-out") {
            autoSelect = false;
            service.signOut();
            emitLine({{"event", "signed-out"}});
        } else if (line == u"syncthing off") {
            // Syncthing is no longer told of writes (its watcher still finds them).
            syncthing.setRoot(QString());
            emitLine({{"event", "syncthing"}, {"told", false}});
        } else if (line == u"syncthing on") {
            syncthing.setRoot(syncFolder.root());
            emitLine({{"event", "syncthing"}, {"told", true}});
        } else if (line.startsWith(u"select ")) {
            autoSelect = false;
            const QString id = line.mid(7).trimmed();
            std::optional<remote::RemoteDevice> chosen = remote::RemoteDevice{id, id};
            for (const remote::RemoteDevice& d : service.remoteDevices())
                if (d.id == id)
                    chosen = d;
            service.select(chosen);
        } else {
            emitLine({{"event", "unknown-command"}, {"command", line}});
        }
    });

    syncFolder.setRoot(folder);
    service.signIn([&] {
        if (service.isSignedIn())
            emitLine({{"event", "signed-in"}, {"account", service.appleUserID().value_or("")}});
        else
            emitLine({{"event", "sign-in-failed"},
                      {"message", service.lastFetchError().value_or(QString())}});
    });
    return app.exec();
}

#include "main.moc"
