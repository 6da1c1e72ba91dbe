# The month's rebuild of shift rows, set-based against the day-by-day writes, and the four
# monthly timesheets of a busy month, on the benchmark database.
add_executable(bench_timesheets ${CMAKE_CURRENT_LIST_DIR}/bench_timesheets.cpp)
target_link_libraries(bench_timesheets PRIVATE tabel_timesheets)
# A worker's month explained on the busiest month: one worker's month against its statements'
# server time, every worker's month to PDF against the year report by workers, per page.
add_executable(bench_workermonth ${CMAKE_CURRENT_LIST_DIR}/bench_workermonth.cpp)
target_link_libraries(bench_workermonth PRIVATE tabel_timesheets tabel_reports)
