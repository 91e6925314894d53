# The column mapping and the validation read agent replies and the agents'
# catalogues, and format their messages with the error list of the code table
# (korv_errorlist, below the engine).
target_link_libraries(korv_compare PUBLIC korv_agent korv_errorlist)
