# The confirm-step report writers print table descriptions, row comparisons
# and agent information.
target_link_libraries(korv_run PUBLIC korv_compare korv_agent)
