// The summary reports window: its default period, the four report buttons with their titles
// and periods, the product kind choice, the spreadsheet export read back with openpyxl, and
// what the foremen and the warehouse keep of the window after their login.
#include "app/Access.h"
#include "db/Instances.h"
#include "reportengine/ReportPreview.h"
#include "reports/Form16.h"
#include "reports/Form17.h"
#include "reports/Form18.h"
#include "reports/Form20.h"
#include "reports/Form21.h"
#include "reports/SummaryReports.h"
#include "spreadsheet/ExcelExport.h"
#include "spreadsheet/XlsxOpener.h"
#include "tests/support/ModalDriver.h"
#include "tests/support/RecordingMessages.h"
#include "tests/support/RecordingViewer.h"
#include "tests/support/TestDb.h"
#include "tests/support/Workbook.h"

#include <memory>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QtTest>

using namespace report;

// Holds the report windows for the whole run: all five are created and registered once, so state
// on the shared Form18 carries from case to case (kind choice, enabled widgets, the Excel
// caption), and each case starts from cleared data with one new worker.
class TestForm18 : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDb> db;
    // Records every message box the code under test shows; the cases check it stayed empty, and
    // one feeds it answers and save paths to drive the dialogs.
    std::unique_ptr<RecordingMessages> shown;
    // Held by unique_ptr so that cleanupTestCase can unregister each window before destroying it.
    std::unique_ptr<Form16> form16;
    std::unique_ptr<Form17> form17;
    std::unique_ptr<Form20> form20;
    std::unique_ptr<Form21> form21;
    std::unique_ptr<Form18> form18;

    // The id of the worker added in init, so it names a different row in each case.
    int worker = 0;

    // Adds a product with the given mass under a new class item, a new kind and an operation with
    // one price of 1.0, and returns the operation's id; the cases expect naimen 0 to show as
    // "Готовая продукция" and 1 as "Заготовки".
    int operation(const QString& marka, const QString& nom, double massa, const QString& vid, int naimen) {
        const int product = db->addProduct(marka, massa, db->addClassItem(nom));
        return db->addOperation(db->addKind(vid), product, naimen, {1.0});
    }

    // Setting the pickers is all a case needs: Label3 follows them at once, as
    // thePeriodSaysWhichDaysItCovers checks.
    void setPeriod(const QDate& from, const QDate& to) {
        form18->DTPicker1->setDate(from);
        form18->DTPicker2->setDate(to);
    }

    // Looks a button up by its object name; findChild gives nullptr for an unknown name, which the
    // callers then dereference.
    QPushButton* button(const QString& name) { return form18->findChild<QPushButton*>(name); }

    // The names of a report's groups in print order; a header repeated above the footer that
    // opens a page is not a group of its own.
    static QStringList groupNames(const PageModel& m, const QString& band, const QString& item) {
        // Gathers one name per group in page order over all pages.
        QStringList names;
        for (const Page& page : m.pages) {
            // Counts every placement of the band on this page, including skipped repeats, so the
            // placement index passed to page.text picks the right occurrence.
            int n = 0;
            for (std::size_t i = 0; i < page.bands.size(); ++i) {
                if (page.bands[i].name != band) continue;
                const int placement = n++;
                // Skips the group headers that follow; if a footer comes next, this placement is a
                // header repeated at the top of a page. Example: bands worker(A), detail, worker(A
                // again), workerFooter give placements 0 and 1, and only placement 0 is named.
                std::size_t next = i + 1;
                while (next < page.bands.size() && page.bands[next].kind == BandKind::GroupHeader)
                    ++next;
                if (next < page.bands.size() && page.bands[next].kind == BandKind::GroupFooter) continue;
                names << page.text(band, item, placement)->text;
            }
        }
        return names;
    }

private slots:
    // The windows live until cleanupTestCase, so a case that changes one leaves the change for the
    // next unless init undoes it.
    void initTestCase() {
        db = std::make_unique<TestDb>(QStringLiteral("form18"));
        shown = std::make_unique<RecordingMessages>();
        form16 = std::make_unique<Form16>();
        form17 = std::make_unique<Form17>();
        form20 = std::make_unique<Form20>();
        form21 = std::make_unique<Form21>();
        form18 = std::make_unique<Form18>();
        registerInstance(form16.get());
        registerInstance(form17.get());
        registerInstance(form20.get());
        registerInstance(form21.get());
        registerInstance(form18.get());
    }

    // Resets what other cases change on the shared form: the kind goes back to "Все" and every
    // child widget is enabled again, because the role case disables buttons and the kind group.
    void init() {
        db->clearData();
        shown->clear();
        worker = db->addWorker(QStringLiteral("Иванов И.И."));
        form18->setKindIndex(0);
        for (QWidget* w : form18->findChildren<QWidget*>())
            w->setEnabled(true);
    }

    // Unregisters in the reverse order of registration, then destroys the windows, and the
    // database last, after the forms that query it.
    void cleanupTestCase() {
        unregisterInstance<Form18>();
        unregisterInstance<Form21>();
        unregisterInstance<Form20>();
        unregisterInstance<Form17>();
        unregisterInstance<Form16>();
        form18.reset();
        form21.reset();
        form20.reset();
        form17.reset();
        form16.reset();
        shown.reset();
        db.reset();
    }

    // ---- The window ---------------------------------------------------------------------

    void theWindowHasItsControls() {
        QCOMPARE(form18->windowTitle(), QStringLiteral("Отчеты (8)"));
        QCOMPARE(form18->width(), 180);
        QCOMPARE(form18->RadioGroup1->title(), QStringLiteral("Вид продукции"));
        QVERIFY(form18->RadioGroup1->font().bold());
        QCOMPARE(form18->GroupBox1->title(), QStringLiteral("Период отбора"));
        QStringList items;
        for (QAbstractButton* b : form18->RadioGroup1Items->buttons())
            items << b->text();
        QCOMPARE(items, (QStringList{"Все", "Готовая продукция", "Заготовки"}));
        QCOMPARE(form18->DTPicker1->accessibleName(), QStringLiteral("с"));
        QCOMPARE(form18->DTPicker2->accessibleName(), QStringLiteral("по"));
        QStringList captions;
        // The captions are compared in this on-screen order, not in the order of the button
        // numbers.
        for (QPushButton* b :
             {form18->Button4, form18->Button2, form18->Button1, form18->Button3, form18->Button5})
            captions << b->text();
        QCOMPARE(captions,
                 (QStringList{"Отчет по рабочим", "Отчет по продукции", "Детальный отчет по рабочим",
                              "Детальный отчет по продукции", "Выход"}));
        // Only the prefix is fixed; the export rewrites the rest as "Excel (n из m)".
        QVERIFY(form18->Button6->text().startsWith(QStringLiteral("Excel (")));
    }

    void theDefaultPeriodIsThePreviousMonth_data() {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        // Both dates are days of the period: it ends on the previous month's last day.
        QTest::newRow("January: December of the year before")
            << QDate(2024, 1, 15) << QDate(2023, 12, 1) << QDate(2023, 12, 31);
        // The day of the month does not matter: 31 March still gives the whole of February, ending
        // on the 29th in a leap year.
        QTest::newRow("March: February of a leap year")
            << QDate(2024, 3, 31) << QDate(2024, 2, 1) << QDate(2024, 2, 29);
        QTest::newRow("first of December") << QDate(2024, 12, 1) << QDate(2024, 11, 1) << QDate(2024, 11, 30);
    }
    void theDefaultPeriodIsThePreviousMonth() {
        QFETCH(QDate, today);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        // A period far from any expected one and a kind other than 0, so the case tells what
        // opening replaces (the period) from what it keeps (the kind).
        setPeriod(QDate(2000, 1, 1), QDate(2000, 1, 1));
        form18->setKindIndex(2);
        // today is injected so the default period does not depend on the clock.
        form18->today = [today] { return today; };
        bool ran = false;
        QDate shownFrom, shownTo;
        int shownKind = -1;
        // Runs while form18 is shown modally: it records the dates and kind it shows, then closes
        // it with Escape; any other window is left alone by returning false.
        whenModal([&](QWidget* w) {
            if (w != form18.get()) return false;
            ran = true;
            shownFrom = form18->DTPicker1->date();
            shownTo = form18->DTPicker2->date();
            shownKind = form18->kindIndex();
            QTest::keyClick(form18.get(), Qt::Key_Escape);
            return true;
        });
        // Returns only after the modal window is closed, so ran and the recorded values are
        // already set here.
        form18->openWithDefaultPeriod();
        QVERIFY(ran);
        QVERIFY(!form18->isVisible());
        QCOMPARE(shownFrom, from);
        QCOMPARE(shownTo, to);
        // The kind choice stays from the last use.
        QCOMPARE(shownKind, 2);
    }

    void thePeriodSaysWhichDaysItCovers_data() {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QString>("days");
        QTest::newRow("May") << QDate(2024, 5, 1) << QDate(2024, 5, 31) << "включительно, дней: 31";
        QTest::newRow("one day") << QDate(2024, 5, 7) << QDate(2024, 5, 7) << "включительно, дней: 1";
        // A period ending before it starts counts 0 days, not a negative number; 1 to 31 May
        // counts both bounds, 31.
        QTest::newRow("ends before it starts")
            << QDate(2024, 5, 7) << QDate(2024, 5, 6) << "включительно, дней: 0";
    }
    void thePeriodSaysWhichDaysItCovers() {
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QString, days);
        setPeriod(from, to);
        QCOMPARE(form18->Label3->text(), days);
    }

    // ---- The printed reports ------------------------------------------------------------

    void eachButtonPrintsItsReportForThePeriod_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("sumBand");
        QTest::addColumn<QString>("sumItem");
        QTest::newRow("by workers") << "Button4"
                                    << "   Отчет по рабочим за период с "
                                    << "Отчет по рабочим"
                                    << "workerFooter"
                                    << "sum(summa)";
        QTest::newRow("by products") << "Button2"
                                     << "   Отчет по продукции за период с "
                                     << "Отчет по продукции"
                                     << "productFooter"
                                     << "sum(kolvo)";
        QTest::newRow("detailed by workers") << "Button1"
                                             << "   Детальный отчет по рабочим за период с "
                                             << "Детальный отчет по рабочим"
                                             << "workerFooter"
                                             << "sum(kolvo)";
        QTest::newRow("detailed by products") << "Button3"
                                              << "   Детальный отчет по продукции за период с "
                                              << "Детальный отчет по продукции"
                                              << "productFooter"
                                              << "sum(kolvo)";
    }
    void eachButtonPrintsItsReportForThePeriod() {
        QFETCH(QString, button);
        QFETCH(QString, title);
        QFETCH(QString, file);
        QFETCH(QString, sumBand);
        QFETCH(QString, sumItem);
        // Russian locale so the money total prints with a decimal comma ("7,00"); it is put back
        // to C right after the click so later cases read numbers with a point.
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        const int op = operation("Корпус КМ-1", "Корпуса", 1, "Сварка", 0);
        // Quantities 3 and 4 with no rejects at price 1.0 fall inside the period, giving the
        // totals 7 and 7,00; the two lines of 50 just outside would show up in any total that took
        // them.
        db->addLine(worker, op, QDate(2024, 2, 1), 1, 3, 0, 1.0, 8);  // the first day: included
        db->addLine(worker, op, QDate(2024, 2, 29), 2, 4, 0, 1.0, 8); // the "по" day: included
        db->addLine(worker, op, QDate(2024, 3, 1), 1, 50, 0, 1.0, 8); // the day after: excluded
        db->addLine(worker, op, QDate(2024, 1, 31), 1, 50, 0, 1.0, 8);
        setPeriod(QDate(2024, 2, 1), QDate(2024, 2, 29));
        RecordingViewer viewer;
        QTest::mouseClick(this->button(button), Qt::LeftButton);
        QLocale::setDefault(QLocale::c());
        QVERIFY2(shown->shown.isEmpty(), qPrintable(shown->texts().join('\n')));
        // One click prints exactly one model.
        QCOMPARE(viewer.models.size(), std::size_t(1));
        const PageModel& m = viewer.models.front();
        // The title and the file name both name the last day the report covers.
        QCOMPARE(m.pages[0].text("title", "QRLabel1")->text, title + "01.02.2024 по 29.02.2024");
        QCOMPARE(viewer.requests.front().fileName, file + " с 01.02.2024 по 29.02.2024.pdf");
        // The viewer is asked for a normal page view, not a whole page.
        QCOMPARE(viewer.requests.front().wholePage, false);
        // The money sum is formatted with two decimals, the piece counts as whole numbers.
        const QString expected = sumItem == u"sum(summa)" ? QStringLiteral("7,00") : QStringLiteral("7");
        QCOMPARE(m.pages[0].text(sumBand, sumItem)->text, expected);
        // Whichever button was pressed, no report query is left open after printing.
        for (PeriodReport* form :
             std::initializer_list<PeriodReport*>{form16.get(), form17.get(), form20.get(), form21.get()})
            QVERIFY(!form->reportQuery().isOpen());
    }

    // With kind 2 only the line whose operation has naimen 1 is printed: one group "Заготовки" and
    // a total of 3, not 13.
    void theKindChoiceFiltersTheReportRows() {
        db->addLine(worker, operation("Корпус КМ-1", "Корпуса", 1, "Сварка", 0), QDate(2024, 2, 5), 1, 10, 0,
                    1, 8);
        db->addLine(worker, operation("Заготовка З-1", "Заготовки", 1, "Резка", 1), QDate(2024, 2, 5), 1, 3,
                    0, 1, 8);
        setPeriod(QDate(2024, 2, 1), QDate(2024, 2, 29));
        form18->setKindIndex(2);
        RecordingViewer viewer;
        form18->Button3->click();
        const PageModel& m = viewer.models.front();
        QCOMPARE(m.textsOf("product"), QStringList{"Заготовки"});
        QCOMPARE(m.pages[0].text("total", "sum(kolvo)")->text, QStringLiteral("3"));
    }

    // ---- All reports agree ----------------------------------------------------------------

    // One varied period: namesakes, a worker number that names nobody, empty colours, rejects,
    // prices and kinds, prices whose amounts end in half kopecks, lines on both bounds and just
    // outside them. Every report's grand total equals every other's and the journal's own sum.
    void everyReportAndTheWorkbookAgreeWithTheJournal() {
        // C locale so the printed totals compare as text with the SQL results below, which use a
        // decimal point.
        QLocale::setDefault(QLocale::c());
        const QDate first(2024, 2, 1), last(2024, 2, 29);
        const int namesake = db->addWorker(QStringLiteral("Иванов И.И."));
        const int petrov = db->addWorker(QStringLiteral("Петров П.П."));
        // An id with no worker row behind it; its lines must still be reported.
        const int nobody = 987654;
        const QList<int> ops{operation("Корпус КМ-1", "Корпуса", 1.25, "Сварка", 0),
                             operation("Полка П-1", "Полки", 0.333333, "Покраска", 1),
                             operation("Деталь Д-1", "Детали", 2, "Резка", 0),
                             operation("Кронштейн К-1", "Кронштейны", 0.5, "Гибка", 0)};
        // The third operation's kind is empty.
        db->exec("update accounts_dep.oper set naimen = null where id = :id", {{"id", ops[2]}});
        // Prices such as 12.345 and 7.005 give amounts ending in half a kopeck, so a report that
        // rounds per line instead of on the sum would differ from the SQL total.
        const double prices[] = {21.05, 0.1234, 12.345, 7.005, 0.37};
        // Three days inside the period (its first day, the tenth, its last) and two outside (the
        // day after, the day before).
        const QDate days[] = {first, first.addDays(9), last, last.addDays(1), first.addDays(-1)};
        int n = 0;
        for (int w : {worker, namesake, petrov, nobody}) {
            for (int op : ops) {
                for (const QDate& day : days) {
                    ++n;
                    // Cycles the colour over null (n % 4 = 0), 0, 1 and 9016.
                    const int colour = n % 4 == 0 ? -1 : n % 4 == 1 ? 0 : n % 4 == 2 ? 1 : 9016;
                    const int line = db->addLine(w, op, day, 1 + n % 3, 3 + n % 11, n % 3, prices[n % 5], 8,
                                                 QStringLiteral("no"), std::max(colour, 0));
                    if (colour < 0)
                        db->exec("update accounts_dep.smena set color = null where id = :id", {{"id", line}});
                    // Every seventh line has null rejects and every thirteenth a null price.
                    if (n % 7 == 0)
                        db->exec("update accounts_dep.smena set brak = null where id = :id", {{"id", line}});
                    if (n % 13 == 0)
                        db->exec("update accounts_dep.smena set cena = null where id = :id", {{"id", line}});
                }
            }
        }
        QSqlQuery q(db->db());
        // The reference totals from the journal itself: rejects count as 0 when null, a null price
        // makes that line's amount null and sum skips it, and the money is rounded only once, on
        // the sum.
        QVERIFY(q.exec("select round(sum((kol_vo-coalesce(brak,0))*cena::numeric),2)::text, "
                       "sum(kol_vo-coalesce(brak,0))::text, sum(coalesce(brak,0))::text, sum(kol_vo)::text "
                       "from accounts_dep.smena where data between '2024-02-01' and '2024-02-29'"));
        QVERIFY(q.next());
        const QString money = q.value(0).toString(), good = q.value(1).toString(),
                      rejects = q.value(2).toString(), all = q.value(3).toString();
        setPeriod(first, last);
        RecordingViewer viewer;
        // Clicked in this order, so models 0 to 3 are by workers, by products, detailed by workers
        // and detailed by products.
        for (QPushButton* b : {form18->Button4, form18->Button2, form18->Button1, form18->Button3})
            b->click();
        QCOMPARE(viewer.models.size(), std::size_t(4));
        auto total = [&viewer](int report, const char* item) {
            // Reads the grand total from the last page, where the "total" band prints.
            return viewer.models[std::size_t(report)].pages.back().text("total", QLatin1String(item))->text;
        };
        QCOMPARE(total(0, "sum(summa)"), money); // by workers
        QCOMPARE(total(1, "sum(kolvo)"), good);  // by products
        QCOMPARE(total(2, "sum(summa)"), money); // detailed by workers
        QCOMPARE(total(2, "sum(kolvo)"), all);
        QCOMPARE(total(2, "sum(brk)"), rejects);
        QCOMPARE(total(3, "sum(summa)"), money); // detailed by products
        QCOMPARE(total(3, "sum(kolvo)"), all);
        QCOMPARE(total(3, "sum(brk)"), rejects);
        // The worker who is nobody is there under his number; the namesakes are two workers.
        const QStringList workers{"987654", "Иванов И.И.", "Иванов И.И.", "Петров П.П."};
        // The expected list puts the unknown worker first under his number and keeps the two
        // Иванов И.И. as two separate groups.
        QCOMPARE(groupNames(viewer.models[0], "worker", "fio"), workers);
        QCOMPARE(groupNames(viewer.models[2], "worker", "fio"), workers);
        // The empty kind is blanks in print as in the workbook.
        RecordingOpener opener;
        // The workbook the export writes is captured by the opener instead of being opened.
        form18->Button6->click();
        const QMap<QString, QString> cells = readCells(opener.opened.first());
        qlonglong pieces = 0;
        QStringList workbookKinds;
        // Reads data rows from row 2 until column A is empty; column E summed must equal the good
        // pieces from the journal.
        for (int row = 2; cells.contains(QStringLiteral("A%1").arg(row)); ++row) {
            pieces += cells.value(QStringLiteral("E%1").arg(row)).toLongLong();
            // Collects the kind column of the rows of the product group whose kind was set to
            // null.
            if (cells.value(QStringLiteral("A%1").arg(row)) == u"Детали")
                workbookKinds << cells.value(QStringLiteral("C%1").arg(row));
        }
        QCOMPARE(QString::number(pieces), good);
        QStringList printedKinds;
        for (const Page& page : viewer.models[1].pages) {
            bool inBlanks = false;
            // A "product" band text starts a group; detail texts whose item starts with
            // "IF(naimen" are the printed kinds, kept only while inside the "Детали" group.
            for (const TextElement& t : page.texts) {
                if (t.band == u"product") inBlanks = t.text == u"Детали";
                if (inBlanks && t.band == u"detail" && t.item.startsWith(QLatin1String("IF(naimen")))
                    printedKinds << t.text;
            }
        }
        // Makes sure the group was found at all, so the comparison below cannot pass on two empty
        // lists.
        QVERIFY(!workbookKinds.isEmpty());
        QCOMPARE(printedKinds, workbookKinds);
        QVERIFY(workbookKinds.contains(QStringLiteral("Заготовки")));
        QVERIFY(!workbookKinds.contains(QStringLiteral("Готовая продукция")));
    }

    // ---- The spreadsheet export ---------------------------------------------------------

    void theExportCaptionIsPaintedWhileItRuns() {
        // Three products in three groups give three export rows, so four captions are expected,
        // from 0 to 3.
        for (int p = 0; p < 3; ++p)
            db->addLine(worker,
                        operation(QStringLiteral("Изделие %1").arg(p), QStringLiteral("Группа %1").arg(p), 1,
                                  "Сварка", 0),
                        QDate(2024, 2, 10), 1, 5, 0, 1.0, 8);
        setPeriod(QDate(2024, 2, 1), QDate(2024, 2, 29));
        // Records the button's caption at each paint and returns false so painting goes on as
        // usual.
        struct Painted : QObject {
            QStringList captions;
            bool eventFilter(QObject* o, QEvent* e) override {
                if (e->type() == QEvent::Paint) captions << static_cast<QPushButton*>(o)->text();
                return false;
            }
        } painted;
        // The window must be shown and exposed for paint events to reach the button at all.
        form18->show();
        QVERIFY(QTest::qWaitForWindowExposed(form18.get()));
        form18->Button6->installEventFilter(&painted);
        RecordingOpener opener;
        // As a click does: the export runs before the event loop can paint anything.
        form18->Button6Click();
        form18->Button6->removeEventFilter(&painted);
        form18->hide();
        // Each step of the count must have been painted, so the export has to let the button
        // repaint while it runs.
        for (const QString& caption : {QStringLiteral("Excel (0 из 3)"), QStringLiteral("Excel (1 из 3)"),
                                       QStringLiteral("Excel (2 из 3)"), QStringLiteral("Excel (3 из 3)")})
            QVERIFY2(painted.captions.contains(caption), qPrintable(painted.captions.join(", ")));
    }

    void theExportWritesEveryRowAndCountsThem() {
        const QString kinds[] = {QStringLiteral("Сварка"), QStringLiteral("Покраска"),
                                 QStringLiteral("Резка")};
        // 25 rows: five products, five colours each (0, empty, primer and two RAL colours).
        for (int p = 0; p < 5; ++p) {
            const int op = operation(QStringLiteral("Изделие %1").arg(p), QStringLiteral("Группа %1").arg(p),
                                     0.5, kinds[p % 3], p % 2);
            // Five colours per product: 0 and null both give the plain operation name, 1 gives
            // "(грунт)", others "(цвет: N)".
            for (int colour : {0, -1, 1, 5, 1015}) {
                // Quantity 5 less 2 rejects leaves 3 pieces; with mass 0.5 each row expects 3 in
                // column E and 1.5 in column D.
                const int line = db->addLine(worker, op, QDate(2024, 2, 10), 1, 5, 2, 1.0, 8,
                                             QStringLiteral("no"), std::max(colour, 0));
                if (colour < 0)
                    db->exec("update accounts_dep.smena set color = null where id = :id", {{"id", line}});
            }
        }
        // A line on 1 March, the day after the period, which must not be exported or counted.
        db->addLine(worker, operation("Вне периода", "Вне", 1, "Сварка", 0), QDate(2024, 3, 1), 1, 5, 0, 1,
                    8);
        setPeriod(QDate(2024, 2, 1), QDate(2024, 2, 29));
        RecordingOpener opener;
        form18->Button6->click();
        QCOMPARE(form18->Button6->text(), QStringLiteral("Excel (25 из 25)"));
        QVERIFY2(shown->shown.isEmpty(), qPrintable(shown->texts().join('\n')));
        // The export's query is closed once it is done.
        QVERIFY(!form18->XLS_Rep.isOpen());
        QCOMPARE(opener.opened.size(), 1);
        const QMap<QString, QString> cells = readCells(opener.opened.first());
        QCOMPARE((QStringList{cells["A1"], cells["B1"], cells["C1"], cells["D1"], cells["E1"]}),
                 (QStringList{"Наименование", "Операция", "Вид продукции", "Коробки", "Кол-во"}));
        // Row 1 is the header and rows 2 to 26 the 25 lines, so row 27 is empty.
        QCOMPARE(cells.value("A27"), QString());
        QStringList operations;
        for (int row = 2; row <= 26; ++row) {
            QVERIFY(cells.value(QStringLiteral("A%1").arg(row)).startsWith(QStringLiteral("Группа ")));
            QCOMPARE(cells.value(QStringLiteral("D%1").arg(row)), QStringLiteral("1.5"));
            QCOMPARE(cells.value(QStringLiteral("E%1").arg(row)), QStringLiteral("3"));
            if (cells.value(QStringLiteral("A%1").arg(row)) == u"Группа 0")
                operations << cells.value(QStringLiteral("B%1").arg(row)) + " / " +
                                  cells.value(QStringLiteral("C%1").arg(row));
        }
        QStringList expected{"Сварка / Готовая продукция", "Сварка / Готовая продукция",
                             "Сварка (грунт) / Готовая продукция", "Сварка (цвет: 1015) / Готовая продукция",
                             "Сварка (цвет: 5) / Готовая продукция"};
        // Both lists are sorted because the order of rows within a group is not part of the check.
        operations.sort();
        expected.sort();
        QCOMPARE(operations, expected);
    }

    void theKindChoiceFiltersTheExportAndItsCount_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QStringList>("kinds");
        QTest::newRow("all") << 0 << "Excel (3 из 3)"
                             << QStringList{"Готовая продукция", "Заготовки", "Заготовки"};
        QTest::newRow("finished product") << 1 << "Excel (1 из 1)" << QStringList{"Готовая продукция"};
        QTest::newRow("blanks") << 2 << "Excel (2 из 2)" << QStringList{"Заготовки", "Заготовки"};
    }
    void theKindChoiceFiltersTheExportAndItsCount() {
        QFETCH(int, kind);
        QFETCH(QString, caption);
        QFETCH(QStringList, kinds);
        db->addLine(worker, operation("А", "Группа А", 1, "Сварка", 0), QDate(2024, 2, 1), 1, 1, 0, 1, 8);
        db->addLine(worker, operation("Б", "Группа Б", 1, "Резка", 1), QDate(2024, 2, 28), 1, 2, 0, 1, 8);
        db->addLine(worker, operation("В", "Группа В", 1, "Гибка", 1), QDate(2024, 2, 28), 1, 4, 0, 1, 8);
        setPeriod(QDate(2024, 2, 1), QDate(2024, 2, 29));
        form18->setKindIndex(kind);
        RecordingOpener opener;
        form18->Button6->click();
        QCOMPARE(form18->Button6->text(), caption);
        const QMap<QString, QString> cells = readCells(opener.opened.first());
        QStringList written;
        // Reads the kind column from row 2 until it runs out; the expected lists fix the export
        // order too.
        for (int row = 2; cells.contains(QStringLiteral("C%1").arg(row)); ++row)
            written << cells.value(QStringLiteral("C%1").arg(row));
        QCOMPARE(written, kinds);
    }

    void anEmptyPeriodExportsTheHeaderOnly() {
        setPeriod(QDate(2024, 2, 1), QDate(2024, 2, 29));
        RecordingOpener opener;
        form18->Button6->click();
        // With no rows the caption still counts, 0 of 0, and only the five header cells are
        // written.
        QCOMPARE(form18->Button6->text(), QStringLiteral("Excel (0 из 0)"));
        const QMap<QString, QString> cells = readCells(opener.opened.first());
        QCOMPARE(cells.keys(), (QStringList{"A1", "B1", "C1", "D1", "E1"}));
    }

    void withoutASpreadsheetTheWorkbookIsOfferedAndALaterExportTakesTheNewPeriod() {
        db->addLine(worker, operation("А", "Группа А", 1, "Сварка", 0), QDate(2024, 2, 1), 1, 1, 0, 1, 8);
        db->addLine(worker, operation("Б", "Группа Б", 1, "Резка", 0), QDate(2024, 4, 1), 1, 2, 0, 1, 8);
        // A stale caption, so the case sees the export write its own count.
        form18->Button6->setText(QStringLiteral("Excel (7 из 7)"));
        setPeriod(QDate(2024, 2, 1), QDate(2024, 2, 29));
        RecordingOpener opener;
        // The spreadsheet cannot be opened, so the export falls back to offering the file for
        // saving.
        opener.available = false;
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        // The first question is answered yes and the save dialog gets the path in the temporary
        // folder.
        shown->answers = {true};
        shown->savePaths = {folder.filePath("февраль.xlsx")};
        form18->Button6->click();
        // Three boxes in all: the first says the spreadsheet cannot be opened, the last is an
        // information box.
        QCOMPARE(shown->shown.size(), 3);
        QVERIFY(shown->texts().first().startsWith("Невозможно открыть Microsoft Excel."));
        QCOMPARE(shown->shown.last().kind, ShownMessage::Information);
        QCOMPARE(opener.opened.size(), 0);
        QCOMPARE(readCells(folder.filePath("февраль.xlsx")).value("A2"), QStringLiteral("Группа А"));
        QCOMPARE(form18->Button6->text(), QStringLiteral("Excel (1 из 1)"));
        QVERIFY(!form18->XLS_Rep.isOpen());
        // No busy cursor is left behind after the fallback path.
        QVERIFY(!QApplication::overrideCursor());
        opener.available = true;
        // A second export with the spreadsheet available must read the new period: it writes the
        // April line, not February's.
        setPeriod(QDate(2024, 4, 1), QDate(2024, 4, 30));
        form18->Button6->click();
        QCOMPARE(form18->Button6->text(), QStringLiteral("Excel (1 из 1)"));
        QCOMPARE(readCells(opener.opened.first()).value("A2"), QStringLiteral("Группа Б"));
    }

    void exportedNumbersKeepTheirValue_data() {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("mass");
        QTest::addColumn<QString>("kolvo");
        // Mass keeps its fraction with trailing zeros dropped; the piece count is rounded half to
        // even: 7.25 gives 7, 2.5 gives 2, 3.5 gives 4.
        QTest::newRow("whole") << QVariant(QStringLiteral("12.000000")) << "12"
                               << "12";
        QTest::newRow("fraction") << QVariant(QStringLiteral("7.250000")) << "7.25"
                                  << "7";
        QTest::newRow("half to even, down") << QVariant(QStringLiteral("2.5")) << "2.5"
                                            << "2";
        QTest::newRow("half to even, up") << QVariant(QStringLiteral("3.5")) << "3.5"
                                          << "4";
        // A null string value gives "0" for both.
        QTest::newRow("empty") << QVariant(QMetaType(QMetaType::QString)) << "0"
                               << "0";
    }
    void exportedNumbersKeepTheirValue() {
        QFETCH(QVariant, value);
        QFETCH(QString, mass);
        QFETCH(QString, kolvo);
        QCOMPARE(SummaryReports::massText(value, QLocale::c()), mass);
        QCOMPARE(SummaryReports::kolvoText(value), kolvo);
    }

    // ---- Roles --------------------------------------------------------------------------

    void theLoginLeavesEachRoleItsButtons_data() {
        QTest::addColumn<int>("role");
        QTest::addColumn<QStringList>("enabled");
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("kindFree");
        // The buttons in the order in which the case collects the enabled ones.
        const QStringList all{"Button4", "Button2", "Button1", "Button3", "Button6", "Button5"};
        QTest::newRow("full access") << int(Role::Full) << all << 0 << true;
        QTest::newRow("budget office") << int(Role::Budget) << all << 0 << true;
        QTest::newRow("foremen") << int(Role::Foreman) << QStringList{"Button3", "Button5"} << 0 << true;
        // The warehouse keeps the same two buttons as the foremen, but its kind is fixed to 1 and
        // the kind group is disabled.
        QTest::newRow("warehouse") << int(Role::Depot) << QStringList{"Button3", "Button5"} << 1 << false;
    }
    void theLoginLeavesEachRoleItsButtons() {
        QFETCH(int, role);
        QFETCH(QStringList, enabled);
        QFETCH(int, kind);
        QFETCH(bool, kindFree);
        // Applied to the shared form18; init enables every widget again for the next case.
        Access::applyToReports(Role(role), *form18);
        QStringList on;
        for (const char* name : {"Button4", "Button2", "Button1", "Button3", "Button6", "Button5"})
            if (button(QLatin1String(name))->isEnabled()) on << QLatin1String(name);
        QCOMPARE(on, enabled);
        QCOMPARE(form18->kindIndex(), kind);
        QCOMPARE(form18->RadioGroup1->isEnabled(), kindFree);
        // The warehouse's report shows finished product only.
        if (!kindFree) {
            // One line of each kind in the period: with the kind fixed to 1, only the naimen 0
            // product, group "Группа А", may appear in the report.
            db->addLine(worker, operation("А", "Группа А", 1, "Сварка", 0), QDate(2024, 2, 1), 1, 1, 0, 1, 8);
            db->addLine(worker, operation("Б", "Группа Б", 1, "Резка", 1), QDate(2024, 2, 1), 1, 2, 0, 1, 8);
            setPeriod(QDate(2024, 2, 1), QDate(2024, 2, 29));
            RecordingViewer viewer;
            form18->Button3->click();
            QCOMPARE(viewer.models.front().textsOf("product"), QStringList{"Группа А"});
        }
    }
};

QTEST_MAIN(TestForm18)
#include "tst_form18.moc"
