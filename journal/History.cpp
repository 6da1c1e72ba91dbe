/*
 * Reads the change history table of the database extension and turns its rows into Change values
 * and readable text. ofLine and changes build their selects from Columns and read the rows through
 * read, newest first. describe renders a change's old and new JSON values column by column and
 * resolves ids to names through catalogue lookups. lineTitle, restoredFrom and workersNamed answer
 * the windows' smaller questions. restore rebuilds a deleted journal line from its old values and
 * writes it through ShiftEntry as a new line.
 */
#include "journal/History.h"

#include "db/Query.h"
#include "journal/Journal.h"
#include "journal/ShiftEntry.h"

#include <QJsonDocument>
#include <QJsonValue>
#include <QSqlQuery>

namespace History {
namespace {
// The column order fixes the indexes that read uses; the JSON columns are cast to text so they
// arrive as strings for QJsonDocument.
const QString Columns = QStringLiteral("select id, at, tbl, action, rec_id, rec_date, rec_worker, "
                                       "old_values::text, new_values::text, role, station "
                                       "from tabel_ext.history ");

Change read(const QSqlQuery& q) {
    Change c;
    c.id = q.value(0).toLongLong();
    c.at = q.value(1).toDateTime();
    c.table = q.value(2).toString();
    c.action = q.value(3).toString();
    c.recordId = q.value(4).toInt();
    c.recordDate = q.value(5).toDate();
    c.worker = q.value(6).toInt();
    // A SQL null or text that does not parse as an object gives an empty object, which describe
    // and the other functions treat as "no values".
    c.oldValues = QJsonDocument::fromJson(q.value(7).toString().toUtf8()).object();
    c.newValues = QJsonDocument::fromJson(q.value(8).toString().toUtf8()).object();
    c.role = q.value(9).toString();
    c.station = q.value(10).toString();
    return c;
}

QList<Change> readAll(QSqlQuery& q) {
    QList<Change> out;
    while (q.next())
        out << read(q);
    return out;
}

// The columns of a journal line and of a household record as the windows call them, in the
// order a description lists them.
const QList<std::pair<QString, QString>>& labels() {
    // Built once, on the first call. Each table's name for a column maps to the same label, so
    // w_id and id_p both read as the worker; a change lists only the keys its own objects hold.
    static const QList<std::pair<QString, QString>> l{
        {QStringLiteral("w_id"), QStringLiteral("Работник")},
        {QStringLiteral("id_p"), QStringLiteral("Работник")},
        {QStringLiteral("data"), QStringLiteral("Дата")},
        {QStringLiteral("d_date"), QStringLiteral("Дата")},
        {QStringLiteral("smena"), QStringLiteral("Смена")},
        {QStringLiteral("i_smena"), QStringLiteral("Смена")},
        {QStringLiteral("o_id"), QStringLiteral("Операция")},
        {QStringLiteral("id_o"), QStringLiteral("Вид работ")},
        {QStringLiteral("i_id"), QStringLiteral("Изделие")},
        {QStringLiteral("id_nom"), QStringLiteral("Номенклатура")},
        {QStringLiteral("kol_vo"), QStringLiteral("Кол-во")},
        {QStringLiteral("cnt"), QStringLiteral("Часы")},
        {QStringLiteral("brak"), QStringLiteral("Брак")},
        {QStringLiteral("time"), QStringLiteral("Часы")},
        {QStringLiteral("cena"), QStringLiteral("Цена")},
        {QStringLiteral("price"), QStringLiteral("Цена")},
        {QStringLiteral("color"), QStringLiteral("Цвет")},
        {QStringLiteral("ok"), QStringLiteral("Отметка")},
        {QStringLiteral("i_holiday"), QStringLiteral("Выходной")},
        {QStringLiteral("i_night"), QStringLiteral("Ночь")},
    };
    return l;
}

// Matches either the person id or the code cast to t_id; ordering by (id = :w) desc prefers an id
// match when both exist. With no row, the result is "№" and the number.
QString workerName(QSqlDatabase db, int worker) {
    QSqlQuery q(db);
    execBound(q,
              QStringLiteral("select s_caption from cmn_contractor.person where id = :w or s_code::t_id = :w "
                             "order by (id = :w) desc limit 1"),
              {{QStringLiteral("w"), worker}});
    return q.next() ? q.value(0).toString() : QStringLiteral("№%1").arg(worker);
}

QString operationText(QSqlDatabase db, int operation) {
    QSqlQuery q(db);
    // Left joins keep the operation when its product or kind is missing; that part then shows as
    // empty text.
    execBound(q,
              QStringLiteral("select izdel.marka, vid_oper.vid from accounts_dep.oper "
                             "left join accounts_dep.izdel on izdel.id = oper.i_id "
                             "left join accounts_dep.vid_oper on vid_oper.id = oper.vid where oper.id = :o"),
              {{QStringLiteral("o"), operation}});
    if (!q.next()) return QStringLiteral("№%1").arg(operation);
    return QStringLiteral("%1; %2").arg(q.value(0).toString(), q.value(1).toString());
}

// One name from a catalogue by id; the number where the catalogue has no such row.
QString nameOf(QSqlDatabase db, const QString& sql, int id) {
    QSqlQuery q(db);
    execBound(q, sql, {{QStringLiteral("id"), id}});
    return q.next() ? q.value(0).toString().trimmed() : QStringLiteral("№%1").arg(id);
}

// Turns one JSON value into text by column. Null or missing gives a dash. Id columns go through
// catalogue lookups. Dates take their first 10 characters as ISO. Flags become да or нет. Other
// numbers use Russian formatting without group separators and up to 12 significant digits, so
// 1234.5 becomes "1234,5".
QString shown(QSqlDatabase db, const QString& column, const QJsonValue& v) {
    if (v.isNull() || v.isUndefined()) return QStringLiteral("—");
    if (column == QLatin1String("w_id") || column == QLatin1String("id_p")) return workerName(db, v.toInt());
    if (column == QLatin1String("o_id")) return operationText(db, v.toInt());
    if (column == QLatin1String("i_id"))
        return nameOf(db, QStringLiteral("select marka from accounts_dep.izdel where id = :id"), v.toInt());
    if (column == QLatin1String("id_o"))
        return nameOf(db, QStringLiteral("select vid from accounts_dep.vid_oper where id = :id"), v.toInt());
    if (column == QLatin1String("id_nom"))
        return nameOf(db, QStringLiteral("select s_caption from cmn_classifier.item where id = :id"),
                      v.toInt());
    if (column == QLatin1String("data") || column == QLatin1String("d_date"))
        return QDate::fromString(v.toString().left(10), Qt::ISODate).toString(QStringLiteral("dd.MM.yyyy"));
    if (column == QLatin1String("i_holiday") || column == QLatin1String("i_night"))
        return v.toVariant().toInt() != 0 ? QStringLiteral("да") : QStringLiteral("нет");
    if (column == QLatin1String("ok")) {
        // The journal draws a confirmed line's mark green, any other red.
        const QString mark = v.toString().trimmed();
        const bool confirmed = mark == QLatin1String("ok") || mark == QStringLiteral("да");
        return QStringLiteral("%1 (%2)").arg(mark, confirmed ? QStringLiteral("подтверждена")
                                                             : QStringLiteral("не подтверждена"));
    }
    if (v.isDouble()) {
        QLocale russian(QLocale::Russian, QLocale::Russia);
        russian.setNumberOptions(QLocale::OmitGroupSeparator);
        return russian.toString(v.toDouble(), 'g', 12);
    }
    return v.toVariant().toString();
}

// An int[] literal of the workers, for a bound parameter.
QString arrayOf(const QList<int>& ids) {
    QStringList parts;
    for (int id : ids)
        parts << QString::number(id);
    // The list 3, 17 gives "{3,17}", which the query casts with ::int[].
    return QStringLiteral("{%1}").arg(parts.join(QLatin1Char(',')));
}
} // namespace

// Only journal-line rows ("smena"), newest first by history id.
QList<Change> ofLine(QSqlDatabase db, int lineId) {
    QSqlQuery q(db);
    execBound(q, Columns + QStringLiteral("where tbl = 'smena' and rec_id = :id order by id desc"),
              {{QStringLiteral("id"), lineId}});
    return readAll(q);
}

QList<Change> changes(QSqlDatabase db, const Filter& f) {
    // Both dates are inclusive. Rows from the other table are included only when householdToo is
    // set.
    QString sql = Columns + QStringLiteral("where rec_date >= :d1 and rec_date <= :d2");
    QMap<QString, QVariant> p{{QStringLiteral("d1"), f.from}, {QStringLiteral("d2"), f.to}};
    if (!f.householdToo) sql += QStringLiteral(" and tbl = 'smena'");
    if (!f.workers.isEmpty()) {
        // The worker a change left the line with, and the one it took it from.
        sql +=
            QStringLiteral(" and (rec_worker = any(:w::int[]) or (old_values->>'w_id')::int = any(:w::int[]) "
                           "or (old_values->>'id_p')::int = any(:w::int[]))");
        // The one :w value fills all three places in the condition above.
        p.insert(QStringLiteral("w"), arrayOf(f.workers));
    }
    if (!f.action.isEmpty()) {
        sql += QStringLiteral(" and action = :a");
        p.insert(QStringLiteral("a"), f.action);
    }
    sql += QStringLiteral(" order by id desc");
    QSqlQuery q(db);
    execBound(q, sql, p);
    return readAll(q);
}

QList<int> workersNamed(QSqlDatabase db, const QString& text) {
    QSqlQuery q(db);
    // A case-insensitive substring match on fio, ordered by name, so every namesake is returned.
    execBound(q,
              QStringLiteral("select id from accounts_dep.person where strpos(lower(fio), lower(:t)) > 0 "
                             "order by fio, id"),
              {{QStringLiteral("t"), text.trimmed()}});
    QList<int> out;
    while (q.next())
        out << q.value(0).toInt();
    return out;
}

// Reads the live line. When the line no longer exists, it falls back to the newest history
// version: its new values, or its old ones when the new values are empty, as after a deletion. The
// worker then falls back to the change's rec_worker.
QString lineTitle(QSqlDatabase db, int lineId) {
    QSqlQuery q(db);
    execBound(q, QStringLiteral("select w_id, data, o_id from accounts_dep.smena where id = :id"),
              {{QStringLiteral("id"), lineId}});
    int worker = 0, operation = 0;
    QDate date;
    if (q.next()) {
        worker = q.value(0).toInt();
        date = q.value(1).toDate();
        operation = q.value(2).toInt();
    } else {
        const QList<Change> versions = ofLine(db, lineId);
        // With no history either, only the number is shown.
        if (versions.isEmpty()) return QStringLiteral("строки %1").arg(lineId);
        const Change& last = versions.first();
        const QJsonObject& v = last.newValues.isEmpty() ? last.oldValues : last.newValues;
        worker = v.value(QStringLiteral("w_id")).toInt(last.worker);
        operation = v.value(QStringLiteral("o_id")).toInt();
        date = last.recordDate;
    }
    return QStringLiteral("%1, %2, %3")
        .arg(workerName(db, worker), date.toString(QStringLiteral("dd.MM.yyyy")),
             operationText(db, operation));
}

// An insert counts as a restore when an earlier deletion with the same record date has old values
// that contain all of the insert's new values except id, ok and vvod. The record id of the newest
// such deletion is returned.
std::optional<int> restoredFrom(QSqlDatabase db, const Change& c) {
    if (c.table != QLatin1String("smena") || c.action != QLatin1String("insert") || c.newValues.isEmpty())
        return std::nullopt;
    QSqlQuery q(db);
    execBound(q,
              QStringLiteral("select rec_id from tabel_ext.history where tbl = 'smena' and action = 'delete' "
                             "and rec_date = :d and id < :id "
                             "and old_values @> (:v::jsonb - 'id' - 'ok' - 'vvod') order by id desc limit 1"),
              {{QStringLiteral("d"), c.recordDate},
               {QStringLiteral("id"), c.id},
               {QStringLiteral("v"),
                QString::fromUtf8(QJsonDocument(c.newValues).toJson(QJsonDocument::Compact))}});
    if (!q.next()) return std::nullopt;
    return q.value(0).toInt();
}

QString actionText(const QString& action) {
    if (action == QLatin1String("insert")) return QStringLiteral("добавлена");
    if (action == QLatin1String("update")) return QStringLiteral("изменена");
    if (action == QLatin1String("delete")) return QStringLiteral("удалена");
    // An unknown action passes through unchanged.
    return action;
}

// Goes through the columns in labels() order and skips any that is in neither object. An update
// shows "old → new" for every listed column it holds, such as "Кол-во: 5 → 7", with a dash for a
// missing side. Inserts and deletions show the single value present, preferring the new one.
QString describe(QSqlDatabase db, const Change& c) {
    QStringList parts;
    for (const auto& [column, label] : labels()) {
        const bool inOld = c.oldValues.contains(column);
        const bool inNew = c.newValues.contains(column);
        if (!inOld && !inNew) continue;
        if (c.action == QLatin1String("update"))
            parts << QStringLiteral("%1: %2 → %3")
                         .arg(label, shown(db, column, c.oldValues.value(column)),
                              shown(db, column, c.newValues.value(column)));
        else
            parts << QStringLiteral("%1: %2").arg(
                label, shown(db, column, inNew ? c.newValues.value(column) : c.oldValues.value(column)));
    }
    return parts.join(QStringLiteral("; "));
}

// Only a deleted "smena" change qualifies. Its old values become a NewLine entry, with numbers
// turned back into text as the form would hold them. refusal and dayRefusal run before write.
// Saved tells Journal and returns an empty string; Duplicate returns its message; every other
// outcome returns the generic refusal.
QString restore(QSqlDatabase db, const Change& deleted) {
    if (deleted.table != QLatin1String("smena") || deleted.action != QLatin1String("delete"))
        return QStringLiteral("Восстановить можно только удалённую строку журнала.");
    const QJsonObject& v = deleted.oldValues;
    ShiftEntry::Entry e;
    e.tag = ShiftEntry::NewLine;
    e.workerId = v.value(QStringLiteral("w_id")).toInt();
    e.operationId = v.value(QStringLiteral("o_id")).toInt();
    e.productId = v.value(QStringLiteral("i_id")).toInt();
    e.price = v.value(QStringLiteral("cena")).toDouble();
    e.worker = workerName(db, e.workerId);
    e.operation = operationText(db, e.operationId);
    e.kolVo = QString::number(v.value(QStringLiteral("kol_vo")).toInt());
    e.brak = QString::number(v.value(QStringLiteral("brak")).toInt());
    e.time = QString::number(v.value(QStringLiteral("time")).toInt());
    e.colour = QString::number(v.value(QStringLiteral("color")).toInt());
    // The date is the first 10 characters of the stored value, read as ISO.
    e.date = QDate::fromString(v.value(QStringLiteral("data")).toString().left(10), Qt::ISODate);
    e.shift = v.value(QStringLiteral("smena")).toInt();
    if (const QString why = ShiftEntry::refusal(e); !why.isEmpty()) return why;
    if (const QString why = ShiftEntry::dayRefusal(db, e); !why.isEmpty()) return why;
    int restoredId = 0;
    switch (ShiftEntry::write(db, e, nullptr, &restoredId)) {
    case ShiftEntry::Outcome::Saved:
        Journal::actedOn({restoredId, e.date, e.shift});
        return {};
    case ShiftEntry::Outcome::Duplicate:
        return ShiftEntry::DuplicateMessage;
    case ShiftEntry::Outcome::Refused:
    case ShiftEntry::Outcome::Gone:
    case ShiftEntry::Outcome::Stale:
    case ShiftEntry::Outcome::Busy:
        break;
    }
    return QStringLiteral("Строка не восстановлена.");
}

} // namespace History
