/*
 * Shows a month's timesheet rows for three shifts, one tab each, with every tab's DbGrid bound to
 * one of DataModule6's H_Tabel_1..3 queries and holding columns for the name, days 1..31 and a
 * total. Choosing a month or year runs ComboBox1Change, which records the shown month, sets every
 * query's parameters and calls Button5Click. Button5Click reads the days that disagree with the
 * journal into journalHours_ before reopening the queries, so cellStyle and the day headers paint
 * from fresh data. titleColour and cellStyle take their month from shownMonth_/shownYear_, not
 * from the combo boxes. Rebuild, spreadsheet export and printing each act on the month chosen in
 * the combo boxes.
 */
#include "timesheets/Form19.h"

#include "db/DataModule6.h"
#include "db/DbError.h"
#include "db/Instances.h"
#include "reports/Form15.h"
#include "spreadsheet/ExcelExport.h"
#include "timesheets/WorkerMonthForm.h"

#include "forms/LiveRefresh.h"
#include <QApplication>

#include <QHBoxLayout>
#include <QHeaderView>
#include <QStyleOptionHeader>
#include <QVBoxLayout>

namespace {
// A grid header whose day titles take the colour of their column (red weekends, silver days
// past the month's end).
class DayHeader : public QHeaderView {
public:
    // Sections cannot be moved, so the logical index this header colours always stays under the
    // same title.
    DayHeader(const Form19* form, QWidget* parent) : QHeaderView(Qt::Horizontal, parent), form_(form) {
        setSectionsMovable(false);
        setHighlightSections(false);
    }

protected:
    // The base fills the option first and only the text colour is then replaced; an invalid colour
    // from titleColour, meaning an ordinary weekday, keeps the style's default.
    void initStyleOptionForIndex(QStyleOptionHeader* option, int logicalIndex) const override {
        QHeaderView::initStyleOptionForIndex(option, logicalIndex);
        // Section 0 is the name; sections 1..31 the days.
        if (logicalIndex >= 1 && logicalIndex <= 31) {
            const QColor c = form_->titleColour(logicalIndex);
            if (c.isValid()) option->palette.setColor(QPalette::ButtonText, c);
        }
    }

private:
    // Not owned: the header lives under a grid that belongs to the same form.
    const Form19* form_;
};

// Key shared by readMismatches and cellStyle; shift 2, worker 57, day 14 gives "2/57/14".
QString hoursKey(int shift, int worker, int day) {
    return QStringLiteral("%1/%2/%3").arg(shift).arg(worker).arg(day);
}
} // namespace

Form19::Form19(QWidget* parent) : FormDialog(parent) {
    setObjectName(QStringLiteral("Form19"));
    setWindowTitle(QStringLiteral("Табель по времени"));
    DataModule6& dm = the<DataModule6>();

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    // Column 0 is the name, then d1..d31, then summ, so header section n is day n for n from 1 to
    // 31.
    QList<GridColumn> columns{{QStringLiteral("fio"), QStringLiteral("Фамилия И. О."), 208}};
    for (int d = 1; d <= 31; ++d)
        columns << GridColumn{QStringLiteral("d%1").arg(d), QString::number(d), 20, Qt::AlignCenter};
    columns << GridColumn{QStringLiteral("summ"), QStringLiteral("Итого"), 47,
                          Qt::AlignRight | Qt::AlignVCenter};

    QList<QWidget*> sheets;
    QList<DbGrid*> grids;
    // Tab s (1..3) is bound to queries[s - 1]; all three grids get the same column list.
    Query* queries[] = {&dm.H_Tabel_1, &dm.H_Tabel_2, &dm.H_Tabel_3};
    for (int s = 1; s <= 3; ++s) {
        auto* sheet = new QWidget;
        sheet->setObjectName(QStringLiteral("TabSheet%1").arg(s));
        auto* grid = new DbGrid(sheet);
        grid->setObjectName(QStringLiteral("DBGrid%1").arg(s));
        grid->setAccessibleName(QStringLiteral("Смена №%1").arg(s));
        grid->setHorizontalHeader(new DayHeader(this, grid));
        grid->setQuery(queries[s - 1]);
        grid->setColumns(columns);
        // The captured shift number lets cellStyle build journalHours_ keys for this tab's rows.
        grid->setCellStyle([this, s](const QString& field, const QSqlRecord& row, int role) {
            return cellStyle(s, field, row, role);
        });
        auto* layout = new QVBoxLayout(sheet);
        layout->setContentsMargins(2, 2, 2, 2);
        layout->addWidget(grid, 1);
        PageControl1->addTab(sheet, QStringLiteral("Смена №%1").arg(s));
        // The worker id is the current row's w_id, or 0 when the query is closed or empty; the
        // date is the first day of the combo boxes' month.
        openWorkerMonthFrom(
            grid,
            [grid] {
                Query* q = grid->query();
                return q && q->isOpen() && q->recordCount() > 0 ? q->field(QStringLiteral("w_id")).toInt()
                                                                : 0;
            },
            [this] { return QDate(year(), month(), 1); });
        sheets << sheet;
        grids << grid;
    }
    TabSheet1 = sheets[0];
    TabSheet2 = sheets[1];
    TabSheet3 = sheets[2];
    DBGrid1 = grids[0];
    DBGrid2 = grids[1];
    DBGrid3 = grids[2];

    auto button = [this](const QString& caption, const char* name, const QString& accessible = {}) {
        return formButton(this, caption, name, accessible);
    };
    Button1 = button(QStringLiteral("Перестроить"), "Button1");
    Button2 = button(QStringLiteral("Excel"), "Button2");
    Button5 = button(QStringLiteral("Обновить"), "Button5");
    Button6 = button(QStringLiteral("Печать"), "Button6");
    Button4 = button(QStringLiteral("Выход"), "Button4");
    Button2->setMinimumWidth(120);
    PB = new QProgressBar(this);
    PB->setObjectName(QStringLiteral("PB"));
    PB->setAccessibleName(QStringLiteral("Перестроение"));
    // Progress counts days, so the bar starts at 1; Button1Click sets the maximum to the month's
    // length before each rebuild.
    PB->setMinimum(1);
    PB->hide();
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setAccessibleName(QStringLiteral("Месяц"));
    ComboBox1->addItems(TimesheetMonth::monthNames());
    ComboBox2 = new QComboBox(this);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    ComboBox2->setAccessibleName(QStringLiteral("Год"));
    ComboBox2->addItems(TimesheetMonth::yearChoices());
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));

    // The rebuild, its progress and the export sit on the first tab, under its grid.
    auto* first = new QHBoxLayout;
    first->addWidget(Button1);
    first->addWidget(PB, 1);
    first->addWidget(Button2);
    // The cast relies on the sheet's layout being the QVBoxLayout created for it in the loop.
    static_cast<QVBoxLayout*>(TabSheet1->layout())->addLayout(first);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(ComboBox1);
    bottom->addWidget(ComboBox2);
    bottom->addWidget(Button5);
    bottom->addWidget(Button6);
    ClosedMark = new QLabel(this);
    ClosedMark->setObjectName(QStringLiteral("ClosedMark"));
    bottom->addWidget(ClosedMark);
    bottom->addWidget(Label1, 1);
    bottom->addWidget(Button4);
    // Only Button1, the rebuild, is tied to the closed-month lock, which shows its notice in
    // ClosedMark and learns the month from ComboBox1Change.
    closedLock_.watch({Button1}, ClosedMark);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(PageControl1, 1);
    layout->addLayout(bottom);
    makeResizable(QSize(958, 577));

    // Both combo boxes go through ComboBox1Change, so a change of either month or year re-reads
    // all three tabs.
    connect(ComboBox1, &QComboBox::currentIndexChanged, this,
            [this] { guarded([this] { ComboBox1Change(); }); });
    connect(ComboBox2, &QComboBox::currentIndexChanged, this,
            [this] { guarded([this] { ComboBox1Change(); }); });
    connect(Button5, &QPushButton::clicked, this, [this] { guarded([this] { Button5Click(); }); });
    connect(Button1, &QPushButton::clicked, this, [this] { guarded([this] { Button1Click(); }); });
    connect(Button2, &QPushButton::clicked, this, [this] { guarded([this] { Button2Click(); }); });
    connect(Button6, &QPushButton::clicked, this, [this] { guarded([this] { Button6Click(); }); });
    connect(Button4, &QPushButton::clicked, this, &QDialog::reject);

    // A change of the shown month's journal or timesheet rows marks the window instead of
    // reading it again: the user may be comparing days across three tabs, or printing.
    new LiveRefresh(
        this, LiveRefresh::Mode::Mark,
        [this](const Changes::Change& c) {
            // Household changes and changes with shift 0 are ignored; the month test uses the
            // shown month, not the combo boxes.
            return c.kind != Changes::Change::Household && c.shift != 0 &&
                   c.touchesMonth(shownYear_, shownMonth_);
        },
        [this] { Button5Click(); });
}

// Shifts 2 and 3 map to their own grids; any other number, 0 included, gives DBGrid1.
DbGrid* Form19::grid(int shift) const {
    return shift == 2 ? DBGrid2 : shift == 3 ? DBGrid3 : DBGrid1;
}

void Form19::selectMonth(int month, int year) {
    // Signals are blocked so the two index changes do not each run ComboBox1Change; callers read
    // the month themselves, as openMonth does.
    const QSignalBlocker b1(ComboBox1), b2(ComboBox2);
    ComboBox1->setCurrentIndex(month - 1);
    int i = ComboBox2->findText(QString::number(year));
    if (i < 0) {
        // A year outside the list (an old journal date) is added in its place, so the journal's
        // month always opens.
        int at = 0;
        // Assumes an ascending list: the year goes before the first larger one, so 2010 inserted
        // into 2008, 2009, 2011 lands at index 2, and a year above all lands at the end.
        while (at < ComboBox2->count() && ComboBox2->itemText(at).toInt() < year)
            ++at;
        ComboBox2->insertItem(at, QString::number(year));
        i = at;
    }
    ComboBox2->setCurrentIndex(i);
}

// ComboBox1Change is called directly because selectMonth's blocked signals did not run it; exec
// blocks until the dialog closes, and only then are the three queries closed.
void Form19::openMonth(const QDate& journalDate) {
    selectMonth(journalDate.month(), journalDate.year());
    ComboBox1Change();
    centreOnScreen(this);
    exec();
    DataModule6& dm = the<DataModule6>();
    for (Query* q : {&dm.H_Tabel_1, &dm.H_Tabel_2, &dm.H_Tabel_3})
        q->close();
}

void Form19::FormActivate() {
    Button2->setText(QStringLiteral("Excel"));
}

// For February 2023 (28 days) days 29..31 are silver and weekend days red; otherwise an invalid
// colour tells the caller to keep its default. Using the shown month keeps titles in step with the
// rows read.
QColor Form19::titleColour(int day) const {
    if (day > QDate(shownYear_, shownMonth_, 1).daysInMonth()) return QColor(192, 192, 192);
    if (TimesheetMonth::isWeekend(shownYear_, shownMonth_, day)) return QColor(255, 0, 0);
    return {};
}

// The shown month is stored before the reread so any painting during it uses the new month. Each
// query is closed before its parameters change; for March 2024 date1 is 2024-03-01 and date2
// 2024-04-01.
void Form19::ComboBox1Change() {
    DataModule6& dm = the<DataModule6>();
    const QDate first(year(), month(), 1);
    shownMonth_ = month();
    shownYear_ = year();
    for (Query* q : {&dm.H_Tabel_1, &dm.H_Tabel_2, &dm.H_Tabel_3}) {
        q->close();
        q->setParam(QStringLiteral("mnth"), month());
        q->setParam(QStringLiteral("yea"), year());
        q->setParam(QStringLiteral("date1"), first);
        q->setParam(QStringLiteral("date2"), first.addMonths(1));
    }
    closedLock_.follow(first);
    Button5Click();
}

void Form19::Button5Click() {
    // Clears the LiveRefresh mark, since the window is read again now.
    if (auto* live = findChild<LiveRefresh*>()) live->clear();
    DataModule6& dm = the<DataModule6>();
    // Mismatches are read before the queries reopen, so the first paint of the new rows already
    // finds them in journalHours_.
    readMismatches();
    for (Query* q : {&dm.H_Tabel_1, &dm.H_Tabel_2, &dm.H_Tabel_3})
        q->reopen();
    // Header viewports are repainted so day titles take the colours of the shown month.
    for (DbGrid* g : {DBGrid1, DBGrid2, DBGrid3})
        g->horizontalHeader()->viewport()->update();
}

void Form19::readMismatches() {
    // Reads the combo boxes' month, which after ComboBox1Change equals the shown one. A later
    // mismatch with the same key replaces an earlier one in journalHours_, while the label counts
    // every entry of mismatches_ and is blank when there are none.
    mismatches_ = TimesheetMonth::mismatches(the<DataModule6>().ADO_DB(), month(), year());
    journalHours_.clear();
    for (const auto& m : mismatches_)
        journalHours_.insert(hoursKey(m.shift, m.worker, m.day), m.journal);
    Label1->setText(mismatches_.isEmpty()
                        ? QString()
                        : QStringLiteral("Дней, расходящихся с журналом: %1").arg(mismatches_.size()));
}

// Called by each grid per cell and role; an empty QVariant leaves the grid's default look.
QVariant Form19::cellStyle(int shift, const QString& field, const QSqlRecord& row, int role) const {
    if (field == QLatin1String("summ")) {
        // The row total: bold on its own ground.
        if (role == Qt::BackgroundRole) return QColor(225, 228, 255);
        if (role != Qt::FontRole) return {};
        QFont f = font();
        f.setBold(true);
        return f;
    }
    // Only d-prefixed fields go further, so fio gets no styling.
    if (!field.startsWith(QLatin1Char('d'))) return {};
    // "d14" gives 14; a field whose rest is not a number gives 0 and fails the range check.
    const int day = field.mid(1).toInt();
    if (day < 1 || day > 31) return {};
    // A day past the month's end is never counted as a weekend, e.g. d31 in April, so dayCellLook
    // never gets both flags set.
    const bool past = day > QDate(shownYear_, shownMonth_, 1).daysInMonth();
    const bool weekend = !past && TimesheetMonth::isWeekend(shownYear_, shownMonth_, day);
    // The look depends on the cell's value, the kind of day and the window colour; its fields
    // decide the font, foreground and background returned below.
    const auto look = TimesheetMonth::dayCellLook(row.value(field).toInt(), weekend, past,
                                                  palette().color(QPalette::Window));
    const QString key = hoursKey(shift, row.value(QStringLiteral("w_id")).toInt(), day);
    switch (role) {
    case Qt::FontRole: {
        if (!look.bold) return {};
        QFont f = font();
        f.setBold(true);
        return f;
    }
    case Qt::ForegroundRole:
        return look.foreground.isValid() ? QVariant(look.foreground) : QVariant();
    case Qt::BackgroundRole:
        // A day that differs from the journal shows it above all.
        if (journalHours_.contains(key)) return QColor(255, 200, 120);
        return look.background.isValid() ? QVariant(look.background) : QVariant();
    case Qt::ToolTipRole:
        // For a differing day the tooltip gives the journal's hours, e.g. "по журналу: 8 ч".
        if (journalHours_.contains(key))
            return QStringLiteral("по журналу: %1 ч").arg(journalHours_.value(key));
        return {};
    default:
        return {};
    }
}

void Form19::Button1Click() {
    // A closed month is refused before anything is closed or shown.
    if (closedLock_.refuse(QDate(year(), month(), 1))) return;
    DataModule6& dm = the<DataModule6>();
    // The queries are closed before the rebuild rewrites the month's rows.
    for (Query* q : {&dm.H_Tabel_1, &dm.H_Tabel_2, &dm.H_Tabel_3})
        q->close();
    // The bar runs from 1 to the month's day count, e.g. 1..30 for April, and follows the number
    // of days done that rebuild reports.
    const int days = QDate(year(), month(), 1).daysInMonth();
    PB->setMaximum(days);
    PB->setValue(1);
    PB->show();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Its destructor restores the cursor and hides the bar on any way out of this method, an
    // exception from rebuild included.
    struct Restore {
        Form19* f;
        ~Restore() {
            QApplication::restoreOverrideCursor();
            f->PB->hide();
        }
    } restore{this};
    TimesheetMonth::rebuild(dm.ADO_DB(), month(), year(), [this](int done, int) {
        // Inside the month's transaction: repaint only, no event runs (no timer, no click).
        PB->setValue(done);
        PB->repaint();
    });
    // Re-reads the mismatches and reopens the grids over the rebuilt rows.
    Button5Click();
}

void Form19::Button2Click() {
    // report.H_Tabel, opened for the month by openMonth, feeds the export and is closed at the
    // end.
    Form15& report = the<Form15>();
    report.openMonth(month(), year());
    const QString title = ComboBox1->currentText() + QLatin1Char(' ') + ComboBox2->currentText();
    // Progress shows in the button text, e.g. "Excel (3 из 40)"; events run without user input, so
    // the window repaints but cannot be clicked. The text stays until FormActivate resets it.
    const bool done =
        TimesheetMonth::exportMonth(timesheetExcel(), report.H_Tabel, title, [this](int k, int n) {
            Button2->setText(QStringLiteral("Excel (%1 из %2)").arg(k).arg(n));
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
    if (!done) QApplication::restoreOverrideCursor();
    report.H_Tabel.close();
}

// The print title is the month's name, the year and "г.".
void Form19::Button6Click() {
    the<Form15>().printMonth(month(), year(),
                             ComboBox1->currentText() + QLatin1Char(' ') + ComboBox2->currentText() +
                                 QStringLiteral(" г."));
}
