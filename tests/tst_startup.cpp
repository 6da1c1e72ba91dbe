// Start-up: the connection taken from the command line, --help and --version answered
// before anything starts, the real program ending with its message when the server cannot
// be reached, and the application icon Icon_1 on every window.
#include "app/Application.h"
#include "app/Form1.h"
#include "app/Form23.h"
#include "app/Program.h"
#include "db/DataModule6.h"
#include "db/Instances.h"
#include "tests/support/RecordingMessages.h"
#include "tests/support/TestDb.h"

#include <QDate>
#include <QIcon>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

// Each private slot named X_data declares columns and rows, and the slot X runs once per row,
// reading it back with QFETCH. The object is run by main below under TabelApplication, so
// QApplication::windowIcon is the program's own icon.
class TestStartup : public QObject {
    Q_OBJECT
private slots:
    // The rows show how fromArguments reads the list, with element 0 being the program name. The
    // database and server are used only when both are given and the server is not empty. Otherwise
    // the database is empty, the server is builtInServer() and the fallback is "vemor_erp". For
    // example {"tabel","erp2",""} gives "", builtIn and "vemor_erp".
    void connectionFromArguments_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("database");
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("fallback");
        // builtIn is read once, so every row compares against the same value that fromArguments
        // uses.
        const QString builtIn = ConnectionSettings::builtInServer();
        QTest::newRow("none") << QStringList{"tabel"} << "" << builtIn << "vemor_erp";
        // A single argument on its own is not used: the result is the same as in the "none" row.
        QTest::newRow("only the database is ignored")
            << QStringList{"tabel", "other"} << "" << builtIn << "vemor_erp";
        QTest::newRow("both") << QStringList{"tabel", "erp2", "db.plant"} << "erp2"
                              << "db.plant"
                              << "";
        // An empty first argument given with a server is kept as an empty database. It is not
        // replaced, and no fallback is set.
        QTest::newRow("empty first stays empty") << QStringList{"tabel", "", "10.0.0.5"} << ""
                                                 << "10.0.0.5"
                                                 << "";
        QTest::newRow("empty second is the built-in")
            << QStringList{"tabel", "erp2", ""} << "" << builtIn << "vemor_erp";
        QTest::newRow("socket folder") << QStringList{"tabel", "vemor_erp", "/run/db"} << "vemor_erp"
                                       << "/run/db"
                                       << "";
        QTest::newRow("a service") << QStringList{"tabel", "vemor_erp", "service=tabel2"} << "vemor_erp"
                                   << "service=tabel2"
                                   << "";
        // fromArguments does no option parsing, so "--help" followed by a server is a database
        // name. commandLineAnswer_data has the matching row that gets no answer.
        QTest::newRow("option-looking first is the database")
            << QStringList{"tabel", "--help", "db.plant"} << "--help"
            << "db.plant"
            << "";
    }
    void connectionFromArguments() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, database);
        QFETCH(QString, server);
        QFETCH(QString, fallback);
        // fromArguments is static and takes the whole list, program name included.
        const ConnectionSettings s = ConnectionSettings::fromArguments(arguments);
        QCOMPARE(s.database, database);
        QCOMPARE(s.server, server);
        QCOMPARE(s.fallbackDatabase, fallback);
        // The built-in connection is a service name: no host, user or password in the program.
        QVERIFY(!ConnectionSettings::builtInServer().contains("password"));
    }

    // Where the reports read: the third argument; the built-in connection tries its own service.
    void readingServerFromArguments_data() {
        // One argument gives builtInReadServer(). Exactly a database and a server give an empty
        // readServer, which the row name calls the server of the saves. A fourth argument is taken
        // as it stands.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("readServer");
        QTest::newRow("built-in") << QStringList{"tabel"} << ConnectionSettings::builtInReadServer();
        QTest::newRow("two arguments: the server of the saves")
            << QStringList{"tabel", "vemor_erp", "db1,db2"} << "";
        QTest::newRow("a third") << QStringList{"tabel", "vemor_erp", "db1,db2", "db2,db1"} << "db2,db1";
        QTest::newRow("a service") << QStringList{"tabel", "vemor_erp", "service=tabel",
                                                  "service=tabel_reports"}
                                   << "service=tabel_reports";
    }
    void readingServerFromArguments() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, readServer);
        QCOMPARE(ConnectionSettings::fromArguments(arguments).readServer, readServer);
    }

    // SERVER as libpq keywords: a host list is quoted as one value, a connection string is kept.
    void serverBecomesLibpqKeywords_data() {
        // A bare host, a comma list of hosts or a socket folder, even one with a space, is wrapped
        // as host='…', with a single quote escaped by a backslash: a'b becomes host='a\'b'. A
        // value that is already keyword form (service=…, host=… sslmode=…) passes through trimmed.
        // An empty server gives an empty string.
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("keywords");
        QTest::newRow("host") << "db.plant"
                              << "host='db.plant'";
        QTest::newRow("hosts") << "db1,db2"
                               << "host='db1,db2'";
        QTest::newRow("socket folder") << "/run/post gres"
                                       << "host='/run/post gres'";
        QTest::newRow("quote") << "a'b"
                               << "host='a\\'b'";
        QTest::newRow("service") << "service=tabel"
                                 << "service=tabel";
        QTest::newRow("string") << " host=db1 sslmode=verify-full "
                                << "host=db1 sslmode=verify-full";
        QTest::newRow("empty") << ""
                               << "";
    }
    void serverBecomesLibpqKeywords() {
        QFETCH(QString, server);
        QFETCH(QString, keywords);
        // Only server is set and every other field keeps its default, so the result depends on
        // server alone.
        ConnectionSettings s;
        s.server = server;
        QCOMPARE(s.serverKeywords(), keywords);
    }

    // libpq's English reasons become one Russian sentence that says what to check.
    void connectFailuresAreExplainedInRussian_data() {
        // An empty startsWith means explain has no sentence for that text and must return an empty
        // string. The refused connection is such a case.
        QTest::addColumn<QString>("driverText");
        QTest::addColumn<QString>("startsWith");
        QTest::newRow("password")
            << "connection to server on socket failed: FATAL:  password authentication failed for user \"x\""
            << "Сервер базы данных не принял вход";
        QTest::newRow("no password") << "fe_sendauth: no password supplied"
                                     << "Сервер базы данных не принял вход";
        QTest::newRow("no hba") << "FATAL:  no pg_hba.conf entry for host \"[local]\""
                                << "Сервер базы данных не принял вход";
        QTest::newRow("service") << "definition of service \"tabel\" not found"
                                 << "Не найдено описание подключения";
        QTest::newRow("no tls") << "server does not support SSL, but SSL was required"
                                << "Сервер базы данных не поддерживает шифрованное подключение";
        QTest::newRow("unreachable") << "could not connect to server: Connection refused"
                                     << "";
    }
    void connectFailuresAreExplainedInRussian() {
        QFETCH(QString, driverText);
        QFETCH(QString, startsWith);
        const QString said = ConnectFailure::explain(driverText);
        // For the refused connection no explanation is expected, so the result must be an empty
        // QString rather than a generic sentence.
        if (startsWith.isEmpty())
            QCOMPARE(said, QString());
        else
            QVERIFY2(said.startsWith(startsWith), qPrintable(said));
        // Whatever the row, the sentence contains neither "password" nor "SSL" from libpq's
        // English text.
        QVERIFY(!said.contains("password") && !said.contains("SSL"));
    }

    // Which command lines are answered without starting: only the option as the one argument.
    void commandLineAnswer_data() {
        // An answer is given only for exactly two elements, the program name and "--help" or
        // "--version", matched whole and case-sensitively. An extra argument (even an empty one),
        // a short form, another case, an "=value" or a trailing space all give an empty string, so
        // the program goes on to start.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("answer");
        QTest::newRow("help") << QStringList{"tabel", "--help"} << "usage";
        QTest::newRow("version") << QStringList{"tabel", "--version"} << "version";
        QTest::newRow("no arguments start") << QStringList{"tabel"} << "";
        QTest::newRow("a lone database name starts") << QStringList{"tabel", "vemor_erp"} << "";
        QTest::newRow("help with a server is a database") << QStringList{"tabel", "--help", "db.plant"} << "";
        QTest::newRow("version with an empty server is a database")
            << QStringList{"tabel", "--version", ""} << "";
        QTest::newRow("help as the server") << QStringList{"tabel", "vemor_erp", "--help"} << "";
        QTest::newRow("short option") << QStringList{"tabel", "-h"} << "";
        QTest::newRow("other case") << QStringList{"tabel", "--Help"} << "";
        QTest::newRow("option with a value") << QStringList{"tabel", "--version=1"} << "";
        QTest::newRow("option and space") << QStringList{"tabel", "--help "} << "";
    }
    void commandLineAnswer() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, answer);
        // The expected text comes from Program::usage() and Program::version() themselves, so the
        // rows check only which answer is chosen, not its wording.
        const QString expected = answer == "usage"     ? Program::usage()
                                 : answer == "version" ? Program::version()
                                                       : QString();
        QCOMPARE(Program::commandLineAnswer(arguments), expected);
    }

    // The real program answers --help and --version on its output and ends at once: with a
    // platform that does not exist, creating a window (or the toolkit) would abort it.
    void optionsAnsweredWithoutWindowOrServer_data() {
        QTest::addColumn<QString>("option");
        QTest::newRow("help") << "--help";
        QTest::newRow("version") << "--version";
    }
    // Runs the built program as a child process with the option as its only argument.
    void optionsAnsweredWithoutWindowOrServer() {
        QFETCH(QString, option);
        QProcess tabel;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // With an unknown QPA platform and no X11 or Wayland display, any attempt to create the
        // GUI application would end the process abnormally. A normal exit with code 0 and an empty
        // stderr therefore shows the answer was printed before the toolkit started.
        env.insert("QT_QPA_PLATFORM", "no-such-platform");
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        tabel.setProcessEnvironment(env);
        // TABEL_BINARY_DIR is a string macro joined at compile time with the relative path of the
        // executable.
        tabel.start(TABEL_BINARY_DIR "/app/tabel", {option});
        // Waits at most 30 seconds, so a program that hangs fails here.
        QVERIFY(tabel.waitForFinished(30000));
        const QString out = QString::fromUtf8(tabel.readAllStandardOutput());
        const QString err = QString::fromUtf8(tabel.readAllStandardError());
        QCOMPARE(err, QString());
        QCOMPARE(tabel.exitStatus(), QProcess::NormalExit);
        QCOMPARE(tabel.exitCode(), 0);
        if (option == "--version") {
            // The output must be exactly one line, "tabel <version> (build: <8 digits>.<number>)",
            // with a single trailing newline. Capture 1 is the version, 2 the date and 3 the time.
            const QRegularExpression line(R"(^tabel (\S+) \(build: (\d{8})\.(\d+)\)\n$)");
            const QRegularExpressionMatch m = line.match(out);
            QVERIFY2(m.hasMatch(), qPrintable(out));
            // TABEL_VERSION is the build's version macro, which must equal the printed version.
            QCOMPARE(m.captured(1), QString(TABEL_VERSION));
            // The stamp of the program's own build: a real day and a time of day.
            QVERIFY2(QDate::fromString(m.captured(2), "yyyyMMdd").isValid(), qPrintable(out));
            // The number after the dot is taken as seconds since midnight, so it must be below 24
            // × 3600 = 86400.
            QVERIFY2(m.captured(3).toInt() < 24 * 3600, qPrintable(out));
        } else {
            // The usage text must start with its synopsis line. It must also name the built-in
            // server exactly as builtInServer() returns it, contain the no-connection message and
            // mention --version.
            QVERIFY2(out.startsWith("Использование: tabel [БАЗА СЕРВЕР [СЕРВЕР_ОТЧЕТОВ]]\n"),
                     qPrintable(out));
            QVERIFY2(
                out.contains("vemor_erp на встроенном сервере " + ConnectionSettings::builtInServer() + ";"),
                qPrintable(out));
            QVERIFY2(out.contains("Подключение к БД отсутсвует!!!"), qPrintable(out));
            QVERIFY2(out.contains("--version"), qPrintable(out));
        }
    }

    // Option-looking database names still reach the server as database names.
    void unreachableServerEndsTheProgramWithItsMessage_data() {
        QTest::addColumn<QString>("database");
        QTest::newRow("vemor_erp") << "vemor_erp";
        QTest::newRow("--help") << "--help";
        QTest::newRow("--version") << "--version";
    }
    void unreachableServerEndsTheProgramWithItsMessage() {
        QFETCH(QString, database);
        QProcess tabel;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // With TABEL_MESSAGES set to stderr, the program's message is expected on standard error.
        // The offscreen platform lets the real window code start without a display.
        env.insert("TABEL_MESSAGES", "stderr");
        env.insert("QT_QPA_PLATFORM", "offscreen");
        tabel.setProcessEnvironment(env);
        // A socket folder that does not exist makes the connection fail. Because "--help" and
        // "--version" come with a server here, they too must reach a connection attempt instead of
        // being answered.
        tabel.start(TABEL_BINARY_DIR "/app/tabel", {database, "/nonexistent/socket-folder"});
        QVERIFY(tabel.waitForFinished(60000));
        const QString err = QString::fromUtf8(tabel.readAllStandardError());
        // The message must appear exactly once, with the "Ошибка!: " prefix. The exit is normal
        // but non-zero, and nothing is written to standard output, neither usage nor version text.
        QCOMPARE(err.count("Подключение к БД отсутсвует!!!"), 1);
        QVERIFY2(err.contains("Ошибка!: Подключение к БД отсутсвует!!!"), qPrintable(err));
        QCOMPARE(tabel.exitStatus(), QProcess::NormalExit);
        QVERIFY(tabel.exitCode() != 0);
        QCOMPARE(QString::fromUtf8(tabel.readAllStandardOutput()), QString());
    }

    // Icon_1 comes from the program's resources in every size, drawn with a transparent
    // corner, and every window of the program shows it (none brings an icon of its own).
    void everyWindowShowsIcon1() {
        // The application icon must come in square sizes 16 to 256 and no others. At 16 and 256
        // the top-left pixel must be mostly transparent (alpha below 64) and the centre pixel
        // fully opaque.
        const QIcon icon = QApplication::windowIcon();
        QList<int> sizes;
        for (const QSize& size : icon.availableSizes()) {
            QCOMPARE(size.width(), size.height());
            sizes << size.width();
        }
        std::sort(sizes.begin(), sizes.end());
        QCOMPARE(sizes, (QList<int>{16, 24, 32, 48, 64, 128, 256}));
        for (int size : {16, 256}) {
            const QImage image = icon.pixmap(QSize(size, size)).toImage();
            QCOMPARE(image.size(), QSize(size, size));
            QCOMPARE(qAlpha(image.pixel(0, 0)) < 64, true);
            QCOMPARE(qAlpha(image.pixel(size / 2, size / 2)), 255);
        }

        // TestDb gives createWindows a database to read from. RecordingMessages collects any
        // message shown, and an empty list means the windows were built without an error.
        TestDb t("startup");
        RecordingMessages shown;
        createWindows();
        QCOMPARE(shown.texts(), QStringList());
        const QWidgetList windows = QApplication::topLevelWidgets();
        QVERIFY(windows.contains(instanceOf<Form1>()));
        QVERIFY(windows.contains(instanceOf<Form23>()));
        // Comparing cacheKey requires each top-level widget to carry the same icon data as the
        // application, not an icon of its own. The failure text names the window's class.
        for (QWidget* w : windows)
            QVERIFY2(w->windowIcon().cacheKey() == icon.cacheKey(), w->metaObject()->className());
        // The windows are destroyed while the TestDb is still in scope; it is released when the
        // function returns.
        destroyWindows();
    }
};

// The application the program itself runs (its fonts, its icon), not a bare QApplication.
int main(int argc, char** argv) {
    // Created before the test object and given argc and argv, so qExec sees the same command line.
    // It lives for the whole run.
    TabelApplication app(argc, argv);
    TestStartup test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_startup.moc"
