#pragma once
// A worker's month on paper: the page model of one worker's month (the heading with his name,
// number and the month, the strip of the month's days, the journal lines, the household
// records, the subtotals by kind and by day, the month's totals and whether they agree with
// the general timesheet), the strip alone for the window, every listed worker's month as one
// report laid out worker by worker, and the same lists in a workbook. No widgets here: the
// report engine's preview shows, prints and saves the pages.
#include "reportengine/PageModel.h"
#include "reportengine/ReportPaginator.h"
#include "timesheets/WorkerMonth.h"

#include <memory>
#include <QList>
#include <QSqlDatabase>

class ExcelExport;

namespace WorkerMonthSheet {

inline const QString Caption = QStringLiteral("Расчёт за месяц");

// The strip of the month's days drawn into `area` (mm) of `page`: per day a bar of its hours
// and one of its earnings, scaled to the month's busiest day; days off on grey, days whose
// timesheet differs from the journal framed in red with their number on red.
void drawStrip(const WorkerMonth::Month& m, const QRectF& area, report::Page& page,
               const report::TextMeasurer& measurer);
// The strip's height in mm for a width (the window keeps the paper's proportions).
constexpr double StripHeight = 36;

// The pages of one worker's month, appended to `model` (A4 portrait). Returns how many.
int appendPages(const WorkerMonth::Month& m, report::PageModel& model, const report::TextMeasurer& measurer);
report::PageModel pages(const WorkerMonth::Month& m, const report::TextMeasurer& measurer);

// Every listed worker's month, each on pages of his own, in the list's order: the months are
// read `chunk` workers at a time as the layout advances (one part per worker), so the first
// worker's pages can be shown while the rest is read and laid out. `db` and `measurer` must
// outlive the layout.
std::unique_ptr<report::Layout> allWorkers(QSqlDatabase db, const QList<int>& workers, int month, int year,
                                           const report::TextMeasurer& measurer, int chunk = 25);

// "Расчёт за месяц Иванов И. И. Март 2026.pdf"; "Расчёт за месяц Март 2026.pdf" for everyone.
QString fileName(const WorkerMonth::Month& m);
QString fileNameAll(int month, int year);

// The lists into a new workbook of `excel`: heading, journal lines, household records, kinds,
// days, totals. False when no workbook could be opened (the user has been told).
bool exportWorkbook(ExcelExport& excel, const WorkerMonth::Month& m);

} // namespace WorkerMonthSheet
