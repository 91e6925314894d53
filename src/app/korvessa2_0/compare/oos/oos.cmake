# Ageing old out-of-sync files reads their names from the run history.
target_link_libraries(korv_compare PUBLIC korv_run_history)
