# The column mapping and the validation read agent replies and the agents'
# catalogues; the validation's findings are plain values, turned into error
# lists above the engine (run/report/ValidationErrors).
target_link_libraries(korv_compare PUBLIC korv_agent)
