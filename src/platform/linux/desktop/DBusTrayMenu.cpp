/*
 * Serves a flat tray menu to a status-notifier host over D-Bus: the constructor exports an object
 * whose calls arrive in answer(), which picks a branch by member and signature and replies from
 * entries_. Ids are positions, 0 for the root and n + 1 for entry n, so they hold only for the
 * current labels. setEntries() swaps the labels, raises revision_ and signals LayoutUpdated, after
 * which a host can fetch the tree again with GetLayout. Clicks travel the other way, from Event or
 * EventGroup through handleEvent() to chosen_.
 */
#include "platform/linux/desktop/DBusTrayMenu.h"

#include <algorithm>

namespace velnor::platform {

namespace {

using namespace dbusvalue;

const QString kClicked = QStringLiteral("clicked");

// Written by hand, so the argument types here must stay in step with the signatures answer()
// matches and with what each reply appends. A method changed in one place has to change in the
// other.
const QString kIntrospection = objectIntrospection(
    QStringLiteral(" <interface name=\"com.canonical.dbusmenu\">\n"
                   "  <property name=\"Version\" type=\"u\" access=\"read\"/>\n"
                   "  <property name=\"TextDirection\" type=\"s\" access=\"read\"/>\n"
                   "  <property name=\"Status\" type=\"s\" access=\"read\"/>\n"
                   "  <property name=\"IconThemePath\" type=\"as\" access=\"read\"/>\n"
                   "  <method name=\"GetLayout\">\n"
                   "   <arg name=\"parentId\" type=\"i\" direction=\"in\"/>\n"
                   "   <arg name=\"recursionDepth\" type=\"i\" direction=\"in\"/>\n"
                   "   <arg name=\"propertyNames\" type=\"as\" direction=\"in\"/>\n"
                   "   <arg name=\"revision\" type=\"u\" direction=\"out\"/>\n"
                   "   <arg name=\"layout\" type=\"(ia{sv}av)\" direction=\"out\"/>\n"
                   "  </method>\n"
                   "  <method name=\"GetGroupProperties\">\n"
                   "   <arg name=\"ids\" type=\"ai\" direction=\"in\"/>\n"
                   "   <arg name=\"propertyNames\" type=\"as\" direction=\"in\"/>\n"
                   "   <arg name=\"properties\" type=\"a(ia{sv})\" direction=\"out\"/>\n"
                   "  </method>\n"
                   "  <method name=\"GetProperty\">\n"
                   "   <arg name=\"id\" type=\"i\" direction=\"in\"/>\n"
                   "   <arg name=\"name\" type=\"s\" direction=\"in\"/>\n"
                   "   <arg name=\"value\" type=\"v\" direction=\"out\"/>\n"
                   "  </method>\n"
                   "  <method name=\"Event\">\n"
                   "   <arg name=\"id\" type=\"i\" direction=\"in\"/>\n"
                   "   <arg name=\"eventId\" type=\"s\" direction=\"in\"/>\n"
                   "   <arg name=\"data\" type=\"v\" direction=\"in\"/>\n"
                   "   <arg name=\"timestamp\" type=\"u\" direction=\"in\"/>\n"
                   "  </method>\n"
                   "  <method name=\"EventGroup\">\n"
                   "   <arg name=\"events\" type=\"a(isvu)\" direction=\"in\"/>\n"
                   "   <arg name=\"idErrors\" type=\"ai\" direction=\"out\"/>\n"
                   "  </method>\n"
                   "  <method name=\"AboutToShow\">\n"
                   "   <arg name=\"id\" type=\"i\" direction=\"in\"/>\n"
                   "   <arg name=\"needUpdate\" type=\"b\" direction=\"out\"/>\n"
                   "  </method>\n"
                   "  <method name=\"AboutToShowGroup\">\n"
                   "   <arg name=\"ids\" type=\"ai\" direction=\"in\"/>\n"
                   "   <arg name=\"updatesNeeded\" type=\"ai\" direction=\"out\"/>\n"
                   "   <arg name=\"idErrors\" type=\"ai\" direction=\"out\"/>\n"
                   "  </method>\n"
                   "  <signal name=\"LayoutUpdated\">\n"
                   "   <arg name=\"revision\" type=\"u\"/>\n"
                   "   <arg name=\"parent\" type=\"i\"/>\n"
                   "  </signal>\n"
                   " </interface>\n"));

// Writes an a{sv} in which each value is a string variant, as Layout holds only strings; a
// property of another type would need its own path. An empty list still writes an empty array, so
// the struct around it keeps its signature.
void appendProperties(DBusMessageIter* it, const QList<std::pair<QString, QString>>& properties) {
    appendContainer(it, DBUS_TYPE_ARRAY, "{sv}", [&](DBusMessageIter* dict) {
        for (const auto& property : properties)
            appendContainer(dict, DBUS_TYPE_DICT_ENTRY, nullptr, [&](DBusMessageIter* entry) {
                appendString(entry, property.first);
                appendVariant(entry, "s",
                              [&](DBusMessageIter* v) { appendString(v, property.second); });
            });
    });
}

// An empty list still writes an empty array, which the replies need to keep their declared number
// of arguments.
void appendIds(DBusMessageIter* it, const QList<int>& ids) {
    appendContainer(it, DBUS_TYPE_ARRAY, "i", [&](DBusMessageIter* a) {
        for (int id : ids)
            appendInt(a, id);
    });
}

}  // namespace

DBusTrayMenu::DBusTrayMenu(TrayBus& bus, std::function<void(int)> chosen)
    : bus_(bus), chosen_(std::move(chosen)) {
    // The handler captures `this`, so the menu has to stay at one address for as long as it is
    // exported; the deleted copy operations keep it there.
    exported_ = bus_.exportObject(kMenuPath, [this](DBusMessage* call) { return answer(call); });
}

// Takes the handler off the bus before the members it reads are gone. bus_ is a reference, so the
// bus has to outlive the menu.
DBusTrayMenu::~DBusTrayMenu() {
    bus_.unexportObject(kMenuPath);
}

// An unchanged list returns early, with no new revision and no signal, so callers may set the same
// labels again without making hosts reload.
void DBusTrayMenu::setEntries(const QStringList& labels) {
    if (labels == entries_)
        return;
    entries_ = labels;
    ++revision_;
    // Named locals, because the pointers from constData() must stay valid until the signal has
    // been built.
    const QByteArray path = kMenuPath.toUtf8(), interface = kMenuInterface.toUtf8();
    DBusMessage* signal =
        dbus_message_new_signal(path.constData(), interface.constData(), "LayoutUpdated");
    DBusMessageIter it;
    dbus_message_iter_init_append(signal, &it);
    appendUInt(&it, revision_);
    // Parent 0 is the root, so the whole menu counts as changed. That is needed because ids follow
    // positions: a label inserted at the front turns the old id 1 into 2.
    appendInt(&it, 0);
    bus_.send(signal);
}

// Returns true once the call has been answered, with a result or an error, and false when nothing
// here matches it. Introspection and property reads are tried first, then the menu's own methods.
bool DBusTrayMenu::answer(DBusMessage* call) {
    if (answerIntrospection(bus_, call, kIntrospection))
        return true;
    // Built on the first call and shared by all menus, which works because none of the values
    // depends on an instance.
    static const QList<BusProperty> properties{
        {"Version", "u", [](DBusMessageIter* it) { appendUInt(it, 3); }},
        {"TextDirection", "s",
         [](DBusMessageIter* it) { appendString(it, QStringLiteral("ltr")); }},
        {"Status", "s", [](DBusMessageIter* it) { appendString(it, QStringLiteral("normal")); }},
        {"IconThemePath", "as", [](DBusMessageIter* it) { appendStringList(it, {}); }},
    };
    if (answerPropertyCall(bus_, call, kMenuInterface, properties))
        return true;

    const QByteArray interface = kMenuInterface.toUtf8();
    // The signature is matched along with the name, so the branches below can read arguments by
    // position without checking their types.
    const auto is = [&](const char* member, const char* signature) {
        return isCall(call, interface.constData(), member, signature);
    };
    // Set up before the method is known. A call without arguments leaves the iterator at its end,
    // and no branch reads from it until its signature has matched.
    DBusMessageIter args;
    dbus_message_iter_init(call, &args);
    const auto nextArgument = [&] { dbus_message_iter_next(&args); };
    // `fill` runs before this returns, so the callers' lambdas may capture locals by reference.
    // The constant true lets a branch end with `return reply(...)`.
    const auto reply = [&](const std::function<void(DBusMessageIter*)>& fill) {
        DBusMessage* answer = dbus_message_new_method_return(call);
        DBusMessageIter it;
        dbus_message_iter_init_append(answer, &it);
        fill(&it);
        bus_.send(answer);
        return true;
    };
    // Each child goes inside a variant because a D-Bus signature cannot contain itself. Two
    // entries give a struct with id 0 whose array holds two variants, structs 1 and 2, each with
    // an empty child array. The std::function is there so that the lambda can call itself.
    const auto appendLayout = [](DBusMessageIter* it, const Layout& root) {
        const std::function<void(DBusMessageIter*, const Layout&)> write = [&](DBusMessageIter* at,
                                                                               const Layout& item) {
            appendContainer(at, DBUS_TYPE_STRUCT, nullptr, [&](DBusMessageIter* s) {
                appendInt(s, item.id);
                appendProperties(s, item.properties);
                appendContainer(s, DBUS_TYPE_ARRAY, "v", [&](DBusMessageIter* children) {
                    for (const Layout& child : item.children)
                        appendVariant(children, "(ia{sv}av)",
                                      [&](DBusMessageIter* v) { write(v, child); });
                });
            });
        };
        write(it, root);
    };

    if (is("GetLayout", "iias")) {
        const int parent = readInt(&args);
        nextArgument();
        const int depth = readInt(&args);
        nextArgument();
        const QStringList names = readStringHead(&args, kTrayMenuListMostRead);
        // Any depth but 0, negative ones included, gives the same result, since one level below
        // the root is the whole menu. An unknown parent still gets a normal reply, holding an item
        // with id -1 and no properties.
        return reply([&](DBusMessageIter* it) {
            appendUInt(it, revision_);
            appendLayout(it, layout(parent, depth != 0, names));
        });
    }
    // Every entry when no ids are given; else each entry asked for once, in the order first
    // asked, and ids not in the menu left out.
    if (is("GetGroupProperties", "aias")) {
        const QList<int> asked = readIntHead(&args, kTrayMenuListMostRead);
        nextArgument();
        const QStringList names = readStringHead(&args, kTrayMenuListMostRead);
        return reply([&](DBusMessageIter* it) {
            appendContainer(it, DBUS_TYPE_ARRAY, "(ia{sv})", [&](DBusMessageIter* a) {
                // With three entries, asking for 2, 9, 2, 1 answers for 2 and then 1. Asking only
                // for 9 gives an empty array, not the whole menu, because the test is on what was
                // asked and not on what was found.
                for (int id : asked.isEmpty() ? ids() : splitFoundFromMissing(asked).found)
                    appendContainer(a, DBUS_TYPE_STRUCT, nullptr, [&](DBusMessageIter* s) {
                        appendInt(s, id);
                        appendProperties(s, layout(id, false, names).properties);
                    });
            });
        });
    }
    if (is("GetProperty", "is")) {
        const int id = readInt(&args);
        nextArgument();
        const QString name = readString(&args);
        // Stays empty when the id or the property is absent, such as the label of a separator, and
        // the host then gets an empty string instead of an error.
        QString value;
        for (const auto& [key, v] : layout(id, false, {name}).properties)
            if (key == name)
                value = v;
        return reply([&](DBusMessageIter* it) {
            appendVariant(it, "s", [&](DBusMessageIter* v) { appendString(v, value); });
        });
    }
    // The data is never read, however large.
    if (is("Event", "isvu")) {
        const int id = readInt(&args);
        nextArgument();
        // Ids and kinds that handleEvent() ignores still get the empty reply. For a click, chosen_
        // has already run by the time the reply is sent.
        handleEvent(id, readString(&args));
        return reply([](DBusMessageIter*) {});
    }
    if (is("EventGroup", "a(isvu)")) {
        answerEventGroup(call);
        return true;
    }
    // The entries are fixed labels: showing them never needs a new layout.
    if (is("AboutToShow", "i")) {
        const int id = readInt(&args);
        // The root passes this check as well as the entries. In a menu of three, id 7 is answered
        // with the error "No menu entry with the id 7".
        if (!contains(id)) {
            replyError(bus_, call, DBUS_ERROR_INVALID_ARGS,
                       noSuchEntries(splitFoundFromMissing({id})));
            return true;
        }
        return reply([](DBusMessageIter* it) { appendBool(it, false); });
    }
    // The first few ids not in the menu are the errors.
    if (is("AboutToShowGroup", "ai")) {
        const QList<int> missing =
            splitFoundFromMissing(readIntHead(&args, kTrayMenuListMostRead)).missing;
        // The order matters, as both results are id arrays: first the menus needing an update,
        // always none, then the unknown ids. Unlike EventGroup, this succeeds even when no id is
        // known.
        return reply([&](DBusMessageIter* it) {
            appendIds(it, {});
            appendIds(it, missing);
        });
    }
    return false;
}

// Only a click acts: the first on each entry the menu has, in order, and no other on it in the
// same group. The ids not in the menu come back, the first few of them; a group of which none
// is found is an error. Of each event only the id and the kind are read.
void DBusTrayMenu::answerEventGroup(DBusMessage* call) {
    // `args` stands on the array, `event` on one of its structs, and `field` below on a member of
    // that struct. An empty array ends the loop at once and gets a normal reply with no ids.
    DBusMessageIter args, event;
    dbus_message_iter_init(call, &args);
    dbus_message_iter_recurse(&args, &event);
    QList<int> ids, clicked;
    while (ids.size() < kTrayMenuListMostRead &&
           dbus_message_iter_get_arg_type(&event) == DBUS_TYPE_STRUCT) {
        DBusMessageIter field;
        dbus_message_iter_recurse(&event, &field);
        const int id = readInt(&field);
        dbus_message_iter_next(&field);
        ids << id;
        if (readString(&field) == kClicked)
            clicked << id;
        // Steps over the whole struct, so the data and timestamp need no skipping of their own.
        dbus_message_iter_next(&event);
    }
    // Judged over all events, not only clicks, and before any click acts, so a group answered with
    // an error has had no effect. In a menu of three, a click on 2, another kind of event on 9 and
    // a second click on 2 call chosen_(1) once and return 9.
    const FoundAndMissing split = splitFoundFromMissing(ids);
    if (!ids.isEmpty() && split.found.isEmpty()) {
        replyError(bus_, call, DBUS_ERROR_INVALID_ARGS, noSuchEntries(split));
        return;
    }
    // The list is settled before the first callback runs. handleEvent() checks each id again, so a
    // callback that shortens the menu cannot lead to an entry past its end.
    for (int id : splitFoundFromMissing(clicked).found)
        handleEvent(id, kClicked);
    DBusMessage* answer = dbus_message_new_method_return(call);
    DBusMessageIter it;
    dbus_message_iter_init_append(answer, &it);
    appendIds(&it, split.missing);
    bus_.send(answer);
}

// Missing ids 7 and 9 with moreMissing set read "No menu entry with the id 7, 9 and others".
QString DBusTrayMenu::noSuchEntries(const FoundAndMissing& ids) {
    QStringList names;
    for (int id : ids.missing)
        names << QString::number(id);
    return QStringLiteral("No menu entry with the id %1%2")
        .arg(names.join(QStringLiteral(", ")),
             ids.moreMissing ? QStringLiteral(" and others") : QString());
}

QList<int> DBusTrayMenu::ids() const {
    QList<int> out;
    // The bound is inclusive because the root takes 0: three entries give 0, 1, 2, 3.
    for (int id = 0; id <= entries_.size(); ++id)
        out << id;
    return out;
}

// Calls itself only for the root's entries, and then without children, so it goes one level deep
// at most. The root keeps the default id 0, and id 1 reads entries_.at(0).
DBusTrayMenu::Layout DBusTrayMenu::layout(int id, bool withChildren,
                                          const QStringList& names) const {
    Layout item;
    if (id == 0) {
        item.properties.append({QStringLiteral("children-display"), QStringLiteral("submenu")});
        if (withChildren)
            for (int i = 0; i < entries_.size(); ++i)
                item.children << layout(i + 1, false, names);
    } else if (id > 0 && id <= entries_.size()) {
        item.id = id;
        const QString& label = entries_.at(id - 1);
        if (label.isEmpty())
            item.properties.append({QStringLiteral("type"), QStringLiteral("separator")});
        else
            item.properties.append({QStringLiteral("label"), label});
    } else {
        item.id = -1;
        return item;
    }
    // An empty `names` means no filter. The children were already cut by their own calls.
    if (!names.isEmpty())
        item.properties.removeIf([&](const auto& p) { return !names.contains(p.first); });
    return item;
}

DBusTrayMenu::FoundAndMissing DBusTrayMenu::splitFoundFromMissing(const QList<int>& ids) const {
    FoundAndMissing out;
    // One slot more than there are entries, so that ids, root included, index it directly. With
    // three entries, 2, 9, 2, 0, 9 gives found 2, 0 and missing 9.
    QList<bool> found(entries_.size() + 1, false);
    for (int id : ids) {
        if (contains(id)) {
            if (!found[id])
                out.found << id;
            found[id] = true;
        } else if (!out.missing.contains(id)) {
            // Once the named ids are full, one further distinct id sets moreMissing. The cap also
            // keeps the contains() search above short, however long the host's list is.
            if (out.missing.size() < kMissingIdsNamed)
                out.missing << id;
            else
                out.moreMissing = true;
        }
    }
    return out;
}

// contains() would not do here, as it accepts the root, which has no index to report. Id 3 becomes
// index 2; a separator is dropped though its id is valid.
void DBusTrayMenu::handleEvent(int id, const QString& eventId) {
    if (eventId != kClicked || id < 1 || id > entries_.size())
        return;
    if (entries_.at(id - 1).isEmpty())
        return;
    if (chosen_)
        chosen_(id - 1);
}

}  // namespace velnor::platform
