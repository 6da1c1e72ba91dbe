/*
 * Lists every month that MonthClose knows, with its state, who closed it, from which station, when
 * and why, and under it the close and reopen log of the selected month. Each grid item carries its
 * month as year*100+month together with its closed flag, so selected() reads the choice back from
 * the grid without another query. Selection changes drive updateButtons and showLog. The two
 * action buttons close or reopen the selected month through MonthClose and then reread everything,
 * keeping the same month selected. Reopening needs a typed reason. Closing asks a second time when
 * the timesheet differs from the journal.
 */
#include "timesheets/MonthCloseForm.h"

#include "db/DataModule6.h"
#include "db/DbError.h"
#include "db/Extension.h"
#include "db/Instances.h"
#include "db/Messages.h"
#include "timesheets/MonthClose.h"
#include "timesheets/TimesheetMonth.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QVBoxLayout>

namespace {
// Column order of the months grid; ColumnCount sizes the grid and bounds the loop that colours
// closed rows.
enum Column { MonthColumn, StateColumn, RoleColumn, StationColumn, WhenColumn, ReasonColumn, ColumnCount };
}

MonthCloseForm::MonthCloseForm(QWidget* parent) : FormDialog(parent) {
    setObjectName(QStringLiteral("MonthCloseForm"));
    setWindowTitle(MonthClose::WindowCaption);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMaximizeButtonHint);

    Grid = new QTableWidget(0, ColumnCount, this);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->setAccessibleName(QStringLiteral("Месяцы"));
    Grid->setHorizontalHeaderLabels({QStringLiteral("Месяц"), QStringLiteral("Состояние"),
                                     QStringLiteral("Закрыл"), QStringLiteral("Рабочее место"),
                                     QStringLiteral("Когда"), QStringLiteral("Причина")});
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->setTabKeyNavigation(false);
    Grid->verticalHeader()->hide();
    // Rows as compact as the journal's.
    Grid->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    Grid->horizontalHeader()->setStretchLastSection(true);
    // The reason column gets no width because it is the last section and stretches to fill the
    // rest.
    for (auto [c, w] : {std::pair{MonthColumn, 110},
                        {StateColumn, 90},
                        {RoleColumn, 130},
                        {StationColumn, 150},
                        {WhenColumn, 120}})
        Grid->setColumnWidth(c, w);

    auto* logLabel = new QLabel(QStringLiteral("Закрытия и открытия месяца:"), this);
    // Five columns, matching the five texts showLog builds for each entry; the last one, the
    // reason, stretches.
    LogGrid = new QTableWidget(0, 5, this);
    LogGrid->setObjectName(QStringLiteral("LogGrid"));
    LogGrid->setAccessibleName(logLabel->text());
    logLabel->setBuddy(LogGrid);
    LogGrid->setHorizontalHeaderLabels({QStringLiteral("Действие"), QStringLiteral("Когда"),
                                        QStringLiteral("Кто"), QStringLiteral("Рабочее место"),
                                        QStringLiteral("Причина")});
    LogGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    LogGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    LogGrid->setTabKeyNavigation(false);
    LogGrid->verticalHeader()->hide();
    LogGrid->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    LogGrid->horizontalHeader()->setStretchLastSection(true);
    for (auto [c, w] : {std::pair{0, 110}, {1, 120}, {2, 200}, {3, 150}})
        LogGrid->setColumnWidth(c, w);

    auto* reasonLabel = new QLabel(QStringLiteral("Причина:"), this);
    Reason = new QLineEdit(this);
    Reason->setObjectName(QStringLiteral("Reason"));
    Reason->setMaxLength(500);
    Reason->setPlaceholderText(QStringLiteral("для открытия заново обязательна"));
    reasonLabel->setBuddy(Reason);
    Reason->setAccessibleName(QStringLiteral("Причина"));

    CloseButton = formButton(this, QStringLiteral("Закрыть месяц"), "CloseButton");
    ReopenButton = formButton(this, QStringLiteral("Открыть заново"), "ReopenButton");
    ExitButton = formButton(this, QStringLiteral("Выход"), "ExitButton");

    auto* reasonRow = new QHBoxLayout;
    reasonRow->addWidget(reasonLabel);
    reasonRow->addWidget(Reason, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(CloseButton);
    buttons->addWidget(ReopenButton);
    buttons->addStretch();
    buttons->addWidget(ExitButton);
    auto* layout = new QVBoxLayout(this);
    // The months grid takes twice the log's share of the spare height.
    layout->addWidget(Grid, 2);
    layout->addWidget(logLabel);
    layout->addWidget(LogGrid, 1);
    layout->addLayout(reasonRow);
    layout->addLayout(buttons);
    resize(860, 560);

    // Both month actions run inside guarded, as the log reload on selection does; the exit button
    // only closes the dialog.
    connect(CloseButton, &QPushButton::clicked, this, [this] { guarded([this] { CloseButtonClick(); }); });
    connect(ReopenButton, &QPushButton::clicked, this, [this] { guarded([this] { ReopenButtonClick(); }); });
    connect(ExitButton, &QPushButton::clicked, this, &QDialog::close);
    // Every selection change recomputes the buttons and reloads the log, including the change that
    // reread makes with selectRow.
    connect(Grid, &QTableWidget::itemSelectionChanged, this, &MonthCloseForm::updateButtons);
    connect(Grid, &QTableWidget::itemSelectionChanged, this, [this] { guarded([this] { showLog(); }); });
}

void MonthCloseForm::openWindow() {
    exec();
}

// Rereads on each activation, so the grid shows the database state of that moment.
void MonthCloseForm::FormActivate() {
    reread();
}

// Rebuilds the grid from scratch. The previous selection is captured first because setRowCount and
// the new items replace what selected() reads.
void MonthCloseForm::reread() {
    int keepYear = 0, keepMonth = 0;
    bool closed = false;
    const bool had = selected(&keepYear, &keepMonth, &closed);
    const QList<MonthClose::MonthState> months = MonthClose::months(the<DataModule6>().ADO_DB());
    Grid->setRowCount(int(months.size()));
    int select = 0;
    for (int r = 0; r < months.size(); ++r) {
        const auto& m = months[r];
        auto set = [&](int column, const QString& text) {
            auto* item = new QTableWidgetItem(text);
            // Every cell carries the key and the flag, so whichever item of the row comes first in
            // selectedItems decodes to the same month; March 2024, for example, is stored as
            // 202403.
            item->setData(Qt::UserRole, m.year * 100 + m.month);
            item->setData(Qt::UserRole + 1, m.closed);
            item->setToolTip(text);
            Grid->setItem(r, column, item);
        };
        set(MonthColumn, MonthClose::monthWords(m.year, m.month));
        set(StateColumn, m.closed ? QStringLiteral("закрыт") : QStringLiteral("открыт"));
        set(RoleColumn, m.role);
        set(StationColumn, m.station);
        set(WhenColumn,
            m.closed ? m.closedAt.toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm")) : QString());
        set(ReasonColumn, m.reason);
        // Closed months are drawn dark red across every column.
        if (m.closed) {
            for (int c = 0; c < ColumnCount; ++c)
                Grid->item(r, c)->setForeground(QColor(0x80, 0, 0));
        }
        // If the remembered month is no longer listed, or nothing was selected, select stays 0 and
        // the first row is chosen.
        if (had && m.year == keepYear && m.month == keepMonth) select = r;
    }
    // The explicit calls below also cover an empty list: nothing gets selected, selected() returns
    // false, both buttons are disabled and the log is emptied.
    if (!months.isEmpty()) Grid->selectRow(select);
    updateButtons();
    showLog();
}

// Returns false and leaves the outputs untouched when no row is selected. Otherwise it decodes the
// key, so 202411 gives year 2024 and month 11.
bool MonthCloseForm::selected(int* year, int* month, bool* closed) const {
    const QList<QTableWidgetItem*> items = Grid->selectedItems();
    if (items.isEmpty()) return false;
    const int key = items.first()->data(Qt::UserRole).toInt();
    *year = key / 100;
    *month = key % 100;
    *closed = items.first()->data(Qt::UserRole + 1).toBool();
    return true;
}

void MonthCloseForm::showLog() {
    int y = 0, m = 0;
    bool closed = false;
    // With no selection the log is emptied instead of queried.
    const QList<MonthClose::LogEntry> entries = selected(&y, &m, &closed)
                                                    ? MonthClose::log(the<DataModule6>().ADO_DB(), y, m)
                                                    : QList<MonthClose::LogEntry>();
    LogGrid->setRowCount(int(entries.size()));
    for (int r = 0; r < entries.size(); ++r) {
        const auto& e = entries[r];
        const QStringList texts{
            e.action == QLatin1String("close") ? QStringLiteral("закрыт") : QStringLiteral("открыт заново"),
            e.at.toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm")), e.role, e.station, e.reason};
        for (int c = 0; c < texts.size(); ++c) {
            auto* item = new QTableWidgetItem(texts[c]);
            item->setToolTip(texts[c]);
            LogGrid->setItem(r, c, item);
        }
    }
}

void MonthCloseForm::updateButtons() {
    int y = 0, m = 0;
    bool closed = false;
    const bool any = selected(&y, &m, &closed);
    const QString role = Extension::sessionRole();
    // Closing needs an open month and a role allowed to close; reopening needs a closed month and
    // a role allowed to reopen. The tooltips speak only to the role and are empty when the role
    // suffices.
    CloseButton->setEnabled(any && !closed && MonthClose::mayClose(role));
    ReopenButton->setEnabled(any && closed && MonthClose::mayReopen(role));
    CloseButton->setToolTip(MonthClose::mayClose(role) ? QString()
                                                       : QStringLiteral("Закрыть месяц могут полный доступ и "
                                                                        "бюджетный отдел."));
    ReopenButton->setToolTip(MonthClose::mayReopen(role)
                                 ? QString()
                                 : QStringLiteral("Открыть закрытый месяц может только полный доступ."));
}

void MonthCloseForm::CloseButtonClick() {
    int y = 0, m = 0;
    bool closed = false;
    // Returns quietly unless an open month is selected, whatever the button state.
    if (!selected(&y, &m, &closed) || closed) return;
    QSqlDatabase db = the<DataModule6>().ADO_DB();
    // The month's contents are read before asking, so the question can describe them and the count
    // of differing days can be checked.
    const MonthClose::Contents c = MonthClose::contents(db, y, m);
    if (!messages().question(MonthClose::WindowCaption, MonthClose::closeQuestion(y, m, c))) return;
    // Days that differ from the journal: closed only on an explicit "close anyway".
    if (c.differingDays > 0 &&
        !messages().doubt(MonthClose::WindowCaption,
                          QStringLiteral("%1: табель расходится с журналом (дней: %2). "
                                         "Закрыть месяц всё равно?")
                              .arg(MonthClose::monthWords(y, m))
                              .arg(c.differingDays)))
        return;
    // The reason is optional when closing and is passed as typed. Afterwards the reason line is
    // cleared and the grid reread, so the new state, the log entry and the buttons show.
    MonthClose::close(db, y, m, Reason->text());
    Reason->clear();
    reread();
}

void MonthCloseForm::ReopenButtonClick() {
    int y = 0, m = 0;
    bool closed = false;
    if (!selected(&y, &m, &closed) || !closed) return;
    // A blank or whitespace-only reason is refused, and the cursor is put on the reason line.
    if (Reason->text().trimmed().isEmpty()) {
        messages().error(Caption::Error,
                         QStringLiteral("Укажите причину, по которой месяц %1 открывается заново.")
                             .arg(MonthClose::monthWords(y, m)));
        Reason->setFocus();
        return;
    }
    if (!messages().question(MonthClose::WindowCaption,
                             QStringLiteral("Открыть месяц %1 заново?\nПричина: %2")
                                 .arg(MonthClose::monthWords(y, m), Reason->text().trimmed())))
        return;
    // After confirmation the month is reopened, the reason is cleared and the grid reread, with
    // the same month still selected.
    MonthClose::reopen(the<DataModule6>().ADO_DB(), y, m, Reason->text());
    Reason->clear();
    reread();
}
