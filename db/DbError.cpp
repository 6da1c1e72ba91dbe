/*
 * Builds the Russian texts the user is shown for database errors: every DbError gets a non-empty
 * message, ConnectionLost picks its text by what became of the work, and LockBusy and Cancelled
 * give fixed texts. showUncaught is where an uncaught exception ends up: its text is shown as an
 * error, except for a cancellation.
 */
#include "db/DbError.h"

#include "db/Messages.h"

namespace {
// The text trimmed, or a fixed "gave no reason" sentence when only blanks remain, so no error is
// shown empty.
QString nonEmpty(const QString& text) {
    const QString t = text.trimmed();
    return t.isEmpty() ? QStringLiteral("Сервер базы данных не выполнил запрос и не сообщил причину.") : t;
}

} // namespace

// The same checked text goes to what() (as std::string) and to message(), so both say the same.
DbError::DbError(const QString& message)
    : std::runtime_error(nonEmpty(message).toStdString()), message_(nonEmpty(message)) {}

QString ConnectionLost::text(Work work) {
    const QString lost = QStringLiteral("Нет связи с сервером базы данных. ");
    switch (work) {
    case Work::NotSaved:
        return lost + QStringLiteral("Изменения не сохранены: ни одна их часть не записана. "
                                     "Повторите их, когда связь восстановится.");
    case Work::SavedUnknown:
        return lost + QStringLiteral("Сохранены ли изменения, станет известно, когда связь восстановится: "
                                     "программа сообщит об этом.");
    case Work::SavedUnconfirmed:
        return lost + QStringLiteral("Работа продолжается на другом сервере базы данных, и сохранены ли "
                                     "изменения, он подтвердить не может: проверьте их.");
    case Work::NotDone:
        break;
    }
    // NotDone, and any value no case names, ends with the "not done, will reconnect" text.
    return lost +
           QStringLiteral("Действие не выполнено. Программа подключится снова при следующем действии.");
}

ConnectionLost::ConnectionLost(const QString& serverText, Work work, bool firstOfOutage)
    : DbError(text(work)), serverText_(serverText.trimmed()), work_(work), first_(firstOfOutage) {}

QString LockBusy::defaultText() {
    return QStringLiteral("Нужные данные сейчас заняты на другом рабочем месте, и ожидание превысило "
                          "допустимое время. Ничего не изменено: повторите действие немного позже.");
}

QString Cancelled::defaultText() {
    return QStringLiteral("Запрос отменён. Ничего не изменено.");
}

void showUncaught(const std::exception& e) {
    // A cancellation shows nothing; a DbError shows message(), any other exception its what() read
    // as local 8-bit text.
    if (dynamic_cast<const Cancelled*>(&e)) return;
    const auto* db = dynamic_cast<const DbError*>(&e);
    QString text = db ? db->message() : QString::fromLocal8Bit(e.what()).trimmed();
    if (text.isEmpty()) text = QStringLiteral("Действие не выполнено из-за внутренней ошибки программы.");
    messages().error(Caption::Error, text);
}
