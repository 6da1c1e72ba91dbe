/*
 * Explains each listed worker's pay for one month: every journal line and every household or
 * average-rate record with its amount, totals per kind and per day, each day's timesheet hours
 * against those sources, and the general timesheet's own totals for comparison. Money arrives from
 * the server as exact decimal text and goes into Exact, a fixed-point value held as __int128 units
 * with Scale decimals. It is rounded to kopecks only where totals are formed. read fills the Month
 * objects with four queries keyed by worker; agreementSentences and agreementText turn a finished
 * Month into Russian sentences, and statements returns those same four statements with their
 * parameters.
 */
#include "timesheets/WorkerMonth.h"

#include "db/Extension.h"
#include "db/Query.h"
#include "journal/Pricing.h"
#include "timesheets/TimesheetMonth.h"

#include <algorithm>
#include <QHash>
#include <QLocale>
#include <QSqlQuery>
#include <QStringList>

namespace WorkerMonth {

namespace {
// Ten to the power n as an integer; Exact's scaling calls it with n from 0 to Scale.
__int128 pow10(int n) {
    __int128 p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

QLocale russian() {
    return QLocale(QLocale::Russian, QLocale::Russia);
}

// "{1,2,3}": the workers as one array parameter.
QString arrayText(const QList<int>& workers) {
    QStringList parts;
    for (int w : workers)
        parts << QString::number(w);
    // An empty list gives "{}". The statements cast this text to int[] or numeric[], whichever
    // each table's key needs.
    return QLatin1Char('{') + parts.join(QLatin1Char(',')) + QLatin1Char('}');
}

// Code 0 gives no text and 1 the primer word; any other code is printed after "RAL", so 5 gives
// "RAL 5".
QString colourText(int colour) {
    if (colour == 0) return {};
    if (colour == 1) return QStringLiteral("грунт");
    return QStringLiteral("RAL %1").arg(colour);
}

// A statement whose numerics arrive as the server's exact texts.
void run(QSqlQuery& q, const QString& sql, const QMap<QString, QVariant>& params) {
    // High precision makes numeric columns arrive as the server's text instead of doubles, so
    // Exact::parse sees every digit. Forward-only is enough because each result is read once.
    q.setForwardOnly(true);
    q.setNumericalPrecisionPolicy(QSql::HighPrecision);
    execBound(q, sql, params);
}

// Every journal line of the month of these workers, with its names and its lowest norm price.
// An empty rejects or quantity count is none, as in the reports; prices and amounts as exact
// decimals (the price's decimal form).
const char* const LinesSql =
    "select s.w_id, s.id, s.data, coalesce(s.smena, 0), coalesce(i.marka, ''), coalesce(trim(v.vid), ''), "
    "o.naimen, coalesce(s.color, 0), coalesce(s.kol_vo, 0), coalesce(s.brak, 0), coalesce(s.time, 0), "
    "coalesce(s.cena, 0)::numeric::text, "
    "((coalesce(s.kol_vo, 0)-coalesce(s.brak, 0))*coalesce(s.cena, 0)::numeric)::text, "
    "(select min(n.price) from accounts_dep.norm n where n.o_id=s.o_id)::numeric::text "
    "from accounts_dep.smena s left join accounts_dep.izdel i on i.id=s.i_id "
    "left join accounts_dep.oper o on o.id=s.o_id left join accounts_dep.vid_oper v on v.id=o.vid "
    "where s.w_id=any(:ws::int[]) and s.data>=:date1 and s.data<:date2 "
    "order by s.w_id, s.data, s.smena, s.id";

// The workers' household and average-rate records, matched on id_p as numeric, each with its
// amount cnt*price as text, ordered by worker, date, kind and night flag.
const char* const RecordsSql =
    "select f.id_p::int, f.id, f.d_date, f.id_o::int, coalesce(trim(v.vid), ''), coalesce(f.i_night, 0), "
    "coalesce(f.i_holiday, 0), coalesce(f.cnt, 0), coalesce(f.price, 0)::text, "
    "(coalesce(f.cnt, 0)*coalesce(f.price, 0))::text "
    "from accounts_dep.fatigue f left join accounts_dep.vid_oper v on v.id=f.id_o "
    "where f.id_p=any(:ws::numeric[]) and f.d_date>=:date1 and f.d_date<:date2 "
    "order by f.id_p, f.d_date, f.id_o, f.i_night, f.id";

// The general timesheet's row of each worker, by the expressions of its statement for one
// person (its hours "Итого (ч.)" and money "Итого (р.)"), whether he has a timesheet row of the
// month at all, and his name.
const char* const SheetRowSql =
    "select p.id::int, "
    "coalesce((select sum(s.time) from accounts_dep.smena s where s.data<:date2 and s.data>=:date1 and "
    "s.w_id=p.id),0)+"
    "coalesce((select sum(f.cnt) from accounts_dep.fatigue f where f.d_date<:date2 and f.d_date>=:date1 and "
    "f.id_p=p.id),0) as i_time, "
    "(coalesce((select sum((s.kol_vo-s.brak)*s.cena)::numeric(10,2) from accounts_dep.smena s where "
    "s.data<:date2 and s.data>=:date1 and s.w_id=p.id),0)+ "
    "coalesce((select sum(f.cnt*f.price)::numeric(10,2) from accounts_dep.fatigue f where "
    "f.d_date<:date2 and f.d_date>=:date1 and f.id_p=p.id),0))::text as f_price, "
    "exists(select 1 from accounts_dep.h_tabel h where h.w_id=p.id and h.year=:y and h.month=:m), "
    "p.s_caption "
    "from cmn_contractor.person p where p.id=any(:ws::numeric[])";

// The timesheet's hours of each day against the journal's and the records': shift rows against
// the journal lines of their shift, household rows against the records of their kind and night
// flag, each day of the month.
QString daysSql() {
    // Builds "(1, h.d1), (2, h.d2), …, (31, h.d31)" so that the lateral values turn a timesheet
    // row's 31 day columns into one row per day; days after the month's last day (date2 minus one
    // day) are dropped. Journal lines of shift 0 take no part in the comparison. The full join
    // keeps a day found on only one side, with 0 hours on the other, so such a day counts as
    // differing.
    QString values;
    for (int d = 1; d <= 31; ++d)
        values += QStringLiteral("%1(%2, h.d%2)").arg(d > 1 ? QStringLiteral(", ") : QString()).arg(d);
    return QStringLiteral(
               "with src as (select w_id as w, smena::int as sm, 0 as kind, 0 as night, "
               "extract(day from data)::int as d, sum(coalesce(time, 0))::int as v from accounts_dep.smena "
               "where w_id=any(:ws::int[]) and data>=:date1 and data<:date2 and smena>0 "
               "group by w_id, smena, data "
               "union all select id_p::int, 0, id_o::int, coalesce(i_night, 0), "
               "extract(day from d_date)::int, sum(coalesce(cnt, 0))::int from accounts_dep.fatigue "
               "where id_p=any(:ws::numeric[]) and d_date>=:date1 and d_date<:date2 "
               "group by id_p, id_o, coalesce(i_night, 0), d_date), "
               "sheet as (select h.w_id as w, h.smena::int as sm, "
               "case when h.smena>0 then 0 else h.i_type end as kind, "
               "case when h.smena>0 then 0 else coalesce(h.i_night, 0) end as night, v.d, "
               "sum(coalesce(v.val, 0))::int as v from accounts_dep.h_tabel h "
               "cross join lateral (values %1) v(d, val) "
               "where h.w_id=any(:ws::int[]) and h.month=:m and h.year=:y "
               "and v.d<=extract(day from :date2::date-1) group by 1, 2, 3, 4, 5) "
               "select coalesce(src.w, sheet.w), coalesce(src.d, sheet.d), coalesce(sheet.v, 0), "
               "coalesce(src.v, 0) from src full join sheet on src.w=sheet.w and src.sm=sheet.sm and "
               "src.kind=sheet.kind and src.night=sheet.night and src.d=sheet.d")
        .arg(values);
}
} // namespace

// Reads an optional sign, then digits and a point, stopping at the first other character; blank
// text gives the default value. Of the digits past Scale decimals only the first is used, and it
// rounds half up by adding one unit to the magnitude, so a carry into the whole part comes out by
// itself. Fewer decimals are scaled up: "-1.5" gives -(1·10^Scale + 5·10^(Scale-1)) units.
Exact Exact::parse(const QString& input) {
    Exact e;
    const QString text = input.trimmed();
    if (text.isEmpty()) return e;
    bool negative = false;
    int i = 0;
    if (text[0] == u'-' || text[0] == u'+') {
        negative = text[0] == u'-';
        ++i;
    }
    __int128 whole = 0, fraction = 0;
    int decimals = 0;
    bool roundUp = false, point = false;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'.') {
            point = true;
            continue;
        }
        if (!c.isDigit()) break;
        const int digit = c.digitValue();
        if (!point)
            whole = whole * 10 + digit;
        else if (decimals < Scale) {
            fraction = fraction * 10 + digit;
            ++decimals;
        } else if (decimals == Scale) {
            roundUp = digit >= 5;
            ++decimals;
        }
    }
    const int kept = std::min(decimals, int(Scale));
    e.units_ = whole * pow10(Scale) + fraction * pow10(Scale - kept) + (roundUp ? 1 : 0);
    if (negative) e.units_ = -e.units_;
    return e;
}

// Rounds to kopecks, half away from zero: half a kopeck step is added to the magnitude before
// truncating to whole steps, and the sign is put back afterwards.
Exact Exact::rounded() const {
    const __int128 step = pow10(Scale - 2);
    const __int128 magnitude = units_ < 0 ? -units_ : units_;
    __int128 r = (magnitude + step / 2) / step * step;
    Exact e;
    e.units_ = units_ < 0 ? -r : r;
    return e;
}

// Formats as rubles, a point and two digits, so -1205 kopecks gives "-12.05". The sign comes from
// the rounded kopecks, so a value that rounds to zero prints without a minus.
QString Exact::text() const {
    const __int128 kopecks = rounded().units_ / pow10(Scale - 2);
    const __int128 magnitude = kopecks < 0 ? -kopecks : kopecks;
    const qlonglong rubles = qlonglong(magnitude / 100);
    const int cents = int(magnitude % 100);
    return QStringLiteral("%1%2.%3")
        .arg(kopecks < 0 ? QStringLiteral("-") : QString())
        .arg(rubles)
        .arg(cents, 2, 10, QLatin1Char('0'));
}

// Rewrites text() for display: the ruble part gets the Russian locale's digit grouping and the
// point becomes a comma, so "1234567.80" becomes 1 234 567,80 with the locale's group separator.
QString Exact::money() const {
    const QString plain = text();
    const bool negative = plain.startsWith(u'-');
    const QString digits = negative ? plain.mid(1) : plain;
    const int point = int(digits.indexOf(u'.'));
    return (negative ? QStringLiteral("-") : QString()) +
           russian().toString(digits.left(point).toLongLong()) + QLatin1Char(',') + digits.mid(point + 1);
}

QList<int> Month::differingDays() const {
    QList<int> out;
    for (const Day& d : days)
        if (d.differs) out << d.day;
    return out;
}

// Counts the journal lines and the records that carry any mark, such as a zero price or a missing
// norm.
int Month::markedLines() const {
    int n = 0;
    for (const Line& l : lines)
        if (!l.mark.isEmpty()) ++n;
    for (const Record& r : records)
        if (!r.mark.isEmpty()) ++n;
    return n;
}

// A month outside 1 to 12 gives an empty name before the year.
QString monthTitle(int month, int year) {
    return TimesheetMonth::monthNames().value(month - 1) + QLatin1Char(' ') + QString::number(year);
}

// Joins the days in the given order with commas and a final "и", then adds the month in the
// genitive, so days 3, 5 and 7 of month 2 give "3, 5 и 7 февраля". The month must be 1 to 12.
QString daysWords(const QList<int>& days, int month) {
    static const char16_t* const Genitive[] = {u"января",   u"февраля", u"марта",  u"апреля",
                                               u"мая",      u"июня",    u"июля",   u"августа",
                                               u"сентября", u"октября", u"ноября", u"декабря"};
    QStringList numbers;
    for (int d : days)
        numbers << QString::number(d);
    QString text;
    if (numbers.size() == 1)
        text = numbers.first();
    else if (!numbers.isEmpty())
        text = QStringList(numbers.mid(0, numbers.size() - 1)).join(QStringLiteral(", ")) +
               QStringLiteral(" и ") + numbers.last();
    return text + QLatin1Char(' ') + QString::fromUtf16(Genitive[(month - 1) % 12]);
}

QStringList agreementSentences(const Month& m) {
    // This explanation's own hours and money, quoted in whichever first sentence applies.
    const QString ours = QStringLiteral("%1 ч., %2 р.").arg(m.hours).arg(Exact::parse(m.money).money());
    QStringList out;
    // The first sentence reports a missing timesheet row, matching totals, or both sides' totals
    // when they differ; the second reports whether any day's timesheet hours differ.
    if (!m.listedInSheet)
        out << QStringLiteral("В общем табеле месяца строки работника нет (нет строки табеля); здесь: %1")
                   .arg(ours);
    else if (m.agreesWithSheet())
        out << QStringLiteral("Итоги совпадают с общим табелем: %1").arg(ours);
    else
        out << QStringLiteral("Итоги расходятся с общим табелем: в табеле %1 ч., %2 р.; здесь %3")
                   .arg(m.sheetHours)
                   .arg(Exact::parse(m.sheetMoney).money(), ours);
    const QList<int> days = m.differingDays();
    if (days.isEmpty())
        out << QStringLiteral("Часы табеля по дням совпадают с журналом.");
    else
        out << QStringLiteral("Часы табеля расходятся с журналом и хоз. работами: %1.")
                   .arg(daysWords(days, m.month));
    return out;
}

QString agreementText(const Month& m) {
    return agreementSentences(m).join(u' ');
}

// Makes one Month for each distinct worker, in the given order, then runs four queries over all of
// them at once. Each result row is routed to its Month by worker number, and rows of workers not
// in the list are skipped. The month must be one that QDate accepts, since the day list follows
// its length.
QList<Month> read(QSqlDatabase db, const QList<int>& workers, int month, int year) {
    QList<Month> out;
    QHash<int, int> at; // worker -> index in out
    const QDate first(year, month, 1);
    for (int w : workers) {
        // A repeated worker is skipped, so each worker gets one Month; at maps the worker to its
        // index in out.
        if (at.contains(w)) continue;
        at.insert(w, int(out.size()));
        Month m;
        m.worker = w;
        // A placeholder name, kept until the person row supplies a non-blank one.
        m.name = QStringLiteral("№ %1").arg(w);
        m.month = month;
        m.year = year;
        m.piecework.name = QStringLiteral("Сделка");
        m.household.name = QStringLiteral("Хоз. работы");
        m.averageRate.name = QStringLiteral("Ср. сдельная");
        for (int d = 1; d <= first.daysInMonth(); ++d) {
            Day day;
            day.day = d;
            day.dayOff = TimesheetMonth::isWeekend(year, month, d);
            m.days << day;
        }
        out << m;
    }
    // With no workers, no query is run at all.
    if (out.isEmpty()) return out;
    QMap<QString, QVariant> params = TimesheetMonth::monthParams(month, year);
    params.insert(QStringLiteral("ws"), arrayText(workers));
    auto monthOf = [&](const QVariant& worker) -> Month* {
        const auto it = at.constFind(worker.toInt());
        return it == at.constEnd() ? nullptr : &out[*it];
    };

    {
        QSqlQuery q(db);
        run(q, QString::fromUtf8(LinesSql), params);
        while (q.next()) {
            Month* of = monthOf(q.value(0));
            if (!of) continue;
            Month& m = *of;
            Line l;
            l.id = q.value(1).toLongLong();
            l.date = q.value(2).toDate();
            l.shift = q.value(3).toInt();
            l.product = q.value(4).toString();
            l.operation = q.value(5).toString();
            // A non-null 0 in this column counts as finished products; null or any other value
            // counts as blanks.
            l.kind = q.value(6).toInt() == 0 && !q.value(6).isNull() ? QStringLiteral("Готовая продукция")
                                                                     : QStringLiteral("Заготовки");
            l.colour = colourText(q.value(7).toInt());
            l.pieces = q.value(8).toLongLong();
            l.rejects = q.value(9).toLongLong();
            l.hours = q.value(10).toInt();
            l.price = q.value(11).toString();
            l.amount = Exact::parse(q.value(12).toString());
            l.lowestNorm = q.value(13).toString();
            // The price as a double feeds only the surcharge words; amounts and totals stay exact
            // decimals.
            const double price = l.price.toDouble();
            QStringList marks;
            if (Exact::parse(l.price).isZero()) marks << QStringLiteral("цена 0");
            // A missing lowest norm arrives as null and reads as empty text, so the line is marked
            // instead of getting surcharge words.
            if (l.lowestNorm.isEmpty())
                marks << QStringLiteral("нет норматива");
            else
                l.surcharges = Pricing::surchargeWords(price, l.lowestNorm.toDouble());
            l.mark = marks.join(QStringLiteral(", "));
            m.piecework.hours += l.hours;
            m.piecework.money += l.amount;
            ++m.piecework.count;
            // The statement's date range keeps every line inside the month, so the day minus one
            // is a valid index into days.
            Day& day = m.days[l.date.day() - 1];
            day.hours += l.hours;
            day.money += l.amount;
            m.lines << l;
        }
    }
    {
        QSqlQuery q(db);
        run(q, QString::fromUtf8(RecordsSql), params);
        while (q.next()) {
            Month* of = monthOf(q.value(0));
            if (!of) continue;
            Month& m = *of;
            Record r;
            r.id = q.value(1).toLongLong();
            r.date = q.value(2).toDate();
            r.kind = q.value(3).toInt();
            r.kindName = q.value(4).toString();
            // Kinds 7777 and 7778 get fixed names in place of the operation's name.
            if (r.kind == 7777) r.kindName = QStringLiteral("хоз. работы");
            if (r.kind == 7778) r.kindName = QStringLiteral("ср. сдельная");
            r.night = q.value(5).toInt() != 0;
            r.dayOff = q.value(6).toInt() != 0;
            r.hours = q.value(7).toInt();
            r.price = q.value(8).toString();
            r.amount = Exact::parse(q.value(9).toString());
            if (Exact::parse(r.price).isZero()) r.mark = QStringLiteral("цена 0");
            // Kind 7778 adds to the average piece rate; every other kind, 7777 included, adds to
            // household works.
            KindTotal& kind = r.kind == 7778 ? m.averageRate : m.household;
            kind.hours += r.hours;
            kind.money += r.amount;
            ++kind.count;
            Day& day = m.days[r.date.day() - 1];
            day.hours += r.hours;
            day.money += r.amount;
            m.records << r;
        }
    }
    {
        QSqlQuery q(db);
        run(q, daysSql(), params);
        while (q.next()) {
            Month* of = monthOf(q.value(0));
            if (!of) continue;
            Month& m = *of;
            const int d = q.value(1).toInt();
            // Days outside the month are ignored. Several grouped rows can fall on one day, and a
            // mismatch in any of them marks the day.
            if (d < 1 || d > m.days.size()) continue;
            Day& day = m.days[d - 1];
            day.timesheetHours += q.value(2).toInt();
            if (q.value(2).toInt() != q.value(3).toInt()) day.differs = true;
        }
    }
    {
        QSqlQuery q(db);
        run(q, QString::fromUtf8(SheetRowSql), params);
        while (q.next()) {
            Month* of = monthOf(q.value(0));
            if (!of) continue;
            Month& m = *of;
            m.sheetHours = q.value(1).toLongLong();
            m.sheetMoney = Exact::parse(q.value(2).toString()).text();
            m.listedInSheet = q.value(3).toBool();
            // The person's caption replaces the placeholder only when it is not blank.
            if (!q.value(4).toString().trimmed().isEmpty()) m.name = q.value(4).toString().trimmed();
        }
    }
    QString closed;
    // Every Month gets the same closed-month text, with its "nothing was recorded" sentence
    // removed.
    if (const auto c = Extension::closedMonthOf(db, first))
        closed = Extension::closedMessage(*c).remove(QStringLiteral(" Ничего не записано."));
    for (Month& m : out) {
        m.closed = closed;
        // Hours add all three kinds. For the money below: piecework 0.005 rounds to 0.01, and
        // household 0.004 plus average 0.004 rounds to 0.01, giving 0.02, where rounding the sum
        // 0.013 once would give 0.01.
        m.hours = m.piecework.hours + m.household.hours + m.averageRate.hours;
        // Each source rounded once, then added: as the general timesheet adds them.
        m.money = (m.piecework.money.rounded() + (m.household.money + m.averageRate.money).rounded()).text();
        // A worker without a person row has no sheet money, so the default Exact's text is used
        // and sheetMoney is never empty.
        if (m.sheetMoney.isEmpty()) m.sheetMoney = Exact().text();
    }
    return out;
}

// read's four statements, in its order, all with the same month parameters and worker array.
QList<QPair<QString, QMap<QString, QVariant>>> statements(const QList<int>& workers, int month, int year) {
    QMap<QString, QVariant> params = TimesheetMonth::monthParams(month, year);
    params.insert(QStringLiteral("ws"), arrayText(workers));
    return {{QString::fromUtf8(LinesSql), params},
            {QString::fromUtf8(RecordsSql), params},
            {daysSql(), params},
            {QString::fromUtf8(SheetRowSql), params}};
}

// One worker's Month; with a single worker the list form returns exactly one entry.
Month read(QSqlDatabase db, int worker, int month, int year) {
    return read(db, QList<int>{worker}, month, year).value(0);
}

} // namespace WorkerMonth
