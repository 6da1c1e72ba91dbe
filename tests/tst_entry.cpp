// The shift entry dialog: the price of a pick, the checks of an entry, the line it writes
// and the day hours it keeps, and a line entered with the keyboard alone.
#include "app/Form1.h"
#include "catalogues/Form4.h"
#include "catalogues/Form5.h"
#include "db/Bounds.h"
#include "db/DataModule6.h"
#include "db/Instances.h"
#include "db/SqlText.h"
#include "db/Transaction.h"
#include "journal/Form11.h"
#include "journal/Journal.h"
#include "journal/Pricing.h"
#include "journal/ShiftEntry.h"
#include "tests/support/ModalDriver.h"
#include "tests/support/RecordingMessages.h"
#include "tests/support/TestDb.h"

#include <atomic>
#include <functional>
#include <QAccessible>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QThread>

using ShiftEntry::Outcome;

// A QtTest suite that drives the journal, the worker list, the operation list and the entry dialog
// against a test database. One instance of each window is created for the whole run. init()
// empties the data and recreates the fixtures before each test function, and cleanup() releases
// any lock another session still holds, so no test sees what an earlier one left behind.
class TestEntry : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDb> t;
    // Records every message box the code shows: kind, caption and text. `answers` is preset by the
    // tests that expect a question, and init() clears everything before each test.
    RecordingMessages shown;
    // The pick handlers below compare the modal window that opens against these pointers. The code
    // under test must therefore open these registered instances, not fresh ones.
    Form1* journal = nullptr;
    Form5* workers = nullptr;
    Form4* operations = nullptr;
    Form11* dialog = nullptr;
    // Row ids from init(); they stay zero until it runs. entry() always uses `worker`, and `other`
    // is where lines are moved or entered from the keyboard.
    int worker = 0, other = 0, assembly = 0, paint = 0, product = 0;
    // The day whose timesheet cell is d5; day(5, ...) reads its hours. The clock set in
    // initTestCase is one week later.
    const QDate tuesday{2024, 3, 5};

    // An entry as the dialog hands it to the save.
    ShiftEntry::Entry entry(int oper, const QDate& date, int shift = 1, const QString& time = "4") {
        // Defaults: price 5, quantity 10, rejects 0, and the `time` argument as the hours. Only a
        // paint operation gets a paint kind and colour "1015"; any other operation gets an empty
        // colour, which the save stores as 0.
        ShiftEntry::Entry e;
        e.workerId = worker;
        e.operationId = oper;
        e.productId = product;
        e.price = 5;
        e.worker = "Орлов П. А.";
        e.operation = oper == paint ? "Стол СТ-1; Окраска КРАСКОЙ; Готовая продукция"
                                    : "Стол СТ-1; Сборка; Готовая продукция";
        e.kind = oper == paint ? "Окраска КРАСКОЙ" : "Сборка";
        e.kolVo = "10";
        e.brak = "0";
        e.time = time;
        e.colour = oper == paint ? "1015" : "";
        e.date = date;
        e.shift = shift;
        return e;
    }
    QVariant day(int d, int w, int shift = 1, int month = 3) {
        // The day number is spliced into the column name, so it must be 1..31. The year is fixed
        // in the query. The result is null both when no timesheet row exists and when the cell is
        // empty; tests use that to tell "no hours" from 0.
        return t->scalar(
            QString("select d%1 from accounts_dep.h_tabel where w_id=:w and smena=:s and month=:m "
                    "and year=2024")
                .arg(d),
            {{"w", w}, {"s", shift}, {"m", month}});
    }
    // Counts every journal line of every worker, date and shift.
    qlonglong lines() { return t->scalar("select count(*) from accounts_dep.smena").toLongLong(); }
    // Days whose timesheet hours differ from the sum of the journal's lines there (null as 0).
    qlonglong daysDifferingFromJournal() {
        // Builds "h.d1, ..., h.d31" for the array below. Element d of that array is then the hours
        // of day d of the row's month.
        QStringList columns;
        for (int d = 1; d <= 31; ++d)
            columns << QString("h.d%1").arg(d);
        // Totals the journal's hours per worker, shift and date. generate_series turns each
        // timesheet row with a shift above 0 into 31 dated cells, and a full join pairs the two
        // sides. A date present on one side only still counts when its hours are not 0, so zero
        // means every day agrees in both directions.
        return t
            ->scalar(
                QString(
                    "with j as (select w_id, smena, data, sum(time) as t from accounts_dep.smena group by "
                    "w_id, smena, data), h as (select h.w_id, h.smena, make_date(h.year, h.month, 1) + "
                    "(d - 1) as data, (array[%1])[d] as t from accounts_dep.h_tabel h, "
                    "generate_series(1, 31) d where h.smena > 0) "
                    "select count(*) from j full join h using (w_id, smena, data) "
                    "where coalesce(j.t, 0) <> coalesce(h.t, 0)")
                    .arg(columns.join(", ")))
            .toLongLong();
    }
    // Another workstation (a session without a lock bound, as psql would be) holding a lock in
    // an open transaction until release().
    QSqlDatabase holderDb;
    // The other session's open statement. It is non-null only between hold() and release().
    std::unique_ptr<QSqlQuery> holder;
    void hold(const QString& lockSql) {
        // Uses a separate connection, so the lock belongs to another server session. The
        // connection name "holder" is reused, so hold() may only be called again after release().
        holderDb = t->openOther("holder");
        holder = std::make_unique<QSqlQuery>(holderDb);
        // The transaction is left open on purpose. Transaction-scoped advisory locks and row or
        // table locks are kept until the commit in release().
        QVERIFY(holder->exec("begin"));
        QVERIFY2(holder->exec(lockSql), qPrintable(holder->lastError().text()));
    }
    void release() {
        // This is a no-op when nothing is held, so cleanup() can call it after every test.
        if (!holder) return;
        // The commit comes first and releases the lock. The query and the handle are dropped
        // before removeDatabase(), because Qt warns about a connection that is still in use.
        holder->exec("commit");
        holder.reset();
        holderDb.close();
        holderDb = QSqlDatabase();
        QSqlDatabase::removeDatabase("holder");
    }
    // The line as a dialog opened on it reads it.
    ShiftEntry::LineValues seenNow(int line) {
        // Reads the row fresh from the server on each call. A missing row aborts the whole run
        // with qFatal instead of failing one test.
        QSqlQuery q(t->db());
        q.prepare("select * from accounts_dep.smena where id=:id");
        q.bindValue(":id", line);
        if (!q.exec() || !q.next()) qFatal("line %d not read", line);
        return ShiftEntry::valuesOf(q.record());
    }
    // A change of the line to e's values, as the dialog hands it over.
    ShiftEntry::Entry changeOf(int line, ShiftEntry::Entry e, std::optional<ShiftEntry::LineValues> seen) {
        // Turns e into a change of an existing line. `seen` carries what this workstation last
        // read of it, and the save compares that against the row's present values.
        e.tag = ShiftEntry::ChangeLine;
        e.lineId = line;
        e.seen = seen;
        return e;
    }
    // The operations list's row of an operation, as a pick hands it over.
    QSqlRecord operRow(int oper) {
        Query& q = t->dm().Oper;
        // Reopened so that operations added inside a test function are listed too. The returned
        // record is what pickOperation() receives from a real pick.
        q.reopen();
        if (!q.locate("id", oper)) qFatal("operation %d not listed", oper);
        return q.record();
    }

    // Through the journal and the real dialog, as a person enters a line.

    // A box of the entry dialog, found by its label.
    QLineEdit* box(const QString& label) {
        // The boxes are matched by their accessible name, the label a person reads, not by object
        // name. A missing label aborts the run.
        for (QLineEdit* e : dialog->findChildren<QLineEdit*>())
            if (e->accessibleName() == label) return e;
        qFatal("no box labelled %s", qPrintable(label));
    }
    // Types into a box over what it holds.
    void type(const QString& label, const QString& text) {
        QLineEdit* e = box(label);
        // Selecting all and pressing Delete empties the box. The text then goes through the box's
        // validator key by key, as a person's typing would.
        e->setFocus();
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Delete);
        QTest::keyClicks(e, text);
    }
    // In the open dialog: the worker and the operation chosen in their lists.
    void pick(int w, int oper) {
        // Each handler is registered before the button that opens its list is clicked. The list is
        // modal, so click() only returns once the handler has chosen a row and pressed Button2.
        // Returning false lets windows other than the expected list pass by.
        whenModal([=, this](QWidget* list) {
            if (list != workers) return false;
            workers->Workers().locate("id", w);
            workers->Button2->click();
            return true;
        });
        // Button3 opens the worker list and Button4 the operation list, as the pointer checks in
        // the handlers show.
        dialog->Button3->click();
        whenModal([=, this](QWidget* list) {
            if (list != operations) return false;
            operations->Oper().locate("id", oper);
            operations->Button2->click();
            return true;
        });
        dialog->Button4->click();
    }
    // Presses a journal button that opens the entry dialog and runs `inDialog` in it; a dialog
    // still open afterwards (its entry refused) is left with "Отмена". True when it saved.
    bool inEntryDialog(QPushButton* opener, const std::function<void()>& inDialog) {
        // The handler runs while the dialog is modal inside opener->click(). After `inDialog`, a
        // dialog still visible is closed with Button2, so click() returns and result() tells a
        // saved entry from a refused or cancelled one.
        whenModal([&](QWidget* w) {
            if (w != dialog) return false;
            inDialog();
            if (dialog->isVisible()) dialog->Button2->click();
            return true;
        });
        opener->click();
        return dialog->result() == QDialog::Accepted;
    }
    // "Добавить" on the journal's date: picks, types the boxes in order, presses "Запись".
    bool addLine(int w, int oper, const QList<std::pair<QString, QString>>& boxes, const QDate& date = {}) {
        // Boxes are typed in the order given, and some tests depend on that order. An invalid
        // `date` leaves the dialog's own date, which comes from the journal.
        return inEntryDialog(journal->Button1, [&] {
            pick(w, oper);
            if (date.isValid()) dialog->DTimeP->setDate(date);
            for (const auto& [label, text] : boxes)
                type(label, text);
            dialog->Button1->click();
        });
    }
    void showJournal(const QDate& d, int shift = 1) {
        // The day-off tick is cleared before the date is set. Setting the date then decides the
        // tick from that day: a Saturday is ticked again, as the keyboard test checks.
        // DateTChange() rereads the journal for the date.
        journal->shiftButton(shift)->click();
        journal->CBox1->setChecked(false);
        journal->DateT->setDate(d);
        journal->DateTChange();
    }
    QStringList errors() const {
        // Only error boxes are kept, so a question answered in the same run does not count as a
        // refusal.
        QStringList out;
        for (const auto& m : shown.shown)
            if (m.kind == ShownMessage::Error) out << m.text;
        return out;
    }
    QStringList questions() const {
        // Only the questions (Doubt kind) are kept; each one counts once however it is answered.
        QStringList out;
        for (const auto& m : shown.shown)
            if (m.kind == ShownMessage::Doubt) out << m.text;
        return out;
    }
    qlonglong linesOf(int oper) {
        // Counts the lines of one operation across all workers, dates and shifts.
        return t->scalar("select count(*) from accounts_dep.smena where o_id=:o", {{"o", oper}}).toLongLong();
    }

private slots:
    void initTestCase() {
        // The database is created before any window, because the windows and the data module are
        // built on it.
        t = std::make_unique<TestDb>("entry");
        // The fixtures' dates are ordinary dates of the week around today.
        Bounds::setClock([] { return QDate(2024, 3, 12); });
        journal = new Form1;
        registerInstance(journal);
        workers = new Form5;
        registerInstance(workers);
        operations = new Form4;
        registerInstance(operations);
        dialog = new Form11;
        registerInstance(dialog);
    }
    void cleanupTestCase() {
        // Unregistered in the reverse order of registration, before deletion, so nothing still
        // registered points at a deleted window.
        unregisterInstance<Form11>();
        unregisterInstance<Form4>();
        unregisterInstance<Form5>();
        unregisterInstance<Form1>();
        delete dialog;
        delete operations;
        delete workers;
        delete journal;
        // The database goes last, after every window that uses it.
        t.reset();
    }
    // Runs even after a failed check, so a lock left by one test never blocks the next.
    void cleanup() { release(); }
    void init() {
        // Each test function, and each data row, starts from empty tables. Ids therefore change
        // every time and are read back into the fields.
        t->clearData();
        shown.clear();
        worker = t->addWorker("Орлов Павел Андреевич");
        other = t->addWorker("Белова Анна Сергеевна");
        product = t->addProduct("Стол СТ-1");
        // The assembly operation has two norms, 20 and 16.55; the pick tests show the lower one,
        // 16.55, is the one priced. The paint operation has a single norm of 3.
        assembly = t->addOperation(t->addKind("Сборка"), product, 0, {20, 16.55});
        paint = t->addOperation(t->addKind("Окраска КРАСКОЙ"), product, 0, {3});
    }

    void pickPricesTheLowestNormWithItsSurcharges_data() {
        // The factors multiply. A day off doubles the price, shift 3 adds ×1.2 and shift 4
        // (overtime) adds ×1.5, so a day off in shift 3 gives 2 × 1.2 = 2.4. Shifts 1 and 2 add
        // nothing.
        QTest::addColumn<bool>("dayOff");
        QTest::addColumn<int>("shift");
        QTest::addColumn<double>("factor");
        QTest::addColumn<QString>("named");
        QTest::newRow("plain") << false << 1 << 1.0 << "";
        QTest::newRow("shift 2") << false << 2 << 1.0 << "";
        QTest::newRow("day off") << true << 1 << 2.0 << "выходной";
        QTest::newRow("shift 3") << false << 3 << 1.2 << "3 смена";
        QTest::newRow("overtime") << false << 4 << 1.5 << "переработка";
        QTest::newRow("day off in shift 3") << true << 3 << 2.4 << "выходной, 3 смена";
        QTest::newRow("day off in overtime") << true << 4 << 3.0 << "выходной, переработка";
    }
    void pickPricesTheLowestNormWithItsSurcharges() {
        QFETCH(bool, dayOff);
        QFETCH(int, shift);
        QFETCH(double, factor);
        QFETCH(QString, named);
        // Sets the dialog's state directly instead of opening it, so only pickOperation()'s
        // pricing is checked. Example: a day off in shift 3 gives SelPrice 16.55 × 2.4 = 39.72.
        dialog->DayOff = dayOff;
        dialog->CurSmena = shift;
        dialog->pickOperation(operRow(assembly));
        QCOMPARE(dialog->SelPrice, 16.55 * factor);
        QCOMPARE(dialog->SelOId, assembly);
        QCOMPARE(dialog->SelIId, product);
        QCOMPARE(dialog->Edit2->text(), QString("Стол СТ-1; Сборка; Готовая продукция"));
        // surchargeName() works back from the ratio of price to norm. Example: 39.72 / 16.55 = 2.4
        // gives "выходной, 3 смена".
        QCOMPARE(Pricing::surchargeName(dialog->SelPrice / 16.55), named);
        // The line is stored with the price rounded to 4 decimals.
        auto e = entry(assembly, tuesday, shift);
        e.price = dialog->SelPrice;
        QCOMPARE(ShiftEntry::save(t->dm(), e), Outcome::Saved);
        // QCOMPARE compares doubles fuzzily. The stored price must equal the product rounded to 4
        // decimals, for example 16.55 × 1.2 = 19.86.
        QCOMPARE(t->scalar("select cena from accounts_dep.smena").toDouble(),
                 std::round(16.55 * factor * 10000) / 10000);
    }

    void amountIsExplainedInPlainWords_data() {
        QTest::addColumn<qlonglong>("kolVo");
        QTest::addColumn<qlonglong>("brak");
        QTest::addColumn<double>("price");
        QTest::addColumn<double>("lowest");
        QTest::addColumn<QString>("text");
        // The amount is written with a decimal comma and a no-break space between thousands, as in
        // "1 820,50".
        const QString nb = QString(QChar(0x00A0));
        // 55 × 33.10 = 1 820.50, and 33.10 / 16.55 = 2, which is named as a day off. The
        // explanation has three forms. A factor of exactly 1 gives "= норма" alone. A factor that
        // matches no surcharge, such as 7 / 4 = 1.75, is given without a name. A norm of 0 drops
        // the price part entirely.
        QTest::newRow("day off") << 55LL << 0LL << 33.10 << 16.55
                                 << "(55 − 0) × 33,10 = 1" + nb +
                                        "820,50; цена 33,10 = норма 16,55 × 2 (выходной)";
        QTest::newRow("rejects, plain price")
            << 12LL << 2LL << 5.0 << 5.0 << "(12 − 2) × 5,00 = 50,00; цена 5,00 = норма 5,00";
        QTest::newRow("day off in shift 3")
            << 1LL << 0LL << 12.0 << 5.0
            << "(1 − 0) × 12,00 = 12,00; цена 12,00 = норма 5,00 × 2,4 (выходной, 3 смена)";
        QTest::newRow("norm changed since")
            << 4LL << 0LL << 7.0 << 4.0 << "(4 − 0) × 7,00 = 28,00; цена 7,00 = норма 4,00 × 1,75";
        QTest::newRow("no norm left") << 3LL << 1LL << 2.5 << 0.0 << "(3 − 1) × 2,50 = 5,00";
    }
    void amountIsExplainedInPlainWords() {
        QFETCH(qlonglong, kolVo);
        QFETCH(qlonglong, brak);
        QFETCH(double, price);
        QFETCH(double, lowest);
        QFETCH(QString, text);
        QCOMPARE(Pricing::explainAmount(kolVo, brak, price, lowest), text);
    }

    void journalTooltipExplainsTheLineAgainstTheCurrentNorm() {
        // Arguments, as the other calls show: worker, operation, date, shift, quantity, rejects,
        // price, hours. Here the line carries a day-off price of 33.10 on 55 pieces.
        t->addLine(worker, assembly, tuesday, 1, 55, 0, 33.10, 8);
        journal->DateT->setDate(tuesday);
        journal->DateTChange();
        // Column 8 is the amount cell. Its tooltip explains the line's price against the
        // operation's present lowest norm.
        const QModelIndex amount = journal->DBGrid2->model()->index(0, 8);
        // The grid writes the amount with the locale's decimal point, so the expected text is
        // built the same way.
        QCOMPARE(journal->DBGrid2->cellText(0, "summa"),
                 QString("1820.50").replace('.', QLocale().decimalPoint()));
        QVERIFY2(
            journal->DBGrid2->model()->data(amount, Qt::ToolTipRole).toString().endsWith("× 2 (выходной)"),
            qPrintable(journal->DBGrid2->model()->data(amount, Qt::ToolTipRole).toString()));
    }

    void incompleteOrImpossibleEntriesAreRefused_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        // Every row except the last two expects the same incomplete-entry message. A blank
        // operation (" ") counts as empty like "", and colour 0 counts as no colour for a paint
        // operation.
        const QString incomplete = ShiftEntry::IncompleteMessage;
        QTest::newRow("no worker") << "worker"
                                   << "" << incomplete;
        QTest::newRow("no operation") << "operation"
                                      << " " << incomplete;
        QTest::newRow("no quantity") << "kolVo"
                                     << "" << incomplete;
        QTest::newRow("rejects cleared") << "brak"
                                         << "" << incomplete;
        QTest::newRow("hours cleared") << "time"
                                       << "" << incomplete;
        QTest::newRow("paint without colour") << "colour"
                                              << "" << incomplete;
        QTest::newRow("paint in colour 0, which is none") << "colour"
                                                          << "0" << incomplete;
        // 11 rejects against the default quantity of 10.
        QTest::newRow("rejects above quantity") << "brak"
                                                << "11" << ShiftEntry::RejectsOverQuantityMessage;
        // The limit is int's 2 147 483 647, written with no-break spaces as in the message.
        QTest::newRow("quantity too large")
            << "kolVo"
            << "99999999999" << Bounds::TooLargeMessage.arg("Кол-во", "2\u00A0147\u00A0483\u00A0647");
    }
    void incompleteOrImpossibleEntriesAreRefused() {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, message);
        // A paint operation, so an empty or 0 colour is refused. A single field is blanked or
        // changed per data row.
        auto e = entry(paint, tuesday);
        if (field == "worker") e.worker = value;
        if (field == "operation") e.operation = value;
        if (field == "kolVo") e.kolVo = value;
        if (field == "brak") e.brak = value;
        if (field == "time") e.time = value;
        if (field == "colour") e.colour = value;
        // A refused save writes nothing and shows exactly one message, captioned "Ошибка".
        QCOMPARE(ShiftEntry::save(t->dm(), e), Outcome::Refused);
        QCOMPARE(shown.texts(), QStringList{message});
        QCOMPARE(shown.shown.first().caption, QString("Ошибка"));
        QCOMPARE(lines(), 0);
    }

    void paintOperationsAloneTakeAColour() {
        // Upper-casing covers Cyrillic: "Окраска КРАСКОЙ" is a paint operation.
        QVERIFY(ShiftEntry::isPaint("Стол; окраска краской; Заготовки"));
        dialog->DayOff = false;
        dialog->CurSmena = 1;
        dialog->Edit5->setText("7035");
        // A colour typed before picking a non-paint operation is cleared, and the box is disabled,
        // so it can't be saved with that line.
        dialog->pickOperation(operRow(assembly));
        dialog->applyPaint();
        QVERIFY(!dialog->Edit5->isEnabled());
        QCOMPARE(dialog->Edit5->text(), QString());
        dialog->pickOperation(operRow(paint));
        dialog->applyPaint();
        QVERIFY(dialog->Edit5->isEnabled());
        // The same save path stores an empty colour as 0 and a paint line's "1015" as the number
        // 1015.
        QCOMPARE(ShiftEntry::save(t->dm(), entry(assembly, tuesday)), Outcome::Saved);
        QCOMPARE(ShiftEntry::save(t->dm(), entry(paint, tuesday)), Outcome::Saved);
        QCOMPARE(t->scalar("select color from accounts_dep.smena where o_id=:o", {{"o", assembly}}).toInt(),
                 0);
        QCOMPARE(t->scalar("select color from accounts_dep.smena where o_id=:o", {{"o", paint}}).toInt(),
                 1015);
    }

    void newLineIsWrittenWithTheExactValues() {
        // Shift 3, 7 hours. The quantity comes padded with spaces and is stored as 55.
        auto e = entry(assembly, tuesday, 3, "7");
        e.price = 12.5;
        e.kolVo = " 55 ";
        e.brak = "2";
        QCOMPARE(ShiftEntry::save(t->dm(), e), Outcome::Saved);
        QSqlQuery q(t->db());
        // Reads every column the save fills, in a fixed order, to match the list below one by one.
        QVERIFY(
            q.exec("select w_id, i_id, o_id, cena, kol_vo, brak, data, smena, color, time, vvod, ok, prize, "
                   "id_doc, id_doc_item, f_gds_qty_use, id_gds_use, id_cons_use from accounts_dep.smena"));
        QVERIFY(q.next());
        // A new line gets today at midnight as its entry time and "no" in `ok`. Its colour, prize
        // and every document and usage column are 0.
        const QVariantList expected{worker,
                                    product,
                                    assembly,
                                    12.5,
                                    55,
                                    2,
                                    tuesday,
                                    3,
                                    0,
                                    7,
                                    QDateTime(QDate::currentDate(), QTime(0, 0)),
                                    "no",
                                    0,
                                    0,
                                    0,
                                    0,
                                    0,
                                    0};
        // Values are compared as text, so the numeric, date and timestamp column types need not
        // match the variants exactly.
        for (int c = 0; c < expected.size(); ++c)
            QCOMPARE(q.value(c).toString(), expected[c].toString());
        QVERIFY(!q.next());
        // The line's 7 hours land in day 5 of the worker's shift-3 timesheet row.
        QCOMPARE(day(5, worker, 3).toInt(), 7);
    }

    void duplicatesAreRefusedAndAnUnchangedLineIsAccepted() {
        QCOMPARE(ShiftEntry::save(t->dm(), entry(assembly, tuesday)), Outcome::Saved);
        // The same worker, operation, product, date, shift and colour, whatever the quantity.
        auto same = entry(assembly, tuesday);
        // Only the quantity differs. The duplicate key is worker, operation, product, date, shift
        // and colour, so this is still a duplicate.
        same.kolVo = "3";
        QCOMPARE(ShiftEntry::save(t->dm(), same), Outcome::Duplicate);
        QCOMPARE(shown.texts(), QStringList{ShiftEntry::DuplicateMessage});
        // Another shift is another line.
        QCOMPARE(ShiftEntry::save(t->dm(), entry(assembly, tuesday, 2)), Outcome::Saved);
        // The shift-2 line's id; only one line has shift 2.
        const int second = t->scalar("select id from accounts_dep.smena where smena=2").toInt();
        // Changing it into the first line is refused; saving it unchanged is accepted.
        auto into = entry(assembly, tuesday, 1);
        into.tag = ShiftEntry::ChangeLine;
        into.lineId = second;
        // A change is checked against the other lines. Moving the shift-2 line to shift 1 collides
        // with the first line and is refused.
        QCOMPARE(ShiftEntry::save(t->dm(), into), Outcome::Duplicate);
        auto unchanged = entry(assembly, tuesday, 2);
        unchanged.tag = ShiftEntry::ChangeLine;
        unchanged.lineId = second;
        // Its own row is not counted as a duplicate, so saving it unchanged is accepted.
        QCOMPARE(ShiftEntry::save(t->dm(), unchanged), Outcome::Saved);
        QCOMPARE(lines(), 2);
    }

    void twoWorkstationsSavingOneLineAtOnceLeaveOne() {
        // A third workstation holds the worker's timesheet row, so both saves start and wait;
        // once it lets go, exactly one of them may write the line.
        QSqlDatabase holder = t->openOther("holder");
        auto hold = std::make_unique<QSqlQuery>(holder);
        QVERIFY(hold->exec("begin"));
        QVERIFY(hold->exec(QString("select pg_advisory_xact_lock(%1, hashtext('%2/1/2024-3'))")
                               .arg(int(LockSpace::TimesheetRow))
                               .arg(worker)));
        Outcome results[2];
        QList<QThread*> threads;
        for (int i = 0; i < 2; ++i) {
            // Each thread opens and closes its own named connection, because a Qt SQL connection
            // may only be used from the thread that created it.
            threads << QThread::create([this, i, &results] {
                const QString name = QString("station%1").arg(i);
                {
                    QSqlDatabase db = t->openOther(name);
                    // write() is called directly on the thread's connection; unlike save() it is
                    // given no data module.
                    results[i] = ShiftEntry::write(db, entry(assembly, tuesday));
                    db.close();
                }
                QSqlDatabase::removeDatabase(name);
            });
            threads.last()->start();
        }
        // Both are waiting on the server before the holder lets go.
        for (int tries = 0; tries < 500; ++tries) {
            if (t->scalar("select count(*) from pg_stat_activity where wait_event_type='Lock' and "
                          "datname=current_database()")
                    .toLongLong() == 2)
                break;
            QThread::msleep(10);
        }
        QVERIFY(hold->exec("commit"));
        hold.reset();
        for (QThread* th : threads) {
            // wait() returns false if a thread hangs past 20 seconds. That fails the test and
            // leaves the thread undeleted.
            QVERIFY(th->wait(20000));
            delete th;
        }
        holder.close();
        QSqlDatabase::removeDatabase("holder");
        // Exactly one line and one timesheet row result, one save Saved and the other Duplicate.
        // Day 5 holds 4 hours, one line's worth, not 8.
        QCOMPARE(lines(), 1);
        QCOMPARE(int(results[0] == Outcome::Saved) + int(results[1] == Outcome::Saved), 1);
        QCOMPARE(int(results[0] == Outcome::Duplicate) + int(results[1] == Outcome::Duplicate), 1);
        QCOMPARE(t->scalar("select count(*) from accounts_dep.h_tabel").toLongLong(), 1);
        QCOMPARE(day(5, worker).toInt(), 4);
    }

    void aChangeThatMovesALineRecomputesBothDaysOnly() {
        const QDate wednesday = tuesday.addDays(1);
        // A paint line of 2 hours on the Tuesday, so that day keeps hours after the assembly line
        // leaves. (addLine's extra arguments are `ok` and colour.)
        t->addLine(worker, paint, tuesday, 1, 1, 0, 3, 2, "no", 5);
        QCOMPARE(ShiftEntry::save(t->dm(), entry(assembly, tuesday)), Outcome::Saved);
        QCOMPARE(ShiftEntry::save(t->dm(), entry(assembly, tuesday.addDays(2), 1, "1")), Outcome::Saved);
        // 2 paint hours + 4 assembly hours = 6 on day 5. Thursday, day 7, has the 1-hour line.
        QCOMPARE(day(5, worker).toInt(), 6);
        const int line = t->scalar("select id from accounts_dep.smena where o_id=:o and data=:d",
                                   {{"o", assembly}, {"d", tuesday}})
                             .toInt();
        // Moved to another worker and date: the old day keeps the other line's hours, the new
        // worker gets his row, and no other day changes.
        auto moved = entry(assembly, wednesday, 1, "3");
        moved.tag = ShiftEntry::ChangeLine;
        moved.lineId = line;
        moved.workerId = other;
        QCOMPARE(ShiftEntry::save(t->dm(), moved), Outcome::Saved);
        // The worker's day 5 drops to the paint line's 2 hours and his day 7 stays at 1. The other
        // worker's day 6 gets the 3 moved hours and his day 5 stays empty.
        QCOMPARE(day(5, worker).toInt(), 2);
        QVERIFY(day(6, worker).isNull());
        QCOMPARE(day(7, worker).toInt(), 1);
        QCOMPARE(day(6, other).toInt(), 3);
        QVERIFY(day(5, other).isNull());
        // Its entry date becomes today.
        QCOMPARE(t->scalar("select vvod::date from accounts_dep.smena where id=:id", {{"id", line}}).toDate(),
                 QDate::currentDate());
        // The last line of a day moved away leaves that day without hours.
        auto away = entry(paint, wednesday, 1, "2");
        away.tag = ShiftEntry::ChangeLine;
        away.lineId = t->scalar("select id from accounts_dep.smena where o_id=:o", {{"o", paint}}).toInt();
        QCOMPARE(ShiftEntry::save(t->dm(), away), Outcome::Saved);
        QVERIFY(day(5, worker).isNull());
        QCOMPARE(day(6, worker).toInt(), 2);
        QCOMPARE(day(7, worker).toInt(), 1);
    }

    // Two workstations open the same line; the other one saves first. This one's save is
    // refused with the line's present values and writes nothing; saving again from those
    // values is a deliberate overwrite.
    void aChangeOfALineChangedElsewhereIsRefused_data() {
        QTest::addColumn<QString>("elsewhere");
        QTest::newRow("hours changed") << "hours";
        QTest::newRow("moved to another worker") << "worker";
        QTest::newRow("moved to another date") << "date";
    }
    void aChangeOfALineChangedElsewhereIsRefused() {
        QFETCH(QString, elsewhere);
        QCOMPARE(ShiftEntry::save(t->dm(), entry(assembly, tuesday)), Outcome::Saved);
        const int line = t->scalar("select id from accounts_dep.smena").toInt();
        // What this workstation read before the other workstation's change.
        const ShiftEntry::LineValues seenHere = seenNow(line);

        auto there = entry(assembly, tuesday, 1, "7");
        if (elsewhere == "worker") there.workerId = other;
        if (elsewhere == "date") there.date = tuesday.addDays(1);
        QSqlDatabase station = t->openOther("station");
        // The other workstation changes the line with up-to-date seen values, so its save goes
        // through.
        QCOMPARE(ShiftEntry::write(station, changeOf(line, there, seenNow(line))), Outcome::Saved);
        const ShiftEntry::LineValues afterThere = seenNow(line);

        auto here = entry(assembly, tuesday);
        here.kolVo = "20";
        ShiftEntry::LineValues present;
        // Saved with the stale `seenHere`. The save is refused as Stale, shows one message, and
        // fills `present` with the row's current values.
        QCOMPARE(ShiftEntry::save(t->dm(), changeOf(line, here, seenHere), &present), Outcome::Stale);
        QCOMPARE(shown.shown.size(), 1);
        QVERIFY2(shown.texts()[0].startsWith(ShiftEntry::ChangedElsewhereMessage),
                 qPrintable(shown.texts()[0]));
        // The message quotes the line as it now is: "время 7" is the other workstation's 7 hours.
        QVERIFY2(shown.texts()[0].contains("время 7"), qPrintable(shown.texts()[0]));
        QVERIFY(present == afterThere);
        QVERIFY(seenNow(line) == afterThere);
        // The refused save left the timesheet matching the journal.
        QCOMPARE(daysDifferingFromJournal(), 0LL);

        shown.clear();
        // Saving again with `present` as the seen values overwrites the other workstation's
        // change. Both fields take this entry's values: 20 pieces and 4 hours.
        QCOMPARE(ShiftEntry::save(t->dm(), changeOf(line, here, present)), Outcome::Saved);
        QVERIFY(shown.shown.isEmpty());
        QCOMPARE(seenNow(line).kolVo, 20LL);
        QCOMPARE(seenNow(line).time, 4LL);
        QCOMPARE(daysDifferingFromJournal(), 0LL);
        station.close();
        QSqlDatabase::removeDatabase("station");
    }

    // Another workstation moved the line after this one showed it: the delete removes it from
    // the day it is on now, and no hours stay behind without a line.
    void aDeleteRecomputesTheDayTheLineIsOnNow_data() {
        QTest::addColumn<bool>("toAnotherWorker");
        QTest::addColumn<int>("days");
        QTest::newRow("moved to another worker") << true << 0;
        QTest::newRow("moved to another date") << false << 1;
        // `days` shifts the date from the Tuesday. Together with the worker flag it covers worker
        // only, date only, and both.
        QTest::newRow("moved to another worker and date") << true << 2;
    }
    void aDeleteRecomputesTheDayTheLineIsOnNow() {
        QFETCH(bool, toAnotherWorker);
        QFETCH(int, days);
        QCOMPARE(ShiftEntry::save(t->dm(), entry(assembly, tuesday, 1, "5")), Outcome::Saved);
        const int line = t->scalar("select id from accounts_dep.smena").toInt();
        auto moved = entry(assembly, tuesday.addDays(days), 1, "5");
        if (toAnotherWorker) moved.workerId = other;
        QSqlDatabase station = t->openOther("station");
        // No seen values are given for the other workstation's move, and the save still succeeds.
        QCOMPARE(ShiftEntry::write(station, changeOf(line, moved, std::nullopt)), Outcome::Saved);
        station.close();
        QSqlDatabase::removeDatabase("station");
        // The 5 hours now sit on the day and worker the line was moved to: day 5 + days.
        QCOMPARE(day(5 + days, toAnotherWorker ? other : worker).toInt(), 5);

        // Only the line id is passed. The delete finds the row where it is now and empties that
        // day, not the Tuesday this workstation last showed.
        QVERIFY(Journal::deleteLine(t->dm(), line));
        QCOMPARE(lines(), 0LL);
        QVERIFY(day(5 + days, toAnotherWorker ? other : worker).isNull());
        QCOMPARE(daysDifferingFromJournal(), 0LL);
        // A second delete of the same id returns false, because the line is already gone.
        QVERIFY(!Journal::deleteLine(t->dm(), line));
    }

    // Another workstation holds what a change or a delete needs: each gives up within its
    // bound with one message that says what is busy, writes nothing, keeps the dialog's typed
    // values, and works once the other side lets go.
    void aChangeOrDeleteBehindAHeldLockGivesUpWithNothingWritten_data() {
        QTest::addColumn<QString>("lock");
        QTest::addColumn<QString>("busy");
        // The advisory key is the year and month alone, in the month lock space.
        QTest::newRow("the month being rebuilt")
            << QString("select pg_advisory_xact_lock(%1, hashtext('2024-3'))")
                   .arg(int(LockSpace::TimesheetMonth))
            << "Табель этого месяца сейчас перестраивается на другом рабочем месте.";
        // The worker's timesheet-row key, the same one the concurrent-save test holds; "%2" is
        // filled with the worker id when held.
        QTest::newRow("the worker's row being saved")
            << QString("select pg_advisory_xact_lock(%1, hashtext('%2/1/2024-3'))")
                   .arg(int(LockSpace::TimesheetRow))
            << "Эти данные сейчас записываются на другом рабочем месте";
        // A plain row lock on every journal line. Only one line exists in this test.
        QTest::newRow("the line being changed") << "select id from accounts_dep.smena for update"
                                                << "Эти данные сейчас записываются на другом рабочем месте";
    }
    void aChangeOrDeleteBehindAHeldLockGivesUpWithNothingWritten() {
        QFETCH(QString, lock);
        QFETCH(QString, busy);
        QCOMPARE(ShiftEntry::save(t->dm(), entry(assembly, tuesday)), Outcome::Saved);
        const int line = t->scalar("select id from accounts_dep.smena").toInt();
        const ShiftEntry::LineValues before = seenNow(line);
        // Only the row key has a "%2" to fill. QString::arg() on a string without one would only
        // warn.
        hold(lock.contains("%2") ? lock.arg(worker) : lock);

        // Through the dialog: refused in words, the typed values stay.
        dialog->Tag = ShiftEntry::ChangeLine;
        dialog->LineId = line;
        dialog->Seen = before;
        dialog->CurSmena = 1;
        dialog->SelWId = worker;
        dialog->SelOId = assembly;
        dialog->SelIId = product;
        dialog->SelPrice = 5;
        dialog->SelVid = "Сборка";
        dialog->DTimeP->setDate(tuesday);
        dialog->Edit1->setText("Орлов П. А.");
        dialog->Edit2->setText("Стол СТ-1; Сборка; Готовая продукция");
        dialog->Edit3->setText("20");
        dialog->Edit4->setText("0");
        dialog->Edit5->clear();
        dialog->Edit6->setText("6");
        // Result reset to 0, so a refused click can be told from one that accepted the dialog.
        dialog->setResult(0);
        // The dialog's own connection has a lock bound. Behind the held lock it gives up and shows
        // one message naming what is busy, adding that nothing was written.
        dialog->Button1Click();
        QCOMPARE(shown.shown.size(), 1);
        QVERIFY2(shown.texts()[0].startsWith(busy), qPrintable(shown.texts()[0]));
        QVERIFY2(shown.texts()[0].contains("ничего не записано"), qPrintable(shown.texts()[0]));
        // The typed values are kept for a retry, and the row is unchanged.
        QCOMPARE(dialog->Edit3->text(), QString("20"));
        QCOMPARE(dialog->Edit6->text(), QString("6"));
        QCOMPARE(dialog->result(), 0);
        QVERIFY(seenNow(line) == before);

        try {
            // A delete behind the lock throws LockBusy instead of returning false. Its message
            // adds that the line was not deleted.
            Journal::deleteLine(t->dm(), line);
            QFAIL("the delete did not give up");
        } catch (const LockBusy& e) {
            QVERIFY2(e.message().startsWith(busy), qPrintable(e.message()));
            QVERIFY2(e.message().contains("Позиция не удалена"), qPrintable(e.message()));
        }
        QCOMPARE(lines(), 1LL);
        QCOMPARE(day(5, worker).toInt(), 4);

        release();
        shown.clear();
        // The same dialog state saves once the lock is gone: 20 pieces, and day 5 becomes 6 hours.
        dialog->Button1Click();
        QVERIFY2(shown.shown.isEmpty(), qPrintable(shown.texts().join('\n')));
        QCOMPARE(seenNow(line).kolVo, 20LL);
        QCOMPARE(day(5, worker).toInt(), 6);
        QVERIFY(Journal::deleteLine(t->dm(), line));
        QCOMPARE(daysDifferingFromJournal(), 0LL);
        // Deleting the only line of day 5 leaves the cell null.
        QVERIFY(day(5, worker).isNull());
    }

    // A read behind another workstation's table lock, with no lock bound at all: the wait window
    // appears, a click on the journal meanwhile is dropped (it never runs later), and "Отмена"
    // stops the statement on the server. Nothing is shown or changed, and the journal reads the
    // line once the lock is gone.
    void aBlockedReadIsCancelledAndClicksMeanwhileAreDropped() {
        // One line on the Tuesday, so reading that date has something to read.
        t->addLine(worker, assembly, tuesday, 1, 3, 0, 5, 2);
        journal->show();
        // Shows the Wednesday first, so that setting the Tuesday later is a change that starts a
        // read.
        showJournal(tuesday.addDays(1));
        shown.clear();
        // A lock_timeout of 0 turns PostgreSQL's wait limit off on the test's own connection. The
        // read then waits for as long as the table lock is held.
        t->exec("set lock_timeout = 0");
        // ACCESS EXCLUSIVE blocks even plain selects on the journal table.
        hold("lock table accounts_dep.smena in access exclusive mode");

        // Another thread watches the server until the read waits for the lock, then hands the
        // window's thread the user's clicks (as posted calls, which the wait lets through).
        std::atomic<bool> clicked{false}, cancelled{false};
        // Runs on the window's thread. The first call clicks "Добавить" once. Later calls look for
        // the "Подождите" modal and click its "Отмена" once it is shown.
        std::function<void()> act = [&] {
            // "Добавить" at once, most likely before the wait window is there.
            if (!clicked.exchange(true)) QTest::mouseClick(journal->Button1, Qt::LeftButton);
            // Returns without cancelling until the wait window is the active modal, because the
            // click may arrive first.
            QWidget* wait = QApplication::activeModalWidget();
            if (!wait || wait->windowTitle() != QStringLiteral("Подождите")) return; // not shown yet
            for (QPushButton* b : wait->findChildren<QPushButton*>())
                if (b->accessibleName() == QStringLiteral("Отмена")) QTest::mouseClick(b, Qt::LeftButton);
            cancelled = true;
        };
        // Locals are captured by reference. That holds because watcher->wait() below returns
        // before they go out of scope.
        QThread* watcher = QThread::create([&] {
            {
                QSqlDatabase db = t->openOther("watcher");
                // Polls on its own connection for up to 1000 × 10 ms until exactly one session
                // (the journal's read) waits on a lock.
                for (int tries = 0; tries < 1000; ++tries) {
                    QSqlQuery w(db);
                    w.exec("select count(*) from pg_stat_activity where wait_event_type='Lock' and "
                           "datname=current_database()");
                    if (w.next() && w.value(0).toLongLong() == 1) break;
                    QThread::msleep(10);
                }
                db.close();
            }
            QSqlDatabase::removeDatabase("watcher");
            // Posts `act` every 20 ms until cancelled is set. A functor queued on qApp runs on the
            // main thread, and the wait window lets such posted calls through.
            for (int tries = 0; tries < 1000 && !cancelled; ++tries) {
                QMetaObject::invokeMethod(qApp, act, Qt::QueuedConnection);
                QThread::msleep(20);
            }
        });
        watcher->start();
        // setDate() starts the blocking read and only returns once it is cancelled.
        journal->DateT->setDate(tuesday); // the journal reads the date it is set to
        watcher->wait();
        delete watcher;

        // Afterwards: nothing shown, the "Добавить" click never opened the dialog, no modal is
        // left, and no session still waits. The cancel stopped the statement on the server.
        QVERIFY(cancelled);
        QVERIFY2(shown.shown.isEmpty(), qPrintable(shown.texts().join('\n')));
        QVERIFY(!dialog->isVisible());
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        QCOMPARE(t->scalar("select count(*) from pg_stat_activity where wait_event_type='Lock' and "
                           "datname=current_database()")
                     .toLongLong(),
                 0LL);
        release();
        t->exec("reset lock_timeout");
        // Nothing queued ran meanwhile: the journal's own timers and clicks go on as before.
        QTest::qWait(50);
        QVERIFY(!dialog->isVisible());
        showJournal(tuesday.addDays(1));
        showJournal(tuesday);
        // Moving away and back reads the Tuesday again, now without the lock, and its one line is
        // there.
        QCOMPARE(t->dm().smenaQuery(1).recordCount(), 1);
        QVERIFY(shown.shown.isEmpty());
        journal->hide();
    }

    void aLineDeletedElsewhereIsNotWrittenBack() {
        const int line = t->addLine(worker, assembly, tuesday, 1, 1, 0, 5, 2);
        t->exec("delete from accounts_dep.smena where id=:id", {{"id", line}});
        auto e = entry(assembly, tuesday);
        e.tag = ShiftEntry::ChangeLine;
        e.lineId = line;
        QCOMPARE(ShiftEntry::save(t->dm(), e), Outcome::Gone);
        // The line deleted behind the dialog's back is reported as gone and not inserted again.
        QCOMPARE(shown.texts(), QStringList{ShiftEntry::LineGoneMessage});
        QCOMPARE(lines(), 0);
    }

    void tabFollowsTheReadingOrderWithTheDateLast() {
        // An operation without paint: the colour box is disabled, and two Tabs from the
        // quantity reach the rejects, never the date.
        dialog->pickWorker("Орлов П. А.", worker);
        dialog->pickOperation(operRow(assembly));
        dialog->applyPaint();
        dialog->show();
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        QVERIFY(!dialog->Edit5->isEnabled());
        // Starts on the worker's "..." button, the first stop of the order.
        dialog->Button3->setFocus();
        // The date's Tab steps through its day, month and year before it leaves.
        QStringList order;
        QWidget* last = nullptr;
        // A name is recorded only when focus moves, so the date editor's Tabs through day, month
        // and year add one entry. The loop stops at 7 names, and 16 Tabs allow for those extra
        // steps. The disabled colour box is skipped.
        for (int i = 0; i < 16 && order.size() < 7; ++i) {
            QWidget* w = QApplication::focusWidget();
            if (w != last) {
                auto* button = qobject_cast<QAbstractButton*>(w);
                // Boxes report their label; both pick buttons report their text "...".
                order << (!w->accessibleName().isEmpty() ? w->accessibleName()
                          : button                       ? button->text()
                                                         : w->objectName());
            }
            last = w;
            if (order.size() < 7) QTest::keyClick(w, Qt::Key_Tab);
        }
        // Back in a box before the dialog goes, so "Запись" stays its default button.
        dialog->Edit3->setFocus();
        dialog->hide();
        QCOMPARE(order, (QStringList{"...", "...", "Кол-во", "Время", "Брак", "Дата", "Запись"}));
    }

    void aLineIsEnteredWithTheKeyboardAlone() {
        // Saturday 9 March 2024, shift 3: the journal's day off and shift price the pick.
        const QDate saturday(2024, 3, 9);
        showJournal(saturday, 3);
        QVERIFY(journal->CBox1->isChecked());
        QList<QString> steps;
        // Sends each character as text with no key code, so Cyrillic letters reach the filter box
        // without a keyboard layout.
        auto type = [](QWidget* w, const QString& text) {
            for (QChar ch : text)
                QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        };
        // In the dialog: F4 on the worker's "...", then Enter on the operation's.
        whenModal([&](QWidget* w) {
            if (w != dialog) return false;
            steps << "dialog";
            whenModal([&](QWidget* list) {
                if (list != workers) return false;
                steps << "workers";
                // The filter "Бел" leaves the other worker, and Return takes it.
                type(workers->Edit1, "Бел");
                QTest::keyClick(workers->Edit1, Qt::Key_Return);
                return true;
            });
            QTest::keyClick(dialog->Button3, Qt::Key_F4);
            whenModal([&](QWidget* list) {
                if (list != operations) return false;
                steps << "operations";
                type(operations->Edit1, "ст-1");
                // After the filter, Down moves to the second row, assembly, as the check of o_id
                // below confirms.
                QTest::keyClick(operations->Edit1, Qt::Key_Down); // the second: Сборка
                QTest::keyClick(operations->Edit1, Qt::Key_Return);
                return true;
            });
            QTest::keyClick(dialog->Button4, Qt::Key_Return);
            // After the pick the focus is on the quantity box.
            if (dialog->focusWidget() == dialog->Edit3) steps << "quantity next";
            // "x" is refused by the box, and "4" and "0" replace the "0" the pick left, giving
            // "40".
            QTest::keyClicks(dialog->Edit3, "4x0");
            if (dialog->Edit3->text() == "40") steps << "typed over the 0";
            QTest::keyClick(dialog->Edit3, Qt::Key_Tab);
            QTest::keyClicks(dialog->Edit6, "8");
            QTest::keyClick(dialog->Edit6, Qt::Key_Return); // "Запись" is the default button
            return true;
        });
        // Insert on the journal opens the entry dialog as "Добавить" does.
        QTest::keyClick(journal, Qt::Key_Insert);
        QCOMPARE(steps,
                 (QList<QString>{"dialog", "workers", "operations", "quantity next", "typed over the 0"}));
        QCOMPARE(shown.texts(), QStringList());
        QSqlQuery q(t->db());
        QVERIFY(q.exec("select w_id, o_id, kol_vo, time, cena, smena, data from accounts_dep.smena"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), other);
        QCOMPARE(q.value(1).toInt(), assembly);
        QCOMPARE(q.value(2).toInt(), 40);
        QCOMPARE(q.value(3).toInt(), 8);
        QCOMPARE(q.value(4).toDouble(), 39.72); // 16.55 × 2.4
        QCOMPARE(q.value(5).toInt(), 3);
        QCOMPARE(q.value(6).toDate(), saturday);
        // The 8 hours go to day 9 of the other worker's shift-3 row.
        QCOMPARE(day(9, other, 3).toInt(), 8);
        // Back in the journal, the line is shown with its amount.
        QCOMPARE(journal->DBGrid2->model()->rowCount(), 1);
        // Back to shift 1 for the tests that follow.
        journal->RadioButton1->click();
    }

    void numbersTakeWhatTheirColumnsHold_data() {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("column");
        QTest::addColumn<int>("legacyHours"); // an old line of the same day and shift
        QTest::addColumn<QString>("message"); // empty: stored as typed
        // int's limit for the integer columns; rejects are a smallint, limited to 32 767.
        const QString intMax = "2147483647", intPast = "2147483648";
        const QString intMaxWords = "2\u00A0147\u00A0483\u00A0647"; // as the messages write it
        QTest::newRow("rejects 12000") << "Брак"
                                       << "12000"
                                       << "brak" << 0 << "";
        QTest::newRow("rejects at the small integer's limit") << "Брак"
                                                              << "32767"
                                                              << "brak" << 0 << "";
        QTest::newRow("rejects past it") << "Брак"
                                         << "32768"
                                         << "brak" << 0 << Bounds::TooLargeMessage.arg("Брак", "32\u00A0767");
        QTest::newRow("quantity at the integer's limit") << "Кол-во" << intMax << "kol_vo" << 0 << "";
        QTest::newRow("quantity past it")
            << "Кол-во" << intPast << "kol_vo" << 0 << Bounds::TooLargeMessage.arg("Кол-во", intMaxWords);
        QTest::newRow("colour at the integer's limit") << "Цвет" << intMax << "color" << 0 << "";
        QTest::newRow("colour past it")
            << "Цвет" << intPast << "color" << 0 << Bounds::TooLargeMessage.arg("Цвет", intMaxWords);
        QTest::newRow("hours past the integer's limit")
            << "Время" << intPast << "time" << 0 << Bounds::TooLargeMessage.arg("Время", intMaxWords);
        // A legacy line of 40 000 hours is inserted directly, and the new line adds 0. The day's
        // total of 40 000 overflows the smallint timesheet cell, and the message names the date,
        // the total and the cell's limit.
        QTest::newRow("the shift's day past the timesheet cell")
            << "Время"
            << "0"
            << "time" << 40000 << Bounds::DayCellMessage.arg("05.03.2024", "40\u00A0000", "32\u00A0767");
    }
    void numbersTakeWhatTheirColumnsHold() {
        QFETCH(QString, label);
        QFETCH(QString, typed);
        QFETCH(QString, column);
        QFETCH(int, legacyHours);
        QFETCH(QString, message);
        // The legacy line is inserted directly, past the dialog's checks.
        if (legacyHours) t->addLine(worker, assembly, tuesday, 1, 1, 0, 5, legacyHours);
        showJournal(tuesday);
        // Large numbers are unlikely: the question about them is answered Yes.
        shown.answers = {true};
        // Base values for every row; the row's own box is typed last, over them.
        QList<std::pair<QString, QString>> boxes{{"Кол-во", "40000"}, {"Время", "8"}, {"Цвет", "1015"}};
        boxes << std::pair{label, typed};
        const bool saved = addLine(worker, paint, boxes);
        QCOMPARE(errors(), message.isEmpty() ? QStringList() : QStringList{message});
        QCOMPARE(saved, message.isEmpty());
        // A refusal leaves no paint line. An accepted value is stored exactly as typed, read back
        // as text.
        QCOMPARE(linesOf(paint), message.isEmpty() ? 1 : 0);
        if (message.isEmpty())
            QCOMPARE(t->scalar(QString("select %1::text from accounts_dep.smena where o_id=:o").arg(column),
                               {{"o", paint}})
                         .toString(),
                     typed);
    }

    void aLineOpenedForChangeShowsAndKeepsEveryNumber() {
        // Quantity 2 000 000 000, rejects 12 000, 8 hours and colour at int's limit, inserted
        // directly.
        const int line = t->addLine(worker, paint, tuesday, 1, 2000000000, 12000, 3, 8, "no", 2147483647);
        showJournal(tuesday);
        QVERIFY(journal->DBGrid2->query()->locate("id", line));
        QMap<QString, QString> boxes;
        shown.answers = {true};
        QVERIFY(inEntryDialog(journal->Button2, [&] {
            // Boxes read while the dialog is open must show every number in full. Saving it
            // unchanged then raises no error and stores the same values.
            for (const QString label : {"Кол-во", "Брак", "Время", "Цвет"})
                boxes[label] = box(label)->text();
            dialog->Button1->click();
        }));
        QCOMPARE(boxes,
                 (QMap<QString, QString>{
                     {"Кол-во", "2000000000"}, {"Брак", "12000"}, {"Время", "8"}, {"Цвет", "2147483647"}}));
        QCOMPARE(errors(), QStringList());
        QCOMPARE(
            t->scalar("select concat_ws(' ', kol_vo, brak, time, color) from accounts_dep.smena").toString(),
            QString("2000000000 12000 8 2147483647"));
    }

    void impossibleHoursAreRefusedInWords_data() {
        QTest::addColumn<int>("otherShift"); // the worker's hours in shift 2 that day
        QTest::addColumn<int>("household");  // and in his household records
        QTest::addColumn<QString>("hours");
        QTest::addColumn<QString>("message"); // empty: saved
        const QString over = Bounds::DayHoursMessage;
        // The limit is 24 hours per worker and day, over every shift and the household records.
        // The message names the total: 10 + 25 = 35, and 20 + 5 = 25.
        QTest::newRow("25 hours on one line") << 0 << 0 << "25" << over.arg("05.03.2024", "25");
        QTest::newRow("999 hours on one line") << 0 << 0 << "999" << over.arg("05.03.2024", "999");
        QTest::newRow("past 24 over the shifts") << 20 << 0 << "5" << over.arg("05.03.2024", "25");
        QTest::newRow("a long line after others names the day's total")
            << 10 << 0 << "25" << over.arg("05.03.2024", "35");
        QTest::newRow("past 24 with household works") << 0 << 20 << "5" << over.arg("05.03.2024", "25");
        // 12 + 8 + 4 = 24 hours is exactly the limit and is saved.
        QTest::newRow("24 over shifts and household works") << 12 << 8 << "4"
                                                            << "";
    }
    void impossibleHoursAreRefusedInWords() {
        QFETCH(int, otherShift);
        QFETCH(int, household);
        QFETCH(QString, hours);
        QFETCH(QString, message);
        if (otherShift) t->addLine(worker, assembly, tuesday, 2, 1, 0, 5, otherShift);
        if (household)
            t->exec(
                "insert into accounts_dep.fatigue(id_nom, id_o, id_p, d_date, i_mnth, i_year, i_smena, cnt, "
                "price, i_holiday, i_night) values (0, 7777, :w, :d, 3, 2024, 1, :h, 100, 0, 0)",
                {{"w", worker}, {"d", tuesday}, {"h", household}});
        showJournal(tuesday);
        const bool saved = addLine(worker, assembly, {{"Кол-во", "10"}, {"Время", hours}});
        QCOMPARE(errors(), message.isEmpty() ? QStringList() : QStringList{message});
        QCOMPARE(saved, message.isEmpty());
        // Only the shift-1 line is counted, because the seeded line is in shift 2.
        QCOMPARE(t->scalar("select count(*) from accounts_dep.smena where smena=1").toLongLong(),
                 message.isEmpty() ? 1 : 0);
        // A refused line leaves day 5 of the shift-1 row null.
        QCOMPARE(day(5, worker).isNull(), !message.isEmpty());
    }

    void implausibleValuesAreAskedAboutOnce_data() {
        QTest::addColumn<QString>("quantity");
        // The history is the other worker's line the day before. A quantity is asked about when it
        // is more than ten times that: 5000 against 100 is, 5000 against 600 (6000) is not.
        QTest::addColumn<int>("history"); // the operation's largest quantity so far (0: none)
        QTest::addColumn<QString>("colour");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QStringList>("asked"); // in the one question; empty: no question
        QTest::addColumn<bool>("yes");
        const QDate d = tuesday;
        QTest::newRow("ordinary") << "10" << 0 << "1015" << d << QStringList() << false;
        QTest::newRow("quantity far above the operation's, No")
            << "5000" << 100 << "1015" << d << QStringList{"5\u00A0000", "100"} << false;
        QTest::newRow("quantity far above the operation's, Yes")
            << "5000" << 100 << "1015" << d << QStringList{"5\u00A0000", "100"} << true;
        QTest::newRow("quantity within ten times the operation's")
            << "5000" << 600 << "1015" << d << QStringList() << false;
        QTest::newRow("a large quantity of an operation never entered")
            << "5000" << 0 << "1015" << d << QStringList{"5\u00A0000"} << false;
        QTest::newRow("absurd piece count")
            << "999999999" << 200000 << "1015" << d << QStringList{"999\u00A0999\u00A0999"} << false;
        QTest::newRow("date in the year 3000")
            << "10" << 0 << "1015" << QDate(3000, 11, 2) << QStringList{"02.11.3000"} << false;
        // Measured from the fixed day 12: day 16 is asked about and day 15 is not. A year before
        // last is asked about; last year is not.
        QTest::newRow("date four days ahead")
            << "10" << 0 << "1015" << QDate(2024, 3, 16) << QStringList{"16.03.2024"} << true;
        QTest::newRow("date three days ahead")
            << "10" << 0 << "1015" << QDate(2024, 3, 15) << QStringList() << false;
        QTest::newRow("date in a long-closed year")
            << "10" << 0 << "1015" << QDate(2022, 12, 30) << QStringList{"30.12.2022"} << false;
        QTest::newRow("date in last year")
            << "10" << 0 << "1015" << QDate(2023, 1, 2) << QStringList() << false;
        QTest::newRow("colour 123456789")
            << "10" << 0 << "123456789" << d << QStringList{"123456789"} << false;
        // Colours 1, 9999 and 1015 pass; 500 and 123456789 are asked about.
        QTest::newRow("colour 500") << "10" << 0 << "500" << d << QStringList{"500"} << true;
        QTest::newRow("primer") << "10" << 0 << "1" << d << QStringList() << false;
        QTest::newRow("RAL 9999") << "10" << 0 << "9999" << d << QStringList() << false;
        // Two implausible values still make a single question naming both.
        QTest::newRow("colour and date, one question") << "10" << 0 << "123456789" << QDate(3000, 11, 2)
                                                       << QStringList{"123456789", "02.11.3000"} << true;
    }
    void implausibleValuesAreAskedAboutOnce() {
        QFETCH(QString, quantity);
        QFETCH(int, history);
        QFETCH(QString, colour);
        QFETCH(QDate, date);
        QFETCH(QStringList, asked);
        QFETCH(bool, yes);
        if (history) t->addLine(other, paint, tuesday.addDays(-1), 1, history, 0, 3, 1, "no", 1015);
        showJournal(tuesday);
        shown.answers = {yes};
        addLine(worker, paint, {{"Кол-во", quantity}, {"Время", "8"}, {"Цвет", colour}}, date);
        // A question is not an error, and at most one question is shown, captioned by
        // Bounds::QuestionCaption.
        QCOMPARE(errors(), QStringList());
        const QStringList q = questions();
        QCOMPARE(q.size(), asked.isEmpty() ? 0 : 1);
        for (const QString& value : asked)
            QVERIFY2(q.first().contains(value), qPrintable(q.first()));
        if (!asked.isEmpty()) QCOMPARE(shown.shown.first().caption, Bounds::QuestionCaption);
        // The line is written when nothing was asked or the answer was Yes, with quantity, colour
        // and date as typed.
        const bool stored = asked.isEmpty() || yes;
        QCOMPARE(
            t->scalar("select count(*) from accounts_dep.smena where w_id=:w", {{"w", worker}}).toLongLong(),
            stored ? 1 : 0);
        if (stored)
            QCOMPARE(t->scalar("select concat_ws(' ', kol_vo, color, to_char(data, 'DD.MM.YYYY')) from "
                               "accounts_dep.smena where w_id=:w",
                               {{"w", worker}})
                         .toString(),
                     QString("%1 %2 %3").arg(quantity, colour, date.toString("dd.MM.yyyy")));
    }

    void aLineWithNoPiecesAndNoHoursIsRefused_data() {
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("hours");
        QTest::addColumn<bool>("refused");
        QTest::newRow("0 pieces, 0 hours") << "0"
                                           << "0" << true;
        QTest::newRow("0 pieces, 8 hours") << "0"
                                           << "8" << false;
        QTest::newRow("5 pieces, 0 hours") << "5"
                                           << "0" << false;
    }
    void aLineWithNoPiecesAndNoHoursIsRefused() {
        QFETCH(QString, quantity);
        QFETCH(QString, hours);
        QFETCH(bool, refused);
        showJournal(tuesday);
        QStringList afterwards;
        // Hours are typed before the quantity, so the quantity box keeps the focus last.
        addLine(worker, assembly, {{"Время", hours}, {"Кол-во", quantity}});
        // Only zero pieces with zero hours together are refused; either one alone is a valid line.
        QCOMPARE(errors(), refused ? QStringList{ShiftEntry::EmptyLineMessage} : QStringList());
        QCOMPARE(lines(), refused ? 0 : 1);
        if (!refused) return;
        // The pick leaves "0" in "Кол-во" with the focus on it: one more Enter is refused too,
        // and the real line typed next is no duplicate of anything.
        shown.clear();
        QVERIFY(inEntryDialog(journal->Button1, [&] {
            pick(worker, assembly);
            // After a pick the quantity box holds "0" and has the focus.
            QVERIFY(dialog->focusWidget() == box("Кол-во"));
            // Return saves through the default button. "0" pieces with the hours box left as the
            // pick leaves it is refused the same way.
            QTest::keyClick(box("Кол-во"), Qt::Key_Return);
            afterwards = errors();
            // Typed into the focused box, the quantity becomes 40, and the next Return saves it.
            // It is not counted as a duplicate because nothing was written before.
            QTest::keyClicks(box("Кол-во"), "40");
            QTest::keyClick(box("Кол-во"), Qt::Key_Return);
        }));
        QCOMPARE(afterwards, QStringList{ShiftEntry::EmptyLineMessage});
        QCOMPARE(errors(), afterwards);
        QCOMPARE(t->scalar("select kol_vo from accounts_dep.smena").toInt(), 40);
    }

    void theColourFollowsTheOperationsKindNotItsBrand_data() {
        QTest::addColumn<QString>("brand");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("paint");
        // Whether the line takes a colour depends on the operation's kind, in any case, never on
        // the product's name.
        QTest::newRow("paint kind, plain brand") << "Шкаф Ш-1"
                                                 << "Окраска КРАСКОЙ" << true;
        QTest::newRow("paint kind in lower case") << "Шкаф Ш-1"
                                                  << "покраска краской" << true;
        QTest::newRow("plain kind, paint brand") << "Краска ПФ-115"
                                                 << "Фасовка" << false;
        QTest::newRow("plain kind, plain brand") << "Шкаф Ш-1"
                                                 << "Сборка шкафа" << false;
        QTest::newRow("paint kind, paint brand") << "Краска ПФ-115"
                                                 << "Краска" << true;
    }
    void theColourFollowsTheOperationsKindNotItsBrand() {
        QFETCH(QString, brand);
        QFETCH(QString, kind);
        QFETCH(bool, paint);
        // The operation gets a single norm of 4 and is otherwise the same for every row.
        const int oper = t->addOperation(t->addKind(kind), t->addProduct(brand), 0, {4});
        showJournal(tuesday);
        bool onPick = false, withoutColour = false;
        // A new line: the colour box after the pick, "Запись" without a colour, then with one.
        QVERIFY(inEntryDialog(journal->Button1, [&] {
            pick(worker, oper);
            onPick = box("Цвет")->isEnabled();
            type("Кол-во", "5");
            type("Время", "1");
            // Without a colour a paint line is refused with the incomplete message and the dialog
            // stays open. Any other line saves and closes it.
            dialog->Button1->click();
            withoutColour = !dialog->isVisible();
            if (withoutColour) return;
            type("Цвет", "1015");
            dialog->Button1->click();
        }));
        QCOMPARE(onPick, paint);
        QCOMPARE(withoutColour, !paint);
        // A paint line is written only after the colour is typed, and a non-paint line with colour
        // 0.
        QCOMPARE(errors(), paint ? QStringList{ShiftEntry::IncompleteMessage} : QStringList());
        QCOMPARE(t->scalar("select color from accounts_dep.smena").toInt(), paint ? 1015 : 0);
        // The line opened for change: the same rule, and "Запись" of it unchanged is accepted.
        shown.clear();
        bool onChange = false;
        QVERIFY(inEntryDialog(journal->Button2, [&] {
            // Opened for change, the colour box follows the same rule, and "Запись" with nothing
            // changed saves without a message.
            onChange = box("Цвет")->isEnabled();
            dialog->Button1->click();
        }));
        QCOMPARE(onChange, paint);
        QCOMPARE(errors(), QStringList());
        QCOMPARE(t->scalar("select color from accounts_dep.smena").toInt(), paint ? 1015 : 0);
    }

    void theSurchargesAreShownBesideTheFinalPrice_data() {
        QTest::addColumn<bool>("dayOff");
        QTest::addColumn<int>("shift");
        QTest::addColumn<QString>("words");
        QTest::addColumn<double>("factor");
        // The label lists each surcharge with its factor, using a decimal comma, or "без надбавок"
        // when there is none.
        QTest::newRow("none") << false << 1 << "без надбавок" << 1.0;
        QTest::newRow("shift 2") << false << 2 << "без надбавок" << 1.0;
        QTest::newRow("day off") << true << 1 << "выходной ×2" << 2.0;
        QTest::newRow("shift 3") << false << 3 << "3 смена ×1,2" << 1.2;
        QTest::newRow("day off in overtime") << true << 4 << "выходной ×2, переработка ×1,5" << 3.0;
    }
    void theSurchargesAreShownBesideTheFinalPrice() {
        QFETCH(bool, dayOff);
        QFETCH(int, shift);
        QFETCH(QString, words);
        QFETCH(double, factor);
        showJournal(tuesday, shift);
        // Ticked after showJournal(), which sets the tick from the date itself.
        journal->CBox1->setChecked(dayOff);
        QString shownWords;
        double price = 0;
        // The pick prices the line and fills Label11. The dialog then closes with "Отмена", so
        // nothing is saved.
        inEntryDialog(journal->Button1, [&] {
            pick(worker, assembly);
            shownWords = dialog->Label11->text();
            price = dialog->SelPrice;
        });
        QCOMPARE(shownWords, words);
        QCOMPARE(price, 16.55 * factor);
        // A line opened for change says what its own price carries over the operation's norm.
        t->addLine(worker, assembly, tuesday, shift, 1, 0, SqlText::roundTo(16.55 * factor, 4), 1);
        // Rereads the journal so the new line becomes its current line for Button2.
        journal->DateTChange();
        QVERIFY(inEntryDialog(journal->Button2, [&] {
            shownWords = dialog->Label11->text();
            dialog->Button1->click();
        }));
        QCOMPARE(shownWords, words);
        // Back to shift 1 for the tests that follow.
        journal->shiftButton(1)->click();
    }

    void aChangedLineWhosePriceIsNoSurchargeShowsItsFactor() {
        // A price of 20 against the lowest norm of 16.55.
        t->addLine(worker, assembly, tuesday, 1, 1, 0, 20, 1);
        showJournal(tuesday);
        QString shownWords;
        inEntryDialog(journal->Button2, [&] { shownWords = dialog->Label11->text(); });
        // 20 / 16.55 = 1.20845…, which matches no surcharge. It is shown to 4 decimals with a
        // decimal comma as "×1,2085".
        QCOMPARE(shownWords, QString("×1,2085 к норме"));
    }

    void theJournalFollowsTheShiftSelectorsState_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("mouse") << "click";
        QTest::newRow("program") << "setChecked";
        QTest::newRow("assistive technology") << "Toggle";
    }
    void theJournalFollowsTheShiftSelectorsState() {
        QFETCH(QString, how);
        showJournal(tuesday, 1);
        QRadioButton* three = journal->RadioButton3;
        QCOMPARE(three->accessibleName().isEmpty() ? three->text() : three->accessibleName(), "Смена №3");
        // Whether the radio button is clicked, set by program or toggled through QAccessible, the
        // journal must switch the same way.
        if (how == "click") three->click();
        if (how == "setChecked") three->setChecked(true);
        if (how == "Toggle") {
            QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(three);
            QVERIFY(iface && iface->actionInterface());
            QVERIFY(
                iface->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));
            iface->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        }
        QVERIFY(three->isChecked());
        // Switching means shift 3 as the current shift, the Smena3 query in the grid, and a bold
        // label.
        QCOMPARE(journal->CurSmena, 3);
        QCOMPARE(journal->DBGrid2->query(), &t->dm().Smena3);
        QVERIFY(three->font().bold());
        // A line added next gets shift 3 and lands in day 5 of the shift-3 row.
        QVERIFY(addLine(worker, assembly, {{"Кол-во", "3"}, {"Время", "2"}}));
        QCOMPARE(t->scalar("select smena from accounts_dep.smena").toInt(), 3);
        QCOMPARE(day(5, worker, 3).toInt(), 2);
        QCOMPARE(journal->DBGrid2->model()->rowCount(), 1);
        journal->shiftButton(1)->click();
    }

    // Back from the entry dialog the journal stands on the line the dialog acted on, on that
    // line's date, so the keys that follow (Delete) act on it; a dialog that acted on nothing
    // leaves the date and the current line as they were.
    void afterADialogTheJournalStandsOnTheLineActedOn() {
        const QDate thursday = tuesday.addDays(2), wednesday = tuesday.addDays(1);
        QList<int> onTuesday;
        // Each of 8 workers gets a line on the Thursday and one on the Tuesday; only the Tuesday
        // ids are kept.
        for (int i = 1; i <= 8; ++i) {
            const int w = t->addWorker(QString("Рабочий %1").arg(i));
            t->addLine(w, assembly, thursday, 1, 100 + i, 0, 5, 1);
            onTuesday << t->addLine(w, assembly, tuesday, 1, i, 0, 5, 1);
        }
        journal->today = [=] { return thursday; };
        // Hides the journal when the function returns, including when a failed check returns
        // early, so the next test starts with it hidden.
        struct Hide {
            Form1* f;
            ~Hide() { f->hide(); }
        } hideAfterwards{journal};
        journal->show();
        QVERIFY(QTest::qWaitForWindowActive(journal));
        QCOMPARE(journal->DateT->date(), thursday);
        Query& q = t->dm().smenaQuery(1);
        auto currentLine = [&] { return q.field("id").toInt(); };
        // The window system gives the journal the focus back after each dialog; the offscreen
        // platform is told to.
        auto backToJournal = [&] {
            journal->activateWindow();
            return QTest::qWaitForWindowActive(journal);
        };

        journal->DateT->setDate(tuesday);
        // The seventh Tuesday line becomes current, the dialog changes its quantity to 77, and
        // afterwards the journal is still on that line and date.
        QVERIFY(q.locate("id", onTuesday[6]));
        QVERIFY2(inEntryDialog(journal->Button2,
                               [&] {
                                   type("Кол-во", "77");
                                   dialog->Button1->click();
                               }),
                 qPrintable(shown.texts().join("\n")));
        QCOMPARE(journal->DateT->date(), tuesday);
        QCOMPARE(currentLine(), onTuesday[6]);
        QCOMPARE(q.field("kol_vo").toInt(), 77);

        // Left with "Отмена": the same date, the same line.
        QVERIFY(backToJournal());
        QVERIFY(q.locate("id", onTuesday[2]));
        // A dialog left with "Отмена" returns false and leaves date and line as they were.
        QVERIFY(!inEntryDialog(journal->Button2, [] {}));
        QCOMPARE(journal->DateT->date(), tuesday);
        QCOMPARE(currentLine(), onTuesday[2]);

        // A new line dated in the dialog to another day: the journal shows that day, on it.
        QVERIFY(backToJournal());
        // Added to the Wednesday. The journal moves to that date with the new line current.
        QVERIFY(addLine(worker, assembly, {{"Кол-во", "9"}, {"Время", "2"}}, wednesday));
        QCOMPARE(journal->DateT->date(), wednesday);
        QCOMPARE(q.field("kol_vo").toInt(), 9);
        const int added = currentLine();

        // Delete now means the line just added.
        shown.answers = {true};
        journal->Button3->click();
        QCOMPARE(t->scalar("select count(*) from accounts_dep.smena where id = :id", {{"id", added}}).toInt(),
                 0);
        QCOMPARE(lines(), 16);
    }

    void theDateAndTheDayOffOutliveADialogLeftWithCancel_data() {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QDate>("looked"); // a date looked at before the dialog (invalid: none)
        QTest::addColumn<int>("byHand");   // the tick set by hand before the dialog (-1: untouched)
        QTest::addColumn<bool>("dayOff");  // after the dialog
        const QDate thursday(2024, 3, 7), saturday(2024, 3, 9);
        // The tick follows the date looked at: a Saturday is ticked and a Thursday is not. A tick
        // set by hand is kept.
        QTest::newRow("a Saturday looked at on a Thursday") << thursday << saturday << -1 << true;
        QTest::newRow("a Thursday looked at on a Saturday") << saturday << thursday << -1 << false;
        QTest::newRow("a holiday ticked by hand on Thursday") << thursday << QDate() << 1 << true;
        QTest::newRow("a working Saturday unticked by hand") << saturday << QDate() << 0 << false;
        QTest::newRow("another day looked at, ticked by hand")
            << thursday << thursday.addDays(1) << 1 << true;
    }
    void theDateAndTheDayOffOutliveADialogLeftWithCancel() {
        QFETCH(QDate, today);
        QFETCH(QDate, looked);
        QFETCH(int, byHand);
        QFETCH(bool, dayOff);
        // The journal opens on `today` and ticks the day off from it.
        journal->today = [=] { return today; };
        struct Hide {
            Form1* f;
            ~Hide() { f->hide(); }
        } hideAfterwards{journal};
        journal->show();
        QVERIFY(QTest::qWaitForWindowActive(journal));
        QCOMPARE(journal->DateT->date(), today);
        if (looked.isValid()) journal->DateT->setDate(looked);
        // The box is clicked only when it differs from the wanted state, because a click toggles
        // it.
        if (byHand >= 0 && journal->CBox1->isChecked() != bool(byHand)) journal->CBox1->click();
        // A dialog of the journal left with "Отмена": the journal keeps its date and its tick.
        inEntryDialog(journal->Button1, [] {});
        QCOMPARE(journal->DateT->date(), looked.isValid() ? looked : today);
        QCOMPARE(journal->CBox1->isChecked(), dayOff);
        // The next line is priced by the box as it now stands.
        double price = 0;
        inEntryDialog(journal->Button1, [&] {
            pick(worker, assembly);
            price = dialog->SelPrice;
        });
        // A day off doubles the price: 16.55 × 2 = 33.1.
        QCOMPARE(price, dayOff ? 33.1 : 16.55);
    }
};

// Because QtWidgets is used, QTEST_MAIN creates a QApplication, which the windows need.
QTEST_MAIN(TestEntry)
#include "tst_entry.moc"
