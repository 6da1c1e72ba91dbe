// The real message boxes, driven once as a user would: caption, icon, buttons and answer.
#include "forms/MessageBoxes.h"
#include "tests/support/ModalDriver.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

// The single MessageBoxes instance is shared by every test. Each test arms a handler before
// calling a box, because the call blocks until the box is answered. The handler returns false for
// any widget that is not the expected one.
class TestMessageBoxes : public QObject {
    Q_OBJECT
    MessageBoxes boxes;

    // Presses the button with `text` in the next message box; records what it showed.
    void answer(const QString& text, QString* caption, QString* body, QMessageBox::Icon* icon,
                QStringList* buttons) {
        // Captured by value, so the lambda keeps copies of the out-pointers. The test's locals
        // they point to must outlive the box, which they do because the box runs inside the test's
        // own call.
        whenModal([=](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box) return false;
            *caption = box->windowTitle();
            *body = box->text();
            *icon = box->icon();
            // Every button text is recorded before any click, because the click closes the box.
            for (QAbstractButton* b : box->buttons())
                *buttons << b->text();
            for (QAbstractButton* b : box->buttons())
                if (b->text() == text) b->click();
            return true;
        });
    }

private slots:
    void questionShowsRussianYesAndNo_data() {
        QTest::addColumn<QString>("press");
        QTest::addColumn<bool>("result");
        QTest::newRow("yes") << "Да" << true;
        QTest::newRow("no") << "Нет" << false;
    }
    void questionShowsRussianYesAndNo() {
        QFETCH(QString, press);
        QFETCH(bool, result);
        QString caption, body;
        QMessageBox::Icon icon{};
        QStringList buttons;
        // Armed before question(), which blocks until a button is pressed.
        answer(press, &caption, &body, &icon, &buttons);
        QCOMPARE(boxes.question("Удаление", "Удалить позицию из списка?"), result);
        QCOMPARE(caption, QString("Удаление"));
        QCOMPARE(body, QString("Удалить позицию из списка?"));
        QCOMPARE(icon, QMessageBox::Question);
        // Sorted so the comparison does not depend on the order in which the box lays out its
        // buttons.
        buttons.sort();
        QCOMPARE(buttons, (QStringList{"Да", "Нет"}));
    }

    // Enter answers the button that is the default: Yes for an ordinary question, No for a
    // doubt, so that one Enter never stores a doubtful value.
    void enterTakesTheDefaultAnswer_data() {
        QTest::addColumn<bool>("doubt");
        QTest::addColumn<QString>("defaultButton");
        QTest::newRow("question") << false << "Да";
        QTest::newRow("doubt") << true << "Нет";
    }
    void enterTakesTheDefaultAnswer() {
        QFETCH(bool, doubt);
        QFETCH(QString, defaultButton);
        QString seenDefault;
        whenModal([&seenDefault](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box) return false;
            // A missing default button yields an empty string, so the comparison fails instead of
            // dereferencing null.
            seenDefault = box->defaultButton() ? box->defaultButton()->text() : QString();
            QTest::keyClick(box, Qt::Key_Return);
            return true;
        });
        // 999999999 is far above the 100000 named in the text, the kind of value a doubt is meant
        // to catch.
        const QString text = "Кол-во 999999999 — больше 100000 штук в одной позиции. Записать?";
        const bool yes = doubt ? boxes.doubt("Проверка", text) : boxes.question("Проверка", text);
        QCOMPARE(seenDefault, defaultButton);
        // Enter presses the default: the question row takes "Да" and returns true, while the doubt
        // row takes "Нет" and returns false, hence yes == !doubt.
        QCOMPARE(yes, !doubt);
    }

    void errorHasItsIconAndOk() {
        QString caption, body;
        QMessageBox::Icon icon{};
        QStringList buttons;
        answer("OK", &caption, &body, &icon, &buttons);
        boxes.error("Ошибка", "Введены неверные данные.");
        QCOMPARE(caption, QString("Ошибка"));
        QCOMPARE(icon, QMessageBox::Critical);
        QCOMPARE(buttons, QStringList{"OK"});
    }

    // The save dialog speaks Russian whatever the workstation's locale: a folder's type, a
    // file's type and its date; the name typed is what it returns.
    void saveDialogListsFilesInRussian() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        // One folder and one file give exactly two rows, one for each type checked below.
        QVERIFY(QDir(folder.path()).mkdir("архив"));
        QFile book(folder.filePath("табель.xlsx"));
        QVERIFY(book.open(QIODevice::WriteOnly));
        book.write("x");
        book.close();
        QStringList types, dates;
        whenModal([&](QWidget* w) {
            auto* dialog = qobject_cast<QFileDialog*>(w);
            if (!dialog) return false;
            // The tree of details exists only in the widget-based dialog.
            auto* details = dialog->findChild<QTreeView*>();
            if (!details) return false;
            QAbstractItemModel* list = details->model();
            const QModelIndex root = details->rootIndex();
            // The dialog's model fills its rows asynchronously, so this waits up to 10 s for both
            // entries.
            QTest::qWaitFor([&] { return list->rowCount(root) == 2; }, 10000);
            for (int r = 0; r < list->rowCount(root); ++r) {
                // In the file system model, column 2 is the type and column 3 the modification
                // date.
                types << list->index(r, 2, root).data().toString();
                dates << list->index(r, 3, root).data().toString();
            }
            // The name is typed without the suffix, yet the result is expected to end in ".xlsx".
            dialog->selectFile("отчёт");
            // QFileDialog::accept is protected, so it is reached through the meta-object system.
            QMetaObject::invokeMethod(dialog, "accept");
            return true;
        });
        const QString chosen = MessageBoxes().saveFileName("Сохранить как…", folder.filePath("отчёт.xlsx"),
                                                           "Книга Excel (*.xlsx)");
        QCOMPARE(QFileInfo(chosen).fileName(), QString("отчёт.xlsx"));
        types.sort();
        QCOMPARE(types, (QStringList{"Папка", "Файл XLSX"}));
        // The file was written moments ago, so its date is today's. startsWith allows for a time
        // that follows the date.
        const QString today = QDate::currentDate().toString("dd.MM.yyyy");
        for (const QString& d : std::as_const(dates))
            QVERIFY2(d.startsWith(today), qPrintable(d));
    }
};

QTEST_MAIN(TestMessageBoxes)
#include "tst_messageboxes.moc"
