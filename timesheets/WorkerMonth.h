#pragma once
// A worker's month explained: every journal line and household record of the month with its
// price and amount, the subtotals by kind and by day, the month's hours and money, the days
// whose timesheet hours differ from the journal and the records, and the general timesheet's
// row read by its own expressions to compare with. Read-only; no widgets here.
//
// Money is exact: a line's amount is the journal's ((quantity - rejects) × price, rounded to
// kopecks where it is shown), every sum is a sum of exact decimals rounded once. The month's
// money is the journal's sum and the household records' sum, each rounded once, added: the
// general timesheet adds them the same way, so the two agree to the kopeck.
#include <QDate>
#include <QList>
#include <QMap>
#include <QPair>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace WorkerMonth {

// An exact decimal: units of 10^-15, enough for a price's decimal form times a quantity.
class Exact {
public:
    static constexpr int Scale = 15;
    Exact() = default;
    // The server's decimal text ("12.5", "-0.125"); an empty text is 0.
    static Exact parse(const QString& text);
    Exact& operator+=(const Exact& o) {
        units_ += o.units_;
        return *this;
    }
    friend Exact operator+(Exact a, const Exact& b) { return a += b; }
    bool operator==(const Exact& o) const { return units_ == o.units_; }
    bool isZero() const { return units_ == 0; }
    // Rounded once, half away from zero, to kopecks.
    Exact rounded() const;
    // "1234.56": two decimals, a point, no groups.
    QString text() const;
    // "1 234,56": as the program shows money.
    QString money() const;

private:
    __int128 units_ = 0;
};

struct Line {
    qlonglong id = 0;
    QDate date;
    int shift = 0;
    QString product;   // the product's brand
    QString operation; // the operation kind
    QString kind;      // "Готовая продукция" / "Заготовки"
    QString colour;    // "", "грунт", "RAL 3020"
    qlonglong pieces = 0;
    qlonglong rejects = 0;
    int hours = 0;
    QString price;      // the line's price as the server writes it
    QString lowestNorm; // the operation's lowest norm price; empty without a norm
    QString surcharges; // "выходной ×2, 3 смена ×1,2", "без надбавок", "×1,75 к норме"
    Exact amount; // exact, not rounded
    // Why the line is marked: "цена 0", "нет норматива"; empty for an ordinary line.
    QString mark;
};

struct Record {
    qlonglong id = 0;
    QDate date;
    int kind = 0;     // 7777 household works, 7778 average piece rate
    QString kindName; // "хоз. работы", "ср. сдельная"
    bool night = false;
    bool dayOff = false;
    int hours = 0;
    QString price;
    Exact amount;
    QString mark; // "цена 0" for a record not priced yet
};

// A day of the month: what the journal and the records give, and what the timesheet holds.
struct Day {
    int day = 0;
    int hours = 0;          // journal lines and household records
    int timesheetHours = 0; // the worker's timesheet rows, every shift and kind
    Exact money;            // exact
    bool dayOff = false;    // Saturday or Sunday
    bool differs = false;   // some shift or kind of the day differs between timesheet and sources
};

struct KindTotal {
    QString name; // "Сделка", "Хоз. работы", "Ср. сдельная"
    int hours = 0;
    Exact money; // exact
    int count = 0;
};

struct Month {
    int worker = 0;
    QString name; // the worker's name, his number where no person has it
    int month = 0;
    int year = 0;
    QList<Line> lines;     // by date, shift, entry
    QList<Record> records; // by date, kind, night flag
    QList<Day> days;       // every day of the month
    KindTotal piecework, household, averageRate;
    int hours = 0;
    QString money; // journal sum rounded + records sum rounded, "1234.56"
    // The general timesheet's row by its own expressions: "Итого (ч.)" and "Итого (р.)".
    qlonglong sheetHours = 0;
    QString sheetMoney;         // "1234.56"
    bool listedInSheet = false; // the worker has a timesheet row of the month
    // Set when the month is closed: who closed it, when.
    QString closed;

    bool agreesWithSheet() const { return sheetHours == hours && sheetMoney == money; }
    QList<int> differingDays() const;
    int markedLines() const;
};

QString monthTitle(int month, int year); // "Март 2026"
// The month's words under the lists: "Итоги совпадают с общим табелем: 168 ч., 12 345,67 р." or
// what differs, then the days whose timesheet differs from the journal, named.
QString agreementText(const Month& m);
// The same, a sentence an item (the printed page puts each on a line of its own).
QStringList agreementSentences(const Month& m);
// "3, 17 и 24 марта": the days named as the timesheet by time marks them.
QString daysWords(const QList<int>& days, int month);

// The months of these workers (in this order; unknown numbers give a month with no lines).
QList<Month> read(QSqlDatabase db, const QList<int>& workers, int month, int year);
Month read(QSqlDatabase db, int worker, int month, int year);
// The statements read() runs, with their parameters for these workers and month (for the
// benchmark's comparison with the server's own time).
QList<QPair<QString, QMap<QString, QVariant>>> statements(const QList<int>& workers, int month, int year);

} // namespace WorkerMonth
