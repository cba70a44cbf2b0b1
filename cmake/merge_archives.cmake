# cmake -DAR=tool -DOUTPUT=file.a -DINPUTS=a.a;b.a -P merge_archives.cmake: one static library
# that holds every member of the inputs.
set(script "create ${OUTPUT}\n")
foreach(input ${INPUTS})
  string(APPEND script "addlib ${input}\n")
endforeach()
string(APPEND script "save\nend\n")
file(WRITE ${OUTPUT}.mri ${script})
file(REMOVE ${OUTPUT})
execute_process(COMMAND ${AR} -M INPUT_FILE ${OUTPUT}.mri COMMAND_ERROR_IS_FATAL ANY)
