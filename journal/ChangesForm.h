#pragma once
// The change history windows over the database extension's history: "История" of one journal
// line (its versions, newest first) and "Журнал изменений" of a period, filtered by worker,
// dates and action, exportable as a workbook. A deleted line is restored from either by full
// access while its month is open.
#include "forms/FormDialog.h"
#include "journal/History.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

class ChangesForm : public FormDialog {
    Q_OBJECT
public:
    explicit ChangesForm(QWidget* parent = nullptr);

    // "История": the versions of one journal line.
    void openLine(int lineId);
    // "Журнал изменений" of the month holding `date`.
    void openPeriod(const QDate& date);

    QDateEdit* From;
    QDateEdit* To;
    // A worker's name (or a part of it) or number; "..." picks one in the worker list.
    QLineEdit* Worker;
    QPushButton* WorkerButton;
    QComboBox* Action;
    QPushButton* ShowButton;
    QTableWidget* Grid;
    // Says so when nothing is recorded (hidden otherwise).
    QLabel* Nothing;
    QPushButton* RestoreButton;
    QPushButton* ExcelButton;
    QPushButton* ExitButton;

    // The changes shown, in the grid's order.
    const QList<History::Change>& shown() const { return shown_; }

public slots:
    void ShowButtonClick();
    void WorkerButtonClick();
    void RestoreButtonClick();
    void ExcelButtonClick();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void fill(const QList<History::Change>& changes);
    void updateButtons();
    int lineId_ = 0;
    // The worker picked in the list, until the box is typed in again.
    int pickedWorker_ = 0;
    bool ownWrite_ = false; // the list is read after a write of its own
    QList<History::Change> shown_;
    QWidget* filters_ = nullptr;
};
