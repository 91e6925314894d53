# The running work item loads previous runs (run history).
target_link_libraries(korv_run PUBLIC korv_run_history)
