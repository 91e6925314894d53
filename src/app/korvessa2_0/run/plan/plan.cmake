# The run plan draws run ids and reads previous runs through the run-history
# records, and checks a compare pair against the run's settings with the
# error list of the code table (korv_errorlist).
target_link_libraries(korv_run PUBLIC korv_run_history korv_errorlist)
