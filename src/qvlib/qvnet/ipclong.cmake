# The long-message channel compresses through the application helpers'
# compression contexts, a target that needs nothing of this library.
target_link_libraries(qvlib PUBLIC korv_computl)
