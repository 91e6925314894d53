# The console module writes event-log entries through the platform's event log.
target_link_libraries(qvlib PUBLIC korv_os)
