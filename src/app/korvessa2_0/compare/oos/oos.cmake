# Ageing out-of-sync files reads the compare-pair run history.
target_link_libraries(korv_compare PUBLIC korv_run_history)
