/*
 * Turns one worker's month into pages of a report page model: a heading, a bar strip of the
 * month's days, tables of journal lines and records, a by-day table in three blocks, totals by
 * kind, and sentences comparing the month with the timesheet. Writer holds a vertical cursor `y`
 * in mm on the model's last page. It starts a new page when a row would reach the footer, and
 * repeats the current table's column titles there. Once all of a worker's pages exist, it stamps
 * the "лист i из n" footers. allWorkers wraps appendPages in a layout step that reads workers in
 * chunks and lays out one month per call. exportWorkbook writes the same lists cell by cell into a
 * workbook.
 */
#include "timesheets/WorkerMonthSheet.h"

#include "db/DbError.h"
#include "journal/Pricing.h"
#include "spreadsheet/ExcelExport.h"

#include <algorithm>
#include <deque>
#include <QLocale>

using namespace report;
using WorkerMonth::Exact;
using WorkerMonth::Month;

namespace WorkerMonthSheet {

namespace {
// Bar, ground and rule colours, shared by the page tables and the strip's legend so that each
// swatch matches what it names.
const QColor HoursBar{86, 156, 86};
const QColor MoneyBar{78, 110, 190};
const QColor DayOffGround{232, 232, 232};
const QColor DiffersGround{255, 196, 196};
const QColor DiffersRule{200, 0, 0};
const QColor HeaderGround{228, 228, 228};
const QColor MarkedGround{255, 232, 232};
const QColor TotalGround{239, 239, 239};
const QColor Rule{160, 160, 160};

// Page geometry in mm for A4 portrait: Width is 210 − 2·10 = 190, the sum of every table's column
// widths below.
constexpr double Margin = 10;
constexpr double PageWidth = 210;
constexpr double PageHeight = 297;
constexpr double Width = PageWidth - 2 * Margin;
// The footer rule sits at 297 − 10 − 4 = 283 mm, and the footer text goes in the 3.5 mm beneath
// it.
constexpr double FooterTop = PageHeight - Margin - 4;
constexpr double RowHeight = 3.9;

// Whole numbers with the Russian locale's digit grouping, used for pieces and rejects.
QString number(qlonglong n) {
    return QLocale(QLocale::Russian, QLocale::Russia).toString(n);
}
// A price as the lists show it: the line's own decimals, at least two, with a comma.
QString priceText(const QString& price) {
    // Worked: "12.5" becomes "12.50" then "12,50"; "7" becomes "7.00" then "7,00"; "3.1250" drops
    // one zero to "3,125"; "3.1200" stops at "3,12".
    QString p = price;
    if (!p.contains(u'.')) p += QStringLiteral(".00");
    while (p.size() - p.indexOf(u'.') - 1 < 2)
        p += u'0';
    // Trailing zeros past the kopecks say nothing.
    while (p.size() - p.indexOf(u'.') - 1 > 2 && p.endsWith(u'0'))
        p.chop(1);
    return p.replace(u'.', u',');
}

// Places texts, fills and rules on the pages of one worker, starting a new page where a row
// does not fit.
class Writer {
public:
    // firstPage_ is the model's page count before this worker, so the continuation check, footers
    // and pages() count only this worker's pages when many workers share one model.
    Writer(const Month& m, PageModel& model, const TextMeasurer& measurer)
        : m_(m), model_(model), measurer_(measurer), firstPage_(model.pageCount()) {}

    Page& page() { return model_.pages.back(); }
    double y = 0;

    // After the new page exists, pageCount − firstPage_ is its 1-based number within this worker.
    // Only page 2 onward gets the continuation line and the repeated table header.
    void newPage() {
        model_.pages.emplace_back();
        y = Margin;
        if (model_.pageCount() - firstPage_ > 1) {
            text({Margin, y, Width, 5},
                 QStringLiteral("%1, таб. № %2, %3 (продолжение)")
                     .arg(m_.name)
                     .arg(m_.worker)
                     .arg(WorkerMonth::monthTitle(m_.month, m_.year)),
                 body(9, true), Align::Left, QStringLiteral("heading"), QStringLiteral("continued"));
            y += 7;
            // The repeated header's own row() calls need() at y = Margin + 7, which fits, so it
            // cannot start yet another page.
            if (repeatHeader_) repeatHeader_();
        }
    }
    // Room for `height` mm on this page, else a new page.
    void need(double height) {
        // Also forces the worker's first page if none exists yet. Worked: y = 279.5 with a 3.9 mm
        // row reaches 283.4, past 282, so the row moves to a new page.
        if (model_.pageCount() == firstPage_ || y + height > FooterTop - 1) newPage();
    }
    void text(const QRectF& r, const QString& t, const Font& font, Align align, const QString& band,
              const QString& item) {
        textOn(page(), r, t, font, align, band, item);
    }
    void textOn(Page& target, const QRectF& r, const QString& t, const Font& font, Align align,
                const QString& band, const QString& item) {
        // Empty texts add no element, so blank cells cost nothing on the page.
        if (t.isEmpty()) return;
        TextElement e;
        // Insets the text 0.4 mm from each side of its cell, so adjacent columns never touch.
        e.rect = r.adjusted(0.4, 0, -0.4, 0);
        e.text = t;
        e.font = font;
        e.align = align;
        e.advance = measurer_.width(t, font);
        // Text wider than its box is squeezed instead of clipped. Worked: a 13.2 mm box and a 16.5
        // mm advance give stretch 0.8. A zero advance is never divided.
        if (e.advance > e.rect.width() && e.advance > 0) e.stretch = e.rect.width() / e.advance;
        e.band = band;
        e.item = item;
        target.texts.push_back(e);
    }
    void fill(const QRectF& r, const QColor& c) { page().fills.push_back({r, c}); }
    void rule(double x1, double y1, double x2, double y2, const QColor& c = Rule, double width = 0.15) {
        ruleOn(page(), x1, y1, x2, y2, c, width);
    }
    static void ruleOn(Page& target, double x1, double y1, double x2, double y2, const QColor& c,
                       double width) {
        LineElement l;
        l.line = QLineF(x1, y1, x2, y2);
        l.color = c;
        l.width = width;
        target.lines.push_back(l);
    }
    // Records a band of `height` mm starting at the cursor, across the full printable width.
    void band(const QString& name, BandKind kind, double height) {
        page().bands.push_back({name, kind, QRectF(Margin, y, Width, height), -1});
    }

    struct Column {
        QString item;
        QString title;
        double width;
        Align align;
    };
    // One row of a table: the cells at the columns' places, on `ground` if given.
    void row(const QList<Column>& columns, const QStringList& cells, const QString& band, const Font& font,
             const QColor& ground = {}) {
        // Reserves room before the band and ground are placed, so a row never straddles a page
        // break.
        need(RowHeight);
        this->band(band, BandKind::Detail, RowHeight);
        // A default QColor is invalid, so rows without a ground get no fill.
        if (ground.isValid()) fill({Margin, y, Width, RowHeight}, ground);
        double x = Margin;
        for (int i = 0; i < columns.size(); ++i) {
            // cells.value(i) yields an empty string past the list's end, so a shorter cell list
            // leaves its trailing columns blank.
            text({x, y, columns[i].width, RowHeight}, cells.value(i), font, columns[i].align, band,
                 columns[i].item);
            x += columns[i].width;
        }
        // Each row ends with a thin rule along its bottom edge, and the cursor then moves one row
        // down.
        rule(Margin, y + RowHeight, Margin + Width, y + RowHeight);
        y += RowHeight;
    }
    void header(const QList<Column>& columns, const QString& band) {
        QStringList titles;
        for (const Column& c : columns)
            titles << c.title;
        row(columns, titles, band, body(7, true), HeaderGround);
    }
    // A table's heading and column titles, repeated at the top of every page the table runs on.
    void startTable(const QString& title, const QString& band, const QList<Column>& columns) {
        // 16.7 mm keeps the title (5.5), the header (3.9) and at least one data row together, so a
        // title never ends a page alone.
        need(RowHeight * 3 + 5);
        text({Margin, y, Width, 5}, title, body(9, true), Align::Left, band, QStringLiteral("title"));
        y += 5.5;
        header(columns, band + QStringLiteral("Header"));
        // Set only after the first header is drawn, so that header is not doubled. The lambda
        // copies the columns and band but captures this, so it must not outlive the Writer.
        repeatHeader_ = [this, columns, band] { header(columns, band + QStringLiteral("Header")); };
    }
    void endTable() {
        // Cleared so that page breaks in later parts, such as the kind totals or the agreement
        // lines, repeat no stale table header.
        repeatHeader_ = nullptr;
        y += 2.5;
    }
    // Must run after the worker's last page is added, because the "из N" total is only known then.
    // A page added later would get no footer.
    void footers() {
        const int count = model_.pageCount() - firstPage_;
        for (int i = 0; i < count; ++i) {
            Page& p = model_.pages[std::size_t(firstPage_ + i)];
            textOn(p, {Margin, FooterTop + 0.5, Width, 3.5},
                   QStringLiteral("%1, таб. № %2, %3 — лист %4 из %5")
                       .arg(m_.name)
                       .arg(m_.worker)
                       .arg(WorkerMonth::monthTitle(m_.month, m_.year))
                       .arg(i + 1)
                       .arg(count),
                   body(7), Align::Right, QStringLiteral("pageFooter"), QStringLiteral("sheet"));
            // Each footer gets a black rule across the width at FooterTop, above the page number
            // text.
            ruleOn(p, Margin, FooterTop, Margin + Width, FooterTop, Qt::black, 0.2);
        }
    }
    int pages() const { return model_.pageCount() - firstPage_; }

private:
    const Month& m_;
    PageModel& model_;
    const TextMeasurer& measurer_;
    // Index of this worker's first page in model_.pages.
    int firstPage_;
    // Redraws the current table's column titles on continuation pages. It stays empty outside
    // startTable/endTable.
    std::function<void()> repeatHeader_;
};

// Amounts on the page are rounded before formatting.
QString lineAmount(const Exact& e) {
    return e.rounded().money();
}
} // namespace

void drawStrip(const Month& m, const QRectF& area, Page& page, const TextMeasurer& measurer) {
    const int days = int(m.days.size());
    // Returns before cw divides by the day count.
    if (days == 0) return;
    auto text = [&](const QRectF& r, const QString& t, const Font& f, Align a, const QString& item) {
        TextElement e;
        e.rect = r;
        e.text = t;
        e.font = f;
        e.align = a;
        e.advance = measurer.width(t, f);
        if (e.advance > r.width() && e.advance > 0) e.stretch = r.width() / e.advance;
        e.band = QStringLiteral("strip");
        e.item = item;
        page.texts.push_back(e);
    };
    auto rule = [&](QLineF l, const QColor& c, double w) {
        LineElement e;
        e.line = l;
        e.color = c;
        e.width = w;
        page.lines.push_back(e);
    };
    page.bands.push_back({QStringLiteral("strip"), BandKind::ReportHeader, area, -1});
    int maxHours = 0;
    Exact maxMoney;
    double maxMoneyValue = 0;
    for (const WorkerMonth::Day& d : m.days) {
        // The hour scale covers both journal and timesheet hours, so a day's journal bar can stay
        // below full height when the timesheet reports more.
        maxHours = std::max(maxHours, std::max(d.hours, d.timesheetHours));
        // Money is compared as a double parsed from the rounded text. The Exact value of the
        // largest day is kept separately for the title.
        const double v = d.money.rounded().text().toDouble();
        if (v > maxMoneyValue) {
            maxMoneyValue = v;
            maxMoney = d.money;
        }
    }
    // Vertical bands in mm from the top: title, value labels above the bars, the bars down to the
    // baseline, day numbers, legend. With StripHeight 36 the bar zone is 36 − 6.6 − 7.2 = 22.2 mm.
    const double titleH = 4, numberH = 3.6, legendH = 3.6, valueH = 2.6;
    const double top = area.top() + titleH + valueH;
    const double baseline = area.bottom() - numberH - legendH;
    // The bar zone is kept at least 1 mm, so bar heights never go negative in a short area.
    const double barZone = std::max(1.0, baseline - top);
    // Worked: 190 mm over 31 days gives columns of about 6.13 mm. Each day's two bars are then
    // (6.13 − 1.2) / 2 ≈ 2.46 mm wide, with 0.4 mm gaps.
    const double cw = area.width() / days;
    text({area.left(), area.top(), area.width(), titleH},
         QStringLiteral("Часы и заработок по дням (наибольшие: %1 ч., %2 р. в день)")
             .arg(maxHours)
             .arg(maxMoney.rounded().money()),
         body(7, true), Align::Left, QStringLiteral("title"));
    for (int i = 0; i < days; ++i) {
        const WorkerMonth::Day& d = m.days[i];
        const double x = area.left() + i * cw;
        // Each day's column runs from the top of the value labels down through the day number. It
        // carries the day-off ground and the red frame.
        const QRectF column(x, top - valueH, cw, baseline - top + valueH + numberH);
        if (d.dayOff) page.fills.push_back({column, DayOffGround});
        if (d.differs) page.fills.push_back({QRectF(x, baseline, cw, numberH), DiffersGround});
        const double bw = std::max(0.4, (cw - 1.2) / 2);
        if (maxHours > 0 && d.hours > 0) {
            // Worked: 8 hours against a busiest day of 12 gives 22.2 · 8 / 12 = 14.8 mm, drawn
            // upward from the baseline.
            const double h = barZone * d.hours / maxHours;
            page.fills.push_back({QRectF(x + 0.4, baseline - h, bw, h), HoursBar});
        }
        const double money = d.money.rounded().text().toDouble();
        if (maxMoneyValue > 0 && money > 0) {
            const double h = barZone * money / maxMoneyValue;
            // The money bar sits right of the hours bar, offset by one bar width plus a second 0.4
            // mm gap.
            page.fills.push_back({QRectF(x + 0.4 + bw + 0.4, baseline - h, bw, h), MoneyBar});
        }
        if (d.hours > 0)
            text({x, top - valueH - 0.2, cw, valueH}, QString::number(d.hours), body(5), Align::Centre,
                 QStringLiteral("hours"));
        Font f = body(6, d.differs);
        text({x, baseline, cw, numberH}, QString::number(d.day), f, Align::Centre, QStringLiteral("day"));
        if (d.differs) {
            const QRectF box = column;
            rule({box.topLeft(), box.topRight()}, DiffersRule, 0.35);
            rule({box.bottomLeft(), box.bottomRight()}, DiffersRule, 0.35);
            rule({box.topLeft(), box.bottomLeft()}, DiffersRule, 0.35);
            rule({box.topRight(), box.bottomRight()}, DiffersRule, 0.35);
        }
    }
    rule({QPointF(area.left(), baseline), QPointF(area.right(), baseline)}, Qt::black, 0.2);
    // The legend.
    const double ly = area.bottom() - legendH + 0.4;
    double lx = area.left();
    // Each legend entry is a 2.4 × 2.2 mm swatch and its measured label, and lx advances past both
    // so that the entries run left to right on one line.
    auto legend = [&](const QColor& c, const QString& t) {
        page.fills.push_back({QRectF(lx, ly + 0.6, 2.4, 2.2), c});
        lx += 3;
        const Font f = body(6);
        const double w = measurer.width(t, f) + 1;
        text({lx, ly, w, legendH - 0.4}, t, f, Align::Left, QStringLiteral("legend"));
        lx += w + 3;
    };
    legend(HoursBar, QStringLiteral("часы"));
    legend(MoneyBar, QStringLiteral("заработок"));
    legend(DayOffGround, QStringLiteral("выходные"));
    legend(DiffersGround, QStringLiteral("табель расходится с журналом"));
}

int appendPages(const Month& m, PageModel& model, const TextMeasurer& measurer) {
    // Every worker's call sets the same portrait page and margin on the shared model.
    model.setup.orientation = QPageLayout::Portrait;
    model.setup.margin = Margin;
    Writer w(m, model, measurer);
    // The first page is opened directly, because the heading and strip are placed without need().
    w.newPage();
    // Heading.
    w.band(QStringLiteral("heading"), BandKind::ReportHeader, 13);
    w.text({Margin, w.y, Width, 6},
           QStringLiteral("%1: %2").arg(Caption, WorkerMonth::monthTitle(m.month, m.year)), heading(12, true),
           Align::Left, QStringLiteral("heading"), QStringLiteral("month"));
    w.y += 6.5;
    w.text({Margin, w.y, Width * 0.7, 5}, QStringLiteral("%1, таб. № %2").arg(m.name).arg(m.worker),
           heading(10, true), Align::Left, QStringLiteral("heading"), QStringLiteral("worker"));
    if (!m.closed.isEmpty())
        w.text({Margin + Width * 0.5, w.y, Width * 0.5, 5}, m.closed, body(7), Align::Right,
               QStringLiteral("heading"), QStringLiteral("closed"));
    w.y += 6.5;
    // The strip is drawn straight onto the first page, below the 13 mm heading band, which always
    // leaves it room.
    drawStrip(m, QRectF(Margin, w.y, Width, StripHeight), w.page(), measurer);
    w.y += StripHeight + 3;

    using Column = Writer::Column;
    // Widths sum to 190 mm, the full printable width. The same holds for the record, day (3 ×
    // 63.33) and kind tables.
    const QList<Column> lineColumns{
        {QStringLiteral("date"), QStringLiteral("Дата"), 14, Align::Left},
        {QStringLiteral("shift"), QStringLiteral("См."), 7, Align::Centre},
        {QStringLiteral("product"), QStringLiteral("Изделие"), 25, Align::Left},
        {QStringLiteral("operation"), QStringLiteral("Операция"), 26, Align::Left},
        {QStringLiteral("kind"), QStringLiteral("Вид"), 22, Align::Left},
        {QStringLiteral("colour"), QStringLiteral("Цвет"), 11, Align::Left},
        {QStringLiteral("pieces"), QStringLiteral("Шт."), 10, Align::Right},
        {QStringLiteral("rejects"), QStringLiteral("Брак"), 8, Align::Right},
        {QStringLiteral("hours"), QStringLiteral("Ч."), 7, Align::Right},
        {QStringLiteral("price"), QStringLiteral("Цена"), 14, Align::Right},
        {QStringLiteral("surcharges"), QStringLiteral("Надбавки"), 28, Align::Left},
        {QStringLiteral("amount"), QStringLiteral("Сумма"), 18, Align::Right}};
    w.startTable(QStringLiteral("Строки журнала: %1").arg(m.lines.size()), QStringLiteral("line"),
                 lineColumns);
    for (const WorkerMonth::Line& l : m.lines) {
        // Shift 4 is shown as "пер." and any other shift as its number.
        const QString shift = l.shift == 4 ? QStringLiteral("пер.") : QString::number(l.shift);
        // The mark comes first and the surcharges follow after "; ". Either one alone is shown as
        // it is.
        const QString surcharges = l.mark.isEmpty() ? l.surcharges
                                   : l.surcharges.isEmpty()
                                       ? l.mark
                                       : QStringLiteral("%1; %2").arg(l.mark, l.surcharges);
        w.row(lineColumns,
              {l.date.toString(QStringLiteral("dd.MM.yyyy")), shift, l.product, l.operation, l.kind, l.colour,
               number(l.pieces), l.rejects ? number(l.rejects) : QString(), QString::number(l.hours),
               priceText(l.price), surcharges, lineAmount(l.amount)},
              QStringLiteral("line"), body(7), l.mark.isEmpty() ? QColor() : MarkedGround);
    }
    w.endTable();

    const QList<Column> recordColumns{
        {QStringLiteral("date"), QStringLiteral("Дата"), 14, Align::Left},
        {QStringLiteral("kind"), QStringLiteral("Вид работ"), 32, Align::Left},
        {QStringLiteral("night"), QStringLiteral("Дн./ноч."), 14, Align::Centre},
        {QStringLiteral("dayOff"), QStringLiteral("Вых."), 10, Align::Centre},
        {QStringLiteral("hours"), QStringLiteral("Ч."), 10, Align::Right},
        {QStringLiteral("price"), QStringLiteral("Цена"), 18, Align::Right},
        {QStringLiteral("amount"), QStringLiteral("Сумма"), 20, Align::Right},
        {QStringLiteral("mark"), QString(), 72, Align::Left}};
    w.startTable(QStringLiteral("Хоз. работы и среднесдельная: %1").arg(m.records.size()),
                 QStringLiteral("record"), recordColumns);
    for (const WorkerMonth::Record& r : m.records)
        w.row(recordColumns,
              {r.date.toString(QStringLiteral("dd.MM.yyyy")), r.kindName,
               r.night ? QStringLiteral("ноч.") : QStringLiteral("дн."),
               r.dayOff ? QStringLiteral("+") : QString(), QString::number(r.hours), priceText(r.price),
               lineAmount(r.amount), r.mark},
              QStringLiteral("record"), body(7), r.mark.isEmpty() ? QColor() : MarkedGround);
    w.endTable();

    // By day, in three blocks side by side.
    const QList<Column> dayColumns{{QStringLiteral("day"), QStringLiteral("День"), 12, Align::Left},
                                   {QStringLiteral("hours"), QStringLiteral("Ч."), 9, Align::Right},
                                   {QStringLiteral("sheet"), QStringLiteral("Табель"), 12, Align::Right},
                                   {QStringLiteral("money"), QStringLiteral("Сумма"), 21, Align::Right},
                                   {QStringLiteral("mark"), QString(), 9.33, Align::Centre}};
    // The day table is one five-column group repeated three times across the page.
    QList<Column> three;
    for (int b = 0; b < 3; ++b)
        three << dayColumns;
    // Rows per block round up. Worked: 31 days give 11 rows, so the blocks hold days 1–11, 12–22
    // and 23–31.
    const int perBlock = int((m.days.size() + 2) / 3);
    w.startTable(QStringLiteral("По дням"), QStringLiteral("day"), three);
    for (int r = 0; r < perBlock; ++r) {
        QStringList cells;
        for (int b = 0; b < 3; ++b) {
            const int i = b * perBlock + r;
            // Indexes grow with b, so once one block runs out, every later block in the row does
            // too. Stopping here leaves those cells blank through row().
            if (i >= m.days.size()) break;
            const WorkerMonth::Day& d = m.days[i];
            const QString day =
                QStringLiteral("%1%2").arg(d.day).arg(d.dayOff ? QStringLiteral(" вых.") : QString());
            cells << day << (d.hours ? QString::number(d.hours) : QString())
                  << (d.timesheetHours ? QString::number(d.timesheetHours) : QString())
                  << (d.money.isZero() ? QString() : d.money.rounded().money())
                  << (d.differs ? QStringLiteral("≠") : QString());
        }
        w.row(three, cells, QStringLiteral("day"), body(7));
    }
    w.endTable();

    // By kind and the month.
    const QList<Column> kindColumns{{QStringLiteral("kind"), QStringLiteral("Итоги"), 60, Align::Left},
                                    {QStringLiteral("count"), QStringLiteral("Строк"), 20, Align::Right},
                                    {QStringLiteral("hours"), QStringLiteral("Часы"), 20, Align::Right},
                                    {QStringLiteral("money"), QStringLiteral("Сумма, р."), 30, Align::Right},
                                    {QString(), QString(), 60, Align::Left}};
    // Without startTable this part has no title or repeated header. Reserving 35.4 mm keeps the
    // header, the three kinds, the total and the first agreement lines together.
    w.need(RowHeight * 6 + 12);
    w.header(kindColumns, QStringLiteral("kindHeader"));
    for (const WorkerMonth::KindTotal* k : {&m.piecework, &m.household, &m.averageRate})
        w.row(kindColumns,
              {k->name, QString::number(k->count), QString::number(k->hours), k->money.rounded().money()},
              QStringLiteral("kind"), body(7.5));
    // The month's row count is lines plus records. Its money comes from parsing m.money, not from
    // summing the kind rows.
    w.row(kindColumns,
          {QStringLiteral("Итого за месяц"), QString::number(m.lines.size() + m.records.size()),
           QString::number(m.hours), Exact::parse(m.money).money()},
          QStringLiteral("total"), body(8.5, true), TotalGround);
    w.y += 1.5;
    // The agreement with the general timesheet, a sentence a line.
    for (const QString& s : WorkerMonth::agreementSentences(m)) {
        w.need(4.2);
        w.band(QStringLiteral("agreement"), BandKind::ReportFooter, 4.2);
        // Every sentence is bold when the month's totals disagree with the timesheet or any single
        // day differs.
        w.text({Margin, w.y, Width, 4.2}, s, body(8, !m.agreesWithSheet() || !m.differingDays().isEmpty()),
               Align::Left, QStringLiteral("agreement"), QStringLiteral("sentence"));
        w.y += 4.2;
    }
    if (const int marked = m.markedLines())
        w.text({Margin, w.y, Width, 4.2},
               QStringLiteral("Отмечено строк без цены или без норматива: %1.").arg(marked), body(8),
               Align::Left, QStringLiteral("agreement"), QStringLiteral("marked"));
    w.footers();
    return w.pages();
}

namespace {
// The last page of a printout of every worker that could not be read to its end.
void appendMissing(PageModel& model, const QList<int>& workers, const TextMeasurer& measurer) {
    // The page is built apart from Writer, so it gets no footer or page number.
    Page page;
    QStringList numbers;
    for (int w : workers)
        numbers << QString::number(w);
    double y = Margin;
    auto line = [&](const QString& t, const Font& f) {
        TextElement e;
        e.rect = QRectF(Margin, y, Width, 6);
        e.text = t;
        e.font = f;
        e.advance = measurer.width(t, f);
        if (e.advance > Width) e.stretch = Width / e.advance;
        e.band = QStringLiteral("missing");
        page.texts.push_back(e);
        y += 6;
    };
    line(QStringLiteral("Печать не завершена: ошибка базы данных."), heading(12, true));
    line(QStringLiteral("Не напечатаны работники (%1), таб. №:").arg(workers.size()), body(9));
    // The worker numbers are printed 20 to a line, comma-separated.
    for (int i = 0; i < numbers.size(); i += 20)
        line(numbers.mid(i, 20).join(QStringLiteral(", ")), body(9));
    model.pages.push_back(page);
}
} // namespace

PageModel pages(const Month& m, const TextMeasurer& measurer) {
    PageModel model;
    // Builds a model holding just this worker, starting at page 0, so the footers count from 1.
    appendPages(m, model, measurer);
    return model;
}

std::unique_ptr<Layout> allWorkers(QSqlDatabase db, const QList<int>& workers, int month, int year,
                                   const TextMeasurer& measurer, int chunk) {
    struct State {
        QList<int> workers;
        // `read` holds months already fetched but not yet laid out, oldest first.
        int next = 0; // the next worker to read
        std::deque<Month> read;
    };
    auto state = std::make_shared<State>();
    // Repeated workers are dropped and the first occurrence keeps its place. Worked: 5, 7, 5
    // becomes 5, 7.
    for (int w : workers)
        if (!state->workers.contains(w)) state->workers << w;
    PageSetup setup;
    setup.orientation = QPageLayout::Portrait;
    setup.margin = Margin;
    // A chunk below 1 is treated as 1, so each read takes at least one worker.
    const int size = std::max(1, chunk);
    // Each call lays out at most one worker and returns true once nothing is left. The shared
    // State keeps the cursor between calls. Worked: 60 workers with chunk 25 read on calls 1, 26
    // and 51, and finish on call 60. An empty list finishes on the first call with no pages.
    return std::make_unique<Layout>(setup, [state, db, month, year, &measurer, size](PageModel& model) {
        // A new slice is read only when every fetched month has been laid out, so at most `size`
        // months are held at once.
        if (state->read.empty() && state->next < state->workers.size()) {
            const QList<int> slice = state->workers.mid(state->next, size);
            // The layout goes on between the preview's events: an error is shown here, and the
            // printout ends with a page that says which workers it lacks, never as if complete.
            bool read = false;
            guarded([&] {
                for (Month& m : WorkerMonth::read(db, slice, month, year))
                    state->read.push_back(std::move(m));
                read = true;
            });
            // When the read did not reach its end, every worker from the failed slice onward goes
            // on the closing page, and the cursor jumps to the end, which finishes the layout.
            if (!read) {
                appendMissing(model, state->workers.mid(state->next), measurer);
                state->next = int(state->workers.size());
                return true;
            }
            // Advances by the slice's real size, which is shorter than `size` at the list's end.
            state->next += int(slice.size());
        }
        if (!state->read.empty()) {
            appendPages(state->read.front(), model, measurer);
            state->read.pop_front();
        }
        // Finished only when every fetched month is laid out and no worker is left to read.
        return state->read.empty() && state->next >= state->workers.size();
    });
}

QString fileName(const Month& m) {
    QString name = m.name;
    // Slashes in the name become dashes, so the name cannot add a folder level to the file's path.
    name.replace(u'/', u'-');
    return QStringLiteral("%1 %2 %3.pdf").arg(Caption, name, WorkerMonth::monthTitle(m.month, m.year));
}

QString fileNameAll(int month, int year) {
    return QStringLiteral("%1 %2.pdf").arg(Caption, WorkerMonth::monthTitle(month, year));
}

bool exportWorkbook(ExcelExport& excel, const Month& m) {
    // OpenExcel returning −1 means no workbook. Nothing is written then.
    if (excel.OpenExcel(QString()) == -1) return false;
    excel.SetExcelVisible(false);
    // boldText differs from text only in the third flag, and number differs from text only in the
    // first.
    const CellFormat text{true, true, false}, boldText{true, true, true}, number{false, true, false};
    int r = 1;
    excel.WriteCell(
        1, 1, r++, QStringLiteral("%1: %2").arg(Caption, WorkerMonth::monthTitle(m.month, m.year)), boldText);
    excel.WriteCell(1, 1, r++, QStringLiteral("%1, таб. № %2").arg(m.name).arg(m.worker), boldText);
    if (!m.closed.isEmpty()) excel.WriteCell(1, 1, r++, m.closed, text);
    ++r;
    const QStringList lineTitles{
        QStringLiteral("Дата"),     QStringLiteral("Смена"),    QStringLiteral("Изделие"),
        QStringLiteral("Операция"), QStringLiteral("Вид"),      QStringLiteral("Цвет"),
        QStringLiteral("Шт."),      QStringLiteral("Брак"),     QStringLiteral("Ч."),
        QStringLiteral("Цена"),     QStringLiteral("Надбавки"), QStringLiteral("Сумма"),
        QStringLiteral("Отметка")};
    for (int c = 0; c < lineTitles.size(); ++c)
        excel.WriteCell(1, c + 1, r, lineTitles[c], boldText);
    ++r;
    for (const WorkerMonth::Line& l : m.lines) {
        // The workbook keeps the raw values, unlike the page: shift as a number, rejects even when
        // zero, the price unformatted, the exact unrounded amount, and the mark in its own column.
        const QStringList cells{l.date.toString(QStringLiteral("dd.MM.yyyy")),
                                QString::number(l.shift),
                                l.product,
                                l.operation,
                                l.kind,
                                l.colour,
                                QString::number(l.pieces),
                                QString::number(l.rejects),
                                QString::number(l.hours),
                                l.price,
                                l.surcharges,
                                l.amount.text(),
                                l.mark};
        for (int c = 0; c < cells.size(); ++c)
            excel.WriteCell(1, c + 1, r, cells[c], (c >= 6 && c <= 9) || c == 11 ? number : text);
        ++r;
    }
    ++r;
    const QStringList recordTitles{QStringLiteral("Дата"),     QStringLiteral("Вид работ"),
                                   QStringLiteral("Дн./ноч."), QStringLiteral("Вых."),
                                   QStringLiteral("Ч."),       QStringLiteral("Цена"),
                                   QStringLiteral("Сумма"),    QStringLiteral("Отметка")};
    for (int c = 0; c < recordTitles.size(); ++c)
        excel.WriteCell(1, c + 1, r, recordTitles[c], boldText);
    ++r;
    for (const WorkerMonth::Record& rec : m.records) {
        const QStringList cells{rec.date.toString(QStringLiteral("dd.MM.yyyy")),
                                rec.kindName,
                                rec.night ? QStringLiteral("ноч.") : QStringLiteral("дн."),
                                rec.dayOff ? QStringLiteral("+") : QString(),
                                QString::number(rec.hours),
                                rec.price,
                                rec.amount.text(),
                                rec.mark};
        for (int c = 0; c < cells.size(); ++c)
            excel.WriteCell(1, c + 1, r, cells[c], c >= 4 && c <= 6 ? number : text);
        ++r;
    }
    ++r;
    excel.WriteCell(1, 1, r, QStringLiteral("День"), boldText);
    excel.WriteCell(1, 2, r, QStringLiteral("Ч."), boldText);
    excel.WriteCell(1, 3, r, QStringLiteral("Табель"), boldText);
    excel.WriteCell(1, 4, r, QStringLiteral("Сумма"), boldText);
    excel.WriteCell(1, 5, r, QStringLiteral("Отметка"), boldText);
    ++r;
    for (const WorkerMonth::Day& d : m.days) {
        excel.WriteCell(1, 1, r, QString::number(d.day), number);
        if (d.hours) excel.WriteCell(1, 2, r, QString::number(d.hours), number);
        if (d.timesheetHours) excel.WriteCell(1, 3, r, QString::number(d.timesheetHours), number);
        if (!d.money.isZero()) excel.WriteCell(1, 4, r, d.money.rounded().text(), number);
        QStringList marks;
        if (d.dayOff) marks << QStringLiteral("выходной");
        if (d.differs) marks << QStringLiteral("табель расходится с журналом");
        excel.WriteCell(1, 5, r, marks.join(QStringLiteral(", ")), text);
        ++r;
    }
    ++r;
    // Column 3 is left empty, so each kind's money lands in column 4 under the day table's
    // "Сумма".
    for (const WorkerMonth::KindTotal* k : {&m.piecework, &m.household, &m.averageRate}) {
        excel.WriteCell(1, 1, r, k->name, boldText);
        excel.WriteCell(1, 2, r, QString::number(k->hours), number);
        excel.WriteCell(1, 4, r, k->money.rounded().text(), number);
        ++r;
    }
    excel.WriteCell(1, 1, r, QStringLiteral("Итого за месяц"), boldText);
    excel.WriteCell(1, 2, r, QString::number(m.hours), number);
    // The month's total money is written as the m.money string, unrounded.
    excel.WriteCell(1, 4, r, m.money, number);
    r += 2;
    excel.WriteCell(1, 1, r, WorkerMonth::agreementText(m), text);
    // The workbook is kept hidden while it is filled and shown only when complete.
    excel.SetExcelVisible(true);
    return true;
}

} // namespace WorkerMonthSheet
