# The column mapping and the validation read agent replies and the agents'
# catalogues, and format their messages with the service's error lists.
target_link_libraries(korv_compare PUBLIC korv_agent korv_service)
