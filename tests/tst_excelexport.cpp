// The spreadsheet export: every workbook is read back with openpyxl (tests/support/xlsx_read.py),
// never with the library that wrote it.
#include "spreadsheet/ExcelExport.h"
#include "spreadsheet/XlsxOpener.h"
#include "spreadsheet/XlsxWorkbook.h"
#include "tests/support/RecordingMessages.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {
// These texts are compared word for word with what RecordingMessages records, so they must match
// the export's own wording exactly; CannotOpenApplication is only checked as the start of a longer
// question.
const QString CannotOpenApplication = QStringLiteral("Невозможно открыть Microsoft Excel.");
const QString CannotOpenFile = QStringLiteral("Ошибка открытия файла Microsoft Excel.");
const QString WrongSheetCaption = QStringLiteral("Ошибочный номер листа Microsoft Excel");
const QString CellFailureCaption = QStringLiteral("Ошибка Microsoft Excel");

// Installs itself as the process-wide opener when built and puts the previous one back when
// destroyed, so the export hands workbooks to it and no application starts. An instance must be
// destroyed before a newer one is made, or its destructor would reinstall the older opener over
// the newer one; this is why the tests reset opener_ before assigning a fresh one.
class RecordingOpener final : public SpreadsheetOpener {
public:
    RecordingOpener() { previous_ = setSpreadsheetOpener(this); }
    ~RecordingOpener() override { setSpreadsheetOpener(previous_); }

    // Answers from `available`; a test sets it to false to send the export down the no-application
    // path, where the workbook is offered to be saved.
    bool canOpenWorkbooks() override {
        ++availabilityChecks;
        return available;
    }
    // Always reports success without launching anything; recording the path lets showAndRead read
    // back that exact file and lets cleanup() delete it.
    bool open(const QString& path) override {
        opened << path;
        return true;
    }

    bool available = true;
    int availabilityChecks = 0;
    QStringList opened;

private:
    // The opener installed before this one, returned by setSpreadsheetOpener and restored by the
    // destructor.
    SpreadsheetOpener* previous_ = nullptr;
};

// Sets an environment variable for one test and puts the old value back afterwards.
class ScopedEnvironment {
public:
    // Remembers both whether the variable existed and its value, so the destructor can tell
    // "unset" apart from "set to empty" when restoring.
    explicit ScopedEnvironment(const char* name)
        : name_(name), wasSet_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {}
    // Puts back the old value if there was one, otherwise removes the variable, so a test's change
    // never reaches later tests.
    ~ScopedEnvironment() {
        if (wasSet_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }
    void set(const QByteArray& value) { qputenv(name_, value); }
    void unset() { qunsetenv(name_); }

private:
    const char* name_;
    bool wasSet_;
    QByteArray old_;
};

// "text bold" -> CellFormat{asText, bold}; "none" -> no CellFormat; "plain" -> all false.
std::optional<CellFormat> formatFrom(const QString& flags) {
    // "none" must return no CellFormat at all, because the export treats a missing format
    // differently from an all-false one: a later unformatted write keeps an earlier bold, a
    // formatted one clears it.
    if (flags == u"none") return std::nullopt;
    const QStringList words = flags.split(u' ', Qt::SkipEmptyParts);
    // Words other than text, fit and bold are ignored; the fields go in the order asText, fit,
    // bold, so "bold fit" gives {false, true, true}.
    return CellFormat{words.contains(u"text"), words.contains(u"fit"), words.contains(u"bold")};
}

// Runs the openpyxl reader script with the system Python, both given as compile-time paths, and
// parses its standard output as JSON describing the workbook.
bool readWorkbook(const QString& path, QJsonObject* book, QString* error) {
    QProcess reader;
    reader.start(QStringLiteral(SYSTEM_PYTHON), {QStringLiteral(XLSX_READER), path});
    // A run counts as failed if it takes longer than 60 seconds, crashes or exits non-zero; the
    // error joins the script's stderr with QProcess's own error text, which covers a program that
    // never started.
    if (!reader.waitForFinished(60000) || reader.exitStatus() != QProcess::NormalExit ||
        reader.exitCode() != 0) {
        *error = QString::fromUtf8(reader.readAllStandardError()) + reader.errorString();
        return false;
    }
    QJsonParseError parse;
    const QJsonDocument doc = QJsonDocument::fromJson(reader.readAllStandardOutput(), &parse);
    // Output that is not valid JSON is reported with the parser's message instead of being treated
    // as an empty workbook.
    if (parse.error != QJsonParseError::NoError) {
        *error = parse.errorString();
        return false;
    }
    *book = doc.object();
    return true;
}

QJsonObject firstSheet(const QJsonObject& book) {
    // Takes the first entry of "sheets"; callers rely on the workbook holding at least one sheet,
    // and showAndRead checks there is exactly one.
    return book[u"sheets"].toArray().first().toObject();
}
} // namespace

// Each test function gets a fresh RecordingMessages and RecordingOpener from init(); cleanup()
// deletes every workbook handed to the opener and restores the default locale changed by some
// tests.
class TestExcelExport : public QObject {
    Q_OBJECT

private:
    // Shows `excel` and reads back the workbook handed to the spreadsheet application.
    void showAndRead(ExcelExport& excel, QJsonObject* sheet) {
        // Counting from the size before the call lets one test show the same export several times
        // and still require exactly one new file per show.
        const qsizetype before = opener_->opened.size();
        QCOMPARE(excel.SetExcelVisible(true), 1);
        QCOMPARE(opener_->opened.size(), before + 1);
        QJsonObject book;
        QString error;
        // The file handed over last is the one this show produced; it is read back by the external
        // reader, not by the code that wrote it.
        QVERIFY2(readWorkbook(opener_->opened.last(), &book, &error), qPrintable(error));
        QCOMPARE(book[u"sheets"].toArray().size(), 1);
        *sheet = firstSheet(book);
    }

    // Records every message the export shows (kind, caption, text) and supplies scripted answers
    // and save paths for questions and save dialogs.
    std::unique_ptr<RecordingMessages> messages_;
    std::unique_ptr<RecordingOpener> opener_;
    // Saved in init() and restored in cleanup(), so QLocale::setDefault in one data row cannot
    // change how numbers are parsed in later tests.
    QLocale defaultLocale_;

private slots:
    // Runs before each test function and each data row, so every row starts with no messages and
    // no recorded files.
    void init() {
        defaultLocale_ = QLocale();
        messages_ = std::make_unique<RecordingMessages>();
        opener_ = std::make_unique<RecordingOpener>();
    }
    void cleanup() {
        // opener_ can be null here when a test that reset it failed before creating a new one,
        // which the checks in the desktop-opener tests can cause.
        if (opener_) {
            for (const QString& path : std::as_const(opener_->opened))
                QFile::remove(path);
        }
        opener_.reset();
        messages_.reset();
        // The opener is reset before the locale is restored so its destructor puts the previous
        // opener back before the next init() installs another.
        QLocale::setDefault(defaultLocale_);
    }

    // Each row gives the default locale, the text written to A1, its format flags, and what
    // openpyxl must read back: type "n" for a number or "s" for a string, value, number format and
    // boldness.
    void textIsStoredAsTypingItWould_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("numberFormat");
        QTest::addColumn<bool>("bold");

        const QString general = QStringLiteral("General");
        // "@" is the spreadsheet number format meaning text; "General" is what an unformatted cell
        // reports.
        const QString text = QStringLiteral("@");
        QTest::newRow("integer") << "C"
                                 << "42"
                                 << "none" << QVariant(42.0) << "n" << general << false;
        QTest::newRow("point decimal") << "C"
                                       << "12.5"
                                       << "none" << QVariant(12.5) << "n" << general << false;
        QTest::newRow("negative") << "C"
                                  << "-3"
                                  << "none" << QVariant(-3.0) << "n" << general << false;
        // Text that parses as a number is stored as a number unless the text format is asked for,
        // so "007" is read back as 7.
        QTest::newRow("leading zero is lost without text format")
            << "C"
            << "007"
            << "none" << QVariant(7.0) << "n" << general << false;
        QTest::newRow("comma decimal in Russian locale")
            << "ru_RU"
            << "12,5"
            << "none" << QVariant(12.5) << "n" << general << false;
        // The Russian locale groups digits with a no-break space, U+00A0; the row expects grouped
        // input to be accepted, so "1 234,5" becomes 1234.5.
        QTest::newRow("grouped number in Russian locale")
            << "ru_RU"
            << "1\u00a0234,5"
            << "none" << QVariant(1234.5) << "n" << general << false;
        // The point form parses in the Russian locale too, so the C-locale notation is accepted as
        // well as the default locale's.
        QTest::newRow("point form in Russian locale") << "ru_RU"
                                                      << "12.5"
                                                      << "none" << QVariant(12.5) << "n" << general << false;
        // In the C locale a comma is not a decimal separator, so "12,5" stays a string.
        QTest::newRow("comma in C locale is text") << "C"
                                                   << "12,5"
                                                   << "none" << QVariant("12,5") << "s" << general << false;
        QTest::newRow("date is text") << "ru_RU"
                                      << "01.02.2026"
                                      << "none" << QVariant("01.02.2026") << "s" << general << false;
        QTest::newRow("name") << "ru_RU"
                              << "Иванов И.И."
                              << "none" << QVariant("Иванов И.И.") << "s" << general << false;
        QTest::newRow("digits then a letter") << "ru_RU"
                                              << "12а"
                                              << "none" << QVariant("12а") << "s" << general << false;
        // "-inf" might parse as a double, but the row expects a string, so a non-finite result is
        // kept as text.
        QTest::newRow("infinity is text") << "C"
                                          << "-inf"
                                          << "none" << QVariant("-inf") << "s" << general << false;
        // "plain" gives a CellFormat with every flag off; for a new cell it behaves like no
        // format.
        QTest::newRow("formatted, no flags") << "C"
                                             << "5"
                                             << "plain" << QVariant(5.0) << "n" << general << false;
        QTest::newRow("text format keeps leading zero") << "C"
                                                        << "007"
                                                        << "text" << QVariant("007") << "s" << text << false;
        QTest::newRow("text format keeps the number as typed")
            << "ru_RU"
            << "12,50"
            << "text" << QVariant("12,50") << "s" << text << false;
        QTest::newRow("bold") << "ru_RU"
                              << "Итого"
                              << "bold" << QVariant("Итого") << "s" << general << true;
        // The fit flag does not change the stored value or style checked here; only column widths
        // depend on it.
        QTest::newRow("bold number") << "C"
                                     << "8"
                                     << "bold fit" << QVariant(8.0) << "n" << general << true;
        QTest::newRow("bold text format") << "C"
                                          << "0042"
                                          << "text bold" << QVariant("0042") << "s" << text << true;
    }
    void textIsStoredAsTypingItWould() {
        QFETCH(QString, locale);
        QFETCH(QString, text);
        QFETCH(QString, format);
        QFETCH(QVariant, value);
        QFETCH(QString, type);
        QFETCH(QString, numberFormat);
        QFETCH(bool, bold);

        // The default locale is set before the export is created; the rows show that number
        // parsing follows the default QLocale.
        QLocale::setDefault(QLocale(locale));
        ExcelExport excel;
        // An empty name means a new, blank workbook; a named file is refused, as the later tests
        // show.
        QCOMPARE(excel.OpenExcel(QString()), 1);
        // WriteCell takes sheet, column, row in that order, so (1, 1, 1) is A1 on the only sheet;
        // 1 means success.
        QCOMPARE(excel.WriteCell(1, 1, 1, text, formatFrom(format)), 1);
        QJsonObject sheet;
        showAndRead(excel, &sheet);
        // A failing check inside showAndRead only returns from the helper, so the test must stop
        // here itself before reading an empty sheet.
        if (QTest::currentTestFailed()) return;

        const QJsonObject cell = sheet[u"cells"][u"A1"].toObject();
        QCOMPARE(cell[u"type"].toString(), type);
        // Numbers are compared as doubles and strings as text, since one QVariant column holds
        // both.
        if (type == u"n")
            QCOMPARE(cell[u"value"].toDouble(), value.toDouble());
        else
            QCOMPARE(cell[u"value"].toString(), value.toString());
        QCOMPARE(cell[u"number_format"].toString(), numberFormat);
        QCOMPARE(cell[u"bold"].toBool(), bold);
        // A successful write shows no message at all.
        QVERIFY(messages_->shown.isEmpty());
    }

    // Two writes to the same cell; each row gives the value, type, number format and boldness that
    // must remain after the second write.
    void laterWriteReplacesValueAndKeepsFormat_data() {
        QTest::addColumn<QString>("firstText");
        QTest::addColumn<QString>("firstFormat");
        QTest::addColumn<QString>("secondText");
        QTest::addColumn<QString>("secondFormat");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("numberFormat");
        QTest::addColumn<bool>("bold");

        // A write without a format changes only the value, so bold from the first write stays.
        QTest::newRow("unformatted write keeps bold") << "Итого"
                                                      << "bold"
                                                      << "Всего"
                                                      << "none"
                                                      << "Всего"
                                                      << "s"
                                                      << "General" << true;
        // A write with a format sets bold explicitly, so an all-false format clears the earlier
        // bold.
        QTest::newRow("formatted write with bold off removes bold") << "Итого"
                                                                    << "bold"
                                                                    << "Всего"
                                                                    << "plain"
                                                                    << "Всего"
                                                                    << "s"
                                                                    << "General" << false;
        // Empty text is ignored even with a format: the value, text format and bold from the first
        // write all remain.
        QTest::newRow("empty text leaves value and format") << "Итого"
                                                            << "text bold"
                                                            << ""
                                                            << "plain"
                                                            << "Итого"
                                                            << "s"
                                                            << "@" << true;
        // The text format, once set, is not cleared by a later write that lacks it, unlike bold,
        // which follows any given format.
        QTest::newRow("text format stays for an unformatted write") << "0012"
                                                                    << "text"
                                                                    << "0034"
                                                                    << "none"
                                                                    << "0034"
                                                                    << "s"
                                                                    << "@" << false;
        QTest::newRow("text format stays for a formatted write without it") << "0012"
                                                                            << "text"
                                                                            << "0034"
                                                                            << "fit"
                                                                            << "0034"
                                                                            << "s"
                                                                            << "@" << false;
        QTest::newRow("number replaced by text") << "5"
                                                 << "none"
                                                 << "пять"
                                                 << "none"
                                                 << "пять"
                                                 << "s"
                                                 << "General" << false;
        // "5" becomes a number again although the cell held text, because without asText the new
        // text is parsed; bold from the first write stays.
        QTest::newRow("text replaced by number") << "пять"
                                                 << "bold"
                                                 << "5"
                                                 << "none"
                                                 << "5"
                                                 << "n"
                                                 << "General" << true;
    }
    void laterWriteReplacesValueAndKeepsFormat() {
        QFETCH(QString, firstText);
        QFETCH(QString, firstFormat);
        QFETCH(QString, secondText);
        QFETCH(QString, secondFormat);
        QFETCH(QString, value);
        QFETCH(QString, type);
        QFETCH(QString, numberFormat);
        QFETCH(bool, bold);

        // The C locale keeps number parsing the same for every row.
        QLocale::setDefault(QLocale::c());
        ExcelExport excel;
        QCOMPARE(excel.OpenExcel(QString()), 1);
        QCOMPARE(excel.WriteCell(1, 2, 3, firstText, formatFrom(firstFormat)), 1);
        QCOMPARE(excel.WriteCell(1, 2, 3, secondText, formatFrom(secondFormat)), 1);
        QJsonObject sheet;
        showAndRead(excel, &sheet);
        if (QTest::currentTestFailed()) return;

        const QJsonObject cells = sheet[u"cells"].toObject();
        // Only B3 may exist: column 2 is B and row 3 is 3, and both writes hit that one cell.
        QCOMPARE(cells.keys(), QStringList{QStringLiteral("B3")});
        const QJsonObject cell = cells[u"B3"].toObject();
        QCOMPARE(cell[u"type"].toString(), type);
        // Going through QVariant turns the number 5 into "5", so one string column checks both
        // numeric and text results.
        QCOMPARE(cell[u"value"].toVariant().toString(), value);
        QCOMPARE(cell[u"number_format"].toString(), numberFormat);
        QCOMPARE(cell[u"bold"].toBool(), bold);
    }

    void fittedColumnIsAsWideAsItsWidestText() {
        const QString longText = QStringLiteral("Длинное название операции"); // 25 characters
        const CellFormat fit{false, true, false};
        const CellFormat boldFit{false, true, true};
        const CellFormat noFit{false, false, false};
        ExcelExport excel;
        QCOMPARE(excel.OpenExcel(QString()), 1);
        excel.WriteCell(1, 1, 1, QStringLiteral("abc"), fit); // A: short
        excel.WriteCell(1, 2, 1, QStringLiteral("abc"), fit); // B: grows with the longer text
        excel.WriteCell(1, 2, 2, longText, fit);
        excel.WriteCell(1, 3, 1, longText, boldFit); // C: bold is wider
        excel.WriteCell(1, 4, 1, longText);          // D: never fitted
        excel.WriteCell(1, 5, 1, longText, noFit);   // E: formatted, not fitted
        excel.WriteCell(1, 6, 1, longText, fit);     // F: a shorter text does not narrow it
        excel.WriteCell(1, 6, 2, QStringLiteral("ab"), fit);
        excel.WriteCell(1, 7, 1, QString(), fit); // G: empty text fits nothing
        excel.WriteCell(1, 8, 1, longText, fit);  // H: an unformatted write does not refit
        excel.WriteCell(1, 8, 2, longText + longText);
        QJsonObject sheet;
        showAndRead(excel, &sheet);
        if (QTest::currentTestFailed()) return;

        const QJsonObject widths = sheet[u"widths"].toObject();
        // Only columns given non-empty text with the fit flag get a width: D had no format, E a
        // format without fit and G empty text, so they keep the default.
        QCOMPARE(widths.keys(), (QStringList{"A", "B", "C", "F", "H"}));
        const double a = widths[u"A"].toDouble();
        const double b = widths[u"B"].toDouble();
        // "abc" needs a width of at least 3, and A must stay narrower than B, which also holds the
        // 25-character text.
        QVERIFY2(a >= 3 && a < b, qPrintable(QStringLiteral("A %1, B %2").arg(a).arg(b)));
        // B must be wide enough for its widest text, not for the first text written to it.
        QVERIFY2(b >= longText.size(), qPrintable(QString::number(b)));
        // The same text in bold needs more room, so C must be wider than B.
        QVERIFY2(widths[u"C"].toDouble() > b, qPrintable(QString::number(widths[u"C"].toDouble())));
        // F holds the same 25-character text unbolded as B; the later "ab" does not narrow it, so
        // the two widths must be equal.
        QCOMPARE(widths[u"F"].toDouble(), b);
        // H was fitted to the 25-character text; the 50-character unformatted write does not
        // refit, so H matches B.
        QCOMPARE(widths[u"H"].toDouble(), b);
        // An empty write creates no cell at all.
        QVERIFY(!sheet[u"cells"].toObject().contains(u"G1"));
    }

    // Each row writes one cell and gives the expected result and the single error message, if any;
    // an empty caption means no message.
    void failedWriteIsReported_data() {
        QTest::addColumn<bool>("open");
        QTest::addColumn<int>("sheet");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("caption"); // empty: no message
        QTest::addColumn<QString>("message");

        const QString x = QStringLiteral("x");
        // Sheet numbers other than 1 are refused with WrongSheetCaption; the message names sheet,
        // column and row in that order.
        QTest::newRow("sheet 5") << true << 5 << 1 << 2 << x << -1 << WrongSheetCaption
                                 << "Ошибка при записи: лист 5, столбец 1, строка 2";
        QTest::newRow("sheet 0") << true << 0 << 3 << 40 << x << -1 << WrongSheetCaption
                                 << "Ошибка при записи: лист 0, столбец 3, строка 40";
        QTest::newRow("sheet 2 of one") << true << 2 << 1 << 1 << x << -1 << WrongSheetCaption
                                        << "Ошибка при записи: лист 2, столбец 1, строка 1";
        // Before OpenExcel there is no workbook, and this is reported as a wrong sheet, like a
        // missing sheet.
        QTest::newRow("before OpenExcel") << false << 1 << 1 << 1 << x << -1 << WrongSheetCaption
                                          << "Ошибка при записи: лист 1, столбец 1, строка 1";
        // Positions outside 1–16384 columns (A to XFD) and 1–1048576 rows are refused with
        // CellFailureCaption instead.
        QTest::newRow("column 0") << true << 1 << 0 << 7 << x << -1 << CellFailureCaption
                                  << "Ошибка при записи: лист 1, столбец 0, строка 7";
        QTest::newRow("column after XFD") << true << 1 << 16385 << 1 << x << -1 << CellFailureCaption
                                          << "Ошибка при записи: лист 1, столбец 16385, строка 1";
        QTest::newRow("row after the last") << true << 1 << 1 << 1048577 << x << -1 << CellFailureCaption
                                            << "Ошибка при записи: лист 1, столбец 1, строка 1048577";
        // One character over XlsxWorkbook::MaxTextLength is refused like a position outside the
        // sheet.
        QTest::newRow("text longer than a cell holds")
            << true << 1 << 2 << 3 << QString(XlsxWorkbook::MaxTextLength + 1, u'x') << -1
            << CellFailureCaption << "Ошибка при записи: лист 1, столбец 2, строка 3";
        // Empty text returns 1 and shows nothing even where the sheet or workbook is missing, so
        // it is handled before those checks.
        QTest::newRow("empty text on a missing sheet")
            << true << 5 << 1 << 2 << QString() << 1 << QString() << QString();
        QTest::newRow("empty text before OpenExcel")
            << false << 1 << 1 << 1 << QString() << 1 << QString() << QString();
        // The very last cell, XFD1048576, is still valid.
        QTest::newRow("last cell of the sheet")
            << true << 1 << 16384 << 1048576 << x << 1 << QString() << QString();
    }
    void failedWriteIsReported() {
        QFETCH(bool, open);
        QFETCH(int, sheet);
        QFETCH(int, column);
        QFETCH(int, row);
        QFETCH(QString, text);
        QFETCH(int, result);
        QFETCH(QString, caption);
        QFETCH(QString, message);

        ExcelExport excel;
        if (open) QCOMPARE(excel.OpenExcel(QString()), 1);
        // The same full format is used on every row so that only the open state, position and text
        // vary.
        QCOMPARE(excel.WriteCell(sheet, column, row, text, CellFormat{true, true, true}), result);
        if (caption.isEmpty()) {
            QVERIFY(messages_->shown.isEmpty());
            return;
        }
        QCOMPARE(messages_->shown.size(), 1);
        // A failure shows exactly one error, not a question or information message.
        QCOMPARE(messages_->shown[0].kind, ShownMessage::Error);
        QCOMPARE(messages_->shown[0].caption, caption);
        QCOMPARE(messages_->shown[0].text, message);
    }

    void showDoesNothingWithoutWorkbookOrWhenHiding_data() {
        // "no" skips OpenExcel, "ok" opens a new workbook, "failed" tries a named file, which is
        // refused.
        QTest::addColumn<QString>("open"); // "no", "ok", "failed"
        QTest::addColumn<bool>("visible");
        QTest::newRow("show before OpenExcel") << "no" << true;
        QTest::newRow("hide before OpenExcel") << "no" << false;
        QTest::newRow("hide after OpenExcel") << "ok" << false;
        QTest::newRow("show after a failed OpenExcel") << "failed" << true;
    }
    void showDoesNothingWithoutWorkbookOrWhenHiding() {
        QFETCH(QString, open);
        QFETCH(bool, visible);

        ExcelExport excel;
        if (open == u"ok") QCOMPARE(excel.OpenExcel(QString()), 1);
        if (open == u"failed") {
            // A named path is refused with -1 and a message; clearing the messages leaves only
            // what SetExcelVisible shows to be checked.
            QCOMPARE(excel.OpenExcel(QStringLiteral("/tmp/book.xlsx")), -1);
            messages_->clear();
        }
        // Hiding, or showing with no workbook, returns 1 and neither writes nor hands over any
        // file.
        QCOMPARE(excel.SetExcelVisible(visible), 1);
        QVERIFY(opener_->opened.isEmpty());
        QVERIFY(messages_->shown.isEmpty());
    }

    void shownWorkbookIsAFreshFileInTheTemporaryFolder() {
        ExcelExport excel;
        QCOMPARE(excel.OpenExcel(QString()), 1);
        // Hiding first changes nothing; the later show still hands the workbook over.
        QCOMPARE(excel.SetExcelVisible(false), 1);
        QCOMPARE(excel.WriteCell(1, 3, 2, QStringLiteral("Табель"), CellFormat{false, true, true}), 1);
        QJsonObject first;
        showAndRead(excel, &first);
        if (QTest::currentTestFailed()) return;
        // Shown again after more cells: a second file with everything written so far.
        QCOMPARE(excel.WriteCell(1, 1, 27, QStringLiteral("27")), 1);
        QJsonObject second;
        showAndRead(excel, &second);
        if (QTest::currentTestFailed()) return;

        QCOMPARE(first[u"title"].toString(), QStringLiteral("Лист1"));
        QCOMPARE(first[u"cells"].toObject().keys(), QStringList{QStringLiteral("C2")});
        QCOMPARE(first[u"cells"][u"C2"][u"value"].toString(), QStringLiteral("Табель"));
        // QJsonObject keeps keys sorted, so A27 comes before C2.
        QCOMPARE(second[u"cells"].toObject().keys(), (QStringList{"A27", "C2"}));

        QCOMPARE(opener_->opened.size(), 2);
        // Each show writes a new file instead of overwriting the one already handed to the
        // application.
        QVERIFY(opener_->opened[0] != opener_->opened[1]);
        // The optional "-N" suffix allows two files made within the same second to still get
        // distinct names, as required just above.
        const QRegularExpression name(
            QStringLiteral(R"(^tabel-\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d(-\d+)?\.xlsx$)"));
        for (const QString& path : std::as_const(opener_->opened)) {
            const QFileInfo info(path);
            QCOMPARE(info.absolutePath(), ExcelExport::workbookFolder());
            // Handed-over files must not be readable by group or others.
            QCOMPARE(int(info.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther)), 0);
            QVERIFY2(name.match(info.fileName()).hasMatch(), qPrintable(info.fileName()));
        }
        QVERIFY(messages_->shown.isEmpty());
    }

    void openExcelStartsANewWorkbookPerInstance() {
        // sharedExcel() returns the same object on every call, and timesheetExcel() returns a
        // different one.
        QCOMPARE(&sharedExcel(), &sharedExcel());
        QVERIFY(&sharedExcel() != &timesheetExcel());

        QCOMPARE(sharedExcel().OpenExcel(QString()), 1);
        sharedExcel().WriteCell(1, 1, 1, QStringLiteral("old"));
        // OpenExcel on an instance that already has a workbook starts a new one, so "old" in A1 is
        // gone and only B1 remains.
        QCOMPARE(sharedExcel().OpenExcel(QString()), 1);
        sharedExcel().WriteCell(1, 2, 1, QStringLiteral("shared"));
        QCOMPARE(timesheetExcel().OpenExcel(QString()), 1);
        timesheetExcel().WriteCell(1, 3, 1, QStringLiteral("timesheet"));
        // A local export, the shared one and the timesheet one each keep their own workbook; each
        // read-back holds only its own cell.
        ExcelExport monthly;
        QCOMPARE(monthly.OpenExcel(QString()), 1);
        monthly.WriteCell(1, 4, 1, QStringLiteral("monthly"));

        QJsonObject shared, timesheet, month;
        showAndRead(sharedExcel(), &shared);
        showAndRead(timesheetExcel(), &timesheet);
        showAndRead(monthly, &month);
        if (QTest::currentTestFailed()) return;
        QCOMPARE(shared[u"cells"].toObject().keys(), QStringList{QStringLiteral("B1")});
        QCOMPARE(timesheet[u"cells"].toObject().keys(), QStringList{QStringLiteral("C1")});
        QCOMPARE(month[u"cells"].toObject().keys(), QStringList{QStringLiteral("D1")});
    }

    void aNamedWorkbookIsNotOpened() {
        ExcelExport excel;
        // Any named workbook is refused: -1, a single message, and no workbook is kept.
        QCOMPARE(excel.OpenExcel(QStringLiteral("/tmp/book.xlsx")), -1);
        QCOMPARE(messages_->texts(), QStringList{CannotOpenFile});
        QVERIFY(!excel.workbook());
    }

    // Without a spreadsheet application the workbook is not lost: it is offered to be saved,
    // saved where the user chooses (a place that fails is said and asked again) and the user
    // is told where it went; No and a cancelled dialog save nothing.
    void withoutAnApplicationTheWorkbookIsOfferedToBeSaved_data() {
        // yes answers the save question; firstPlaceFails queues a path in a missing folder before
        // the real one; cancelled queues no real path, so the save dialog gets no usable answer.
        QTest::addColumn<bool>("yes");
        QTest::addColumn<bool>("firstPlaceFails");
        QTest::addColumn<bool>("cancelled");
        QTest::newRow("saved") << true << false << false;
        QTest::newRow("a place that fails, then another") << true << true << false;
        QTest::newRow("the dialog cancelled") << true << false << true;
        QTest::newRow("not wanted") << false << false << false;
    }
    void withoutAnApplicationTheWorkbookIsOfferedToBeSaved() {
        QFETCH(bool, yes);
        QFETCH(bool, firstPlaceFails);
        QFETCH(bool, cancelled);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString target = folder.filePath("отчёт.xlsx");
        // With no application the export asks whether to save instead of handing the file over.
        opener_->available = false;
        messages_->answers = {yes};
        // Saving into a folder that does not exist fails, so the export must say so and ask for
        // another place.
        if (firstPlaceFails) messages_->savePaths << folder.filePath("нет такой папки/отчёт.xlsx");
        if (!cancelled) messages_->savePaths << target;
        ExcelExport excel;
        QCOMPARE(excel.OpenExcel(QString()), 1);
        QCOMPARE(excel.WriteCell(1, 1, 1, QStringLiteral("Иванов")), 1);
        // SetExcelVisible returns 1 even when it could only offer to save.
        QCOMPARE(excel.SetExcelVisible(true), 1);
        QVERIFY(opener_->opened.isEmpty());

        QList<ShownMessage::Kind> kinds;
        for (const ShownMessage& m : std::as_const(messages_->shown))
            kinds << m.kind;
        // Expected order: the question; if yes, a save dialog; a failing place adds an error and a
        // second dialog; a successful save ends with information naming the target. The
        // failing-place row gives Question, SaveAs, Error, SaveAs, Information.
        QList<ShownMessage::Kind> expected{ShownMessage::Question};
        if (yes) expected << ShownMessage::SaveAs;
        if (firstPlaceFails) expected << ShownMessage::Error << ShownMessage::SaveAs;
        if (yes && !cancelled) expected << ShownMessage::Information;
        QCOMPARE(kinds, expected);
        // Only the start is fixed; the question goes on after the shared text.
        QVERIFY(messages_->shown[0].text.startsWith(CannotOpenApplication));
        if (yes) {
            QCOMPARE(messages_->shown[1].caption, QStringLiteral("Сохранить как…"));
            // The save dialog's text must end in ".xlsx", the kind of file being saved.
            QVERIFY2(messages_->shown[1].text.endsWith(".xlsx"), qPrintable(messages_->shown[1].text));
        }
        // The error at index 2 must name the folder that could not be used.
        if (firstPlaceFails) QVERIFY(messages_->shown[2].text.contains("нет такой папки"));
        QCOMPARE(QFile::exists(target), yes && !cancelled);
        if (!QFile::exists(target)) return;
        // The last information message must tell the user the chosen path.
        QVERIFY2(messages_->shown.last().text.contains(target), qPrintable(messages_->shown.last().text));
        QJsonObject book;
        QString error;
        QVERIFY2(readWorkbook(target, &book, &error), qPrintable(error));
        QCOMPARE(firstSheet(book)[u"cells"].toObject().value(u"A1").toObject().value(u"value").toString(),
                 QStringLiteral("Иванов"));
    }

    void desktopOpenerFindsNoApplication_data() {
        QTest::addColumn<bool>("commandSet");
        QTest::addColumn<QByteArray>("command");
        QTest::addColumn<bool>("emptyPath");
        // Rows: the variable names a program that does not exist; the variable is set but empty;
        // the variable is unset and PATH holds only an empty folder.
        QTest::newRow("TABEL_SPREADSHEET names a missing program")
            << true << QByteArray("/nonexistent/calc --calc") << false;
        QTest::newRow("TABEL_SPREADSHEET empty") << true << QByteArray() << false;
        QTest::newRow("nothing on PATH") << false << QByteArray() << true;
    }
    void desktopOpenerFindsNoApplication() {
        QFETCH(bool, commandSet);
        QFETCH(QByteArray, command);
        QFETCH(bool, emptyPath);

        // Without a recording opener the export falls back to the desktop opener, which looks at
        // TABEL_SPREADSHEET and PATH.
        opener_.reset(); // the desktop opener decides
        ScopedEnvironment spreadsheet("TABEL_SPREADSHEET");
        ScopedEnvironment path("PATH");
        QTemporaryDir emptyFolder;
        QVERIFY(emptyFolder.isValid());
        if (commandSet)
            spreadsheet.set(command);
        else
            spreadsheet.unset();
        // An empty folder as the only PATH entry makes any search by name find nothing.
        if (emptyPath) path.set(QFile::encodeName(emptyFolder.path()));

        // Checked directly first, then through the export: showing must lead to the save question
        // and nothing else.
        QVERIFY(!DesktopSpreadsheetOpener().canOpenWorkbooks());
        ExcelExport excel;
        QCOMPARE(excel.OpenExcel(QString()), 1);
        QCOMPARE(excel.SetExcelVisible(true), 1);
        QCOMPARE(messages_->shown.size(), 1);
        QCOMPARE(messages_->shown[0].kind, ShownMessage::Question);
        QVERIFY(messages_->shown[0].text.startsWith(CannotOpenApplication));
        // Recreated at the end so cleanup() and later tests have a recording opener again.
        opener_ = std::make_unique<RecordingOpener>();
    }

    void desktopOpenerStartsTheConfiguredCommand() {
        opener_.reset();
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        // A stand-in spreadsheet application: records its arguments and copies the workbook.
        const QString program = folder.filePath(QStringLiteral("fake calc"));
        {
            QFile script(program);
            QVERIFY(script.open(QIODevice::WriteOnly));
            // The script writes each argument on its own line to "<program>.args" and copies its
            // second argument, the workbook, to "<program>.xlsx" through a ".part" file and mv, so
            // the poll below never sees a half-copied workbook.
            script.write("#!/bin/sh\n"
                         "printf '%s\\n' \"$@\" > \"$0.args\"\n"
                         "cp \"$2\" \"$0.part\" && mv \"$0.part\" \"$0.xlsx\"\n");
            // The owner must be able to execute the script for the command to start.
            script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        ScopedEnvironment spreadsheet("TABEL_SPREADSHEET");
        // The path is quoted because "fake calc" contains a space; the variable holds a command
        // line to which the workbook path is added last, as the argument check shows.
        spreadsheet.set(QFile::encodeName(QStringLiteral("\"%1\" --calc").arg(program)));

        ExcelExport excel;
        QCOMPARE(excel.OpenExcel(QString()), 1);
        QCOMPARE(excel.WriteCell(1, 1, 1, QStringLiteral("Открыто")), 1);
        QCOMPARE(excel.SetExcelVisible(true), 1);
        // The command runs on its own, so the test polls for the copy for up to 30 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(program + QStringLiteral(".xlsx")), 30000);
        // Recreated at once so that cleanup() has an opener even if a later check fails.
        opener_ = std::make_unique<RecordingOpener>();

        QFile argsFile(program + QStringLiteral(".args"));
        QVERIFY(argsFile.open(QIODevice::ReadOnly));
        const QStringList args = QString::fromUtf8(argsFile.readAll()).split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(args.size(), 2);
        QCOMPARE(args[0], QStringLiteral("--calc"));
        // The handed-over workbook must sit in workbookFolder(); it is removed here because no
        // recording opener saw it, so cleanup() would not.
        QVERIFY2(QFileInfo(args[1]).absolutePath() == ExcelExport::workbookFolder(), qPrintable(args[1]));
        QFile::remove(args[1]);

        QJsonObject book;
        QString error;
        QVERIFY2(readWorkbook(program + QStringLiteral(".xlsx"), &book, &error), qPrintable(error));
        QCOMPARE(firstSheet(book)[u"cells"][u"A1"][u"value"].toString(), QStringLiteral("Открыто"));
        QVERIFY(messages_->shown.isEmpty());
    }

    void namedWorkbookIsNotOpened_data() {
        QTest::addColumn<bool>("exists");
        QTest::newRow("missing file") << false;
        QTest::newRow("existing workbook") << true;
    }
    void namedWorkbookIsNotOpened() {
        QFETCH(bool, exists);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString path = folder.filePath(QStringLiteral("book.xlsx"));
        // A real workbook is written so that the refusal cannot come from a missing file.
        if (exists) {
            XlsxWorkbook book;
            book.setValue(1, 1, 1, QStringLiteral("x"));
            QVERIFY(book.save(path));
        }
        ExcelExport excel;
        // Both a missing and an existing named file give -1, one error message and no workbook.
        QCOMPARE(excel.OpenExcel(path), -1);
        QCOMPARE(messages_->shown.size(), 1);
        QCOMPARE(messages_->shown[0].caption, Caption::Error);
        QCOMPARE(messages_->shown[0].text, CannotOpenFile);
        QVERIFY(!excel.workbook());
    }

    // The workbooks handed to the spreadsheet application stay the user's: owner-only files in
    // a 0700 folder of his own; a folder of that name that is not his (here a link) is refused;
    // the next start of the program removes them.
    void workbooksAreTheUsersOwnAndGoAtTheNextStart() {
        QTemporaryDir temp;
        QVERIFY(temp.isValid());
        // TMPDIR points at a temporary folder so workbookFolder() is made inside it, as checked
        // below.
        ScopedEnvironment tmpdir("TMPDIR");
        tmpdir.set(QFile::encodeName(temp.path()));
        // Every group and other permission bit; neither the folder nor the file may carry any of
        // them.
        const QFileDevice::Permissions othersMay = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                                   QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                                   QFileDevice::WriteOther | QFileDevice::ExeOther;
        ExcelExport excel;
        QCOMPARE(excel.OpenExcel(QString()), 1);
        QCOMPARE(excel.WriteCell(1, 1, 1, QStringLiteral("Табель")), 1);
        QCOMPARE(excel.SetExcelVisible(true), 1);
        QCOMPARE(opener_->opened.size(), 1);
        const QString folder = ExcelExport::workbookFolder();
        QCOMPARE(QFileInfo(opener_->opened[0]).absolutePath(), folder);
        QCOMPARE(QFileInfo(folder).absolutePath(), QFileInfo(temp.path()).absoluteFilePath());
        QCOMPARE(QFile::permissions(folder) & othersMay, QFileDevice::Permissions());
        QCOMPARE(QFile::permissions(opener_->opened[0]) & othersMay, QFileDevice::Permissions());
        // Hidden files are listed too, so the folder must hold nothing but this one workbook.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QFileInfo(opener_->opened[0]).fileName()});

        // A workbook just handed over (by another instance running now, say) stays; one of an
        // earlier day goes.
        QCOMPARE(ExcelExport::removeOldWorkbooks(), 0);
        {
            QFile old(opener_->opened[0]);
            // The file is opened first because setFileTime works on an open file.
            QVERIFY(old.open(QIODevice::ReadWrite));
            // Moves the modification time back one hour more than OldWorkbookHours, so the next
            // call must count it as old.
            QVERIFY(old.setFileTime(
                QDateTime::currentDateTime().addSecs(-(ExcelExport::OldWorkbookHours + 1) * 3600),
                QFileDevice::FileModificationTime));
        }
        QCOMPARE(ExcelExport::removeOldWorkbooks(), 1);
        QVERIFY(!QFile::exists(opener_->opened[0]));

        // The real folder is replaced by a symbolic link of the same name pointing at another
        // folder.
        QVERIFY(QDir(folder).removeRecursively());
        QVERIFY(QDir(temp.path()).mkdir(QStringLiteral("elsewhere")));
        QVERIFY(QFile::link(temp.filePath(QStringLiteral("elsewhere")), folder));
        QString error;
        // A link in place of the folder gives an empty path and an error instead of a folder to
        // write into.
        QCOMPARE(ExcelExport::workbookFolder(&error), QString());
        QVERIFY2(error.contains(QStringLiteral("not a folder of this user's own")), qPrintable(error));
        // Declares the expected warning; the export logs it when it cannot write the workbook.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Workbook not written")));
        // Showing still returns 1, but nothing new is handed over and nothing lands in the link's
        // target.
        QCOMPARE(excel.SetExcelVisible(true), 1);
        QCOMPARE(opener_->opened.size(), 1);
        QCOMPARE(QDir(temp.filePath(QStringLiteral("elsewhere"))).entryList(QDir::Files), QStringList());
    }

    void unwritableWorkbookIsReported() {
        XlsxWorkbook book;
        book.setValue(1, 1, 1, QStringLiteral("x"));
        QString error;
        // save() fails for a folder that does not exist and puts the full path into the error.
        QVERIFY(!book.save(QStringLiteral("/nonexistent-folder/book.xlsx"), &error));
        QVERIFY(error.contains(u"/nonexistent-folder/book.xlsx"));

        ExcelExport excel;
        QCOMPARE(excel.OpenExcel(QString()), 1);
        QCOMPARE(excel.WriteCell(1, 1, 1, QStringLiteral("x")), 1);
        ScopedEnvironment tmpdir("TMPDIR");
        // TMPDIR is changed only after OpenExcel and WriteCell, so the folder is looked up when
        // the workbook is shown.
        tmpdir.set("/nonexistent-folder");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Workbook not written")));
        QCOMPARE(excel.SetExcelVisible(true), 1);
        // Nothing is handed over; the user gets a single CannotOpenFile error, while
        // SetExcelVisible still returns 1.
        QVERIFY(opener_->opened.isEmpty());
        QCOMPARE(messages_->shown.size(), 1);
        QCOMPARE(messages_->shown[0].caption, Caption::Error);
        QCOMPARE(messages_->shown[0].text, CannotOpenFile);
    }
};

// Runs the tests under a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(TestExcelExport)
#include "tst_excelexport.moc"
