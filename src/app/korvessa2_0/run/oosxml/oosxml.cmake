# The export reads out-of-sync files and table descriptions of the comparison
# engine and the agent replies, and formats values with the column comparison.
target_link_libraries(korv_run PUBLIC korv_compare korv_agent korv_apputil)
