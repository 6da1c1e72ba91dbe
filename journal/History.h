#pragma once
// The change history of journal lines (and household records) that the database extension
// keeps: a line's versions, the journal of changes over a period, and the restore of a deleted
// line through the ordinary save. No widgets here.
#include <optional>
#include <QDate>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QSqlDatabase>
#include <QString>

namespace History {

inline const QString LineCaption = QStringLiteral("История");
inline const QString ChangesCaption = QStringLiteral("Журнал изменений");

struct Change {
    qlonglong id = 0;
    QDateTime at;
    QString table;  // "smena" or "fatigue"
    QString action; // "insert", "update", "delete"
    int recordId = 0;
    QDate recordDate;
    int worker = 0;
    QJsonObject oldValues; // an update: only the columns that changed
    QJsonObject newValues;
    QString role;
    QString station;
};

// A journal line's versions, newest first.
QList<Change> ofLine(QSqlDatabase db, int lineId);

// The journal of changes: changes of journal lines (and household records) dated from..to
// (both included), of the workers given (none: all) and one action (empty: all), newest
// first. A change that moved a line from one worker to another is a change of both.
struct Filter {
    QDate from;
    QDate to;
    QList<int> workers;
    QString action;
    bool householdToo = true;
};
QList<Change> changes(QSqlDatabase db, const Filter& f);

// The workers whose names hold `text` (any case), as the worker list names them; in the
// list's order.
QList<int> workersNamed(QSqlDatabase db, const QString& text);

// A journal line named as the journal shows it: "Орлов П. А., 10.12.2026, Корпус КМ-1;
// Сборка" (the line as it stands, or as it was last recorded when it is deleted); its number
// where neither is known.
QString lineTitle(QSqlDatabase db, int lineId);

// The deleted line that a line's insert brought back: the latest delete, before it, of a line
// with all the values the insert wrote (but its number, mark and entry date): a restore, or
// the same line entered again by hand. Nothing for any other change.
std::optional<int> restoredFrom(QSqlDatabase db, const Change& c);

// "добавлена", "изменена", "удалена" (a line); for the grids.
QString actionText(const QString& action);
// The changed values as "Кол-во: 5 → 6; Работник: Иванов И.И. → Петров П.П.", with names for
// the worker and the operation where the journal shows names. An insert lists the values it
// wrote, a delete those it removed.
QString describe(QSqlDatabase db, const Change& c);

// Restores a deleted journal line as a new line through the ordinary save (its checks, its
// duplicate refusal and its day hours); the restore is itself recorded. Returns the message
// that refuses it, or an empty text when the line is back.
QString restore(QSqlDatabase db, const Change& deleted);

} // namespace History
