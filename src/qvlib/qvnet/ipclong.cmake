# The long-message channel compresses through the application helpers' contexts,
# which in turn use this library: a circular static-library pair that CMake links
# in both orders.
target_link_libraries(qvlib PUBLIC korv_apputil)
