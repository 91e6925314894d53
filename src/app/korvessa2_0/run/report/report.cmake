# The confirm-step report writers print table descriptions, row comparisons
# and agent information; the validation's findings become texts through the
# error list of the code table (korv_errorlist).
target_link_libraries(korv_run PUBLIC korv_compare korv_agent korv_errorlist)
