/*
 * Fills the cloud double's route table with the service's standard endpoints, each a synchronous
 * handler that reads and writes m_state directly. Helpers in the anonymous namespace do the shared
 * work: Body checks request fields, page filters and slices lists into the paged form, only
 * projects records to what a list shows, and now stamps writes with the state's clock. Because
 * refuse throws, any handler that can refuse, directly or through a helper, must be wrapped by
 * refusing. Lists and single reads of memories, board entries and remotes pass through
 * m_state.shown, so writes held back in shownBeforeLanding show their earlier version.
 */
#include "support/cloud_double.h"

#include <stdexcept>

#include <QDateTime>
#include <QSet>

#include "core/utils/json_parser_utils.h"

namespace kelvora::test {

namespace {

// Thrown by a handler to answer with this status and message.
struct CloudRefusal : std::runtime_error {
    // The status is kept beside the message. std::runtime_error holds the message as a UTF-8
    // std::string, which refusing turns back into a QString.
    CloudRefusal(int status, const QString &message) : std::runtime_error(message.toStdString()), status(status) {}
    int status;
};

// Marked noreturn so callers such as existing and signedIn can dereference right after their null
// check without a return path.
[[noreturn]] void refuse(int status, const QString &message)
{
    throw CloudRefusal(status, message);
}

// Only CloudRefusal is caught, so any other exception leaves the handler. Helpers called inside it
// (Body, page, existing) throw too, and their refusals become answers here: refuse(404, "Memory
// not found") answers 404 with that message in the service's error form.
CloudDouble::Handler refusing(CloudDouble::Handler handler)
{
    return [handler = std::move(handler)](const CloudRequest &request) {
        try {
            return handler(request);
        } catch (const CloudRefusal &refusal) {
            return CloudResponse::error(refusal.status, QString::fromStdString(refusal.what()));
        }
    };
}

// A write's time on the service's clock, to the second where it keeps no finer.
QString now(const CloudState &state)
{
    // The milliseconds are dropped: 12:00:03.456 becomes 12:00:03.000, and the text still ends in
    // ".000" because the format always shows milliseconds.
    QDateTime time = state.now();
    if (state.wholeSeconds)
        time = time.addMSecs(-time.time().msec());
    return time.toString(Qt::ISODateWithMs);
}

QJsonObject only(const QJsonObject &record, std::initializer_list<const char *> keys)
{
    // A key missing from the record is inserted as undefined, which QJsonObject treats as a
    // removal, so the projection leaves it out rather than writing null.
    QJsonObject projected;
    for (const char *key : keys)
        projected.insert(QLatin1String(key), record.value(QLatin1String(key)));
    return projected;
}

QJsonObject userRelation(const QJsonObject &user)
{
    // This is the account as board entries embed it, and the form in which deleting "me" answers.
    return only(user, {"id", "documentId", "firstname", "lastname", "email", "role", "createdAt", "updatedAt"});
}

QJsonObject modelRelation(const QJsonObject &model)
{
    return only(model, {"id", "documentId", "externalCode", "name"});
}

// Finds the first record whose value under key reads as this string; a non-string value reads as
// empty. The pointer points into the list and is good only until the list changes.
QJsonObject *findBy(QList<QJsonObject> &records, const char *key, const QString &value)
{
    for (QJsonObject &record : records) {
        if (record.value(QLatin1String(key)).toString() == value)
            return &record;
    }
    return nullptr;
}

// When no record has the document id, this answers 404 with "<what> not found", for example
// "Memory not found".
QJsonObject &existing(QList<QJsonObject> &records, const QString &documentId, const QString &what)
{
    QJsonObject *record = CloudState::find(records, documentId);
    if (!record)
        refuse(404, what + QStringLiteral(" not found"));
    return *record;
}

// The request body as an object, checked key by key.
class Body {
public:
    // Refusing at construction makes a non-object body fail with 400 before a handler looks at
    // anything else, including whether someone is signed in.
    explicit Body(const CloudRequest &request)
    {
        const QJsonValue json = request.json();
        if (!json.isObject())
            refuse(400, QStringLiteral("The body must be a JSON object"));
        m_json = json.toObject();
    }

    // A missing key is undefined and fails the check just as a wrong type does, answering 400 with
    // "name must be a string".
    QString text(const char *key) const { return typed(key, &QJsonValue::isString, "a string").toString(); }
    // A text or null (absent counts as null).
    QJsonValue optionalText(const char *key) const
    {
        // Only absent and null values pass as null; a number or other non-string falls through to
        // text and is refused.
        const QJsonValue value = m_json.value(QLatin1String(key));
        if (value.isUndefined() || value.isNull())
            return QJsonValue::Null;
        return text(key);
    }
    bool boolean(const char *key) const { return typed(key, &QJsonValue::isBool, "a boolean").toBool(); }
    QStringList texts(const char *key) const
    {
        QStringList items;
        for (const QJsonValue &item : typed(key, &QJsonValue::isArray, "an array").toArray()) {
            if (!item.isString())
                refuse(400, QStringLiteral("%1 must hold strings").arg(QLatin1String(key)));
            items.append(item.toString());
        }
        return items;
    }
    // toInt gives 0 for a value that is not a whole number within int range. The comparison
    // therefore refuses 2.5 (0 is not 2.5) and numbers beyond int, while 3.0 passes as 3.
    int integer(const char *key) const
    {
        const QJsonValue value = typed(key, &QJsonValue::isDouble, "an integer");
        if (value.toDouble() != static_cast<double>(value.toInt()))
            refuse(400, QStringLiteral("%1 must be an integer").arg(QLatin1String(key)));
        return value.toInt();
    }
    // A list of objects, or nullopt when absent or null.
    std::optional<QList<Body>> optionalObjects(const char *key) const
    {
        // Each item becomes a nested Body through the private constructor, so fields inside it are
        // checked by the same typed rules and refused under their own key's name.
        const QJsonValue value = m_json.value(QLatin1String(key));
        if (value.isUndefined() || value.isNull())
            return std::nullopt;
        if (!value.isArray())
            refuse(400, QStringLiteral("%1 must be an array").arg(QLatin1String(key)));
        QList<Body> items;
        for (const QJsonValue &item : value.toArray()) {
            if (!item.isObject())
                refuse(400, QStringLiteral("%1 must hold objects").arg(QLatin1String(key)));
            items.append(Body(item.toObject()));
        }
        return items;
    }

private:
    explicit Body(QJsonObject json) : m_json(std::move(json)) {}

    // is names one of QJsonValue's type tests and is called through the member pointer; kind only
    // fills the message.
    QJsonValue typed(const char *key, bool (QJsonValue::*is)() const, const char *kind) const
    {
        const QJsonValue value = m_json.value(QLatin1String(key));
        if (!(value.*is)())
            refuse(400, QStringLiteral("%1 must be %2").arg(QLatin1String(key), QLatin1String(kind)));
        return value;
    }
    QJsonObject m_json;
};

// The record a PUT names; the body's "id" must name it too.
QJsonObject &updated(QList<QJsonObject> &records, const CloudRequest &request, const Body &body, const QString &what)
{
    // The checks run in this order: an unknown document id answers 404 before the body's "id" is
    // compared. A body id that is missing, not a string or different answers 400.
    const QString documentId = request.params.value("documentId");
    QJsonObject &record = existing(records, documentId, what);
    if (body.text("id") != documentId)
        refuse(400, QStringLiteral("id must match the path"));
    return record;
}

// A list answer: "offset" is the page index, "limit" the page size (10 when
// absent), "ts" keeps records updated at or after it, "search" those whose
// searched key contains it (case ignored). Other keys are ignored.
CloudResponse page(const QList<QJsonObject> &records, const CloudRequest &request, const char *searchKey,
                   const std::function<QJsonObject(const QJsonObject &)> &project)
{
    // A query key that is present must parse as a whole number of at least minimum, and an absent
    // key takes the fallback. offset=-1 or limit=0 answers 400.
    const auto number = [&](const QString &key, qint64 fallback, qint64 minimum) {
        if (!request.query.hasQueryItem(key))
            return fallback;
        bool ok = false;
        const qint64 value = request.queryValue(key).toLongLong(&ok);
        if (!ok || value < minimum)
            refuse(400, QStringLiteral("%1 must be an integer of at least %2").arg(key).arg(minimum));
        return value;
    };
    const qint64 offset = number(QStringLiteral("offset"), 0, 0);
    const qint64 limit = number(QStringLiteral("limit"), 10, 1);

    // Compared to the microsecond, as the service keeps its times.
    std::optional<ServerTime> since;
    // Without "ts", since stays empty and the time filter is off.
    if (request.query.hasQueryItem(QStringLiteral("ts"))) {
        // The client's form: "2025-04-22 14:03:08.000Z", microseconds appended when there are any.
        try {
            // A text the parser rejects throws std::invalid_argument, which is answered with 400.
            since = JsonParserUtils::serverTimeFromJson(request.queryValue(QStringLiteral("ts")));
        } catch (const std::invalid_argument &) {
            refuse(400, QStringLiteral("ts must be a date-time"));
        }
    }
    // An empty search turns the text filter off.
    const QString search = request.queryValue(QStringLiteral("search"));
    // A record without a readable time counts as older than any.
    const auto updatedAt = [](const QJsonObject &record) -> std::optional<ServerTime> {
        try {
            return JsonParserUtils::serverTimeFromJson(record.value(QStringLiteral("updatedAt")).toString());
        } catch (const std::invalid_argument &) {
            return std::nullopt;
        }
    };

    QJsonArray matching;
    for (const QJsonObject &record : records) {
        // std::optional ordering does the comparison. An empty updatedAt is below any since and is
        // skipped, as is a record updated before since; one updated exactly at since stays.
        if (since && updatedAt(record) < since)
            continue;
        // The match ignores case, so "ABC" finds a record whose searchKey value is "xabcx".
        if (!search.isEmpty() &&
            !record.value(QLatin1String(searchKey)).toString().contains(search, Qt::CaseInsensitive))
            continue;
        // Projection runs only on matching records, so the filters see the full record, including
        // fields the list hides.
        matching.append(project(record));
    }
    QJsonArray data;
    // Offset 2 with limit 10 takes items 20 to 29. With 25 matches, offset 2 gives 5 items and
    // isLastPage true (30 ≥ 25), while offset 1 gives 10 items and false (20 < 25). total counts
    // the matches before paging.
    for (qint64 i = offset * limit; i < matching.size() && i < (offset + 1) * limit; ++i)
        data.append(matching[i]);
    return CloudResponse::json(QJsonObject{
        {"data", data},
        {"pagination", QJsonObject{{"total", matching.size()},
                                   {"limit", limit},
                                   {"offset", offset},
                                   {"isLastPage", (offset + 1) * limit >= matching.size()}}},
    });
}

} // namespace

// The service's endpoints. Add one with its method, its path (segments in
// braces are parameters) and a handler over m_state; a handler refuses a call
// by throwing CloudRefusal (refuse()).
void CloudDouble::addStandardRoutes()
{
    // This route is not wrapped in refusing and answers its 404 directly instead of throwing.
    addRoute("GET", "/translations/{tag}", [this](const CloudRequest &request) {
        const auto table = m_state.translations.constFind(request.params.value("tag"));
        if (table == m_state.translations.cend())
            return CloudResponse::error(404, QStringLiteral("No translations for this language"));
        return CloudResponse::json(*table);
    });

    addRoute("GET", "/i18n/locales", [this](const CloudRequest &) { return CloudResponse::json(m_state.locales); });

    // Gives a reference into m_state.users that is good until that list changes. An empty
    // currentUser, or one with no matching record, answers 401.
    const auto signedIn = [this]() -> QJsonObject & {
        QJsonObject *user =
            m_state.currentUser.isEmpty() ? nullptr : CloudState::find(m_state.users, m_state.currentUser);
        if (!user)
            refuse(401, QStringLiteral("Missing or invalid credentials"));
        return *user;
    };
    // Ids and dates of a new record.
    const auto created = [this](QJsonObject record) {
        // Each call takes the next id: with nextId 1000 the record gets id 1000 and "doc-1000",
        // and nextId becomes 1001. Both times are read from the state's clock at this call.
        const qint64 id = m_state.nextId++;
        record.insert("id", id);
        record.insert("documentId", QStringLiteral("doc-%1").arg(id));
        record.insert("createdAt", now(m_state));
        record.insert("updatedAt", now(m_state));
        return record;
    };

    // Names and addresses as the service stores them (see normalisesTexts).
    const auto name = [this](const QString &text) { return m_state.normalisesTexts ? text.trimmed() : text; };
    // name only trims, while folded trims and lower-cases texts (" AA:BB " becomes "aa:bb") and
    // passes null or other values unchanged. With normalisesTexts off, both leave the input as
    // sent.
    const auto folded = [this](const QJsonValue &text) -> QJsonValue {
        return m_state.normalisesTexts && text.isString() ? QJsonValue(text.toString().trimmed().toLower()) : text;
    };

    // Memories and board entries belong to accounts: the signed-in one sees its own.
    const auto ownRecords = [this](const QList<QJsonObject> &records) {
        // Without a signed-in account every record passes; otherwise the owner is matched by the
        // document id inside the embedded "user".
        if (m_state.currentUser.isEmpty())
            return records;
        QList<QJsonObject> own;
        for (const QJsonObject &record : records) {
            if (record.value("user").toObject().value("documentId").toString() == m_state.currentUser)
                own.append(record);
        }
        return own;
    };

    // Board models.
    addRoute("GET", "/control-board-models", refusing([this](const CloudRequest &request) {
                 // The list searches in "name" and hides "settings", which only the board-id
                 // lookup answers.
                 return page(m_state.controlBoardModels, request, "name", [](const QJsonObject &model) {
                     return only(model, {"id", "documentId", "externalCode", "name", "createdAt", "updatedAt"});
                 });
             }));
    // Looked up by externalCode rather than document id.
    addRoute("GET", "/control-board-models/board-id/{boardId}", refusing([this](const CloudRequest &request) {
                 const QJsonObject *model =
                     findBy(m_state.controlBoardModels, "externalCode", request.params.value("boardId"));
                 if (!model)
                     refuse(404, QStringLiteral("Control board model not found"));
                 return CloudResponse::json(only(*model, {"id", "documentId", "externalCode", "name", "settings"}));
             }));

    // Gateways; "search" looks in the gateway id.
    addRoute("GET", "/gateways", refusing([this](const CloudRequest &request) {
                 // Gateways are listed whole, with no projection and no owner filter.
                 return page(m_state.gateways, request, "gatewayId",
                             [](const QJsonObject &gateway) { return gateway; });
             }));

    // Board entries: the list shows them without gateway, configuration and
    // firmware version; new ones belong to the signed-in account.
    addRoute("GET", "/control-board-entries", refusing([this, ownRecords](const CloudRequest &request) {
                 // The account filter runs on the held records first, then shown swaps in any
                 // versions not yet landed, and then page filters and projects them.
                 return page(m_state.shown(ownRecords(m_state.controlBoardEntries)), request, "name",
                             [](const QJsonObject &entry) {
                                 return only(entry, {"id", "documentId", "name", "address", "createdAt", "updatedAt",
                                                     "isDeleted", "user", "controlBoardModel"});
                             });
             }));
    // A single read is not limited to the signed-in account's entries.
    addRoute("GET", "/control-board-entries/{documentId}", refusing([this](const CloudRequest &request) {
                 return CloudResponse::json(m_state.shown(
                     existing(m_state.controlBoardEntries, request.params.value("documentId"), "Control board entry")));
             }));
    // The checks run in this order: the body (400), then sign-in (401), then the model's external
    // code. An absent or null gatewayId leaves gateway null, while a known one embeds the full
    // gateway record. All body fields are read while the object is built, before created runs, so
    // a refusal uses no id.
    addRoute("POST", "/control-board-entries",
             refusing([this, signedIn, created, name, folded](const CloudRequest &request) {
                 const Body body(request);
                 const QJsonObject &user = signedIn();
                 const QString code = body.text("controlBoardModel");
                 const QJsonObject *model = findBy(m_state.controlBoardModels, "externalCode", code);
                 if (!model)
                     refuse(400, QStringLiteral("Unknown control board model ") + code);
                 QJsonValue gateway = QJsonValue::Null;
                 if (const QJsonValue gatewayId = body.optionalText("gatewayId"); gatewayId.isString()) {
                     const QJsonObject *found = findBy(m_state.gateways, "gatewayId", gatewayId.toString());
                     if (!found)
                         refuse(400, QStringLiteral("Unknown gateway ") + gatewayId.toString());
                     gateway = *found;
                 }
                 const QJsonObject entry = created(QJsonObject{
                     {"name", name(body.text("name"))},
                     {"address", folded(body.text("address"))},
                     {"isDeleted", false},
                     {"user", userRelation(user)},
                     {"controlBoardModel", modelRelation(*model)},
                     {"gateway", gateway},
                     {"configuration", body.text("configuration")},
                     {"firmwareVersion", body.text("firmwareVersion")},
                 });
                 m_state.controlBoardEntries.append(entry);
                 return CloudResponse::json(entry, 201);
             }));
    // Only name, address, isDeleted and updatedAt are written into the held record; model,
    // gateway, configuration and firmware version stay as created. A shownBeforeLanding entry for
    // the same id still hides the change from lists and reads.
    addRoute("PUT", "/control-board-entries/{documentId}", refusing([this, name, folded](const CloudRequest &request) {
                 const Body body(request);
                 QJsonObject &entry = updated(m_state.controlBoardEntries, request, body, "Control board entry");
                 entry.insert("name", name(body.text("name")));
                 entry.insert("address", folded(body.text("address")));
                 entry.insert("isDeleted", body.boolean("isDeleted"));
                 entry.insert("updatedAt", now(m_state));
                 return CloudResponse::json(entry);
             }));

    // Memory types and remotes.
    addRoute("GET", "/memory-types", refusing([this](const CloudRequest &request) {
                 // For memory types, the search looks in each type's "type" field.
                 return page(m_state.memoryTypes, request, "type", [](const QJsonObject &type) { return type; });
             }));
    // Remotes have no owner filter, so every held remote is listed.
    addRoute("GET", "/remotes", refusing([this](const CloudRequest &request) {
                 return page(m_state.shown(m_state.remotes), request, "name",
                             [](const QJsonObject &remote) { return remote; });
             }));
    // The name and code read nextId before created takes it, so they match the new id. With nextId
    // 1000 the remote is "Virtual 1000" with code "8389608" (0x800000 is 8388608), and the loop
    // uses ids 1000 to 999 + count. The answer is the array of new remotes.
    addRoute("POST", "/remotes/create-virtual", refusing([this, created](const CloudRequest &request) {
                 const int count = Body(request).integer("count");
                 if (count < 1 || count > 100)
                     refuse(400, QStringLiteral("count must be between 1 and 100"));
                 QJsonArray made;
                 for (int i = 0; i < count; ++i) {
                     const QJsonObject remote = created(QJsonObject{
                         {"name", QStringLiteral("Virtual %1").arg(m_state.nextId)},
                         {"code", QString::number(0x800000 + m_state.nextId)},
                         {"counter", "0"},
                         {"type", "virtual"},
                         {"remoteButtons", QJsonArray()},
                     });
                     m_state.remotes.append(remote);
                     made.append(remote);
                 }
                 return CloudResponse::json(made, 201);
             }));

    // Memories carry their type, owner and remotes in full; a memory's
    // remotes are upserted: those with an id are updated, the others made.
    const auto upsertRemotes = [this, created, name, folded](const QList<Body> &items) {
        // Buttons are made first, each as a record with its own id, and then the remote. With
        // nextId 1000, a new remote with two buttons gives buttons 1000 and 1001 and the remote
        // 1002. An id that names no remote answers 404. A known remote has every value here
        // overwritten, its buttons replaced and a new updatedAt. The result holds the remotes as
        // written, in item order.
        QJsonArray remotes;
        for (const Body &item : items) {
            QJsonArray buttons;
            for (const Body &button : item.optionalObjects("buttons").value_or(QList<Body>()))
                buttons.append(
                    created(QJsonObject{{"order", button.integer("order")}, {"channel", button.integer("channel")}}));
            const QString type = item.text("type");
            if (type != u"virtual" && type != u"physical")
                refuse(400, QStringLiteral("Unknown remote type ") + type);
            QJsonObject values{{"name", name(item.text("name"))},
                               {"code", folded(item.text("code"))},
                               {"counter", item.optionalText("counter")},
                               {"type", type},
                               {"remoteButtons", buttons}};
            const QJsonValue id = item.optionalText("id");
            if (id.isString()) {
                QJsonObject &remote = existing(m_state.remotes, id.toString(), "Remote");
                for (auto it = values.begin(); it != values.end(); ++it)
                    remote.insert(it.key(), it.value());
                remote.insert("updatedAt", now(m_state));
                remotes.append(remote);
            } else {
                const QJsonObject remote = created(values);
                m_state.remotes.append(remote);
                remotes.append(remote);
            }
        }
        return remotes;
    };
    // The list shows the memory type in full but not the owner or the remotes; the single read
    // below shows everything.
    addRoute("GET", "/memories", refusing([this, ownRecords](const CloudRequest &request) {
                 return page(m_state.shown(ownRecords(m_state.memories)), request, "name",
                             [](const QJsonObject &memory) {
                                 return only(memory, {"id", "documentId", "name", "address", "isBlocked", "memoryType",
                                                      "createdAt", "updatedAt"});
                             });
             }));
    // Like board entries, a single memory is read whatever account owns it.
    addRoute("GET", "/memories/{documentId}", refusing([this](const CloudRequest &request) {
                 return CloudResponse::json(
                     m_state.shown(existing(m_state.memories, request.params.value("documentId"), "Memory")));
             }));
    // Unlike a board entry, a memory embeds the signed-in user's full record and finds its type by
    // document id. The braced values are built in order, so remotes are upserted and take their
    // ids before created gives the memory its own. With nextId 1000, one new remote without
    // buttons becomes 1000 and the memory 1001.
    addRoute("POST", "/memories",
             refusing([this, signedIn, created, upsertRemotes, name, folded](const CloudRequest &request) {
                 const Body body(request);
                 const QJsonObject &user = signedIn();
                 const QString typeId = body.text("memoryType");
                 const QJsonObject *type = CloudState::find(m_state.memoryTypes, typeId);
                 if (!type)
                     refuse(400, QStringLiteral("Unknown memory type ") + typeId);
                 const QJsonObject memory = created(QJsonObject{
                     {"name", name(body.text("name"))},
                     {"address", folded(body.optionalText("address"))},
                     {"memoryType", *type},
                     {"user", user},
                     {"remotes", upsertRemotes(body.optionalObjects("remotes").value_or(QList<Body>()))},
                     {"isDeleted", false},
                     {"isBlocked", body.boolean("isBlocked")},
                 });
                 m_state.memories.append(memory);
                 return CloudResponse::json(memory, 201);
             }));
    // name, address, isDeleted and isBlocked are always rewritten. A null or absent memoryType
    // keeps the held type. Absent or null remotes keep the held list, while an empty array empties
    // it.
    addRoute("PUT", "/memories/{documentId}",
             refusing([this, upsertRemotes, name, folded](const CloudRequest &request) {
                 const Body body(request);
                 QJsonObject &memory = updated(m_state.memories, request, body, "Memory");
                 memory.insert("name", name(body.text("name")));
                 memory.insert("address", folded(body.optionalText("address")));
                 memory.insert("isDeleted", body.boolean("isDeleted"));
                 memory.insert("isBlocked", body.boolean("isBlocked"));
                 if (const QJsonValue typeId = body.optionalText("memoryType"); typeId.isString()) {
                     const QJsonObject *type = CloudState::find(m_state.memoryTypes, typeId.toString());
                     if (!type)
                         refuse(400, QStringLiteral("Unknown memory type ") + typeId.toString());
                     memory.insert("memoryType", *type);
                 }
                 if (const auto remotes = body.optionalObjects("remotes"))
                     memory.insert("remotes", upsertRemotes(*remotes));
                 memory.insert("updatedAt", now(m_state));
                 return CloudResponse::json(memory);
             }));

    // The firmware tree. A listing names the files and folders right under
    // "path" (the root is ""); files carry an id, folders none. An unknown
    // folder or file is a 404.
    addRoute("GET", "/firmware", refusing([this](const CloudRequest &request) {
                 // "path" must be present but may be empty for the root. Empty segments are
                 // dropped, so "/b/" and "b" list the same folder.
                 if (!request.query.hasQueryItem(QStringLiteral("path")))
                     refuse(400, QStringLiteral("path is required"));
                 const QStringList folder = request.queryValue(QStringLiteral("path")).split(u'/', Qt::SkipEmptyParts);
                 QJsonArray data;
                 QSet<QString> folders;
                 // A file's id is its 1-based place in the whole tree's key order, counted before
                 // the folder filter. With files a/x.hex, b/c/y.hex and b/z.hex, listing "b" gives
                 // directory "b/c" and file "b/z.hex" with id 3.
                 qint64 id = 0;
                 for (auto it = m_state.firmware.cbegin(); it != m_state.firmware.cend(); ++it) {
                     ++id;
                     const QStringList segments = it.key().split(u'/', Qt::SkipEmptyParts);
                     // A path at or above the folder's depth is never listed, so naming a file
                     // itself as the folder finds nothing.
                     if (segments.size() <= folder.size() || segments.mid(0, folder.size()) != folder)
                         continue;
                     if (segments.size() == folder.size() + 1) {
                         data.append(QJsonObject{{"id", id}, {"path", it.key()}, {"type", "file"}});
                         continue;
                     }
                     const QString sub = segments.mid(0, folder.size() + 1).join(u'/');
                     if (!folders.contains(sub)) {
                         folders.insert(sub);
                         data.append(QJsonObject{{"path", sub}, {"type", "directory"}});
                     }
                 }
                 // The root answers an empty list rather than 404.
                 if (data.isEmpty() && !folder.isEmpty())
                     refuse(404, QStringLiteral("Folder not found"));
                 return CloudResponse::json(QJsonObject{{"data", data}});
             }));
    addRoute("GET", "/firmware/download", refusing([this](const CloudRequest &request) {
                 // The path must equal a tree key exactly; unlike a listing, slashes are not
                 // normalised here.
                 const auto file = m_state.firmware.constFind(request.queryValue(QStringLiteral("path")));
                 if (file == m_state.firmware.cend())
                     refuse(404, QStringLiteral("Firmware file not found"));
                 return CloudResponse::bytes(*file);
             }));
    addRoute("POST", "/firmware/check", refusing([this](const CloudRequest &request) {
                 QJsonObject paths;
                 // Each asked path maps to whether the tree holds it exactly, and a repeated path
                 // appears once.
                 for (const QString &path : Body(request).texts("paths"))
                     paths.insert(path, m_state.firmware.contains(path));
                 return CloudResponse::json(QJsonObject{{"data", QJsonObject{{"paths", paths}}}});
             }));

    // Accounts. Deleting "me" takes the account's memories and board entries with it.
    addRoute("GET", "/users/{documentId}", refusing([this](const CloudRequest &request) {
                 // Any account can be read by its document id, whether or not anyone is signed in.
                 return CloudResponse::json(existing(m_state.users, request.params.value("documentId"), "User"));
             }));
    addRoute("DELETE", "/users/me", refusing([this, signedIn](const CloudRequest &) {
                 // The record is copied rather than referenced, because removing the account from
                 // m_state.users below would leave a reference to it dangling.
                 const QJsonObject user = signedIn();
                 const auto ownedBy = [&](const QJsonObject &record) {
                     return record.value("user").toObject().value("documentId") == user.value("documentId");
                 };
                 // Records go by the document id of their embedded user; remotes and gateways are
                 // left as they are.
                 m_state.memories.removeIf(ownedBy);
                 m_state.controlBoardEntries.removeIf(ownedBy);
                 m_state.users.removeIf([&](const QJsonObject &record) { return record == user; });
                 // Clearing currentUser means later calls that need an account answer 401.
                 m_state.currentUser.clear();
                 return CloudResponse::json(userRelation(user));
             }));
}

} // namespace kelvora::test
