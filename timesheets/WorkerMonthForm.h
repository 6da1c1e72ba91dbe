#pragma once
// "Расчёт за месяц": one worker's month explained, opened from a row of a monthly timesheet or
// of the timesheet by time. The strip of the month's days (drawn by the report engine's
// painter, as it prints), every journal line and household record of the month, the
// subtotals by day and by kind, the month's totals and whether they agree with the general
// timesheet; printing, a workbook. The window writes nothing.
#include "forms/FormDialog.h"
#include "timesheets/WorkerMonth.h"

#include <functional>
#include <QDate>
#include <QWidget>

class DbGrid;
class QLabel;
class QPushButton;
class QTableWidget;
class QTabWidget;

// The strip of the month's days, painted from the same page elements as the printed one.
class WorkerMonthStrip : public QWidget {
    Q_OBJECT
public:
    explicit WorkerMonthStrip(QWidget* parent = nullptr);
    void setMonth(const WorkerMonth::Month* month);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* e) override;
    bool event(QEvent* e) override;

private:
    const WorkerMonth::Month* month_ = nullptr;
};

class WorkerMonthForm : public FormDialog {
    Q_OBJECT
public:
    explicit WorkerMonthForm(QWidget* parent = nullptr);

    QLabel* Label1; // the worker and the month
    QLabel* Label2; // the month is closed, by whom
    WorkerMonthStrip* Strip;
    QTabWidget* PageControl1;
    QTableWidget* Lines;
    QTableWidget* Records;
    QTableWidget* Days;
    QTableWidget* Kinds;
    QLabel* Label3;       // agreement with the general timesheet, differing days
    QPushButton* Button1; // Печать
    QPushButton* Button2; // Excel
    QPushButton* Button3; // Выход

    // Reads the worker's month and fills the window (no showing).
    void prepare(int worker, int month, int year);
    // Reads and shows the window modally.
    void openMonth(int worker, int month, int year);
    const WorkerMonth::Month& month() const { return month_; }

public slots:
    void Button1Click();
    void Button2Click();

private:
    void fill();
    WorkerMonth::Month month_;
};

// Enter, a double click and the context menu's "Расчёт за месяц" on a row of `grid` open the
// worker's month: `worker` gives the current row's worker number (0: none), `month` the first
// day of the month shown.
void openWorkerMonthFrom(DbGrid* grid, std::function<int()> worker, std::function<QDate()> month);
