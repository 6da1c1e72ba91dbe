// The plant's replicated server: a primary and its synchronous streaming standby, each a
// private cluster of the test's own. Writes find the primary whatever the order of the hosts;
// the period reports read on the standby (and on the primary when the standby is behind, says
// so; when it is gone, without a word); and when the primary dies and the standby is promoted,
// the running program goes on there: the next save lands on the new primary, once, in the
// session's own identity, and the live journal follows the other workstations again.
#include "app/Form1.h"
#include "app/JournalLive.h"
#include "db/Changes.h"
#include "db/DataModule6.h"
#include "db/DbError.h"
#include "db/Extension.h"
#include "db/Instances.h"
#include "db/Transaction.h"
#include "journal/Journal.h"
#include "journal/ShiftEntry.h"
#include "reports/Form16.h"
#include "reports/Form18.h"
#include "tests/support/RecordingMessages.h"
#include "tests/support/RecordingViewer.h"
#include "tests/support/TestDb.h"

#include <atomic>
#include <optional>
#include <QDeadlineTimer>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>
#include <QThread>
#include <thread>

namespace {
QString primaryDir() {
    return TestDb::clusterDir();
}
QString standbyDir() {
    return qEnvironmentVariable("TABEL_TEST_STANDBY");
}
QString socketOf(const QString& dir) {
    return dir + QStringLiteral("/socket");
}

bool pgcluster(const QStringList& arguments) {
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(QStringLiteral(TABEL_SOURCE_DIR "/scripts/pgcluster"), arguments);
    return p.waitForFinished(120000) && p.exitCode() == 0;
}

// One statement on one server of the pair, on a connection of the test's own.
QVariant on(const QString& dir, const QString& database, const QString& sql) {
    QVariant result;
    const QString name = QStringLiteral("tst_failover_own");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setConnectOptions(QStringLiteral("host='%1';user=sys").arg(socketOf(dir)));
        db.setDatabaseName(database);
        if (db.open()) {
            QSqlQuery q(db);
            if (!q.exec(sql)) qWarning("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
            if (q.next()) result = q.value(0);
            q.finish();
            db.close();
        } else {
            qWarning("%s: %s", qPrintable(dir), qPrintable(db.lastError().text()));
        }
    }
    QSqlDatabase::removeDatabase(name);
    return result;
}

// The rows of an open query, as text, in order.
QStringList rowsOf(const Query& q) {
    QStringList rows;
    for (int i = 0; i < q.recordCount(); ++i) {
        const QSqlRecord r = q.row(i);
        QStringList values;
        for (int c = 0; c < r.count(); ++c)
            values << r.value(c).toString();
        rows << values.join(QLatin1Char('|'));
    }
    return rows;
}
} // namespace

class TestFailover : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDb> t;
    RecordingMessages shown;
    int worker = 0, oper = 0, product = 0;
    const QDate march5{2024, 3, 5};

    ConnectionSettings hosts(const QStringList& dirs, const QString& login = QStringLiteral("sys")) const {
        QStringList sockets;
        for (const QString& d : dirs)
            sockets << socketOf(d);
        ConnectionSettings s;
        s.database = t->databaseName();
        s.server = QStringLiteral("host='%1' user=%2").arg(sockets.join(QLatin1Char(',')), login);
        return s;
    }
    qlonglong linesOn(const QString& dir) {
        return on(dir, t->databaseName(), "select count(*) from accounts_dep.smena").toLongLong();
    }
    // Until the standby has replayed everything the primary has written.
    void waitForStandby(const QString& primary = primaryDir(), const QString& standby = standbyDir()) {
        const QString at = on(primary, t->databaseName(), "select pg_current_wal_lsn()::text").toString();
        QVERIFY(!at.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(on(standby, t->databaseName(),
                                    QStringLiteral("select pg_last_wal_replay_lsn() >= '%1'::pg_lsn").arg(at))
                                     .toBool(),
                                 20000);
    }
    ShiftEntry::Entry entry(int kolVo, int shift = 1) const {
        ShiftEntry::Entry e;
        e.workerId = worker;
        e.operationId = oper;
        e.productId = product;
        e.price = 5;
        e.worker = "Орлов П. А.";
        e.operation = "Стеллаж СТ-2000; Сборка; Готовая продукция";
        e.kolVo = QString::number(kolVo);
        e.brak = "0";
        e.time = "2";
        e.date = march5;
        e.shift = shift;
        return e;
    }

private slots:
    void initTestCase() {
        QVERIFY2(!standbyDir().isEmpty(), "TABEL_TEST_STANDBY names the standby's folder");
        t = std::make_unique<TestDb>("failover");
        // The database is new: the standby has it once it has replayed its creation.
        waitForStandby();
    }
    void cleanupTestCase() {
        DataModule6::lagTolerance = 5;
        // The old primary back, on its own (its standby is one no longer), where the fixture's
        // database is dropped.
        QVERIFY(pgcluster({"start", primaryDir()}));
        on(primaryDir(), "postgres", "alter system reset synchronous_standby_names");
        on(primaryDir(), "postgres", "select pg_reload_conf()");
        t.reset();
    }
    void init() {
        t->clearData();
        shown.clear();
        worker = t->addWorker("Орлов Павел Андреевич");
        product = t->addProduct("Стеллаж СТ-2000");
        oper = t->addOperation(t->addKind("Сборка"), product, 0, {5});
    }

    // libpq takes the first host that answers; the program asks for the one that accepts
    // writes, so the standby answering first is passed over.
    void writesGoToThePrimaryWhateverTheHostOrder_data() {
        QTest::addColumn<bool>("standbyFirst");
        QTest::newRow("standby, primary") << true;
        QTest::newRow("primary, standby") << false;
    }
    void writesGoToThePrimaryWhateverTheHostOrder() {
        QFETCH(bool, standbyFirst);
        const QStringList order =
            standbyFirst ? QStringList{standbyDir(), primaryDir()} : QStringList{primaryDir(), standbyDir()};
        QString error;
        QVERIFY2(t->dm().connectTo(hosts(order), &error), qPrintable(error));
        QCOMPARE(t->scalar("select pg_is_in_recovery()").toBool(), false);
        QCOMPARE(ShiftEntry::write(t->db(), entry(3)), ShiftEntry::Outcome::Saved);
        QVERIFY2(shown.shown.isEmpty(), qPrintable(shown.texts().join('\n')));
        QCOMPARE(linesOn(primaryDir()), 1LL);
        // Committed synchronously: the standby has it on disk, and shows it once replayed.
        waitForStandby();
        QCOMPARE(linesOn(standbyDir()), 1LL);
    }

    // The period reports read on the standby named for reading: the same rows as on the
    // primary once it has caught up; behind, it says how old its data are, while the journal
    // shows the line just saved at once; gone, the report comes from the primary, without a box.
    void reportsReadOnTheStandby() {
        ConnectionSettings s = hosts({primaryDir()});
        s.readServer = QStringLiteral("host='%1' user=sys").arg(socketOf(standbyDir()));
        QString error;
        QVERIFY2(t->dm().connectTo(s, &error), qPrintable(error));
        for (int i = 1; i <= 3; ++i)
            t->addLine(worker, oper, march5.addDays(i), 1, 10 * i, i - 1, 5.25, 4, "no", i);
        waitForStandby();

        Form16 form16;
        registerInstance(&form16);
        Form18 form18;
        form18.DTPicker1->setDate(QDate(2024, 3, 1));
        form18.DTPicker2->setDate(QDate(2024, 3, 31));
        RecordingViewer viewer;
        QString readOn;
        QStringList reported;
        viewer.whileShown = [&] {
            QSqlQuery where(QSqlDatabase::database(form16.t_Report.connectionName(), false));
            readOn = where.exec("select pg_is_in_recovery()") && where.next() && where.value(0).toBool()
                         ? QStringLiteral("standby")
                         : QStringLiteral("primary");
            reported = rowsOf(form16.t_Report);
        };
        auto onPrimary = [&] {
            Query q;
            q.setConnectionName(DataModule6::ConnectionName);
            q.setSql(Form16::sql());
            q.setParam("data1", form18.data1());
            q.setParam("data2", form18.data2());
            q.open();
            return rowsOf(q);
        };
        auto report = [&] {
            readOn.clear();
            reported.clear();
            form18.Button4->click();
            QVERIFY2(shown.shown.isEmpty(), qPrintable(shown.texts().join('\n')));
        };

        report();
        QCOMPARE(readOn, QString("standby"));
        QCOMPARE(reported.size(), 3);
        QCOMPARE(reported, onPrimary());
        QVERIFY(form18.Label4->isHidden());

        // Behind: its replay held, the standby still answers with what it has.
        DataModule6::lagTolerance = 0;
        on(standbyDir(), "postgres", "select pg_wal_replay_pause()");
        QTRY_COMPARE(on(standbyDir(), "postgres", "select pg_get_wal_replay_pause_state()").toString(),
                     QString("paused"));
        int saved = 0;
        QCOMPARE(ShiftEntry::write(t->db(), entry(7), nullptr, &saved), ShiftEntry::Outcome::Saved);
        Query& journal = t->dm().Smena1;
        journal.setParam("data", march5);
        journal.setParam("ok", Journal::HiddenMark);
        journal.close();
        journal.open();
        QVERIFY2(journal.locate("id", saved), "the journal shows its own save at once");
        report();
        QCOMPARE(readOn, QString("standby"));
        QCOMPARE(reported.size(), 3);
        QCOMPARE(onPrimary().size(), 4);
        QVERIFY(form18.Label4->isVisibleTo(&form18));
        QVERIFY2(form18.Label4->text().contains("данные на "), qPrintable(form18.Label4->text()));
        QVERIFY2(viewer.requests.back().title.contains("данные на "),
                 qPrintable(viewer.requests.back().title));

        on(standbyDir(), "postgres", "select pg_wal_replay_resume()");
        waitForStandby();
        report();
        QCOMPARE(readOn, QString("standby"));
        QCOMPARE(reported, onPrimary());
        QVERIFY(form18.Label4->isHidden());

        // Gone: the primary must not wait for it meanwhile.
        on(primaryDir(), "postgres", "alter system set synchronous_standby_names = ''");
        on(primaryDir(), "postgres", "select pg_reload_conf()");
        QVERIFY(pgcluster({"stop", standbyDir()}));
        report();
        QCOMPARE(readOn, QString("primary"));
        QCOMPARE(reported, onPrimary());
        QCOMPARE(reported.size(), 4);
        QVERIFY(form18.Label4->isHidden());
        // And while it stays away, the next report goes there at once.
        report();
        QCOMPARE(readOn, QString("primary"));

        QVERIFY(pgcluster({"start", standbyDir()}));
        on(primaryDir(), "postgres", "alter system set synchronous_standby_names = '*'");
        on(primaryDir(), "postgres", "select pg_reload_conf()");
        DataModule6::lagTolerance = 5;
        unregisterInstance<Form16>();
        QTRY_VERIFY_WITH_TIMEOUT(
            on(primaryDir(), "postgres", "select count(*) from pg_stat_replication where state = 'streaming'")
                    .toLongLong() > 0,
            30000);
    }

    // The primary dies under a running program and the standby is promoted: the program goes
    // on there as the same session (its role, its settings), the next save lands once, and the
    // journal shows a line another workstation saved after the failover.
    void aRunningProgramGoesOnOnThePromotedStandby() {
        QString error;
        QVERIFY2(t->dm().connectTo(hosts({primaryDir(), standbyDir()}, "tabel_t_full"), &error),
                 qPrintable(error));
        QVERIFY(Extension::detect(t->db()).roles);
        QCOMPARE(Extension::takeRole(t->db(), "full"), Extension::RoleTaken::Taken);
        for (int shift = 1; shift <= 4; ++shift)
            t->dm().smenaQuery(shift).setParam("ok", Journal::HiddenMark);

        auto* form = new Form1;
        registerInstance(form);
        form->Timer1->stop();
        form->today = [this] { return march5; };
        form->show();
        QTRY_COMPARE(form->DateT->date(), march5);
        QCOMPARE(ShiftEntry::write(t->db(), entry(3)), ShiftEntry::Outcome::Saved);
        form->Button8Click();
        QCOMPARE(form->DBGrid2->model()->rowCount(), 1);
        const QString before = DbConnection::serverOf(DataModule6::ConnectionName);

        QVERIFY(pgcluster({"crash", primaryDir()}));
        QVERIFY(pgcluster({"promote", standbyDir()}));
        // Promoted: it takes writes.
        QTRY_VERIFY_WITH_TIMEOUT(!on(standbyDir(), "postgres", "select pg_is_in_recovery()").toBool(), 20000);

        // Nothing was cut off: no box, and the save lands on the new primary, once.
        QCOMPARE(ShiftEntry::write(t->db(), entry(4, 2)), ShiftEntry::Outcome::Saved);
        QVERIFY2(shown.shown.isEmpty(), qPrintable(shown.texts().join('\n')));
        QVERIFY(DbConnection::serverOf(DataModule6::ConnectionName) != before);
        QCOMPARE(linesOn(standbyDir()), 2LL);
        QCOMPARE(
            on(standbyDir(), t->databaseName(), "select count(*) from accounts_dep.smena where kol_vo = 4")
                .toLongLong(),
            1LL);
        // The same session as before: the code's role and the program's settings.
        QCOMPARE(t->scalar("select current_user").toString(), QString("tabel_full"));
        QCOMPARE(t->scalar("select current_setting('work_mem')").toString(), QString("32MB"));

        // Another workstation saves on the new primary: the journal hears of it there.
        form->Button8Click();
        QCOMPARE(form->DBGrid2->model()->rowCount(), 1);
        {
            QSqlDatabase other = QSqlDatabase::addDatabase("QPSQL", "elsewhere");
            other.setConnectOptions(QStringLiteral("host='%1';user=sys").arg(socketOf(standbyDir())));
            other.setDatabaseName(t->databaseName());
            QVERIFY(other.open());
            {
                Transaction tx(other);
                QSqlQuery q(other);
                QVERIFY(q.exec(
                    QString(
                        "insert into accounts_dep.smena(w_id, i_id, o_id, cena, kol_vo, brak, data, smena, "
                        "color, time, ok) values (%1, %2, %3, 5, 1, 0, '2024-03-05', 1, 0, 1, 'no')")
                        .arg(worker)
                        .arg(product)
                        .arg(oper)));
                Changes::note(other, Changes::journal(march5, 1));
                tx.commit();
            }
            other.close();
        }
        QSqlDatabase::removeDatabase("elsewhere");
        QTRY_COMPARE_WITH_TIMEOUT(form->DBGrid2->model()->rowCount(), 2, 30000);
        QVERIFY(ChangeListener::of(DataModule6::ConnectionName).isListening());
        QVERIFY2(shown.shown.isEmpty(), qPrintable(shown.texts().join('\n')));
        QCOMPARE(linesOn(standbyDir()), 3LL);

        unregisterInstance<Form1>();
        delete form;
        // The fixture's own login again, on the new primary.
        QVERIFY2(t->dm().connectTo(hosts({standbyDir(), primaryDir()}), &error), qPrintable(error));
    }

    // A save's commit is cut off by the failover (the standby promoted while the save waits at
    // its commit, then the primary stopped): the program asks the new primary, which never had
    // the save, says it was not saved, and saving it again writes it once.
    void aCommitCutOffByTheFailoverIsNotRunTwice() {
        // The roles of the pair changed in the case before: the old primary becomes the standby.
        const QString primary = standbyDir(), standby = primaryDir();
        QVERIFY(pgcluster({"standby", standby, primary, "sync"}));
        waitForStandby(primary, standby);
        QString error;
        QVERIFY2(t->dm().connectTo(hosts({primary, standby}), &error), qPrintable(error));
        on(primary, t->databaseName(),
           "create function tabel_test_sleep() returns trigger language plpgsql as $$ begin "
           "if current_setting('application_name') = 'tabel' then perform pg_sleep(60); end if; "
           "return new; end $$");
        on(primary, t->databaseName(),
           "create constraint trigger tabel_test_sleep after insert on accounts_dep.h_tabel deferrable "
           "initially deferred for each row execute function tabel_test_sleep()");
        waitForStandby(primary, standby);

        std::atomic<bool> cut{false};
        std::thread cutter([&] {
            const QDeadlineTimer deadline(30000);
            while (!deadline.hasExpired() &&
                   on(primary, "postgres",
                      "select count(*) from pg_stat_activity where application_name = 'tabel' and "
                      "wait_event = 'PgSleep'")
                           .toLongLong() == 0)
                QThread::msleep(20);
            cut = pgcluster({"promote", standby}) && pgcluster({"crash", primary});
        });
        // Told at once that nothing was saved; or, when the new primary did not answer yet at
        // that instant, that it will be known later, and then, at the next statement, what it
        // is. Never that it was saved: the new primary never had it.
        std::optional<ConnectionLost::Work> work;
        try {
            ShiftEntry::write(t->db(), entry(5));
        } catch (const ConnectionLost& lost) {
            work = lost.work();
        }
        cutter.join();
        QVERIFY(cut);
        QVERIFY(work == ConnectionLost::Work::NotSaved || work == ConnectionLost::Work::SavedUnknown);
        if (work == ConnectionLost::Work::SavedUnknown) {
            t->scalar("select 1");
            QCOMPARE(shown.shown.size(), 1);
            const QString told = shown.shown[0].text;
            QVERIFY2(told.contains("не сохранены") || told.contains("проверьте"), qPrintable(told));
            QVERIFY2(!told.contains("сохранены полностью"), qPrintable(told));
            shown.clear();
        }
        // Asked on the new primary, on a connection opened anew there.
        QVERIFY(!DbConnection::isLost(DataModule6::ConnectionName));
        QCOMPARE(t->scalar("select pg_is_in_recovery()").toBool(), false);
        QCOMPARE(linesOn(standby), 0LL);
        on(standby, t->databaseName(), "drop function tabel_test_sleep() cascade");
        QCOMPARE(ShiftEntry::write(t->db(), entry(5)), ShiftEntry::Outcome::Saved);
        QCOMPARE(linesOn(standby), 1LL);
        QCOMPARE(
            on(standby, t->databaseName(), "select count(*) from accounts_dep.h_tabel where d5 is not null")
                .toLongLong(),
            1LL);
        QVERIFY2(shown.shown.isEmpty(), qPrintable(shown.texts().join('\n')));
    }
};

QTEST_MAIN(TestFailover)
#include "tst_failover.moc"
