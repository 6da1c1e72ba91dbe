// A worker's month explained, on the benchmark database's busiest month:
//  - opening one worker's month (his statements read and the window filled), beside the
//    server's own time for the same statements (EXPLAIN ANALYZE: planning and execution);
//  - "Печать всех" of the general timesheet's workers to PDF (read, laid out, written) per
//    page, beside the year report by workers (Form16) to PDF per page, in the same run.
//   bench_workermonth SOCKET_FOLDER [DATABASE] [PDF_FOLDER]
// With PDF_FOLDER the PDF of every worker's month is kept there.
#include "bench/BenchSupport.h"
#include "reportengine/ReportPainter.h"
#include "reports/Form16.h"
#include "timesheets/WorkerMonth.h"
#include "timesheets/WorkerMonthForm.h"
#include "timesheets/WorkerMonthSheet.h"

#include <algorithm>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

namespace {
// Milliseconds since the timer started, keeping the fraction from the nanosecond count.
double ms(const QElapsedTimer& t) {
    return double(t.nsecsElapsed()) / 1e6;
}

// The server's own time for a statement: planning and execution as EXPLAIN ANALYZE measures them.
// EXPLAIN cannot be prepared, so the benchmark's own values (dates, numbers, the workers' array)
// are written into its text.
double serverTime(QSqlDatabase db, QString sql, const QMap<QString, QVariant>& params) {
    // The longest names are replaced first, so that one name that begins another (":data" inside
    // ":data1") cannot rewrite part of the longer one.
    QStringList names = params.keys();
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return a.size() > b.size(); });
    for (const QString& name : names) {
        const QVariant v = params.value(name);
        // Dates become an ISO literal cast to date and strings are quoted; any other value goes in
        // as QVariant's own text.
        const QString literal = v.typeId() == QMetaType::QDate
                                    ? QStringLiteral("'%1'::date").arg(v.toDate().toString(Qt::ISODate))
                                : v.typeId() == QMetaType::QString ? QStringLiteral("'%1'").arg(v.toString())
                                                                   : v.toString();
        sql.replace(QLatin1Char(':') + name, literal);
    }
    QSqlQuery q(db);
    // A failed EXPLAIN prints a note and counts as 0 ms, so it adds nothing to the round's sum.
    if (!q.exec(QStringLiteral("explain (analyze, format json) ") + sql) || !q.next()) {
        std::fprintf(stderr, "explain failed\n");
        return 0;
    }
    // With format json the single row holds an array with one plan object; its "Planning Time" and
    // "Execution Time" are in milliseconds.
    const QJsonObject plan =
        QJsonDocument::fromJson(q.value(0).toString().toUtf8()).array().first().toObject();
    return plan[QStringLiteral("Planning Time")].toDouble() +
           plan[QStringLiteral("Execution Time")].toDouble();
}
} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    DataModule6 dm;
    if (const int status = connectBench(dm, args, "bench_workermonth SOCKET_FOLDER [DATABASE] [PDF_FOLDER]"))
        return status;
    YesMessages messages;
    setMessages(&messages);
    try {
        // The busiest month and its busiest worker.
        QSqlQuery busiest = run(dm, QStringLiteral("select date_trunc('month', data)::date, count(*) from "
                                                   "accounts_dep.smena group by 1 order by 2 desc limit 1"));
        if (!busiest.next()) {
            std::fprintf(stderr, "no journal lines\n");
            return 1;
        }
        // The first day of the month with the most journal lines; among equal counts limit 1 takes
        // whichever the server returns first.
        const QDate first = busiest.value(0).toDate();
        const int month = first.month(), year = first.year();
        QSqlQuery top = run(dm,
                            QStringLiteral("select w_id, count(*) from accounts_dep.smena where data>=:a and "
                                           "data<:b group by w_id order by 2 desc limit 1"),
                            {{QStringLiteral("a"), first}, {QStringLiteral("b"), first.addMonths(1)}});
        top.next();
        const int worker = top.value(0).toInt();
        std::printf("Busiest month %02d.%d: %lld journal lines; worker %d with %lld of them\n", month, year,
                    busiest.value(1).toLongLong(), worker, top.value(1).toLongLong());

        WorkerMonthForm form;
        registerInstance(&form);
        form.resize(1100, 680);
        QVector<double> open, read, server;
        // Nine rounds, each figure reported as a median, so that a single slow round (a cold
        // cache) does not move it.
        for (int i = 0; i < 9; ++i) {
            QElapsedTimer t;
            t.start();
            // open covers the form's whole preparation, reading and filling; read times the
            // statements alone, and server sums EXPLAIN ANALYZE of every statement of the same
            // worker.
            form.prepare(worker, month, year);
            open << ms(t);
            t.restart();
            WorkerMonth::read(dm.ADO_DB(), worker, month, year);
            read << ms(t);
            double s = 0;
            for (const auto& [sql, params] : WorkerMonth::statements({worker}, month, year))
                s += serverTime(dm.ADO_DB(), sql, params);
            server << s;
        }
        // The ratio is 0 instead of a division by zero when every EXPLAIN failed.
        std::printf(
            "One worker's month (%lld lines, %lld records): opened %.1f ms (its statements read %.1f ms), "
            "the statements' server time %.1f ms (medians of 9): ratio %.2f\n",
            qlonglong(form.month().lines.size()), qlonglong(form.month().records.size()), median(open),
            median(read), median(server), median(server) > 0 ? median(open) / median(server) : 0);

        // Every worker of the general timesheet of the month.
        QSqlQuery listed =
            run(dm,
                QStringLiteral("select p.id::int from cmn_contractor.person p, accounts_dep.h_tabel h "
                               "where h.year=:y and h.month=:m and h.w_id=p.id "
                               "group by p.id, p.s_caption order by p.s_caption"),
                {{QStringLiteral("m"), month}, {QStringLiteral("y"), year}});
        // Workers come in s_caption order, each person once because of the group by.
        QList<int> workers;
        while (listed.next())
            workers << listed.value(0).toInt();
        QTemporaryDir dir;
        const report::FontMeasurer measurer;
        QElapsedTimer all;
        all.start();
        // The layout is built in steps: advance(1) goes first and is timed on its own, then finish
        // lays out everything left.
        auto layout = WorkerMonthSheet::allWorkers(dm.ADO_DB(), workers, month, year, measurer);
        QElapsedTimer firstPage;
        firstPage.start();
        layout->advance(1);
        const double first1 = ms(firstPage);
        layout->finish();
        const double laidOut = ms(all);
        QString error;
        // With a PDF_FOLDER argument the file is kept there; otherwise it goes into the temporary
        // folder, removed when dir goes out of scope.
        if (!report::writePdf(
                layout->model(),
                (args.size() > 3 ? QDir(args[3]).filePath("workermonth.pdf") : dir.filePath("all.pdf")),
                QStringLiteral("bench"), &error))
            std::fprintf(stderr, "PDF failed: %s\n", qPrintable(error));
        // all was never restarted, so allMs spans reading, layout and writing the PDF together.
        const double allMs = ms(all);
        const int allPages = layout->model().pageCount();
        std::printf(
            "\"Печать всех\" of %lld workers: first worker's pages %.1f ms, read and laid out %.1f ms, "
            "PDF %.1f ms: %d pages, %.2f ms per page\n",
            qlonglong(workers.size()), first1, laidOut, allMs, allPages, allMs / std::max(1, allPages));

        Form16 form16;
        // data2 is the first day of the current month and data1 the same day a year earlier, so
        // the report covers the twelve whole months before this one.
        const QDate data2(QDate::currentDate().year(), QDate::currentDate().month(), 1),
            data1 = data2.addYears(-1);
        QElapsedTimer year16;
        year16.start();
        Query& q = form16.reportQuery();
        q.setParam(QStringLiteral("data1"), data1);
        q.setParam(QStringLiteral("data2"), data2);
        q.open();
        // The title is set before prepare, so it is part of the pages written.
        form16.QRLabel1->text =
            PeriodReport::title(QStringLiteral("   Отчет по рабочим за период с "), data1, data2);
        const report::PageModel model16 = form16.prepare();
        if (!report::writePdf(model16, dir.filePath("form16.pdf"), QStringLiteral("bench"), &error))
            std::fprintf(stderr, "PDF failed: %s\n", qPrintable(error));
        const double ms16 = ms(year16);
        std::printf("Year report by workers (Form16) to PDF: %.1f ms, %d pages, %.2f ms per page\n", ms16,
                    model16.pageCount(), ms16 / std::max(1, model16.pageCount()));
        // Above 1, a page of "Печать всех" costs more than a page of the year report; std::max(1,
        // …) keeps an empty report from dividing by zero.
        std::printf("Per page, \"Печать всех\" against the year report by workers: %.2f\n",
                    (allMs / std::max(1, allPages)) / (ms16 / std::max(1, model16.pageCount())));
        // Removes the registration of the form before it goes out of scope at the end of the
        // block.
        unregisterInstance<WorkerMonthForm>();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    setMessages(nullptr);
    return 0;
}
