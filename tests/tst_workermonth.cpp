// A worker's month explained: on a varied month (namesakes, a day off in the third shift,
// overtime, rejects, a line without price or norm, household records day and night of both
// kinds, a timesheet day changed behind the journal) its totals are the general timesheet's
// row and the journal's sums, the differing day is named; the window opens from every
// timesheet; the printed page read back from its PDF; every listed worker printed.
#include "db/DataModule6.h"
#include "db/Extension.h"
#include "db/Instances.h"
#include "reportengine/ReportPainter.h"
#include "tests/support/ModalDriver.h"
#include "tests/support/RecordingMessages.h"
#include "tests/support/RecordingViewer.h"
#include "tests/support/TestDb.h"
#include "tests/support/Workbook.h"
#include "timesheets/Form19.h"
#include "timesheets/Form27.h"
#include "timesheets/Household.h"
#include "timesheets/MonthClose.h"
#include "timesheets/MonthlySheets.h"
#include "timesheets/TimesheetMonth.h"
#include "timesheets/WorkerMonth.h"
#include "timesheets/WorkerMonthForm.h"
#include "timesheets/WorkerMonthSheet.h"

#include <QMenu>
#include <QProcess>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Text without the spaces and no-break spaces that group digits, so "2 485,03" reads "2485,03".
QString squeezed(QString s) {
    // Removes the no-break space U+00A0 and the narrow no-break space U+202F, which
    // locale-formatted numbers may use as group separators, and every plain space. Grid text,
    // workbook cells and pdftotext output all pass through it, which is why the strings compared
    // with that output below have no spaces.
    s.remove(QChar(0x00a0));
    s.remove(QChar(0x202f));
    s.remove(u' ');
    return s;
}
} // namespace

// One TestDb and the three forms live for the whole class, set up in initTestCase and removed in
// cleanupTestCase. init refills the same month before every test, so a test that alters rows does
// not affect the next one.
class TestWorkerMonth : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDb> t;
    // Cleared in init. A test that compares its texts with an empty list is asserting that no
    // message was shown.
    RecordingMessages shown;
    Form27* form27 = nullptr;
    Form19* form19 = nullptr;
    WorkerMonthForm* form = nullptr;
    // Ids set by init. orlov and namesake share one full name but have separate ids. tables is the
    // class item used as nomId of every household record. bare is the operation added with an
    // empty list, whose line is marked as having no price and no norm.
    int orlov = 0, namesake = 0, belova = 0, tables = 0, op = 0, bare = 0;
    // Every date is built through day(), so the month is fixed here.
    const int M = 3, Y = 2024; // 1 March 2024 is a Friday: the 2nd, 3rd, 9th, 10th are days off

    // Fills and saves one household record, with hours stored as text. A failing QVERIFY inside
    // this void helper returns only from the helper; the failure is recorded and init carries on.
    void household(int worker, int kind, const QDate& d, int hours, double price, bool night) {
        Household::Record r;
        r.nomId = tables;
        r.kind = kind;
        r.worker = worker;
        r.date = d;
        r.hours = QString::number(hours);
        r.normPrice = price;
        r.night = night;
        QVERIFY(Household::save(t->db(), r));
    }
    // day(d) is day d of the tested month.
    QDate day(int d) const { return QDate(Y, M, d); }

    // The general timesheet's row of a worker as the window lists it: "Итого (ч.)", "Итого (р.)".
    QPair<QString, QString> generalRow(int worker) {
        // Mode 17 is the general timesheet. The loop below finds the record whose id is the worker
        // and returns the grid's display text for i_time and f_price, so the grouping and decimal
        // comma are as the window shows them. An unlisted worker gives an empty pair.
        form27->prepare(17, day(1));
        Query& q = *form27->cur_query;
        for (int k = 0; k < q.recordCount(); ++k)
            if (q.value(k, q.fieldIndex("id")).toInt() == worker)
                return {form27->DBGrid->cellText(k, "i_time"), form27->DBGrid->cellText(k, "f_price")};
        // Reached only when no record has the worker's id.
        return {};
    }

private slots:
    // Extension::detect runs on the database before any form is made. Registering each form lets
    // instanceOf lookups find these objects for every test.
    void initTestCase() {
        t = std::make_unique<TestDb>("workermonth");
        Extension::detect(t->db());
        form27 = new Form27;
        registerInstance(form27);
        form19 = new Form19;
        registerInstance(form19);
        form = new WorkerMonthForm;
        registerInstance(form);
    }
    // Instances are unregistered before the forms are deleted, and the database is released last,
    // after the forms that use it.
    void cleanupTestCase() {
        unregisterInstance<WorkerMonthForm>();
        unregisterInstance<Form19>();
        unregisterInstance<Form27>();
        delete form;
        delete form19;
        delete form27;
        t.reset();
    }
    void init() {
        // Removes the previous test's rows. Worker and item ids are made anew on each call.
        t->clearData();
        shown.clear();
        orlov = t->addWorker("Орлов Павел Андреевич");
        namesake = t->addWorker("Орлов Павел Андреевич");
        belova = t->addWorker("Белова Анна Сергеевна");
        tables = t->addClassItem("Столы");
        const int product = t->addProduct("Стол СТ-1", 1, tables);
        op = t->addOperation(t->addKind("Сборка"), product, 0, {16.55, 20});
        bare = t->addOperation(t->addKind("Упаковка"), product, 1, {});
        // Orlov's month.
        t->addLine(orlov, op, day(4), 1, 55, 0, 16.55, 8);           // 910,25
        // The addLine arguments are worker, operation, date, shift, count, rejects, price and
        // hours. Here 3 × (16,55 × 1,5) = 3 × 24,825 = 74,475.
        t->addLine(orlov, op, day(4), 4, 3, 0, 16.55 * 1.5, 2);      // overtime: 74,475
        // 16,55 × 2 × 1,2 = 39,72 per piece, and × 10 pieces = 397,20. The 9th is a Saturday.
        t->addLine(orlov, op, day(9), 3, 10, 0, 16.55 * 2 * 1.2, 8); // Saturday, shift 3: 397,20
        // (12 − 2) × 16,55 = 165,50, so the rejects are not paid. This journal line has 6 hours.
        t->addLine(orlov, op, day(5), 2, 12, 2, 16.55, 6);           // rejects: 165,50
        t->addLine(orlov, bare, day(6), 1, 5, 0, 0, 1);              // no price, no norm
        // Kind 7777 records 400 and 432, and kind 7778 records 111 and 79,92. The night ones are
        // the price × hours × 1,2.
        household(orlov, 7777, day(11), 4, 100, false);              // 400
        household(orlov, 7777, day(12), 3, 120, true);               // night ×1,2: 432
        household(orlov, 7778, day(13), 2, 55.5, false);             // 111
        household(orlov, 7778, day(14), 1, 66.6, true);              // night ×1,2: 79,92
        // His namesake and another worker.
        t->addLine(namesake, op, day(4), 1, 2, 0, 16.55, 3);
        t->addLine(belova, op, day(4), 2, 7, 0, 20, 5);
        // The timesheet and household sheets are built from the journal first. The update that
        // follows then leaves the 5th at 7 hours in the timesheet against the journal's 6.
        TimesheetMonth::rebuild(t->db(), M, Y);
        MonthlySheets::rebuildHousehold(t->db(), M, Y);
        // The 5th changed in the timesheet behind the journal.
        t->exec("update accounts_dep.h_tabel set d5=7 where w_id=:w and smena=2", {{"w", orlov}});
    }

    void totalsAreTheGeneralTimesheetsRowAndTheJournalsSums() {
        const WorkerMonth::Month m = WorkerMonth::read(t->db(), orlov, M, Y);
        // Only Orlov's five journal lines and four household records are read; the namesake's and
        // Belova's lines are not.
        QCOMPARE(m.lines.size(), 5);
        QCOMPARE(m.records.size(), 4);
        QCOMPARE(m.piecework.money.rounded().text(), "1547.43"); // 1547,425 rounded once
        // household sums only kind 7777: 400 + 432 = 832. The 7778 records form averageRate: 111 +
        // 79,92 = 190,92.
        QCOMPARE(m.household.money.rounded().text(), "832.00");
        QCOMPARE(m.averageRate.money.rounded().text(), "190.92");
        // 1547,43 + 832,00 + 190,92 = 2570,35. The hours are the lines' 8 + 2 + 8 + 6 + 1 = 25
        // plus the records' 4 + 3 + 2 + 1 = 10.
        QCOMPARE(m.money, "2570.35");
        QCOMPARE(m.hours, 35);
        // The journal's own sums of his lines.
        QCOMPARE(t->scalar("select round(sum((kol_vo-brak)*cena::numeric), 2)::text from accounts_dep.smena "
                           "where w_id=:w",
                           {{"w", orlov}})
                     .toString(),
                 m.piecework.money.rounded().text());
        // The query above computes round(sum((kol_vo − brak) × cena), 2) as text, the same form as
        // rounded().text(). Here the journal's hours must add to 25.
        QCOMPARE(t->scalar("select sum(time) from accounts_dep.smena where w_id=:w", {{"w", orlov}}).toInt(),
                 m.piecework.hours);
        // The general timesheet's row, as the window shows it.
        const auto row = generalRow(orlov);
        QCOMPARE(row.first, QString::number(m.hours));
        // The grid shows money with grouping and a decimal comma; both are normalised before
        // comparing with m.money's dot form.
        QCOMPARE(squeezed(row.second).replace(u',', u'.'), m.money);
        QVERIFY(m.agreesWithSheet());
        // The namesake is a month of his own.
        const WorkerMonth::Month other = WorkerMonth::read(t->db(), namesake, M, Y);
        // Read by id, the namesake has only his own line: 2 × 16,55 = 33,10 and 3 hours.
        QCOMPARE(other.lines.size(), 1);
        QCOMPARE(other.money, "33.10");
        QCOMPARE(generalRow(namesake).first, "3");
        // The 5th is the one day named; day-off and day sums as the lines give them.
        QCOMPARE(m.differingDays(), QList<int>{5});
        QVERIFY(WorkerMonth::agreementText(m).contains("5 марта"));
        // The totals still agree even though one day differs. The expected prefix stops at the
        // money's first digit, so its grouping does not matter.
        QVERIFY(WorkerMonth::agreementText(m).startsWith("Итоги совпадают с общим табелем: 35 ч., 2"));
        QCOMPARE(m.days[3].money.rounded().text(), "984.73"); // 910,25 + 74,475
        QCOMPARE(m.days[3].hours, 10);
        QVERIFY(m.days[8].dayOff);
        QCOMPARE(m.days[4].timesheetHours, 7);
        QCOMPARE(m.days[4].hours, 6);
        // His day and night rows of household works are one worker to print.
        form27->prepare(14, day(1));
        QCOMPARE(form27->cur_query->recordCount(), 2);
        QCOMPARE(form27->listedWorkers(), QList<int>{orlov});
    }

    void linesTellTheirSurchargesAndMarks() {
        const WorkerMonth::Month m = WorkerMonth::read(t->db(), orlov, M, Y);
        QStringList got;
        // Each line reads "day/shift amount surcharges | mark | kind", in date-then-shift order.
        // The unpriced line has empty surcharges, which leaves two spaces in its text, and 74,475
        // rounds to 74.48.
        for (const WorkerMonth::Line& l : m.lines)
            got << QStringLiteral("%1/%2 %3 %4 | %5 | %6")
                       .arg(l.date.day())
                       .arg(l.shift)
                       .arg(l.amount.rounded().text(), l.surcharges, l.mark, l.kind);
        const QStringList expected{"4/1 910.25 без надбавок |  | Готовая продукция",
                                   "4/4 74.48 переработка ×1,5 |  | Готовая продукция",
                                   "5/2 165.50 без надбавок |  | Готовая продукция",
                                   "6/1 0.00  | цена 0, нет норматива | Заготовки",
                                   "9/3 397.20 выходной ×2, 3 смена ×1,2 |  | Готовая продукция"};
        QCOMPARE(got, expected);
        QStringList records;
        // night is printed as 0 or 1.
        for (const WorkerMonth::Record& r : m.records)
            records << QStringLiteral("%1 %2 %3 %4")
                           .arg(r.date.day())
                           .arg(r.kindName)
                           .arg(r.night)
                           .arg(r.amount.text());
        QCOMPARE(records, QStringList({"11 хоз. работы 0 400.00", "12 хоз. работы 1 432.00",
                                       "13 ср. сдельная 0 111.00", "14 ср. сдельная 1 79.92"}));
    }

    void aDifferenceFromTheGeneralTimesheetIsSaid() {
        // A line the general timesheet does not count (its rejects empty) makes the sums differ.
        t->exec("update accounts_dep.smena set brak=null where w_id=:w and brak=2", {{"w", orlov}});
        const WorkerMonth::Month m = WorkerMonth::read(t->db(), orlov, M, Y);
        QVERIFY(!m.agreesWithSheet());
        QVERIFY(WorkerMonth::agreementText(m).startsWith("Итоги расходятся с общим табелем"));
        QCOMPARE(m.money, "2603.45"); // the line counted with no rejects
        QVERIFY(m.sheetMoney != m.money);
    }

    void theWindowOpensFromEveryTimesheet_data() {
        QTest::addColumn<int>("mode"); // 0: the timesheet by time, shift 2
        QTest::addColumn<QString>("how");
        // Modes 9, 14, 15 and 17 are Form27's timesheets, and 0 is Form19's timesheet on its
        // second page. Each is opened by Enter and by double click; the menu is tried only on mode
        // 17.
        for (int mode : {9, 14, 15, 17, 0})
            for (const char* how : {"enter", "double click"})
                QTest::addRow("%d %s", mode, how) << mode << QString(how);
        QTest::newRow("17 menu") << 17 << "menu";
    }
    void theWindowOpensFromEveryTimesheet() {
        QFETCH(int, mode);
        QFETCH(QString, how);
        DbGrid* grid = nullptr;
        if (mode) {
            form27->prepare(mode, day(1));
            grid = form27->DBGrid;
        } else {
            form19->selectMonth(M, Y);
            form19->ComboBox1Change();
            form19->PageControl1->setCurrentIndex(1);
            grid = form19->DBGrid2;
        }
        // Form27 keys its records by id and Form19 by w_id. If the worker appears more than once,
        // the last matching row is the one kept.
        int row = -1;
        for (int k = 0; k < grid->model()->rowCount(); ++k)
            if (grid->query()->value(k, grid->query()->fieldIndex(mode ? "id" : "w_id")).toInt() == orlov)
                row = k;
        QVERIFY(row >= 0);
        // Column 2 gives a valid current index for Enter, for the double-click signal and for the
        // rectangle used to place the context menu.
        grid->setCurrentIndex(grid->model()->index(row, 2));
        QString title, total;
        int lines = -1;
        // The context menu is a popup: its one item chosen with the keyboard.
        QTimer menuDriver;
        // Polls every 10 ms for an active popup. Once one appears it stops and chooses the first
        // item with Down and Return. It is started only in the menu case.
        menuDriver.setInterval(10);
        connect(&menuDriver, &QTimer::timeout, [&] {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                menuDriver.stop();
                QTest::keyClick(menu, Qt::Key_Down);
                QTest::keyClick(menu, Qt::Key_Return);
            }
        });
        if (how == "menu") menuDriver.start();
        // The callback ignores any widget that is not a WorkerMonthForm. For the form it copies
        // the title, the number of lines and the Kinds cell (3, 3), then rejects it so the modal
        // call returns.
        const auto driver = whenModal([&](QWidget* w) {
            auto* f = qobject_cast<WorkerMonthForm*>(w);
            if (!f) return false;
            title = f->windowTitle();
            lines = f->Lines->rowCount();
            total = f->Kinds->item(3, 3)->text();
            f->reject();
            return true;
        });
        // For Enter and double click, the checks right after the call expect the form to have been
        // shown and closed by then. The menu request is posted through singleShot(0) and awaited
        // for up to 10 seconds, because the popup runs in its own event loop.
        if (how == "enter") {
            QTest::keyClick(grid, Qt::Key_Return);
        } else if (how == "double click") {
            emit grid->doubleClicked(grid->currentIndex());
        } else {
            // The context menu's one item.
            QTimer::singleShot(0, [grid] {
                emit grid->customContextMenuRequested(grid->visualRect(grid->currentIndex()).center());
            });
            QTRY_VERIFY_WITH_TIMEOUT(!title.isEmpty(), 10000);
        }
        // The modal driver is stopped before the checks.
        stopDriving(driver);
        QCOMPARE(title, "Расчёт за месяц: Орлов Павел Андреевич, Март 2024");
        QCOMPARE(lines, 5);
        // The Kinds cell holds the month total with group separators, here 2570,35.
        QCOMPARE(squeezed(total), "2570,35");
        QCOMPARE(shown.texts(), QStringList());
    }

    void theWindowShowsTheMonthAndItsStateWritingNothing() {
        // The history row count is taken before the form reads the month and compared at the end.
        const qlonglong before = t->scalar("select count(*) from tabel_ext.history").toLongLong();
        form->prepare(orlov, M, Y);
        QCOMPARE(form->Lines->rowCount(), 5);
        QCOMPARE(form->Records->rowCount(), 4);
        QCOMPARE(form->Days->rowCount(), 31);
        // Row 4 is the 5th, whose state column reports the disagreement. Row 3 of Lines is the
        // 6th's unpriced line, with its mark in column 12.
        QCOMPARE(form->Days->item(4, 4)->text(), "табель расходится с журналом");
        QCOMPARE(form->Lines->item(3, 12)->text(), "цена 0, нет норматива");
        QVERIFY(form->Label3->text().contains("5 марта"));
        // The closed-month label is hidden while the month is open. After MonthClose::close and a
        // fresh prepare it shows the closing text, and reopen returns the month to its open state.
        QVERIFY(form->Label2->isHidden());
        MonthClose::close(t->db(), Y, M, "передан в расчёт");
        form->prepare(orlov, M, Y);
        QVERIFY2(!form->month().closed.isEmpty(), qPrintable(form->month().closed));
        QVERIFY(!form->Label2->isHidden());
        QVERIFY2(form->Label2->text().startsWith("Месяц 03.2024 закрыт: "), qPrintable(form->Label2->text()));
        MonthClose::reopen(t->db(), Y, M, "проверка");
        // Reading the month wrote nothing.
        QCOMPARE(t->scalar("select count(*) from tabel_ext.history").toLongLong(), before);
    }

    void theWorkbookHoldsTheSameLists() {
        RecordingOpener opener;
        form->prepare(orlov, M, Y);
        // RecordingOpener records the file that Button2 would open, and readCells returns that
        // workbook's cells by address.
        form->Button2->click();
        QCOMPARE(opener.opened.size(), 1);
        const QMap<QString, QString> cells = readCells(opener.opened.last());
        QCOMPARE(cells.value("A2"), "Орлов Павел Андреевич, таб. № " + QString::number(orlov));
        QCOMPARE(cells.value("A4"), "Дата");
        // The lines start at row 5, with money in column L, so the unpriced line on the 6th is row
        // 8 with its mark in column M. The month totals are on row 53.
        QCOMPARE(cells.value("L5"), "910.25");
        QCOMPARE(cells.value("L6"), "74.48");
        QCOMPARE(cells.value("M8"), "цена 0, нет норматива");
        QCOMPARE(cells.value("G13"), "432");
        QCOMPARE(cells.value("A53"), "Итого за месяц");
        QCOMPARE(cells.value("B53"), "35");
        QCOMPARE(cells.value("D53"), "2570.35");
        QCOMPARE(shown.texts(), QStringList());
    }

    void thePrintedPageHoldsTheWorkerTheMonthEveryLineAndTheTotals() {
        const WorkerMonth::Month m = WorkerMonth::read(t->db(), orlov, M, Y);
        const report::FontMeasurer measurer;
        // The sheet is laid out with a FontMeasurer, and Orlov's month fits on one page.
        const report::PageModel model = WorkerMonthSheet::pages(m, measurer);
        QCOMPARE(model.pageCount(), 1);
        // The strip: the differing day's number bold on red, the days off on grey.
        const report::Page& page = model.pages[0];
        // Finds the day number in the strip band whose text is n, or returns null.
        auto dayText = [&](const QString& n) -> const report::TextElement* {
            for (const report::TextElement& e : page.texts)
                if (e.band == "strip" && e.item == "day" && e.text == n) return &e;
            return nullptr;
        };
        QVERIFY(dayText("5") && dayText("5")->font.bold);
        QVERIFY(dayText("4") && !dayText("4")->font.bold);
        // Collects the colour of every fill whose rectangle contains the centre of the text.
        auto groundUnder = [&](const report::TextElement* e) {
            QList<QColor> colours;
            for (const report::FillElement& f : page.fills)
                if (f.rect.contains(e->rect.center())) colours << f.color;
            return colours;
        };
        QVERIFY(groundUnder(dayText("5")).contains(QColor(255, 196, 196)));
        QVERIFY(groundUnder(dayText("9")).contains(QColor(232, 232, 232)));
        // The 8th is a working Friday, so no fill lies under it.
        QVERIFY(groundUnder(dayText("8")).isEmpty());
        QTemporaryDir dir;
        const QString pdf = dir.filePath("month.pdf");
        QString error;
        QVERIFY2(report::writePdf(model, pdf, "month", &error), qPrintable(error));
        QProcess p;
        // pdftotext with -layout writes the PDF's text to standard output, given as "-". That text
        // is squeezed before the search.
        p.start("pdftotext", {"-layout", pdf, "-"});
        QVERIFY(p.waitForFinished(30000));
        const QString text = squeezed(QString::fromUtf8(p.readAllStandardOutput()));
        for (const QString& s : QStringList{"Расчётзамесяц:Март2024",
                                            "ОрловПавелАндреевич,таб.№" + QString::number(orlov),
                                            "04.03.2024",
                                            "910,25",
                                            "74,48",
                                            "165,50",
                                            "397,20",
                                            "выходной×2,3смена×1,2",
                                            "переработка×1,5",
                                            "цена0,нетнорматива",
                                            "400,00",
                                            "432,00",
                                            "111,00",
                                            "79,92",
                                            "1547,43",
                                            "832,00",
                                            "190,92",
                                            "Итогозамесяц",
                                            "2570,35",
                                            "5марта",
                                            "лист1из1"})
            QVERIFY2(text.contains(s), qPrintable(s));
    }

    void aPrintoutOfEveryWorkerThatFailsSaysWhomItLacks() {
        const report::FontMeasurer measurer;
        // The three workers are laid out step by step, and advance(1) returning false means the
        // work is not yet complete.
        auto layout = WorkerMonthSheet::allWorkers(t->db(), {orlov, namesake, belova}, M, Y, measurer, 1);
        QVERIFY(!layout->advance(1));
        // Renaming the fatigue table makes the remaining workers fail to be read while finish
        // runs; the name is restored afterwards.
        t->exec("alter table accounts_dep.fatigue rename to fatigue_away");
        layout->finish();
        t->exec("alter table accounts_dep.fatigue_away rename to fatigue");
        QVERIFY(layout->done());
        const report::PageModel& model = layout->model();
        // Orlov's page plus a closing page. That page states the database error and lists the
        // namesake's and Belova's ids, and exactly one message is shown.
        QCOMPARE(model.pageCount(), 2);
        const QStringList last = model.pages[1].textsOf("missing");
        QCOMPARE(last.value(0), "Печать не завершена: ошибка базы данных.");
        QCOMPARE(last.value(2), QStringLiteral("%1, %2").arg(namesake).arg(belova));
        QCOMPARE(shown.shown.size(), 1);
    }

    void printingEveryWorkerGivesEachHisPagesFirstOnScreenAtOnce() {
        t->clearData();
        const int product = t->addProduct("Стул", 1, t->addClassItem("Стулья"));
        const int chairs = t->addOperation(t->addKind("Сборка"), product, 0, {5});
        t->exec("insert into accounts_dep.person(fio) select 'Работник ' || lpad(g::text, 3, '0') "
                "from generate_series(1, 300) g");
        // Each of the 300 workers gets lines for days 1 to 20: shift 1, 8 hours, price 5 and count
        // 10 + d.
        t->exec("insert into accounts_dep.smena(w_id, i_id, o_id, cena, kol_vo, brak, data, smena, time, ok) "
                "select p.id, :i, :o, 5, 10 + d, 0, make_date(2024, 3, d), 1, 8, 'no' "
                "from accounts_dep.person p, generate_series(1, 20) d",
                {{"i", product}, {"o", chairs}});
        TimesheetMonth::rebuild(t->db(), M, Y);
        form27->prepare(17, day(1));
        const QList<int> workers = form27->listedWorkers();
        QCOMPARE(workers.size(), 300);
        RecordingViewer viewer;
        form27->Button6->click();
        // Button6 hands one model to the viewer. It must be on screen with at least one page while
        // shownDone is still false.
        QCOMPARE(viewer.models.size(), std::size_t(1));
        // On screen with the first worker's page done, the rest still to be laid out.
        QVERIFY(viewer.shownPages[0] >= 1);
        QVERIFY(!viewer.shownDone[0]);
        const report::PageModel& all = viewer.models[0];
        QCOMPARE(all.pageCount(), 300);
        // Pages follow listedWorkers' order. lpad's three-digit number matches i + 1 padded with
        // zeros.
        for (int i = 0; i < 300; ++i) {
            const report::TextElement* who = all.pages[std::size_t(i)].text("heading", "worker");
            QVERIFY(who);
            QCOMPARE(who->text,
                     QStringLiteral("Работник %1, таб. № %2").arg(i + 1, 3, 10, QChar('0')).arg(workers[i]));
        }
        // The suggested file name carries the month and year.
        QCOMPARE(viewer.requests[0].fileName, "Расчёт за месяц Март 2024.pdf");
    }
};

// A plain QTEST_MAIN, unlike the startup tests, which run under the program's own application.
QTEST_MAIN(TestWorkerMonth)
#include "tst_workermonth.moc"
