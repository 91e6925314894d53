# The running work item loads previous runs (run history) and formats the
# validation's message with the error list of the code table (korv_errorlist).
target_link_libraries(korv_run PUBLIC korv_run_history korv_errorlist)
