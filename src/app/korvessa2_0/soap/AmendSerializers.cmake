# cmake -DSOAPC=<generated soapC.cpp> -P AmendSerializers.cmake
# Two amendments to the serializers that soapcpp2 2.8 writes, where its code
# does what the service's must not; see description/NOTES.md. Each one must
# apply exactly where expected, or the build stops: a generator that writes
# these functions differently needs a look, not a silent skip.
#
# 1. A pointer to an array whose item pointer is null is written as a null
#    pointer (nothing in literal output, a nil element in nil mode), so that it
#    reads back as a null pointer; soapcpp2 2.8 writes an empty array element.
# 2. A qv:ErrorCode number outside the enumeration's range ("234", "-1") reads
#    as that number unless reading strictly, and is written back as that
#    number; soapcpp2 2.8 refuses it always.
file(READ ${SOAPC} text)

# 1. In every soap_out_PointerToqv__ArrayOf<X>, the array is the value
#    soap_element_id decides on; hand it over as null when it has no items.
set(pointer_to_array "id = soap_element_id(soap, tag, id, *a, *a ? (*a)->__ptr : NULL,")
set(as_null_without_items "id = soap_element_id(soap, tag, id, *a && (*a)->__ptr ? *a : NULL, *a ? (*a)->__ptr : NULL,")
string(REGEX MATCHALL "int SOAP_FMAC4 soap_out_PointerToqv__ArrayOf[A-Za-z]+\\(" writers "${text}")
list(LENGTH writers writer_count)
string(REPLACE "${pointer_to_array}" "" without "${text}")
string(LENGTH "${text}" length_before)
string(LENGTH "${without}" length_after)
string(LENGTH "${pointer_to_array}" one)
math(EXPR amended "(${length_before} - ${length_after}) / ${one}")
if(writer_count EQUAL 0 OR NOT amended EQUAL writer_count)
  message(FATAL_ERROR "AmendSerializers: ${writer_count} pointer-to-array writers, ${amended} calls to amend")
endif()
string(REPLACE "${pointer_to_array}" "${as_null_without_items}" text "${text}")

# Replaces, in the body of the generated function that begins with
# `signature`, every match of the regular expression `pattern` by
# `replacement`; stops the build when the function or the pattern is missing.
function(amend_function signature pattern replacement)
  string(FIND "${text}" "${signature}" start)
  if(start EQUAL -1)
    message(FATAL_ERROR "AmendSerializers: not found: ${signature}")
  endif()
  string(SUBSTRING "${text}" 0 ${start} head)
  string(SUBSTRING "${text}" ${start} -1 tail)
  string(FIND "${tail}" "\n}\n" end)
  string(SUBSTRING "${tail}" 0 ${end} body)
  string(SUBSTRING "${tail}" ${end} -1 rest)
  if(NOT body MATCHES "${pattern}")
    message(FATAL_ERROR "AmendSerializers: no ${pattern} in ${signature}")
  endif()
  string(REGEX REPLACE "${pattern}" "${replacement}" body "${body}")
  set(text "${head}${body}${rest}" PARENT_SCOPE)
endfunction()

# 2. The range test of soap_s2qv__ErrorCode applies only in strict mode, and
#    soap_qv__ErrorCode2s writes a negative code as a negative number (the
#    enumeration's values are unsigned to the compiler).
amend_function("soap_s2qv__ErrorCode(struct soap *soap, const char *s, enum qv__ErrorCode *a)\n{"
  "\\|\\| n < (-?[0-9]+) \\|\\| n > ([0-9]+)\\)"
  "|| ((soap->mode & SOAP_XML_STRICT) && (n < \\1 || n > \\2)))")
amend_function("soap_qv__ErrorCode2s(struct soap *soap, enum qv__ErrorCode n)\n{"
  "\\(long\\)n\\)" "(long)(int)n)")

file(WRITE ${SOAPC} "${text}")
