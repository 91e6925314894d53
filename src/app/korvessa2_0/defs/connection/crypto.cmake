# Logon passwords of connections are stored encrypted with libcrypto.
find_package(OpenSSL REQUIRED)
target_link_libraries(korv_defs PUBLIC OpenSSL::Crypto)
