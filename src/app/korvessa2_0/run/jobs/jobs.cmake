# Run jobs save their run's history (job, group and compare-pair runs and
# statistics) and publish its live statistics to the statistics manager.
target_link_libraries(korv_run PUBLIC korv_run_history korv_stats)
