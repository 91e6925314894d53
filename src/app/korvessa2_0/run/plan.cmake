# The run plan checks a compare pair against the run's settings with the
# service's error lists.
target_link_libraries(korv_run PUBLIC korv_service)
