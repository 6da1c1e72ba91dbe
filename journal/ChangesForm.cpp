/*
 * Shows the change history that the database extension keeps, in a dialog with two modes: one
 * journal line, or a date range filtered by worker and action. openLine and openPeriod set
 * lineId_, which decides whether the filter row is visible and which query ShowButtonClick runs;
 * both end in exec, so each opening is modal. Every load goes through fill, which builds the grid
 * rows, keeps the same list in shown_ so a grid row maps to a change, and then calls
 * updateButtons. A restore writes a deleted line back and reloads with ownWrite_ set; the Excel
 * button copies the grid as it stands.
 */
#include "journal/ChangesForm.h"

#include "catalogues/Form5.h"
#include "db/DataModule6.h"
#include "db/DbError.h"
#include "db/Extension.h"
#include "db/Instances.h"
#include "db/Messages.h"
#include "spreadsheet/ExcelExport.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QScopedValueRollback>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// The worker list picks for this window under its own tag.
constexpr int PickerTag = 31;
// fill shows this text under the empty grid when lineId_ is set, and NothingForPeriod otherwise.
const QString NothingForLine =
    QStringLiteral("Изменений этой строки не записано: она заведена раньше, чем начал вестись журнал "
                   "изменений, и с тех пор не менялась.");
const QString NothingForPeriod = QStringLiteral("За этот период с этими условиями изменений не записано.");
// Grid headers, also written as the workbook's first row; their order must match Column and the
// cells list that fill builds for each row.
const QStringList Titles{QStringLiteral("Когда"),        QStringLiteral("Действие"),
                         QStringLiteral("Строка"),       QStringLiteral("Дата строки"),
                         QStringLiteral("Изменения"),    QStringLiteral("Кто"),
                         QStringLiteral("Рабочее место")};
// Indexes into Titles, used for the column widths set in the constructor.
enum Column { WhenColumn, ActionColumn, LineColumn, DateColumn, ChangesColumn, RoleColumn, StationColumn };
} // namespace

ChangesForm::ChangesForm(QWidget* parent) : FormDialog(parent) {
    setObjectName(QStringLiteral("ChangesForm"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMaximizeButtonHint);

    filters_ = new QWidget(this);
    auto* f = new QHBoxLayout(filters_);
    f->setContentsMargins(0, 0, 0, 0);
    // Puts a caption label before each filter widget, makes the label its buddy, and gives the
    // widget the caption without its colon as the accessible name, so "по:" becomes "по".
    auto labelled = [&](const QString& caption, QWidget* w) {
        auto* l = new QLabel(caption, filters_);
        l->setBuddy(w);
        w->setAccessibleName(QString(caption).remove(QLatin1Char(':')));
        f->addWidget(l);
        f->addWidget(w);
    };
    From = new QDateEdit(filters_);
    To = new QDateEdit(filters_);
    for (QDateEdit* d : {From, To}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    }
    Worker = new QLineEdit(filters_);
    Worker->setPlaceholderText(QStringLiteral("фамилия или номер, пусто — все"));
    Worker->setMaxLength(60);
    Worker->setMinimumWidth(200);
    WorkerButton = new QPushButton(QStringLiteral("..."), filters_);
    WorkerButton->setObjectName(QStringLiteral("WorkerButton"));
    WorkerButton->setAccessibleName(QStringLiteral("Выбрать работника"));
    WorkerButton->setToolTip(QStringLiteral("Выбрать работника в списке (F4)"));
    WorkerButton->setAutoDefault(false);
    WorkerButton->setFixedWidth(28);
    Action = new QComboBox(filters_);
    // Each item carries the history action as its data; the empty string for "все" makes
    // History::changes leave the action condition out.
    Action->addItem(QStringLiteral("все"), QString());
    Action->addItem(QStringLiteral("добавлена"), QStringLiteral("insert"));
    Action->addItem(QStringLiteral("изменена"), QStringLiteral("update"));
    Action->addItem(QStringLiteral("удалена"), QStringLiteral("delete"));
    labelled(QStringLiteral("Строки за дни с:"), From);
    labelled(QStringLiteral("по:"), To);
    labelled(QStringLiteral("Работник:"), Worker);
    f->addWidget(WorkerButton);
    labelled(QStringLiteral("Действие:"), Action);
    ShowButton = formButton(filters_, QStringLiteral("Показать"), "ShowButton");
    f->addWidget(ShowButton);
    f->addStretch();

    // One column per title; fill replaces the rows on each load.
    Grid = new QTableWidget(0, int(Titles.size()), this);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->setAccessibleName(QStringLiteral("Изменения"));
    Grid->setHorizontalHeaderLabels(Titles);
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->setTabKeyNavigation(false);
    Grid->setWordWrap(true);
    Grid->verticalHeader()->hide();
    // The changes text takes the spare width; the other columns get the fixed widths set below.
    Grid->horizontalHeader()->setSectionResizeMode(ChangesColumn, QHeaderView::Stretch);
    for (auto [c, w] : {std::pair{WhenColumn, 120},
                        {ActionColumn, 130},
                        {LineColumn, 60},
                        {DateColumn, 80},
                        {RoleColumn, 110},
                        {StationColumn, 130}})
        Grid->setColumnWidth(c, w);

    // Hidden until fill gets an empty list.
    Nothing = new QLabel(this);
    Nothing->setObjectName(QStringLiteral("Nothing"));
    Nothing->setWordWrap(true);
    Nothing->hide();

    RestoreButton = formButton(this, QStringLiteral("Восстановить"), "RestoreButton");
    ExcelButton = formButton(this, QStringLiteral("Excel"), "ExcelButton");
    ExitButton = formButton(this, QStringLiteral("Выход"), "ExitButton");
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(RestoreButton);
    buttons->addWidget(ExcelButton);
    buttons->addStretch();
    buttons->addWidget(ExitButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(filters_);
    layout->addWidget(Grid, 1);
    layout->addWidget(Nothing);
    layout->addLayout(buttons);
    resize(1100, 500);

    connect(ShowButton, &QPushButton::clicked, this, [this] { guarded([this] { ShowButtonClick(); }); });
    // Enter in the worker's box applies the filter; F4 there opens the worker list.
    connect(Worker, &QLineEdit::returnPressed, this, [this] { guarded([this] { ShowButtonClick(); }); });
    // Typing drops a worker picked from the list, so ShowButtonClick goes by the typed text again;
    // the picker fills the box with setText, which does not emit textEdited, so a pick survives
    // its own text.
    connect(Worker, &QLineEdit::textEdited, this, [this] { pickedWorker_ = 0; });
    connect(WorkerButton, &QPushButton::clicked, this, [this] { guarded([this] { WorkerButtonClick(); }); });
    // A widget shortcut, so F4 acts only while the worker box has focus; it clicks the "..."
    // button, which runs the same slot as a mouse click.
    auto* pick = new QShortcut(QKeySequence(Qt::Key_F4), Worker, nullptr, nullptr, Qt::WidgetShortcut);
    connect(pick, &QShortcut::activated, WorkerButton, &QPushButton::click);
    connect(RestoreButton, &QPushButton::clicked, this,
            [this] { guarded([this] { RestoreButtonClick(); }); });
    connect(ExcelButton, &QPushButton::clicked, this, [this] { guarded([this] { ExcelButtonClick(); }); });
    connect(ExitButton, &QPushButton::clicked, this, &QDialog::close);
    // The restore button follows the selected row.
    connect(Grid, &QTableWidget::itemSelectionChanged, this, &ChangesForm::updateButtons);
}

// Line mode: the filters are hidden and lineId_ stays set, so a later ShowButtonClick, such as the
// reload after a restore, reads this line's history again.
void ChangesForm::openLine(int lineId) {
    lineId_ = lineId;
    setWindowTitle(History::LineCaption + QStringLiteral(": ") +
                   History::lineTitle(the<DataModule6>().ADO_DB(), lineId));
    filters_->hide();
    fill(History::ofLine(the<DataModule6>().ADO_DB(), lineId));
    exec();
}

// Period mode: clearing lineId_ makes ShowButtonClick use the filters.
void ChangesForm::openPeriod(const QDate& date) {
    lineId_ = 0;
    setWindowTitle(History::ChangesCaption);
    filters_->show();
    // Sets the month only while From is invalid or still holds the date editor's initial value;
    // later openings keep the range the user chose. The end is the first of the next month minus
    // one day, so a day in April gives the 1st to the 30th.
    if (!From->date().isValid() || From->date() == QDate(2000, 1, 1)) {
        From->setDate(QDate(date.year(), date.month(), 1));
        To->setDate(QDate(date.year(), date.month(), 1).addMonths(1).addDays(-1));
    }
    // Loads before exec, so the window opens already filled.
    ShowButtonClick();
    exec();
}

void ChangesForm::ShowButtonClick() {
    // In line mode the filters are ignored and the line's history is read again.
    if (lineId_ != 0) {
        fill(History::ofLine(the<DataModule6>().ADO_DB(), lineId_));
        return;
    }
    History::Filter f;
    f.from = From->date();
    f.to = To->date();
    const QString typed = Worker->text().trimmed();
    bool number = false;
    const int w = typed.toInt(&number);
    // Order of precedence: a worker picked from the list, then a positive number typed, then a
    // name fragment. An empty box leaves workers empty, which History::changes reads as all
    // workers. A typed "0" falls through to the name search.
    if (pickedWorker_ != 0) {
        f.workers = {pickedWorker_};
    } else if (number && w > 0) {
        f.workers = {w};
    } else if (!typed.isEmpty()) {
        // A name, or a part of one: every worker it names (namesakes too).
        f.workers = History::workersNamed(the<DataModule6>().ADO_DB(), typed);
        // An unknown name stops here without a reload, so the grid keeps its previous rows.
        if (f.workers.isEmpty()) {
            messages().error(Caption::Error,
                             QStringLiteral("Работника «%1» в списке нет. Введите фамилию (или её начало) "
                                            "или номер, или выберите работника кнопкой «...».")
                                 .arg(typed));
            return;
        }
    }
    f.action = Action->currentData().toString();
    // The journal of changes reads where the reports read (a standby, where one is named); after a
    // restore of its own it reads on the server it wrote to, so the restore shows at once.
    DataModule6& dm = the<DataModule6>();
    // readWith hands over a connection name; QSqlDatabase::database with false takes that
    // connection without opening it.
    fill(ownWrite_ ? History::changes(dm.ADO_DB(), f) : dm.readWith([&f](const QString& connection) {
        return History::changes(QSqlDatabase::database(connection, false), f);
    }));
}

void ChangesForm::showEvent(QShowEvent* e) {
    FormDialog::showEvent(e);
    // The rows were sized to their texts before the columns had their widths: again, now.
    QTimer::singleShot(0, Grid, &QTableWidget::resizeRowsToContents);
}

// The handler is registered under PickerTag before the list opens, so the pick lands in this
// window's box and sets pickedWorker_. The text is set with setText, which does not emit
// textEdited, so the id stays.
void ChangesForm::WorkerButtonClick() {
    Form5& list = the<Form5>();
    list.setPickHandler(PickerTag, [this](const QString& name, int id) {
        Worker->setText(name.trimmed());
        pickedWorker_ = id;
    });
    list.openPicker(PickerTag);
    // Focus returns to the box, so Enter applies the filter at once.
    Worker->setFocus();
}

// Builds one row per change, in the list's order, with the cell texts in Titles order.
void ChangesForm::fill(const QList<History::Change>& changes) {
    QSqlDatabase db = the<DataModule6>().ADO_DB();
    // shown_ must hold the same changes in the same order as the grid rows, because updateButtons
    // and RestoreButtonClick index it by the current row.
    shown_ = changes;
    Grid->setRowCount(int(changes.size()));
    for (int r = 0; r < changes.size(); ++r) {
        const History::Change& c = changes[r];
        const QString what = History::describe(db, c);
        // Changes to the "fatigue" table are labelled as household work; all others as a journal
        // line.
        QString action = (c.table == QLatin1String("fatigue") ? QStringLiteral("хоз. работа ")
                                                              : QStringLiteral("строка ")) +
                         History::actionText(c.action);
        // An insert that matches an earlier deletion is shown as a restore and names the deleted
        // line's id.
        if (const std::optional<int> from = History::restoredFrom(db, c))
            action = QStringLiteral("строка восстановлена (удалённая строка %1)").arg(*from);
        const QStringList cells{c.at.toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")),
                                action,
                                QString::number(c.recordId),
                                c.recordDate.toString(QStringLiteral("dd.MM.yyyy")),
                                what,
                                c.role,
                                c.station};
        for (int col = 0; col < cells.size(); ++col) {
            auto* item = new QTableWidgetItem(cells[col]);
            // The tooltip carries the full text for the narrow columns.
            item->setToolTip(cells[col]);
            Grid->setItem(r, col, item);
        }
    }
    Grid->resizeRowsToContents();
    // Selecting the first row fires itemSelectionChanged and so updateButtons; the explicit call
    // below also covers an empty list, where the selection does not change.
    if (!changes.isEmpty()) Grid->selectRow(0);
    Nothing->setText(lineId_ != 0 ? NothingForLine : NothingForPeriod);
    Nothing->setVisible(changes.isEmpty());
    updateButtons();
}

void ChangesForm::updateButtons() {
    const int r = Grid->currentRow();
    // The bounds check covers no current row (-1) and an empty list.
    const bool deletedLine = r >= 0 && r < shown_.size() && shown_[r].table == QLatin1String("smena") &&
                             shown_[r].action == QLatin1String("delete");
    // Restore is offered only for a deleted "smena" row and only under the "full" session role;
    // the tooltip tells the other roles why.
    const bool full = Extension::sessionRole() == QLatin1String("full");
    RestoreButton->setEnabled(deletedLine && full);
    RestoreButton->setToolTip(full ? QStringLiteral("Вернуть удалённую строку журнала обычной записью")
                                   : QStringLiteral("Восстанавливать строки может только полный доступ."));
    ExcelButton->setEnabled(!shown_.isEmpty());
}

// The steps run in this order: closed month check, confirmation, restore, report, reload. Each
// refusal returns before anything is written.
void ChangesForm::RestoreButtonClick() {
    const int r = Grid->currentRow();
    if (r < 0 || r >= shown_.size()) return;
    const History::Change& c = shown_[r];
    QSqlDatabase db = the<DataModule6>().ADO_DB();
    // A line dated in a closed month is refused before the question is asked.
    if (const auto closed = Extension::closedMonthOf(db, c.recordDate)) {
        messages().error(Caption::Error, Extension::closedMessage(*closed));
        return;
    }
    if (!messages().question(
            lineId_ != 0 ? History::LineCaption : History::ChangesCaption,
            QStringLiteral("Восстановить удалённую строку?\n%1").arg(History::describe(db, c))))
        return;
    // History::restore returns an empty string on success and the reason otherwise.
    if (const QString why = History::restore(db, c); !why.isEmpty()) {
        messages().error(Caption::Error, why);
        return;
    }
    // The shift number comes from the deleted line's old "smena" value.
    messages().information(lineId_ != 0 ? History::LineCaption : History::ChangesCaption,
                           QStringLiteral("Строка восстановлена в журнале за %1, смена %2.")
                               .arg(c.recordDate.toString(QStringLiteral("dd.MM.yyyy")))
                               .arg(c.oldValues.value(QStringLiteral("smena")).toInt()));
    // The rollback sets ownWrite_ only for the reload below and puts the previous value back when
    // this method returns, so later reloads read from the reports' source again.
    const QScopedValueRollback<bool> own(ownWrite_, true);
    ShowButtonClick();
}

// Writes the header as row 1 and grid row r as row r + 2, with column c as c + 1. The workbook
// stays hidden while it is filled. If OpenExcel returns -1, nothing is written.
void ChangesForm::ExcelButtonClick() {
    ExcelExport& excel = sharedExcel();
    if (excel.OpenExcel(QString()) == -1) return;
    excel.SetExcelVisible(false);
    const CellFormat head{true, true, true};
    const CellFormat text{true, true, false};
    for (int c = 0; c < Titles.size(); ++c)
        excel.WriteCell(1, c + 1, 1, Titles[c], head);
    for (int r = 0; r < Grid->rowCount(); ++r)
        for (int c = 0; c < Grid->columnCount(); ++c)
            excel.WriteCell(1, c + 1, r + 2, Grid->item(r, c)->text(), text);
    excel.SetExcelVisible(true);
}
