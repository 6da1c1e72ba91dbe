// The catalogues of workers, products and operation kinds: their lists, their dialogs and
// the lists' picker mode, checked in the database and in the widgets.
#include "catalogues/Form2.h"
#include "catalogues/Form3.h"
#include "catalogues/Form5.h"
#include "catalogues/Form7.h"
#include "catalogues/Form8.h"
#include "catalogues/Form9.h"
#include "catalogues/KindCatalogue.h"
#include "catalogues/ProductCatalogue.h"
#include "catalogues/WorkerCatalogue.h"
#include "db/Instances.h"
#include "tests/support/RecordingMessages.h"
#include "tests/support/TestDb.h"

#include "catalogues/CatalogueSupport.h"
#include <memory>

#include <QApplication>
#include <QClipboard>
#include <QScreen>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

namespace {

// Runs `action` once `dialog` has become the active modal window (shown by exec()), and
// closes the dialog afterwards if the action left it open. The owner checks ran().
class ModalDriver {
public:
    // Polls every 5 ms from the moment it is built, so it must be created before the call that
    // runs exec(). The timer keeps firing inside exec()'s own event loop, and that is how the
    // action gets to run while exec() is still blocked.
    ModalDriver(QDialog* dialog, std::function<void()> action) : dialog_(dialog), action_(std::move(action)) {
        timer_.setInterval(5);
        // The lambda captures this, so the driver must outlive the exec() it watches. The timer is
        // a member, and the connection goes away with the driver.
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            // Ticks that come before exec() has shown the dialog do nothing, and so do ticks while
            // another modal box sits on top of it.
            if (QApplication::activeModalWidget() != dialog_) return;
            // Stopping the timer before the action runs means the action runs at most once, even
            // if the action itself spins the event loop.
            timer_.stop();
            // This is set before the action, so ran() reports true even when a failed QVERIFY or
            // QCOMPARE inside the action returns from the lambda early.
            ran_ = true;
            action_();
            // Rejecting ends exec(), so the test does not hang when the action only inspects the
            // dialog or stops at a failed check.
            if (dialog_->isVisible()) dialog_->reject();
        });
        timer_.start();
    }
    // False means the dialog never became the active modal window. The owner checks this after the
    // opening call returns.
    bool ran() const { return ran_; }

private:
    // This pointer is not owned. The dialog must stay alive as long as the timer can fire.
    QDialog* dialog_;
    // Runs once, inside the dialog's modal loop.
    std::function<void()> action_;
    // Member timer. Destroying the driver stops it and drops its connection.
    QTimer timer_;
    // Written only by the timer lambda, and read through ran().
    bool ran_ = false;
};

// Each character goes in as a key press that carries text but no key code. The widget therefore
// handles it as typed input, so length limits, validators and key filters all apply, which
// setText() would skip. Cyrillic works because no key code is needed.
void typeText(QWidget* w, const QString& text) {
    // An empty text sends nothing and leaves the widget as it was.
    for (const QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

// Takes the list by value and returns a sorted copy. Tests use it to compare row sets when the
// order does not matter.
QStringList sorted(QStringList list) {
    list.sort();
    return list;
}

// Reads what the grid's model shows, not what the query holds, one cell of the named field per
// row, from the top down.
QStringList shownTexts(const DbGrid* grid, const QString& field) {
    QStringList out;
    for (int row = 0; row < grid->gridModel()->rowCount(); ++row)
        out << grid->cellText(row, field);
    return out;
}

// Moves the query to the row whose field reads `text`.
bool standOnText(Query& q, const QString& field, const QString& text) {
    // Query record numbers start at 1, while row() is 0-based. The third row, for example, is read
    // with row(2) and chosen with setRecNo(3).
    for (int n = 1; n <= q.recordCount(); ++n) {
        // The match is exact, including trailing spaces, so "Бета  " does not match "Бета".
        if (q.row(n - 1).value(field).toString() == text) {
            q.setRecNo(n);
            return true;
        }
    }
    // When no row matches, the position is left where it was.
    return false;
}

// One call to a pick handler: the opener tag whose handler fired, and the text and id it was
// given.
struct Pick {
    int tag;
    QString text;
    int id;
};

} // namespace

// The forms, the database and the recorder are built once for the whole run. init() puts them back
// into a known state before each test function, and before each data row.
class TestCatalogues : public QObject {
    Q_OBJECT

    // One of the three lists, seen the same way by the tests that cover all of them.
    struct List {
        // The list window itself. ModalDriver waits on it when the list is opened as a picker.
        QDialog* window;
        // The grid whose rows shownTexts() reads.
        DbGrid* grid;
        // The search box. Typing into it filters the query.
        QLineEdit* search;
        // Shown in catalogue mode, where it is the default button. Hidden in picker mode.
        QPushButton* add;
        // Reads "Изменить" in catalogue mode. It becomes the default "Выбрать" button when the
        // list is a picker.
        QPushButton* change;
        // Hidden in picker mode.
        QPushButton* remove;
        // The data module query that the list shows.
        Query* query;
        // The column of the query and grid that holds the row's name.
        QString field;
        // Adds a row to the list's table. Its result is the id that a pick is expected to hand
        // back.
        std::function<int(const QString&)> insert;
        // Puts the list into picker mode for the given opener tag without showing it.
        std::function<void(int)> preparePicker;
        // Puts the list into picker mode and shows it modally through exec().
        std::function<void(int)> openPicker;
        // Puts the list back into catalogue mode with add, change and delete.
        std::function<void()> prepareCatalogue;
        // Sets the callback that a pick made for the given opener tag is handed to. An empty
        // handler clears it.
        std::function<void(int, Catalogue::PickHandler)> setPickHandler;
    };

    // Any name other than "workers" or "products" gives the operation-kind list. All three are
    // wired the same way so that one test can cover each of them.
    List list(const QString& name) {
        if (name == QLatin1String("workers"))
            return {form5.get(),
                    form5->DBGrid1,
                    form5->Edit1,
                    form5->Button1,
                    form5->Button2,
                    form5->Button3,
                    &db->dm().Workers,
                    QStringLiteral("fio"),
                    [this](const QString& s) { return db->addWorker(s); },
                    [this](int tag) { form5->preparePicker(tag); },
                    [this](int tag) { form5->openPicker(tag); },
                    [this] { form5->prepareCatalogue(); },
                    [this](int tag, Catalogue::PickHandler h) { form5->setPickHandler(tag, std::move(h)); }};
        // Products are named by their "marka" column.
        if (name == QLatin1String("products"))
            return {form3.get(),
                    form3->DBGrid1,
                    form3->Edit1,
                    form3->Button1,
                    form3->Button2,
                    form3->Button3,
                    &db->dm().Izdel,
                    QStringLiteral("marka"),
                    [this](const QString& s) { return db->addProduct(s); },
                    [this](int tag) { form3->preparePicker(tag); },
                    [this](int tag) { form3->openPicker(tag); },
                    [this] { form3->prepareCatalogue(); },
                    [this](int tag, Catalogue::PickHandler h) { form3->setPickHandler(tag, std::move(h)); }};
        // The fallback covers "kinds" and every other name.
        return {form8.get(),
                form8->DBGrid1,
                form8->Edit1,
                form8->Button1,
                form8->Button2,
                form8->Button3,
                &db->dm().Vid_oper,
                QStringLiteral("vid"),
                [this](const QString& s) { return db->addKind(s); },
                [this](int tag) { form8->preparePicker(tag); },
                [this](int tag) { form8->openPicker(tag); },
                [this] { form8->prepareCatalogue(); },
                [this](int tag, Catalogue::PickHandler h) { form8->setPickHandler(tag, std::move(h)); }};
    }

    // Runs a one-value query with named parameters and returns its result as a long long, for
    // counts.
    qlonglong count(const QString& sql, const QMap<QString, QVariant>& params = {}) {
        return db->scalar(sql, params).toLongLong();
    }

    // Counts every row of the view behind the named list, with the same fallback to operation
    // kinds as list(). The count is compared with an unfiltered list.
    int allRows(const QString& listName) {
        const QString view = listName == "workers"    ? "accounts_dep.person"
                             : listName == "products" ? "accounts_dep.izdel"
                                                      : "accounts_dep.vid_oper";
        return int(count("select count(*) from " + view));
    }

    // Built first and destroyed last, after every form that takes queries from its data module.
    std::unique_ptr<TestDb> db;
    // Installs itself as the message handler when built and restores the previous one when
    // destroyed.
    std::unique_ptr<RecordingMessages> shown;
    std::unique_ptr<Form2> form2;
    std::unique_ptr<Form5> form5;
    std::unique_ptr<Form7> form7;
    std::unique_ptr<Form3> form3;
    std::unique_ptr<Form9> form9;
    std::unique_ptr<Form8> form8;

private slots:
    // A list opened from a window at the top (or any edge) of the screen opens wholly on it.
    void aListOpensWhollyOnItsOpenersScreen_data() {
        QTest::addColumn<QPoint>("corner"); // where the opener stands: 0 left/top, 1 right/bottom
        // x = 0 and y = 0 put the opener at the left and top edges.
        QTest::newRow("top left") << QPoint(0, 0);
        // x = 1 and y = 1 put it against the right and bottom edges.
        QTest::newRow("bottom right") << QPoint(1, 1);
    }
    // A large list centred over an opener that sits in a corner would spill off the screen if it
    // were not shifted, so these two rows test the edges.
    void aListOpensWhollyOnItsOpenersScreen() {
        QFETCH(QPoint, corner);
        // availableGeometry() leaves out space held by panels, so "wholly on the screen" means
        // inside the usable area.
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        QDialog opener;
        opener.resize(300, 60);
        // For the right corner, x is right() - 300. On a 1920-pixel-wide area starting at 0 that
        // is 1619, so the 300-pixel window ends exactly at the area's last column.
        opener.move(corner.x() ? available.right() - 300 : available.left(),
                    corner.y() ? available.bottom() - 60 : available.top());
        // The wait makes sure the opener is shown and active before the list is placed.
        opener.show();
        opener.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&opener));
        QDialog list;
        // Half the width and three quarters of the height is large enough that plain centring over
        // a corner window would cross the edge.
        list.resize(available.width() / 2, available.height() * 3 / 4);
        Catalogue::centreOverOpener(&list);
        // frameGeometry() includes the window frame, so the decorations must fit too. The message
        // prints the list's position and size on failure.
        QVERIFY2(
            available.contains(list.frameGeometry()),
            qPrintable(
                QString("%1,%2 %3x%4").arg(list.x()).arg(list.y()).arg(list.width()).arg(list.height())));
    }

    // Runs once before all tests. Each form is registered as the single instance of its type, so
    // code that looks a form up by type finds these objects.
    void initTestCase() {
        db = std::make_unique<TestDb>(QStringLiteral("catalogues"));
        shown = std::make_unique<RecordingMessages>();
        form2 = std::make_unique<Form2>();
        form5 = std::make_unique<Form5>();
        form7 = std::make_unique<Form7>();
        form3 = std::make_unique<Form3>();
        form9 = std::make_unique<Form9>();
        form8 = std::make_unique<Form8>();
        // Registering happens after every form exists, so no form is looked up before it has been
        // built.
        registerInstance(form2.get());
        registerInstance(form5.get());
        registerInstance(form7.get());
        registerInstance(form3.get());
        registerInstance(form9.get());
        registerInstance(form8.get());
        db->dm().Delim = QStringLiteral("."); // as the build check sets it
    }

    // Runs before every test function and every data row. It empties the data and the department,
    // staff position and role tables, and clears the recorded messages and scripted answers.
    void init() {
        db->clearData();
        db->exec("delete from cmn_department.department");
        db->exec("delete from hrms_staffpos.staffpos");
        db->exec("delete from adm_role.roles");
        shown->clear();
        // Every list query starts closed and unfiltered, so a filter or position left by one test
        // cannot leak into the next.
        for (Query* q : {&db->dm().Workers, &db->dm().Izdel, &db->dm().Vid_oper}) {
            q->clearFilter();
            q->close();
        }
        // A search text left in a box would filter the list again the next time it opens.
        for (QLineEdit* e : {form5->Edit1, form3->Edit1, form8->Edit1})
            e->clear();
        // The handlers set in pickHandsBackTheRow capture a local list by reference. Clearing both
        // tags keeps a later pick from calling into a test that has already ended.
        for (int tag : {1, 24}) {
            form5->setPickHandler(tag, {});
            form3->setPickHandler(tag, {});
            form8->setPickHandler(tag, {});
        }
    }

    // Unregisters in the reverse order of registration, then destroys the forms before the
    // recorder and the database. The recorder's destructor puts back the handler it replaced.
    void cleanupTestCase() {
        unregisterInstance<Form8>();
        unregisterInstance<Form9>();
        unregisterInstance<Form3>();
        unregisterInstance<Form7>();
        unregisterInstance<Form5>();
        unregisterInstance<Form2>();
        // The forms go before db because List entries and form queries point into db's data
        // module.
        form8.reset();
        form9.reset();
        form3.reset();
        form7.reset();
        form5.reset();
        form2.reset();
        shown.reset();
        db.reset();
    }

    // ---- Windows -------------------------------------------------------------------------

    void windowsHaveTheirCaptionAndSize_data() {
        // This name is looked up in the map in the test.
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QSize>("size");
        QTest::newRow("Form5") << "Form5"
                               << "Список рабочих" << QSize(641, 550);
        QTest::newRow("Form2") << "Form2"
                               << "Работники" << QSize(418, 192);
        QTest::newRow("Form3") << "Form3"
                               << "Изделия (3)" << QSize(577, 574);
        QTest::newRow("Form7") << "Form7"
                               << "Изделие" << QSize(460, 131);
        QTest::newRow("Form8") << "Form8"
                               << "Виды операций (8)" << QSize(334, 576);
        // Form9's caption is empty here, so its caption check is skipped.
        QTest::newRow("Form9") << "Form9"
                               << "" << QSize(418, 92);
    }
    // Lists are told apart from dialogs by whether the window is a CatalogueList.
    void windowsHaveTheirCaptionAndSize() {
        QFETCH(QString, window);
        QFETCH(QString, caption);
        QFETCH(QSize, size);
        // Every window named in the data rows is in this map, so value() never returns null here.
        const QMap<QString, QDialog*> windows{{"Form5", form5.get()}, {"Form2", form2.get()},
                                              {"Form3", form3.get()}, {"Form7", form7.get()},
                                              {"Form8", form8.get()}, {"Form9", form9.get()}};
        QDialog* w = windows.value(window);
        // An empty expected caption means the title is not checked.
        if (!caption.isEmpty()) QCOMPARE(w->windowTitle(), caption);
        // The list windows start at their size and can be resized and maximised; the dialogs
        // keep theirs.
        if (qobject_cast<CatalogueList*>(w)) {
            // Lists start at the listed size but are not fixed to it.
            QCOMPARE(w->size(), size);
            QVERIFY(w->minimumSize() != w->maximumSize());
            QVERIFY(w->windowFlags() & Qt::WindowMaximizeButtonHint);
        } else {
            // Equal minimum and maximum sizes pin a dialog to exactly the listed size.
            QCOMPARE(w->minimumSize(), size);
            QCOMPARE(w->maximumSize(), size);
        }
    }

    // Each dialog's name box is checked against the length of the column it is saved into.
    void textBoxesHoldWhatTheirColumnHolds_data() {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<int>("capacity");
        // Worker names and product brands allow 254 characters. Kind names allow 128.
        QTest::newRow("worker name") << "workers" << 254;
        QTest::newRow("brand") << "products" << 254;
        QTest::newRow("kind name") << "kinds" << 128;
    }
    // The box limit and the column are tested together: what the box lets through must be stored
    // whole.
    void textBoxesHoldWhatTheirColumnHolds() {
        QFETCH(QString, dialog);
        QFETCH(int, capacity);
        // A class item exists because the product save takes a class id.
        const int cls = db->addClassItem(QStringLiteral("Класс"));
        QLineEdit* edit = dialog == "workers"    ? form2->Edit1
                          : dialog == "products" ? form7->Edit1
                                                 : form9->Edit1;
        edit->clear();
        // Cyrillic Ж is one character, and one UTF-16 unit, but several bytes. With capacity 254,
        // the test types 259 characters and expects 254 to remain, which shows the limit counts
        // characters.
        typeText(edit, QString(capacity + 5, QChar(0x0416))); // Ж
        QCOMPARE(edit->text().size(), capacity);
        bool saved = false;
        // The text is saved through each catalogue's own save function, not through the dialog's
        // button.
        if (dialog == "workers")
            saved = WorkerCatalogue::save(form2->cmd_person, WorkerCatalogue::NewWorker, 0, edit->text(), {});
        else if (dialog == "products")
            saved = ProductCatalogue::save(db->dm(), ProductCatalogue::NewProduct, 0, edit->text(), "1", cls);
        else
            saved = KindCatalogue::save(db->dm(), KindCatalogue::NewKind, 0, edit->text());
        QVERIFY(saved);
        // PostgreSQL length() counts characters. A stored maximum equal to the capacity therefore
        // means nothing was cut on the way in.
        const QString stored = dialog == "workers"    ? "select max(length(fio)) from accounts_dep.person"
                               : dialog == "products" ? "select max(length(marka)) from accounts_dep.izdel"
                                                      : "select max(length(vid)) from accounts_dep.vid_oper";
        QCOMPARE(count(stored), qlonglong(capacity));
        // A save at full length shows no message at all.
        QCOMPARE(shown->texts(), QStringList());
    }

    // ---- Search --------------------------------------------------------------------------

    void searchByFirstLetters_data() {
        QTest::addColumn<QString>("listName");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("found");
        const QStringList people{"Иванов", "иванова", "Ивлев", "Петров", "Ёлкин", "ёжиков"};
        // "ив" matches Иванов, иванова and Ивлев. "ИВАН" drops Ивлев, whose fourth letter is л.
        QTest::newRow("workers, lower case")
            << "workers" << people << "ив" << QStringList{"Иванов", "иванова", "Ивлев"};
        QTest::newRow("workers, upper case")
            << "workers" << people << "ИВАН" << QStringList{"Иванов", "иванова"};
        QTest::newRow("workers, ё") << "workers" << people << "Ё" << QStringList{"Ёлкин", "ёжиков"};
        QTest::newRow("workers, none") << "workers" << people << "Я" << QStringList{};
        // "ив " with its trailing space matches "Ив Сен" but not "Ивлев".
        QTest::newRow("workers, space is typed text")
            << "workers" << QStringList{"Ив Сен", "Ивлев"} << "ив " << QStringList{"Ив Сен"};
        QTest::newRow("workers, quote")
            << "workers" << QStringList{"O'Brien", "OBrien"} << "o'" << QStringList{"O'Brien"};
        const QStringList brands{"ab-1", "AB-2", "Б-3", "Шина", "шланг"};
        QTest::newRow("products, mixed case") << "products" << brands << "aB" << QStringList{"ab-1", "AB-2"};
        QTest::newRow("products, Cyrillic") << "products" << brands << "ШИ" << QStringList{"Шина"};
        const QStringList kinds{"Сварка", "сверловка", "Покраска", "%скидка", "_резка"};
        QTest::newRow("kinds, case") << "kinds" << kinds << "СВ" << QStringList{"Сварка", "сверловка"};
        // % and _ would be wildcards in an SQL LIKE pattern. Here each matches only a name that
        // starts with that character.
        QTest::newRow("kinds, percent is a character") << "kinds" << kinds << "%" << QStringList{"%скидка"};
        QTest::newRow("kinds, underscore is a character") << "kinds" << kinds << "_" << QStringList{"_резка"};
    }
    // Works the same way on every list, through the List wiring.
    void searchByFirstLetters() {
        QFETCH(QString, listName);
        QFETCH(QStringList, names);
        QFETCH(QString, typed);
        QFETCH(QStringList, found);
        const List l = list(listName);
        for (const QString& n : names)
            l.insert(n);
        l.preparePicker(1); // every list has its search box in the picker
        // The row count before typing is taken as the full list.
        const int all = l.query->recordCount();
        typeText(l.search, typed);
        // Checks the grid's rows, and then the query's count, against the expected names.
        QCOMPARE(sorted(shownTexts(l.grid, l.field)), sorted(found));
        QCOMPARE(l.query->recordCount(), int(found.size()));
        // Clearing the box must drop the filter and bring back every row, in both the query and
        // the grid.
        l.search->clear();
        QVERIFY(!l.query->isFiltered());
        QCOMPARE(l.query->recordCount(), all);
        QCOMPARE(l.grid->gridModel()->rowCount(), all);
    }

    // Runs every key case on each of the three lists.
    void searchBoxKeys_data() {
        QTest::addColumn<QString>("listName");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<int>("recNo");
        // The box holds "ab" with the caret after "a"; the list shows ab1, ab2, ab3 and stands
        // on ab2. A changed text filters the list again, which then stands on its first row.
        // The arrows Up and Down move the list; every other key edits the box as text boxes do.
        for (const char* name : {"workers", "kinds", "products"}) {
            // The expected caret and row come from "ab" with the caret at 1 and the list standing
            // on ab2, which is row 2.
            const QString n = QString::fromLatin1(name);
            // Down moves from ab2 to ab3 (row 3). Up moves to ab1 (row 1). The text and caret stay
            // as they were.
            QTest::addRow("%s, Down", name) << n << int(Qt::Key_Down) << "ab" << 1 << 3;
            QTest::addRow("%s, Up", name) << n << int(Qt::Key_Up) << "ab" << 1 << 1;
            QTest::addRow("%s, Left moves the caret", name) << n << int(Qt::Key_Left) << "ab" << 0 << 2;
            QTest::addRow("%s, Home moves the caret", name) << n << int(Qt::Key_Home) << "ab" << 0 << 2;
            QTest::addRow("%s, End moves the caret", name) << n << int(Qt::Key_End) << "ab" << 2 << 2;
            // Ctrl+A selects the whole text and puts the caret at its end (2), without moving the
            // list.
            QTest::addRow("%s, Ctrl+A selects all", name) << n << int(Qt::Key_A) << "ab" << 2 << 2;
            // Delete removes "b", giving "a". The new filter still matches ab1 to ab3 and stands
            // on row 1.
            QTest::addRow("%s, Delete edits", name) << n << int(Qt::Key_Delete) << "a" << 1 << 1;
            // Backspace removes "a", giving "b", which leaves only b1, on row 1.
            QTest::addRow("%s, Backspace edits", name) << n << int(Qt::Key_Backspace) << "b" << 0 << 1;
            // "axb" matches nothing. Record number 0 stands for an empty list.
            QTest::addRow("%s, a character edits", name) << n << int(Qt::Key_X) << "axb" << 2 << 0;
        }
    }
    // The key arrives after the box and list are set, so each result shows only what that one key
    // did.
    void searchBoxKeys() {
        QFETCH(QString, listName);
        QFETCH(int, key);
        QFETCH(QString, text);
        QFETCH(int, cursor);
        QFETCH(int, recNo);
        const List l = list(listName);
        // b1 is there so that a text starting with "b" finds exactly one row.
        for (const char* n : {"ab1", "ab2", "ab3", "b1"})
            l.insert(n);
        l.preparePicker(1);
        // Setting the text filters the list down to ab1, ab2 and ab3.
        l.search->setText(QStringLiteral("ab"));
        l.query->setRecNo(2);
        l.search->setCursorPosition(1);
        // x goes in as a character, and A is sent with Ctrl. Every other row sends its key as it
        // stands.
        if (key == Qt::Key_X)
            QTest::keyClick(l.search, 'x');
        else if (key == Qt::Key_A)
            QTest::keyClick(l.search, Qt::Key_A, Qt::ControlModifier);
        else
            QTest::keyClick(l.search, Qt::Key(key));
        QCOMPARE(l.search->text(), text);
        // After Ctrl+A, the selection must be the whole text.
        if (key == Qt::Key_A) QCOMPARE(l.search->selectedText(), text);
        QCOMPARE(l.search->cursorPosition(), cursor);
        // The list position is checked last, after any filtering the key caused.
        QCOMPARE(l.query->recNo(), recNo);
    }

    // ---- Pickers -------------------------------------------------------------------------

    void pickerModesAndAfterwards_data() {
        QTest::addColumn<QString>("listName");
        // Whether the search box stays visible in catalogue mode. The kinds list hides it.
        QTest::addColumn<bool>("catalogueSearchBox");
        // Whether the list is still filtered in catalogue mode after a picker showing.
        QTest::addColumn<bool>("filteredAfter");
        // The worker list keeps the search of its last showing; the other two clear it.
        QTest::newRow("workers") << "workers" << true << true;
        QTest::newRow("products") << "products" << true << false;
        QTest::newRow("kinds") << "kinds" << false << false;
    }
    // Picker mode must start clean even if an earlier showing left a search behind.
    void pickerModesAndAfterwards() {
        QFETCH(QString, listName);
        QFETCH(bool, catalogueSearchBox);
        QFETCH(bool, filteredAfter);
        const List l = list(listName);
        // With two rows, a filter on "Бе" leaves one of them.
        l.insert(QStringLiteral("Альфа"));
        l.insert(QStringLiteral("Бета"));
        l.preparePicker(1);
        typeText(l.search, QStringLiteral("Бе")); // left over from an earlier pick
        // Preparing the picker a second time must clear the search left from the first.
        l.preparePicker(1);
        // In picker mode the change button becomes the default "Выбрать", and the add and delete
        // buttons are hidden.
        QCOMPARE(l.change->text(), QStringLiteral("Выбрать"));
        QVERIFY(l.change->isDefault());
        QVERIFY(!l.add->isDefault());
        QVERIFY(l.add->isHidden());
        QVERIFY(l.remove->isHidden());
        QVERIFY(!l.change->isHidden());
        QVERIFY(!l.search->isHidden());
        QCOMPARE(l.search->text(), QString());
        QVERIFY(!l.query->isFiltered());
        // The picker opens its query as it prepares.
        QVERIFY(l.query->isOpen());

        // The showing ends without a pick; typed text does not outlive it as a filter.
        ModalDriver drive(l.window, [&] { typeText(l.search, QStringLiteral("Бе")); });
        l.openPicker(1);
        QVERIFY(drive.ran());
        // Ending the showing closes the query.
        QVERIFY(!l.query->isOpen());

        // Catalogue mode restores the buttons. Add becomes the default, and delete is shown again.
        l.prepareCatalogue();
        QCOMPARE(l.change->text(), QStringLiteral("Изменить"));
        QVERIFY(!l.change->isDefault());
        QVERIFY(l.add->isDefault());
        QVERIFY(!l.add->isHidden());
        QVERIFY(!l.remove->isHidden());
        QCOMPARE(!l.search->isHidden(), catalogueSearchBox);
        QCOMPARE(l.query->isFiltered(), filteredAfter);
        // For workers, the "Бе" typed during the showing still filters the list, leaving one row
        // (Бета). The other lists show every row in their table.
        QCOMPARE(l.query->recordCount(), filteredAfter ? 1 : allRows(listName));
    }

    // Covers the three ways of picking, each opener tag, and a pick made from a list filtered down
    // to nothing.
    void pickHandsBackTheRow_data() {
        QTest::addColumn<QString>("listName");
        QTest::addColumn<int>("tag");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("handedBack");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("hasId");
        // The lists hold "Бета  " and "Альфа"; the pick is made on "Бета  ".
        QTest::newRow("worker to the shift entry") << "workers" << 1 << ""
                                                   << "button" << true << "Бета" << true;
        QTest::newRow("worker to household works") << "workers" << 24 << ""
                                                   << "enter" << true << "Бета" << true;
        QTest::newRow("worker, double click") << "workers" << 1 << ""
                                              << "double-click" << true << "Бета" << true;
        // Handlers are set only for tags 1 and 24, so a pick from opener 7 reaches no handler.
        QTest::newRow("worker, unknown opener") << "workers" << 7 << ""
                                                << "button" << false << "" << false;
        // Searching for "Я" leaves the list empty. The worker list then hands nothing back.
        QTest::newRow("worker, empty list") << "workers" << 1 << "Я"
                                            << "button" << false << "" << false;
        QTest::newRow("product") << "products" << 1 << ""
                                 << "enter" << true << "Бета" << true;
        // The product and kind lists do hand back an empty pick, with an empty text and id 0.
        QTest::newRow("product, empty list") << "products" << 1 << "Я"
                                             << "button" << true << "" << false;
        // The lower-case "бе" still finds Бета, because search ignores case.
        QTest::newRow("kind") << "kinds" << 1 << "бе"
                              << "double-click" << true << "Бета" << true;
        QTest::newRow("kind, empty list") << "kinds" << 1 << "Я"
                                          << "enter" << true << "" << false;
    }
    // The pick happens inside the modal showing. The handlers record what they are given, and the
    // test compares that after exec() returns.
    void pickHandsBackTheRow() {
        QFETCH(QString, listName);
        QFETCH(int, tag);
        QFETCH(QString, search);
        QFETCH(QString, how);
        QFETCH(bool, handedBack);
        QFETCH(QString, text);
        QFETCH(bool, hasId);
        const List l = list(listName);
        l.insert(QStringLiteral("Альфа"));
        // Trailing spaces are stored so that the trimming of the handed-back text can be seen.
        const int beta = l.insert(QStringLiteral("Бета  "));
        QList<Pick> picks;
        // Each handler records its own tag, so the check below shows which opener's handler fired.
        for (int t : {1, 24})
            l.setPickHandler(t, [&picks, t](const QString& s, int id) { picks.append({t, s, id}); });

        // An empty search types nothing. On an empty list standOnText finds no row and the query
        // keeps no current row.
        ModalDriver drive(l.window, [&] {
            typeText(l.search, search);
            standOnText(*l.query, l.field, QStringLiteral("Бета  "));
            // "button" clicks the change button, which is "Выбрать" in picker mode. "enter"
            // presses Return in the search box, and anything else double-clicks the row.
            if (how == "button") {
                l.change->click();
            } else if (how == "enter") {
                QTest::keyClick(l.search, Qt::Key_Return);
            } else {
                // The current row is recNo - 1 in the model. Mouse events for an item view go to
                // its viewport, at the centre of the row's first cell.
                const QRect cell = l.grid->visualRect(l.grid->gridModel()->index(l.query->recNo() - 1, 0));
                QTest::mouseDClick(l.grid->viewport(), Qt::LeftButton, {}, cell.center());
            }
            QVERIFY(!l.window->isVisible()); // the pick ends the showing
        });
        // Blocks in exec() until the action's pick, or the driver's reject, ends the showing.
        l.openPicker(tag);
        QVERIFY(drive.ran());
        QCOMPARE(picks.size(), handedBack ? 1 : 0);
        if (handedBack) {
            QCOMPARE(picks[0].tag, tag);
            QCOMPARE(picks[0].text, text);
            // The id is the one insert() returned for "Бета  ", or 0 when the list was empty.
            QCOMPARE(picks[0].id, hasId ? beta : 0);
        }
    }

    // ---- Workers -------------------------------------------------------------------------

    void workerSaveStoresNameAsTyped_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("department");
        QTest::addColumn<QString>("stored");
        QTest::newRow("trimmed") << "  Сидоров Пётр  "
                                 << "Цех 1"
                                 << "Сидоров Пётр";
        // With no department shown, the caption is stored as an empty string, not as null.
        QTest::newRow("no department shown") << "Сидоров"
                                             << ""
                                             << "Сидоров";
        // The semicolons and comment marks stay part of the stored name, and the table named in
        // the text still exists afterwards.
        QTest::newRow("quotes and semicolons") << "O'Brien; drop table accounts_dep.smena; --"
                                               << "Цех \"Б\""
                                               << "O'Brien; drop table accounts_dep.smena; --";
        QTest::newRow("double quotes") << "Д'Артаньян \"Шевалье\""
                                       << "Цех 1"
                                       << "Д'Артаньян \"Шевалье\"";
    }
    // Saves a new worker, then changes an existing one with the same dialog contents, and checks
    // both rows.
    void workerSaveStoresNameAsTyped() {
        QFETCH(QString, typed);
        QFETCH(QString, department);
        QFETCH(QString, stored);
        // One caption contains double quotes, to see that it is stored unchanged.
        db->exec("insert into cmn_department.department (s_caption) values ('Цех 1'), ('Цех \"Б\"')");
        // The existing worker starts in another department, so the change shows up in the stored
        // caption.
        const int existing = db->addWorker(QStringLiteral("Старый"), QStringLiteral("Склад"));
        // The department list is read again so that it holds the two rows just added.
        form2->reopenLookups();
        // An empty department clears the choice with a null key. Otherwise the id is looked up by
        // caption.
        form2->LCB_department->setKeyValue(
            department.isEmpty() ? QVariant()
                                 : db->scalar("select id from cmn_department.department where s_caption = :c",
                                              {{"c", department}}));
        QCOMPARE(form2->LCB_department->shownText(), department);

        // Reads a worker's name and the department caption stored with it.
        const auto row = [this](int id) {
            QSqlQuery q(db->db());
            q.prepare("select fio, s_staffpos_hl from accounts_dep.person where id = :id");
            q.bindValue(":id", id);
            q.exec();
            q.next();
            return QStringList{q.value(0).toString(), q.value(1).toString()};
        };

        // A new worker.
        form2->Tag = WorkerCatalogue::NewWorker;
        form2->Edit1->setText(typed);
        // Starting from Rejected makes the later Accepted evidence that the save closed the
        // dialog.
        form2->setResult(QDialog::Rejected);
        form2->Button1->click();
        QCOMPARE(form2->result(), int(QDialog::Accepted));
        // The newest worker has the largest id.
        const int added = db->scalar("select max(id) from accounts_dep.person").toInt();
        QCOMPARE(row(added), (QStringList{stored, department}));
        // No worker row ends up with a null department caption, not even with no department shown.
        QCOMPARE(count("select count(*) from accounts_dep.person where s_staffpos_hl is null"), 0);

        // A change replaces the name and the department with what the dialog shows.
        form2->Tag = WorkerCatalogue::ChangeWorker;
        form2->PersonId = existing;
        form2->Button1->click();
        QCOMPARE(row(existing), (QStringList{stored, department}));
        // Neither save shows a message.
        QCOMPARE(shown->texts(), QStringList());
    }

    // Every row has a name, mass or class that is missing or only whitespace. Each must be refused
    // with its dialog's message, under the error caption.
    void incompleteEntryRefused_data() {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<int>("tag");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("massa");
        QTest::addColumn<bool>("withClass");
        QTest::addColumn<QString>("message");
        const QString fio = WorkerCatalogue::EmptyNameMessage;
        const QString all = ProductCatalogue::IncompleteMessage;
        // Tags 1 and 2 are passed as the dialog's Tag, as new and changed entries.
        QTest::newRow("new worker, empty") << "workers" << 1 << ""
                                           << "" << false << fio;
        QTest::newRow("new worker, spaces") << "workers" << 1 << "   "
                                            << "" << false << fio;
        QTest::newRow("changed worker, spaces") << "workers" << 2 << " \t "
                                                << "" << false << fio;
        QTest::newRow("product, brand of spaces") << "products" << 1 << "   "
                                                  << "1" << true << all;
        QTest::newRow("product, no mass") << "products" << 1 << "Шина"
                                          << "" << true << all;
        QTest::newRow("product, mass of spaces") << "products" << 2 << "Шина"
                                                 << "  " << true << all;
        // Class key 0 counts as no class chosen.
        QTest::newRow("product, no class") << "products" << 2 << "Шина"
                                           << "1" << false << all;
        QTest::newRow("kind, empty") << "kinds" << 1 << ""
                                     << "" << false << KindCatalogue::IncompleteMessage;
        QTest::newRow("kind, spaces") << "kinds" << 2 << "  "
                                      << "" << false << KindCatalogue::IncompleteMessage;
    }
    // The dialog must stay open, and no table may change.
    void incompleteEntryRefused() {
        QFETCH(QString, dialog);
        QFETCH(int, tag);
        QFETCH(QString, name);
        QFETCH(QString, massa);
        QFETCH(bool, withClass);
        QFETCH(QString, message);
        // One worker, one product and one kind exist, so change mode has rows to stand on.
        const int cls = db->addClassItem(QStringLiteral("Класс"));
        const int worker = db->addWorker(QStringLiteral("Иванов"));
        db->addProduct(QStringLiteral("Колесо"), 2, cls);
        db->addKind(QStringLiteral("Сварка"));
        // Joins each table's row count and its names into one string. "1Иванов1Колесо1Сварка", for
        // instance, changes if any row is added, renamed or removed.
        const QString rows = "select (select count(*) || string_agg(fio, ',') from accounts_dep.person) || "
                             "(select count(*) || string_agg(marka, ',') from accounts_dep.izdel) || "
                             "(select count(*) || string_agg(vid, ',') from accounts_dep.vid_oper)";
        const QString before = db->scalar(rows).toString();
        QDialog* w = nullptr;
        if (dialog == "workers") {
            form2->Tag = tag;
            form2->PersonId = worker;
            form2->Edit1->setText(name);
            w = form2.get();
        } else if (dialog == "products") {
            // The product dialog in change mode works on the product list's current row, so the
            // list is reopened and placed on Колесо.
            db->dm().Izdel.reopen();
            standOnText(db->dm().Izdel, "marka", "Колесо");
            form7->Tag = tag;
            form7->Edit1->setText(name);
            form7->Edit2->setText(massa);
            // The class list is reopened before a key is set on it.
            form7->item.reopen();
            form7->cb_item->setKeyValue(withClass ? QVariant(cls) : QVariant(0));
            w = form7.get();
        } else {
            // The kind dialog also works on its list's current row.
            db->dm().Vid_oper.reopen();
            standOnText(db->dm().Vid_oper, "vid", "Сварка");
            form9->Tag = tag;
            form9->Edit1->setText(name);
            w = form9.get();
        }
        // Starting from Rejected shows that the refused save left the dialog open.
        w->setResult(QDialog::Rejected);
        // All three dialogs name their save button Button1.
        w->findChild<QPushButton*>("Button1")->click();
        // Exactly one message is shown, and it is the one for that dialog.
        QCOMPARE(shown->texts(), QStringList{message});
        QCOMPARE(shown->shown[0].kind, ShownMessage::Error);
        QCOMPARE(shown->shown[0].caption, Caption::Error);
        QCOMPARE(w->result(), int(QDialog::Rejected)); // the dialog stays open
        QCOMPARE(db->scalar(rows).toString(), before);
    }

    // The list opens its worker dialog for a new entry. The test checks how the dialog starts,
    // saves with Enter, and then checks the row stored and the list read again.
    void workerAddThroughTheList() {
        db->exec("insert into cmn_department.department (s_caption) values ('Цех 1'), ('Цех 2')");
        db->exec("insert into hrms_staffpos.staffpos (s_caption) values ('Слесарь')");
        db->exec("insert into adm_role.roles (s_caption) values ('Мастер')");
        db->addWorker(QStringLiteral("Андреев"));
        db->addWorker(QStringLiteral("Борисов"));
        form5->prepareCatalogue();
        // The list stands on row 2 before the add, to show where it stands afterwards.
        db->dm().Workers.setRecNo(2);
        // Text left from an earlier showing must be cleared when the dialog opens.
        form2->Edit1->setText(QStringLiteral("осталось с прошлого раза"));
        ModalDriver drive(form2.get(), [&] {
            QCOMPARE(form2->windowTitle(), QStringLiteral("Заведение данных нового работника"));
            QCOMPARE(form2->Tag, WorkerCatalogue::NewWorker);
            QCOMPARE(form2->Edit1->text(), QString());
            // The department, staff position and role lists hold 2, 1 and 1 entries, matching the
            // rows added above.
            QCOMPARE(form2->LCB_department->count(), 2);
            QCOMPARE(form2->LCB_staffpos->count(), 1);
            QCOMPARE(form2->LCB_roles->count(), 1);
            // Index 1 is "Цех 2", which is the caption the count below expects.
            form2->LCB_department->setCurrentIndex(1);
            typeText(form2->Edit1, QStringLiteral(" Яковлев "));
            QTest::keyClick(form2->Edit1, Qt::Key_Return); // "Записать" is the default button
            QVERIFY(!form2->isVisible());
        });
        form5->Button1->click();
        QVERIFY(drive.ran());
        // The name is stored trimmed, with the chosen department's caption.
        QCOMPARE(
            count(
                "select count(*) from accounts_dep.person where fio = 'Яковлев' and s_staffpos_hl = 'Цех 2'"),
            1);
        // The list is read again and shows the new worker in name order.
        QCOMPARE(shownTexts(form5->DBGrid1, "fio"), (QStringList{"Андреев", "Борисов", "Яковлев"}));
        // After an add, the list stands on its first row, not on the row it stood on before.
        QCOMPARE(db->dm().Workers.recNo(), 1);
    }

    // In both cases the list stays on row number 2. After a save that row holds a different
    // worker.
    void workerChangeStandsOnTheSameRow_data() {
        QTest::addColumn<bool>("save");
        QTest::addColumn<QStringList>("names");
        // The rename to Яковлев moves the worker last, so row 2 now shows Воронов.
        QTest::newRow("saved") << true << QStringList{"Андреев", "Воронов", "Яковлев"};
        // A cancel leaves "Борисов  " as stored, trailing spaces included.
        QTest::newRow("cancelled") << false << QStringList{"Андреев", "Борисов  ", "Воронов"};
    }
    // The change dialog is opened on the second row, Борисов.
    void workerChangeStandsOnTheSameRow() {
        QFETCH(bool, save);
        QFETCH(QStringList, names);
        db->exec("insert into cmn_department.department (s_caption) values ('Цех 1'), ('Цех 2')");
        db->addWorker(QStringLiteral("Андреев"));
        // Trailing spaces and the department "Цех 1" let the test see both the trimming and the
        // department change.
        const int borisov = db->addWorker(QStringLiteral("Борисов  "), QStringLiteral("Цех 1"));
        db->addWorker(QStringLiteral("Воронов"));
        form2->reopenLookups();
        form2->LCB_department->setCurrentIndex(1); // chosen at an earlier showing
        form5->prepareCatalogue();
        // In name order, Борисов is row 2.
        db->dm().Workers.setRecNo(2);
        ModalDriver drive(form2.get(), [&] {
            QCOMPARE(form2->windowTitle(), QStringLiteral("Изменение данных работника"));
            QCOMPARE(form2->Tag, WorkerCatalogue::ChangeWorker);
            QCOMPARE(form2->PersonId, borisov);
            // The dialog shows the name trimmed.
            QCOMPARE(form2->Edit1->text(), QStringLiteral("Борисов"));
            // The lookup list is not set from the worker: it keeps its own entry.
            QCOMPARE(form2->LCB_department->shownText(), QStringLiteral("Цех 2"));
            form2->Edit1->setText(QStringLiteral("Яковлев"));
            (save ? form2->Button1 : form2->Button2)->click();
        });
        form5->Button2->click();
        QVERIFY(drive.ran());
        QCOMPARE(shownTexts(form5->DBGrid1, "fio"), names);
        // Position is kept by row number, not by worker.
        QCOMPARE(db->dm().Workers.recNo(), 2);
        // A save stores the department the dialog showed. A cancel leaves the old one.
        QCOMPARE(db->scalar("select s_staffpos_hl from accounts_dep.person where id = :id", {{"id", borisov}})
                     .toString(),
                 save ? QStringLiteral("Цех 2") : QStringLiteral("Цех 1"));
    }

    // Each row gives the row to delete, the answer to the question, and the list and position
    // afterwards.
    void workerDelete_data() {
        QTest::addColumn<bool>("answer");
        QTest::addColumn<int>("row");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<int>("recNo");
        // Deleting Борисов from row 2 leaves the list on row 2, which is now Воронов.
        QTest::newRow("middle row") << true << 2 << QStringList{"Андреев", "Воронов"} << 2;
        // Deleting row 3, Воронов, leaves two rows, and the list stands on the new last row, 2.
        QTest::newRow("last row: stands on the new last row")
            << true << 3 << QStringList{"Андреев", "Борисов"} << 2;
        QTest::newRow("answered No") << false << 2 << QStringList{"Андреев", "Борисов", "Воронов"} << 2;
    }
    // The delete button asks once, and the answer comes from the script.
    void workerDelete() {
        QFETCH(bool, answer);
        QFETCH(int, row);
        QFETCH(QStringList, names);
        QFETCH(int, recNo);
        for (const char* n : {"Андреев", "Борисов", "Воронов"})
            db->addWorker(QString::fromUtf8(n));
        form5->prepareCatalogue();
        db->dm().Workers.setRecNo(row);
        // Exactly one answer is scripted, for the single question.
        shown->answers = {answer};
        form5->Button3->click();
        // The only message is the question, under the delete caption.
        QCOMPARE(shown->texts(), QStringList{"Удалить работника?"});
        QCOMPARE(shown->shown[0].kind, ShownMessage::Question);
        QCOMPARE(shown->shown[0].caption, Caption::Delete);
        QCOMPARE(shownTexts(form5->DBGrid1, "fio"), names);
        QCOMPARE(db->dm().Workers.recNo(), recNo);
        // The table count matches the names still shown.
        QCOMPARE(count("select count(*) from accounts_dep.person"), qlonglong(names.size()));
        QCOMPARE(count("select count(*) from cmn_contractor.person"), 3); // the people stay known
    }

    // A server trigger refuses the delete. The error must reach the user, and the list must stay
    // as it was.
    void deleteRefusedByTheServer_data() {
        QTest::addColumn<QString>("listName");
        QTest::addColumn<QString>("table");
        // Workers are guarded through accounts_dep.worker_card, and kinds through
        // accounts_dep.vid_oper itself.
        QTest::newRow("worker") << "workers"
                                << "accounts_dep.worker_card";
        QTest::newRow("operation kind") << "kinds"
                                        << "accounts_dep.vid_oper";
    }
    // Three rows, with the list standing on the middle one when the delete is tried.
    void deleteRefusedByTheServer() {
        QFETCH(QString, listName);
        QFETCH(QString, table);
        const List l = list(listName);
        for (const char* n : {"Альфа", "Бета", "Гамма"})
            l.insert(QString::fromUtf8(n));
        QSqlQuery ddl(db->db());
        // The trigger fires before each row is deleted and raises an exception with a fixed text.
        QVERIFY(ddl.exec("create function public.refuse_delete() returns trigger language plpgsql as "
                         "$$ begin raise exception 'Удаление запрещено'; end $$; "
                         "create trigger refuse_delete before delete on " +
                         table + " for each row execute function public.refuse_delete()"));
        // Dropped in a destructor, so the trigger and function go away even when a failed check
        // returns from the test early.
        struct Drop {
            QSqlDatabase db;
            QString table;
            ~Drop() {
                QSqlQuery(db).exec("drop trigger refuse_delete on " + table +
                                   "; drop function public.refuse_delete()");
            }
        } drop{db->db(), table};
        // The rows shown before the delete are kept for comparison.
        l.prepareCatalogue();
        const QStringList before = shownTexts(l.grid, l.field);
        l.query->setRecNo(2);
        // A Yes answer lets the delete reach the server.
        shown->answers = {true};
        l.remove->click();
        // Two messages are recorded: the question, then the error.
        QCOMPARE(shown->shown.size(), 2);
        QCOMPARE(shown->shown[1].kind, ShownMessage::Error);
        QCOMPARE(shown->shown[1].caption, Caption::Error);
        // The error text carries the server's message.
        QVERIFY2(shown->shown[1].text.contains("Удаление запрещено"), qPrintable(shown->shown[1].text));
        // Neither the rows nor the position change after a refused delete.
        QCOMPARE(shownTexts(l.grid, l.field), before);
        QCOMPARE(l.query->recNo(), 2);
    }

    // The lookup lists keep their chosen entry by key when they are read again. They follow a
    // renamed caption and lose the choice when the row is deleted.
    void lookupListsKeepTheirEntry() {
        db->exec("insert into cmn_department.department (s_caption) values ('Цех 1'), ('Цех 2'), ('Цех 3')");
        form2->reopenLookups();
        // All three lookup lists show up to 10 items when open.
        for (LookupCombo* c : {form2->LCB_department, form2->LCB_staffpos, form2->LCB_roles})
            QCOMPARE(c->maxVisibleItems(), 10);
        QCOMPARE(form2->LCB_department->count(), 3);
        form2->LCB_department->setCurrentIndex(1);
        // The key of the chosen entry is the department's id.
        const QVariant key = form2->LCB_department->keyValue();
        QCOMPARE(
            key.toLongLong(),
            db->scalar("select id from cmn_department.department where s_caption = 'Цех 2'").toLongLong());
        // Reading the lists again keeps "Цех 2" chosen.
        form2->reopenLookups();
        QCOMPARE(form2->LCB_department->shownText(), QStringLiteral("Цех 2"));
        db->exec("update cmn_department.department set s_caption = 'Цех 2А' where s_caption = 'Цех 2'");
        form2->reopenLookups();
        // The same key now shows the new caption.
        QCOMPARE(form2->LCB_department->shownText(), QStringLiteral("Цех 2А"));
        db->exec("delete from cmn_department.department where s_caption = 'Цех 2А'");
        form2->reopenLookups();
        // Once the chosen row is deleted, nothing is shown and two entries remain.
        QCOMPARE(form2->LCB_department->shownText(), QString());
        QCOMPARE(form2->LCB_department->count(), 2);
    }

    // A wheel step changes only the focused lookup list, wherever the pointer is. Every list
    // starts at index 1.
    void mouseWheelStepsTheFocusedList_data() {
        QTest::addColumn<QString>("focused");
        QTest::addColumn<QString>("under");
        QTest::addColumn<int>("delta");
        QTest::addColumn<QList<int>>("indexes"); // department, staffpos, roles
        // The delta is Qt's angle delta: 120 is one notch, negative is down and moves to the next
        // entry (index 2), and positive moves to the previous one (index 0).
        QTest::newRow("department, down") << "LCB_department"
                                          << "Form2" << -120 << QList<int>{2, 1, 1};
        QTest::newRow("staffpos, up") << "LCB_staffpos"
                                      << "Form2" << 120 << QList<int>{1, 0, 1};
        QTest::newRow("roles, up over itself") << "LCB_roles"
                                               << "LCB_roles" << 120 << QList<int>{1, 1, 0};
        // With roles focused, a wheel over the department list moves roles, and the department
        // list stays put.
        QTest::newRow("roles, down over another list") << "LCB_roles"
                                                       << "LCB_department" << -120 << QList<int>{1, 1, 2};
        // When a text box has focus, no list moves.
        QTest::newRow("no list focused") << "Edit1"
                                         << "LCB_roles" << -120 << QList<int>{1, 1, 1};
    }
    // The event is sent straight to the widget named in "under", not routed by the pointer
    // position.
    void mouseWheelStepsTheFocusedList() {
        QFETCH(QString, focused);
        QFETCH(QString, under);
        QFETCH(int, delta);
        QFETCH(QList<int>, indexes);
        db->exec("insert into cmn_department.department (s_caption) values ('Цех 1'), ('Цех 2'), ('Цех 3')");
        db->exec("insert into hrms_staffpos.staffpos (s_caption) values ('Слесарь'), ('Токарь'), ('Мастер')");
        db->exec("insert into adm_role.roles (s_caption) values ('Р1'), ('Р2'), ('Р3')");
        form2->reopenLookups();
        const QList<LookupCombo*> lists{form2->LCB_department, form2->LCB_staffpos, form2->LCB_roles};
        // Starting at index 1 leaves room to step either way.
        for (LookupCombo* c : lists)
            c->setCurrentIndex(1);
        // The dialog is shown so that setFocus() takes effect.
        form2->show();
        form2->findChild<QWidget*>(focused)->setFocus();
        // Confirms that focus reached the named widget before the wheel event is sent.
        QCOMPARE(form2->focusWidget(), form2->findChild<QWidget*>(focused));
        QWidget* target = under == "Form2" ? form2.get() : form2->findChild<QWidget*>(under);
        // A vertical angle delta only, with an empty pixel delta and no buttons or modifiers.
        QWheelEvent wheel(QPointF(5, 5), target->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, delta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &wheel);
        form2->hide();
        QList<int> now;
        for (LookupCombo* c : lists)
            now << c->currentIndex();
        QCOMPARE(now, indexes);
    }

    // ---- Products ------------------------------------------------------------------------

    void productBrandCheck_data() {
        QTest::addColumn<QString>("changed"); // the product changed; empty for a new one
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("refused");
        QTest::newRow("new, other case") << ""
                                         << "шина-а1" << true;
        QTest::newRow("new, upper case Cyrillic") << ""
                                                  << "ШИНА-А1" << true;
        QTest::newRow("new, surrounding spaces") << ""
                                                 << "  Шина-А1  " << true;
        QTest::newRow("new, free brand") << ""
                                         << "Шина-А2" << false;
        // A brand containing quotes is free and is stored as typed.
        QTest::newRow("new, quote") << ""
                                    << "Шина 'А1'" << false;
        QTest::newRow("change keeps its brand") << "Шина-А1"
                                                << "Шина-А1" << false;
        // Changing a product to its own brand in another case, with spaces, is allowed.
        QTest::newRow("change keeps its brand, other case") << "Шина-А1"
                                                            << " шИНА-а1 " << false;
        // Changing Колесо to Шина-А1's brand is refused.
        QTest::newRow("change to another's brand") << "Колесо"
                                                   << "шина-а1" << true;
    }
    // Saves through ProductCatalogue::save() directly and checks the message and the stored
    // brands.
    void productBrandCheck() {
        QFETCH(QString, changed);
        QFETCH(QString, typed);
        QFETCH(bool, refused);
        const int cls = db->addClassItem(QStringLiteral("Класс"));
        // Each product's id is kept by brand, to pass as the changed product.
        const QMap<QString, int> ids{{"Шина-А1", db->addProduct(QStringLiteral("Шина-А1"), 1, cls)},
                                     {"Колесо", db->addProduct(QStringLiteral("Колесо"), 1, cls)}};
        // Every brand, ordered by id, in one string. A refused save must leave it unchanged.
        const QString brands = "select string_agg(marka, '|' order by id) from accounts_dep.izdel";
        const QString before = db->scalar(brands).toString();
        const bool isNew = changed.isEmpty();
        // For a new product, ids.value("") gives 0.
        const bool saved = ProductCatalogue::save(
            db->dm(), isNew ? ProductCatalogue::NewProduct : ProductCatalogue::ChangeProduct,
            ids.value(changed), typed, QStringLiteral("1"), cls);
        QCOMPARE(saved, !refused);
        // A refusal shows exactly one message, and a save shows none.
        QCOMPARE(shown->texts(), refused ? QStringList{"Такая марка изделия уже заведена!"} : QStringList{});
        if (refused) {
            QCOMPARE(shown->shown[0].caption, Caption::Error);
            QCOMPARE(db->scalar(brands).toString(), before);
        } else {
            // A saved brand is stored trimmed and appears exactly once.
            QCOMPARE(
                count("select count(*) from accounts_dep.izdel where marka = :m", {{"m", typed.trimmed()}}),
                1);
        }
    }

    // Checks the goods row a save writes: the trimmed brand, the mass with a comma read as a
    // point, and the class.
    void productSaveWritesTheGoodsRow_data() {
        QTest::addColumn<int>("tag");
        QTest::addColumn<QString>("brand");
        QTest::addColumn<QString>("massa");
        QTest::addColumn<QString>("storedBrand");
        QTest::addColumn<QString>("storedMassa");
        // The brand keeps its quotes, semicolon and dashes, and loses its surrounding spaces.
        QTest::newRow("new") << 1 << "  Шина 'Б'; --  "
                             << "12.5"
                             << "Шина 'Б'; --"
                             << "12.500000";
        // "7,25" is stored as 7.25. The table shows six decimal places.
        QTest::newRow("change, comma") << 2 << "Колесо \"Люкс\""
                                       << "7,25"
                                       << "Колесо \"Люкс\""
                                       << "7.250000";
        QTest::newRow("change, point") << 2 << "Колесо"
                                       << "8.125"
                                       << "Колесо"
                                       << "8.125000";
    }
    // The existing product starts in another class, with a description and id_msm_bs filled in, so
    // the save has to overwrite all of them.
    void productSaveWritesTheGoodsRow() {
        QFETCH(int, tag);
        QFETCH(QString, brand);
        QFETCH(QString, massa);
        QFETCH(QString, storedBrand);
        QFETCH(QString, storedMassa);
        const int oldClass = db->addClassItem(QStringLiteral("Старый"));
        const int cls = db->addClassItem(QStringLiteral("Новый"));
        const int existing = db->addProduct(QStringLiteral("Колесо"), 3, oldClass);
        // Fills every goods row with a description and id_msm_bs 1 before the save.
        db->exec("update cmn_gds_and_srv.gds_and_srv set s_description = 'описание', id_msm_bs = 1");
        // The tag passes 1 for a new product and 2 for a change, as in the data rows.
        QVERIFY(ProductCatalogue::save(db->dm(), tag, existing, brand, massa, cls));
        // A new product is the newest goods row. A change writes over the existing one.
        const int id =
            tag == 1 ? db->scalar("select max(id) from cmn_gds_and_srv.gds_and_srv").toInt() : existing;
        QSqlQuery q(db->db());
        q.prepare("select s_caption, s_description, id_msm_bs::int, massa::text, id_class_item::int "
                  "from cmn_gds_and_srv.gds_and_srv where id = :id");
        q.bindValue(":id", id);
        QVERIFY(q.exec() && q.next());
        QCOMPARE(q.value(0).toString(), storedBrand);
        // The save clears the description.
        QCOMPARE(q.value(1).toString(), QString());
        // The save sets id_msm_bs to 6 over the 1 written above.
        QCOMPARE(q.value(2).toInt(), 6);
        QCOMPARE(q.value(3).toString(), storedMassa);
        QCOMPARE(q.value(4).toInt(), cls);
        // Not counting the row with id 7777, a new save adds one row next to the existing product,
        // and a change adds none.
        QCOMPARE(count("select count(*) from cmn_gds_and_srv.gds_and_srv where id <> 7777"),
                 tag == 1 ? 2 : 1);
    }

    // A product stored without a class cannot be saved until the dialog gets one.
    void productChangeThroughTheList_data() {
        QTest::addColumn<bool>("withClass");
        QTest::newRow("with a class") << true;
        QTest::newRow("without a class: refused until one is chosen") << false;
    }
    // The list opens its product dialog in change mode on Колесо. The test changes the mass and
    // checks the stored row and the list position.
    void productChangeThroughTheList() {
        QFETCH(bool, withClass);
        const int c1 = db->addClassItem(QStringLiteral("Диски"));
        const int c2 = db->addClassItem(QStringLiteral("Шины"));
        db->addProduct(QStringLiteral("Арка"), 1, c1);
        // Trailing spaces in the brand, a mass of 12.5, and class c2 or none.
        const int product = db->addProduct(QStringLiteral("Колесо  "), 12.5, withClass ? c2 : 0);
        db->addProduct(QStringLiteral("Обод"), 1, c1);
        form3->prepareCatalogue();
        // The row number is taken after placing the list on the product, then compared after the
        // showing.
        standOnText(db->dm().Izdel, "marka", "Колесо  ");
        const int row = db->dm().Izdel.recNo();
        // The grid shows the mass as 12.5.
        QCOMPARE(form3->DBGrid1->cellText(row - 1, "massa"), QStringLiteral("12.5"));
        ModalDriver drive(form7.get(), [&] {
            QCOMPARE(form7->windowTitle(), QStringLiteral("Изменение данных изделия (7)"));
            QCOMPARE(form7->Tag, ProductCatalogue::ChangeProduct);
            QCOMPARE(form7->Edit1->text(), QStringLiteral("Колесо"));
            QCOMPARE(form7->Edit2->text(), QStringLiteral("12.5")); // the tests run in the C locale
            QVERIFY(form7->item.isOpen());
            QCOMPARE(form7->cb_item->shownText(), withClass ? QStringLiteral("Шины") : QString());
            // The comma is stored as a decimal point.
            form7->Edit2->setText(QStringLiteral("13,75"));
            form7->Button1->click();
            // Without a class the first save is refused, the dialog stays open, and a second save
            // after choosing Шины goes through.
            if (!withClass) {
                QCOMPARE(shown->texts(), QStringList{ProductCatalogue::IncompleteMessage});
                QVERIFY(form7->isVisible());
                form7->cb_item->setCurrentIndex(form7->cb_item->findText(QStringLiteral("Шины")));
                form7->Button1->click();
            }
            QVERIFY(!form7->isVisible());
        });
        form3->Button2->click();
        QVERIFY(drive.ran());
        // The class list is closed once the showing ends.
        QVERIFY(!form7->item.isOpen());
        QCOMPARE(db->dm().Izdel.recNo(), row);
        // The mass is stored as 13.750000, with class c2 in both cases.
        QCOMPARE(
            db->scalar("select massa::text || ' ' || id_class_item from accounts_dep.izdel where id = :id",
                       {{"id", product}})
                .toString(),
            QStringLiteral("13.750000 %1").arg(c2));
    }

    // The dialog for a new product starts empty, offers classes by caption, and keeps the chosen
    // class for the next new product.
    void productAddThroughTheList() {
        db->addClassItem(QStringLiteral("Шины"));
        db->addClassItem(QStringLiteral("Диски"));
        // This class is added with an extra argument, 1, and is not among the classes the dialog
        // offers.
        db->addClassItem(QStringLiteral("Верхний уровень"), 1);
        db->addProduct(QStringLiteral("Арка"));
        db->addProduct(QStringLiteral("Обод"));
        form7->cb_item->setKeyValue(QVariant()); // nothing chosen yet
        form3->prepareCatalogue();
        db->dm().Izdel.setRecNo(2);
        // A mass left from earlier must be cleared when the dialog opens.
        form7->Edit2->setText(QStringLiteral("5"));
        ModalDriver drive(form7.get(), [&] {
            QCOMPARE(form7->windowTitle(), QStringLiteral("Заведение нового изделия (7)"));
            QCOMPARE(form7->Tag, ProductCatalogue::NewProduct);
            QCOMPARE(form7->Edit1->text(), QString());
            QCOMPARE(form7->Edit2->text(), QString());
            // Level-2 classes by caption.
            QStringList classes;
            for (int i = 0; i < form7->cb_item->count(); ++i)
                classes << form7->cb_item->itemText(i);
            QCOMPARE(classes, (QStringList{"Диски", "Шины"}));
            typeText(form7->Edit1, QStringLiteral("Втулка"));
            typeText(form7->Edit2, QStringLiteral("2,5"));
            // In caption order Диски comes first, so index 1 is Шины.
            form7->cb_item->setCurrentIndex(1);
            form7->Button1->click();
        });
        form3->Button1->click();
        QVERIFY(drive.ran());
        // The product view shows the class by its caption in the "nom" column, and stores the
        // comma mass as 2.5.
        QCOMPARE(count("select count(*) from accounts_dep.izdel where marka = 'Втулка' and massa = 2.5 and "
                       "nom = 'Шины'"),
                 1);
        QCOMPARE(db->dm().Izdel.recNo(), 2); // the row it stood on
        // The class list keeps its class for the next new product.
        ModalDriver again(form7.get(),
                          [&] { QCOMPARE(form7->cb_item->shownText(), QStringLiteral("Шины")); });
        form3->Button1->click();
        QVERIFY(again.ran());
    }

    // The mass box accepts digits and a point and turns a comma into a point. Other characters are
    // dropped, and Backspace still edits.
    void priceKeyFilter_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("result");
        // The box holds "1" with the caret at its end.
        QTest::newRow("digit") << int(Qt::Key_5) << "5"
                               << "15";
        QTest::newRow("zero") << int(Qt::Key_0) << "0"
                              << "10";
        QTest::newRow("point") << int(Qt::Key_Period) << "."
                               << "1.";
        QTest::newRow("comma becomes a point") << int(Qt::Key_Comma) << ","
                                               << "1.";
        QTest::newRow("Backspace") << int(Qt::Key_Backspace) << ""
                                   << "";
        QTest::newRow("Latin letter") << int(Qt::Key_E) << "e"
                                      << "1";
        // A Cyrillic letter is sent with no key code, so only its text can be filtered.
        QTest::newRow("Cyrillic letter") << int(Qt::Key_unknown) << "б"
                                         << "1";
        QTest::newRow("space") << int(Qt::Key_Space) << " "
                               << "1";
        QTest::newRow("minus") << int(Qt::Key_Minus) << "-"
                               << "1";
        QTest::newRow("plus") << int(Qt::Key_Plus) << "+"
                              << "1";
        QTest::newRow("quote") << int(Qt::Key_Apostrophe) << "'"
                               << "1";
    }
    // Each key goes to a box holding "1" with the caret at its end.
    void priceKeyFilter() {
        QFETCH(int, key);
        QFETCH(QString, text);
        QFETCH(QString, result);
        form7->Edit2->setText(QStringLiteral("1"));
        // The key code and its text are sent together, as a real key press delivers them.
        QTest::sendKeyEvent(QTest::Click, form7->Edit2, Qt::Key(key), text, Qt::NoModifier);
        QCOMPARE(form7->Edit2->text(), result);
    }

    // Ctrl+A selects the whole mass, and the next digit replaces it.
    void priceBoxSelectsAllWithCtrlA() {
        // Ctrl+A then a digit replaces the whole text, as in every text box.
        form7->Edit2->setText(QStringLiteral("12.5"));
        QTest::keyClick(form7->Edit2, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(form7->Edit2->selectedText(), QStringLiteral("12.5"));
        QTest::keyClick(form7->Edit2, '7');
        QCOMPARE(form7->Edit2->text(), QStringLiteral("7"));
    }

    // Pasting "12,5 кг" keeps the digits, turns the comma into a point, and drops the space and
    // the letters, leaving 12.5.
    void pricePasteKeepsDigitsAndPoint() {
        form7->Edit2->clear();
        QApplication::clipboard()->setText(QStringLiteral("12,5 кг"));
        form7->Edit2->paste();
        QCOMPARE(form7->Edit2->text(), QStringLiteral("12.5"));
    }

    // Deleting a product asks first about its operations, if it has any, then about its journal
    // lines. With no lines, the second question is the plain delete question. Each answer decides
    // what is removed.
    void productDelete_data() {
        QTest::addColumn<bool>("operations");
        QTest::addColumn<bool>("lines");
        QTest::addColumn<QList<bool>>("answers");
        QTest::addColumn<QStringList>("questions");
        QTest::addColumn<bool>("operationsLeft");
        QTest::addColumn<bool>("linesLeft");
        QTest::addColumn<bool>("productLeft");
        // The three question texts come from the catalogue, so the data rows follow whatever it
        // shows.
        const QString ops = ProductCatalogue::OperationsQuestion;
        const QString lines = ProductCatalogue::LinesQuestion;
        const QString plain = ProductCatalogue::DeleteQuestion;
        using B = QList<bool>;
        QTest::newRow("both, Yes Yes")
            << true << true << B{true, true} << QStringList{ops, lines} << false << false << false;
        // Yes then No removes the operations but keeps the lines and the product.
        QTest::newRow("both, Yes No")
            << true << true << B{true, false} << QStringList{ops, lines} << false << true << true;
        // No then Yes keeps the operations but removes the lines and the product.
        QTest::newRow("both, No Yes")
            << true << true << B{false, true} << QStringList{ops, lines} << true << false << false;
        QTest::newRow("both, No No") << true << true << B{false, false} << QStringList{ops, lines} << true
                                     << true << true;
        QTest::newRow("operations, Yes Yes")
            << true << false << B{true, true} << QStringList{ops, plain} << false << false << false;
        // With operations but no lines, Yes then No removes the operations and keeps the product.
        QTest::newRow("operations, Yes No")
            << true << false << B{true, false} << QStringList{ops, plain} << false << false << true;
        QTest::newRow("operations, No Yes")
            << true << false << B{false, true} << QStringList{ops, plain} << true << false << false;
        // With lines but no operations, only the lines question is asked, and Yes removes both the
        // lines and the product.
        QTest::newRow("lines, Yes") << false << true << B{true} << QStringList{lines} << false << false
                                    << false;
        QTest::newRow("lines, No") << false << true << B{false} << QStringList{lines} << false << true
                                   << true;
        QTest::newRow("neither, Yes")
            << false << false << B{true} << QStringList{plain} << false << false << false;
        QTest::newRow("neither, No") << false << false << B{false} << QStringList{plain} << false << false
                                     << true;
    }
    // The product under test is Колесо. Обод has an operation and a line of its own that must
    // survive.
    void productDelete() {
        QFETCH(bool, operations);
        QFETCH(bool, lines);
        QFETCH(QList<bool>, answers);
        QFETCH(QStringList, questions);
        QFETCH(bool, operationsLeft);
        QFETCH(bool, linesLeft);
        QFETCH(bool, productLeft);
        const int worker = db->addWorker(QStringLiteral("Иванов"));
        const int kind = db->addKind(QStringLiteral("Сварка"));
        const int product = db->addProduct(QStringLiteral("Колесо"));
        const int other = db->addProduct(QStringLiteral("Обод"));
        // Колесо's operation, which the lines added below refer to.
        const int oper = db->addOperation(kind, product, 0, {10});
        // Обод's operation and line, checked untouched at the end.
        db->addLine(worker, db->addOperation(kind, other, 0, {5}), QDate::currentDate(), 1, 1, 0, 5, 8);
        // Колесо's line exists only in rows whose lines column is set.
        if (lines) db->addLine(worker, oper, QDate::currentDate(), 1, 3, 0, 10, 8);
        // Removing the operation keeps its line, which still names the product by i_id, so the
        // lines question is asked without the operations one.
        if (!operations) db->exec("delete from accounts_dep.oper where id = :id", {{"id", oper}});
        form3->prepareCatalogue();
        standOnText(db->dm().Izdel, "marka", "Колесо");
        // The answers are used in order, one per question.
        shown->answers = answers;
        form3->Button3->click();
        QCOMPARE(shown->texts(), questions);
        // Every question uses the delete caption.
        for (const ShownMessage& m : shown->shown)
            QCOMPARE(m.caption, Caption::Delete);
        const QMap<QString, QVariant> p{{"id", product}};
        // Each of the three tables is checked against what the answers should have left.
        QCOMPARE(count("select count(*) from accounts_dep.oper where i_id = :id", p) > 0, operationsLeft);
        QCOMPARE(count("select count(*) from accounts_dep.smena where i_id = :id", p) > 0, linesLeft);
        QCOMPARE(count("select count(*) from cmn_gds_and_srv.gds_and_srv where id = :id", p) > 0,
                 productLeft);
        // Another product's rows are never touched.
        QCOMPARE(count("select count(*) from accounts_dep.oper where i_id = :id", {{"id", other}}), 1);
        QCOMPARE(count("select count(*) from accounts_dep.smena where i_id = :id", {{"id", other}}), 1);
        // The list is read again whatever the answers.
        QCOMPARE(shownTexts(form3->DBGrid1, "marka").contains("Колесо"), productLeft);
    }

    // Journal lines count from the first day of the month before today's month, in the year 2000.
    // January wraps to December of 2000.
    void productDeleteCountsLinesFromTheYear2000_data() {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QDate>("lineDate");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<bool>("counted");
        // From 15 January 2025, counting starts on 1 December 2000, so a line dated on that day
        // counts.
        QTest::newRow("January, on the first day")
            << QDate(2025, 1, 15) << QDate(2000, 12, 1) << QDate(2000, 12, 1) << true;
        QTest::newRow("January, the day before")
            << QDate(2025, 1, 15) << QDate(2000, 11, 30) << QDate(2000, 12, 1) << false;
        // From 31 March 2024, counting starts on 1 February 2000.
        QTest::newRow("March, on the first day")
            << QDate(2024, 3, 31) << QDate(2000, 2, 1) << QDate(2000, 2, 1) << true;
        QTest::newRow("March, the day before")
            << QDate(2024, 3, 31) << QDate(2000, 1, 31) << QDate(2000, 2, 1) << false;
        // From 1 December 2024, counting starts on 1 November 2000, so a recent line counts.
        QTest::newRow("December, a recent line")
            << QDate(2024, 12, 1) << QDate(2024, 12, 1) << QDate(2000, 11, 1) << true;
    }
    // The date rule is checked directly, and then through the question remove() asks.
    void productDeleteCountsLinesFromTheYear2000() {
        QFETCH(QDate, today);
        QFETCH(QDate, lineDate);
        QFETCH(QDate, from);
        QFETCH(bool, counted);
        QCOMPARE(ProductCatalogue::journalCountStart(today), from);
        const int worker = db->addWorker(QStringLiteral("Иванов"));
        const int product = db->addProduct(QStringLiteral("Колесо"));
        const int oper = db->addOperation(db->addKind(QStringLiteral("Сварка")), product, 0, {10});
        db->addLine(worker, oper, lineDate, 1, 3, 0, 10, 8);
        // Without the operation, the first question is the lines one or the plain one.
        db->exec("delete from accounts_dep.oper where id = :id", {{"id", oper}});
        // No stops after the first question, so only one is recorded.
        shown->answers = {false};
        // today is passed in, so the count start does not depend on the real date.
        ProductCatalogue::remove(db->dm(), form3->Izdel_Smena, form3->ii_oper, product, today);
        // A line inside the counted span brings the lines question, and a line outside it brings
        // the plain one.
        QCOMPARE(shown->texts(),
                 QStringList{counted ? ProductCatalogue::LinesQuestion : ProductCatalogue::DeleteQuestion});
    }

    // ---- Operation kinds -----------------------------------------------------------------

    void kindSave_data() {
        QTest::addColumn<QString>("changed"); // the kind changed; empty for a new one
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("refused");
        QTest::newRow("new, other case") << ""
                                         << "сварка" << true;
        QTest::newRow("new, spaces and upper case") << ""
                                                    << "  СВАРКА " << true;
        QTest::newRow("new, free name") << ""
                                        << "Сверловка" << false;
        QTest::newRow("new, quotes and semicolons") << ""
                                                    << "Резка \"по контуру\"; O'Hara --" << false;
        QTest::newRow("rename to its own name in another case") << "Сварка"
                                                                << "СВАРКА" << false;
        QTest::newRow("rename to its own name") << "Сварка"
                                                << " Сварка " << false;
        QTest::newRow("rename to another kind's name") << "Сварка"
                                                       << "покраска" << true;
        QTest::newRow("rename to another kind's name, upper case") << "Сварка"
                                                                   << "ПОКРАСКА " << true;
    }
    // The save goes through the dialog's Button1, with the kinds list standing on the kind being
    // renamed.
    void kindSave() {
        QFETCH(QString, changed);
        QFETCH(QString, typed);
        QFETCH(bool, refused);
        // The id of Сварка, which is the kind renamed in the change rows.
        const int welding = db->addKind(QStringLiteral("Сварка"));
        db->addKind(QStringLiteral("Покраска"));
        // Every kind name, ordered by id, in one string. A refused save must leave it unchanged.
        const QString kinds = "select string_agg(vid, '|' order by id) from accounts_dep.vid_oper";
        const QString before = db->scalar(kinds).toString();
        // The dialog in change mode works on this query's current row.
        Query& q = db->dm().Vid_oper;
        q.reopen();
        if (!changed.isEmpty()) QVERIFY(standOnText(q, "vid", changed));
        form9->Tag = changed.isEmpty() ? KindCatalogue::NewKind : KindCatalogue::ChangeKind;
        form9->Edit1->setText(typed);
        // Starting from Rejected makes Accepted evidence of a save.
        form9->setResult(QDialog::Rejected);
        form9->Button1->click();
        QCOMPARE(shown->texts(), refused ? QStringList{"Такая операция уже заведена!"} : QStringList{});
        QCOMPARE(form9->result(), int(refused ? QDialog::Rejected : QDialog::Accepted));
        if (refused) {
            QCOMPARE(shown->shown[0].caption, Caption::Error);
            QCOMPARE(db->scalar(kinds).toString(), before);
            // A refusal ends the test here, since nothing was stored.
            return;
        }
        // Saved names are stored trimmed.
        const QString name = typed.trimmed();
        QCOMPARE(count("select count(*) from accounts_dep.vid_oper where vid = :v", {{"v", name}}), 1);
        // A rename stores the new name on the same row.
        if (!changed.isEmpty())
            QCOMPARE(db->scalar("select vid from accounts_dep.vid_oper where id = :id", {{"id", welding}})
                         .toString(),
                     name);
        // A new kind adds one row to the total, and a rename adds none.
        QCOMPARE(count("select count(*) from accounts_dep.vid_oper"), changed.isEmpty() ? 5 : 4);
        QVERIFY(shownTexts(form8->DBGrid1, "vid").contains(name)); // the list was read again
    }

    // From the list, change opens the dialog on the current row with the name trimmed, and add
    // opens it empty. Enter saves.
    void kindAddAndChangeThroughTheList() {
        db->addKind(QStringLiteral("Сварка  "));
        form8->prepareCatalogue();
        QVERIFY(standOnText(db->dm().Vid_oper, "vid", "Сварка  "));
        ModalDriver change(form9.get(), [&] {
            QCOMPARE(form9->windowTitle(), QStringLiteral("Изменение данных вида операции"));
            QCOMPARE(form9->Tag, KindCatalogue::ChangeKind);
            QCOMPARE(form9->Edit1->text(), QStringLiteral("Сварка"));
            // Button2 cancels the change without saving.
            form9->Button2->click();
        });
        form8->Button2->click();
        QVERIFY(change.ran());
        ModalDriver add(form9.get(), [&] {
            QCOMPARE(form9->windowTitle(), QStringLiteral("Заведение нового вида операций"));
            QCOMPARE(form9->Tag, KindCatalogue::NewKind);
            QCOMPARE(form9->Edit1->text(), QString());
            typeText(form9->Edit1, QStringLiteral("Шлифовка"));
            // Return in the name box saves the new kind.
            QTest::keyClick(form9->Edit1, Qt::Key_Return);
        });
        form8->Button1->click();
        QVERIFY(add.ran());
        QCOMPARE(count("select count(*) from accounts_dep.vid_oper where vid = 'Шлифовка'"), 1);
        // The list is read again after the add.
        QVERIFY(shownTexts(form8->DBGrid1, "vid").contains("Шлифовка"));
    }

    // The kind is deleted only on Yes.
    void kindDelete_data() {
        QTest::addColumn<bool>("answer");
        QTest::newRow("Yes") << true;
        QTest::newRow("No: the list is not read again") << false;
    }
    // Another kind is added after the list was read, so the grid shows it only if the list is read
    // again.
    void kindDelete() {
        QFETCH(bool, answer);
        db->addKind(QStringLiteral("Покраска"));
        const int welding = db->addKind(QStringLiteral("Сварка"));
        form8->prepareCatalogue();
        const QStringList before = shownTexts(form8->DBGrid1, "vid");
        QVERIFY(standOnText(db->dm().Vid_oper, "vid", "Сварка"));
        db->addKind(QStringLiteral("Резка")); // by another workstation
        shown->answers = {answer};
        // One question, with the scripted answer.
        form8->Button3->click();
        QCOMPARE(shown->texts(), QStringList{"Удалить вид операции?"});
        QCOMPARE(shown->shown[0].caption, Caption::Delete);
        QCOMPARE(count("select count(*) from accounts_dep.vid_oper where id = :id", {{"id", welding}}),
                 answer ? 0 : 1);
        const QStringList now = shownTexts(form8->DBGrid1, "vid");
        // Yes removes Сварка and reads the list again, which brings in Резка.
        QCOMPARE(now.contains("Сварка"), !answer);
        QCOMPARE(now.contains("Резка"), answer);
        // On No the grid is exactly as before, without Резка.
        if (!answer) QCOMPARE(now, before);
    }

    // The catalogue opened after a filtered pick shows every kind, with no search box and Tag 0.
    // The query is closed once it ends.
    void kindCatalogueAfterAPickShowsAllKinds() {
        db->addKind(QStringLiteral("Покраска"));
        db->addKind(QStringLiteral("Сварка"));
        ModalDriver pick(form8.get(), [&] {
            // Typing "Св" in the picker leaves only Сварка.
            typeText(form8->Edit1, QStringLiteral("Св"));
            QCOMPARE(shownTexts(form8->DBGrid1, "vid"), QStringList{"Сварка"});
            // In picker mode Button2 is the pick button, and it ends the showing.
            form8->Button2->click();
        });
        form8->openPicker(1);
        QVERIFY(pick.ran());
        // The search box is hidden once the picker showing has ended.
        QVERIFY(form8->Edit1->isHidden());
        ModalDriver catalogue(form8.get(), [&] {
            QVERIFY(!db->dm().Vid_oper.isFiltered());
            // The catalogue shows as many rows as the table holds.
            QCOMPARE(db->dm().Vid_oper.recordCount(),
                     int(count("select count(*) from accounts_dep.vid_oper")));
            QVERIFY(form8->Edit1->isHidden());
            QCOMPARE(form8->Tag, 0);
        });
        // openCatalogue() blocks until the driver rejects the dialog.
        form8->openCatalogue();
        QVERIFY(catalogue.ran());
        // The query is closed when the catalogue showing ends.
        QVERIFY(!db->dm().Vid_oper.isOpen());
    }
};

// Creates the QApplication the widget tests need and runs every test slot. The moc include is
// needed because the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(TestCatalogues)
#include "tst_catalogues.moc"
