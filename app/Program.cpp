/*
 * Answers the command line outside the windows and ends the program on request. commandLineAnswer
 * gives the usage or version text for a single option and an empty string otherwise.
 * isInstallExtension recognises the installation run, which installExtension carries out on a
 * connection of its own, asking on the given input for a confirmation unless --yes is given. end
 * runs whatever function setEnder last stored, by default an exit with status 0 that also reaches
 * a main loop not yet started.
 */
#include "app/Program.h"

#include "app/BuildCheck.h"
#include "db/DataModule6.h"
#include "db/DbError.h"
#include "db/Extension.h"
#include "db/Query.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace {
// The ending lives in a function-local static, built on first use and shared by end and setEnder
// for the whole run.
std::function<void()>& ender() {
    static std::function<void()> f = [] {
        QCoreApplication::exit(0);
        // exit() reaches only the loops running now; the queued quit reaches the main loop
        // when it starts (a mismatch found at the first activation of the login window).
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    };
    return f;
}
} // namespace

namespace Program {
// Runs the ending last given to setEnder, or the default exit-and-quit when none was.
void end() {
    ender()();
}
void setEnder(std::function<void()> f) {
    ender() = std::move(f);
}

// arguments[0] is the program itself, so one option means a size of 2; no options, an unknown
// option or extra words give an empty string.
QString commandLineAnswer(const QStringList& arguments) {
    if (arguments.size() != 2) return {};
    if (arguments[1] == QLatin1String("--help")) return usage();
    if (arguments[1] == QLatin1String("--version")) return version();
    return {};
}

// %1 is filled with the built-in server name, the one used when no server is given.
QString usage() {
    return QStringLiteral(
               "Использование: tabel [БАЗА СЕРВЕР [СЕРВЕР_ОТЧЕТОВ]]\n"
               "Табель: учёт сдельных работ и рабочего времени цехов.\n"
               "\n"
               "  БАЗА      имя базы данных предприятия, например vemor_erp\n"
               "  СЕРВЕР    имя или адрес сервера PostgreSQL (можно несколько через запятую), папка\n"
               "            его unix-сокета, служба (service=ИМЯ) или строка подключения libpq;\n"
               "            из нескольких программа выбирает тот, что принимает запись\n"
               "  СЕРВЕР_ОТЧЕТОВ  где читают сводные отчёты и журнал изменений: резервный сервер\n"
               "            (в тех же формах); без него, или когда он не отвечает, - СЕРВЕР\n"
               "\n"
               "Без аргументов, а также если СЕРВЕР не указан или пуст, программа\n"
               "подключается к базе vemor_erp на встроенном сервере %1;\n"
               "имя базы без сервера не учитывается. Пользователь, пароль, порт и шифрование\n"
               "берутся из описания службы (pg_service.conf), файла паролей (~/.pgpass)\n"
               "и переменных PGUSER, PGPORT, PGSSLMODE и других, как у psql.\n"
               "Если подключиться не удалось, программа сообщает\n"
               "\"Подключение к БД отсутсвует!!!\" и завершается.\n"
               "\n"
               "  --help       показать эту справку и выйти\n"
               "  --version    показать версию и сборку программы и выйти\n"
               "  --install-extension БАЗА СЕРВЕР [--as РОЛЬ] [--yes]\n"
               "               установить или обновить расширение базы данных tabel_ext\n"
               "               (закрытие месяцев и история изменений) и выйти\n")
        .arg(ConnectionSettings::builtInServer());
}

// Only the first option counts: the flag in a later place is not an installation run.
bool isInstallExtension(const QStringList& arguments) {
    return arguments.size() >= 2 && arguments[1] == QLatin1String("--install-extension");
}

// Returns 0 once installed; 1 when refused, when the input ends, or when the connection or the
// installation fails; 2 for wrong arguments. Every message goes to out and is flushed at once.
int installExtension(const QStringList& arguments, std::FILE* in, std::FILE* out) {
    auto say = [out](const QString& text) {
        std::fputs(text.toUtf8().constData(), out);
        std::fflush(out);
    };
    const bool yes = arguments.contains(QStringLiteral("--yes"));
    // Trace: "tabel --install-extension db host --as owner --yes" gives [db, host, --as, owner,
    // --yes] here; --yes is dropped below, then the --as pair, leaving [db, host].
    QStringList rest = arguments.mid(2);
    rest.removeAll(QStringLiteral("--yes"));
    // --as ROLE: the role the installation acts as (SET ROLE), for a login that is a member of
    // the enterprise tables' owner rather than the owner itself.
    QString actAs;
    if (const qsizetype at = rest.indexOf(QStringLiteral("--as")); at >= 0) {
        actAs = rest.value(at + 1);
        // qMin keeps the removal inside the list when --as is the last word; only --as goes, and
        // actAs stays empty.
        rest.remove(at, qMin<qsizetype>(2, rest.size() - at));
        // An empty role empties rest, so the usage check below refuses the call.
        if (actAs.isEmpty()) rest.clear();
    }
    // Only --yes and the --as pair are taken out, so any other extra word changes the count and
    // prints the usage.
    if (rest.size() != 2 || rest[1].isEmpty()) {
        say(QStringLiteral("Использование: tabel --install-extension БАЗА СЕРВЕР [--as РОЛЬ] [--yes]\n"));
        return 2;
    }
    ConnectionSettings s;
    s.database = rest[0];
    s.server = rest[1];
    const QString sql = Extension::shippedSql();
    say(QStringLiteral("В базе %1 на сервере %2 будет создана (или обновлена до версии %3) схема tabel_ext:\n"
                       "  роли доступа tabel_full, tabel_office, tabel_masters, tabel_warehouse и владелец\n"
                       "  расширения tabel_ext_owner (если их ещё нет) с правами на таблицы программы;\n"
                       "  таблицы закрытых месяцев, журнала закрытий и истории изменений;\n"
                       "  функции закрытия и открытия месяца, часов дня и проверки сборки;\n"
                       "  триггеры на accounts_dep.smena, accounts_dep.fatigue и accounts_dep.h_tabel,\n"
                       "  которые запрещают запись в закрытый месяц и записывают историю изменений.\n"
                       "Таблицы предприятия не меняются.\n")
            .arg(s.database, s.server)
            .arg(Extension::RequiredVersion));
    if (!yes) {
        say(QStringLiteral("Установить? (да/нет): "));
        char line[64] = {};
        // fgets reads at most 63 bytes; an ended or failed input counts as a refusal. The answer
        // is trimmed and lower-cased, so "Да" and "YES" are accepted too.
        if (!std::fgets(line, sizeof line, in)) return 1;
        const QString answer = QString::fromUtf8(line).trimmed().toLower();
        if (answer != QStringLiteral("да") && answer != QStringLiteral("д") && answer != QLatin1String("y") &&
            answer != QLatin1String("yes")) {
            say(QStringLiteral("Ничего не установлено.\n"));
            return 1;
        }
    }
    // A named connection keeps this run apart from the default one. The braces below end db's life
    // before removeDatabase, which needs no QSqlDatabase left holding that name.
    const QString connection = QStringLiteral("tabel-install-extension");
    int status = 0;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connection);
        // The login as libpq finds it (service, PGUSER, the password file), as the program's own.
        openWith(db, s, QStringLiteral("connect_timeout=15;application_name=tabel-install"));
        if (!db.open()) {
            const QString why = ConnectFailure::explain(db.lastError().text());
            say(QStringLiteral("Нет подключения к базе: %1\n")
                    .arg(why.isEmpty() ? db.lastError().text().trimmed() : why));
            status = 1;
        } else {
            try {
                // set_config('role', r, false) acts as SET ROLE for the session, so the detection
                // and the installation run as that role; the name is bound rather than written
                // into the text.
                if (!actAs.isEmpty()) {
                    QSqlQuery role(db);
                    execBound(role, QStringLiteral("select set_config('role', :r, false)"),
                              {{QStringLiteral("r"), actAs}});
                }
                // Read before and after so that the message tells an update (old version → new)
                // from a first installation.
                const Extension::Status before = Extension::detect(db);
                Extension::install(db, sql);
                const Extension::Status after = Extension::detect(db);
                say(before.installed
                        ? QStringLiteral("Расширение обновлено: версия %1 → %2.\n")
                              .arg(before.version)
                              .arg(after.version)
                        : QStringLiteral("Расширение установлено, версия %1.\n").arg(after.version));
            } catch (const DbError& e) {
                say(QStringLiteral("Не установлено, база не изменена: %1\n").arg(e.message()));
                status = 1;
            }
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(connection);
    return status;
}

// The version macro set at build time, followed by the build stamp's date and time.
QString version() {
    const BuildStamp build = BuildCheck::current();
    return QStringLiteral("tabel %1 (build: %2.%3)\n")
        .arg(QStringLiteral(TABEL_VERSION))
        .arg(build.date)
        .arg(build.time);
}
} // namespace Program
